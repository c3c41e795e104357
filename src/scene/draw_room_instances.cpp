// The room's instances and the cursor in the draw pass (draw_room.h), and the default Draw
// event: a visible instance whose object has no Draw event draws its own sprite (at its
// image index, position, scale, angle, blend and alpha).
#include "scene/draw_room_instances.h"

#include "core/instance.h"
#include "core/run_state.h"
#include "gamedata/game_options.h"
#include "gfx/matrix_transform.h"
#include "scene/current_room.h"
#include "scene/draw_room.h"
#include "scene/event.h"
#include "scene/legacy_tiles.h"
#include "scene/room.h"
#include "scene/object.h"
#include "scene/particle.h"
#include "scene/scene_services.h"
#include "visual/sprite.h"

bool Sprite_DrawInstanceDefault(CInstance* i) {
  CSprite* s = Sprite_Get(i->spriteIndex);
  if (!s) return false;
  g_Visual.spriteDrawingInstance = i;
  s->DrawInstance(i);
  g_Visual.spriteDrawingInstance = nullptr;
  return true;
}

// The room's instances, deepest first: a Draw event where the object has one, else the
// default draw. The room's legacy tiles (sorted deepest first) and the particle systems
// drawn automatically go between them by depth, a tile, then the systems, before the
// instances of their own depth.
void Room_DrawInstances(const int32_t rect[4]) {
  CRoom* room = Room_Current();
  if (room) room->SortTiles();
  size_t tile = 0;
  constexpr float kNoParticles = -1e9f;
  float particles = ParticleSystem_GetMaxDepth();
  // Tiles and systems down to `depth` (all of them with `all`), the deeper first.
  auto drawDownTo = [&](float depth, bool all) {
    for (;;) {
      const bool tileNext = room && tile < room->tiles.size() && (all || room->tiles[tile].depth >= depth);
      const bool systemsNext = particles > kNoParticles && (all || particles >= depth);
      if (tileNext && (!systemsNext || room->tiles[tile].depth >= particles)) {
        GR_SetDepth(room->tiles[tile].depth);
        Tiles_Draw(room->tiles[tile], rect);
        ++tile;
      } else if (systemsNext) {
        GR_SetDepth(particles);
        ParticleSystem_DrawAtDepth(particles);
        particles = ParticleSystem_GetNextDepth(particles);
      } else {
        return;
      }
    }
  };
  for (CInstance* i = Room_ActiveList()->tail; i;) {
    CInstance* previous = i->previous;
    if ((i->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_VISIBLE)) == INSTANCE_VISIBLE) {
      drawDownTo(i->depth, false);
      CObject* o = Object_Find(i->objectIndex);
      GR_SetDepth(i->depth);
      if (o && o->HasEvent(EVENT_DRAW, 0)) Event_Perform(i, i, EVENT_DRAW, 0);
      else Sprite_DrawInstanceDefault(i);
    }
    i = previous;
  }
  drawDownTo(0, true);
}

// The cursor sprite at the mouse's window position, its frame counting with the room's
// frames.
void Room_DrawCursor() {
  CSprite* s = Sprite_Get(g_GameGlobals.cursorSprite);
  // A pointer off the window shows where it is itself: its stand-in would stay behind at
  // the edge it left by.
  if (!s || !Scene_GetServices().pointerInWindow()) return;
  int32_t x = 0, y = 0;
  Scene_GetServices().mouseWindowPosition(&x, &y);
  s->SpriteDraw(static_cast<float>(g_Frame.roomFrame), static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f,
                0.0f, 0xFFFFFF, 1.0f);
}
