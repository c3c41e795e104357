/*
 * Keeps the live table of callbacks that the visual layer calls, starting as a copy of a constant
 * default table. The room and event defaults first report the service as unsupported and then give
 * a fallback where a result is due, while the overlay, font and URL-load rows forward to lower
 * layers. Setting replaces the whole table, so changing one row means copying a table and editing
 * the copy.
 */
#include "visual/visual_services.h"

#include "core/service_table.h"
#include "gfx/debug_overlay.h"
#include "files/async_queue.h"
#include "gamedata/game_data.h"
#include "visual/font_sprite.h"

namespace {

constexpr const char* kRooms = "rooms";

constexpr VisualServices kDefault = {
    .overlayBeginTimer = [](const char* name, uint32_t colour) { DebugOverlay_BeginTimer(name, colour); },
    .overlayEndTimer = DebugOverlay_EndTimer,
    .roomWidth =
        [] {
          Service_Unsupported(kRooms);
          return GameData_Loaded() ? int32_t(Game_WindowWidth()) : 640;
        },
    .roomHeight =
        [] {
          Service_Unsupported(kRooms);
          return GameData_Loaded() ? int32_t(Game_WindowHeight()) : 480;
        },
    .refreshInstanceBoxes = [](int32_t) { Service_Unsupported(kRooms); },
    .roomSpeed =
        [] {
          Service_Unsupported(kRooms);
          return 30.0f;
        },
    .skeletonEvent = [](CInstance*, int32_t, int32_t) { Service_Unsupported("events"); },
    .postUrlLoad = [](int subtype, int32_t map) { Async_PostEvent(map, subtype); },
    .fontSpriteInfo = FontSprite_Info,
    .fontSpriteFrameExtent = FontSprite_FrameExtent,
    .fontSpriteDraw = FontSprite_Draw,
    .fontSpriteDrawGeneral = FontSprite_DrawGeneral,
};

// Constant-initialized from a constexpr table, so other files' static initializers already find
// the defaults here.
VisualServices g_live = kDefault;

}  // namespace

const VisualServices& VisualServices_Default() { return kDefault; }
const VisualServices& Visual_GetServices() { return g_live; }
void Visual_SetServices(const VisualServices& services) { g_live = services; }
