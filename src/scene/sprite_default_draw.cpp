// The default Draw event: a visible instance whose object has no Draw event draws its
// own sprite (at its image index, position, scale, angle, blend and alpha).
#include "scene/sprite_default_draw.h"

#include "core/instance.h"
#include "scene/draw_room.h"
#include "gfx/matrix_transform.h"
#include "input/input.h"
#include "scene/event.h"
#include "shell/frame_stages.h"
#include "shell/frame_calls.h"
#include "scene/object.h"
#include "gamedata/game_options.h"
#include "visual/sprite.h"

bool Sprite_DrawInstanceDefault(CInstance* i) {
  CSprite* s = Sprite_Get(i->spriteIndex);
  if (!s) return false;
  g_SpriteDrawingInstance = i;
  s->DrawInstance(i);
  g_SpriteDrawingInstance = nullptr;
  return true;
}

namespace {

// The room's instances, deepest first: a Draw event where the object has one, else the
// default draw.
void DrawRoomInstances(const int32_t rect[4]) {
  (void)rect;
  for (CInstance* i = Room_ActiveList()->tail; i;) {
    CInstance* previous = i->previous;
    if ((i->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_VISIBLE)) == INSTANCE_VISIBLE) {
      CObject* o = Object_Find(i->objectIndex);
      GR_SetDepth(i->depth);
      if (o && o->HasEvent(EVENT_DRAW, 0)) Event_Perform(i, i, EVENT_DRAW, 0);
      else Sprite_DrawInstanceDefault(i);
    }
    i = previous;
  }
}

// The cursor sprite (`cursor_sprite`) at the mouse's window position, its frame counting
// with the room's frames.
void DrawCursorSprite() {
  CSprite* s = Sprite_Get(g_GameGlobals.cursorSprite);
  if (!s) return;
  s->SpriteDraw(static_cast<float>(g_Frame.roomFrame), static_cast<float>(IO_MouseWindowX(0)),
                static_cast<float>(IO_MouseWindowY(0)), 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
}

}  // namespace

// The room's content is its instances, drawn with the default Draw event, until layer
// drawing installs its own content pass (Layer_InstallDrawHook); the cursor sprite is
// drawn last.
void Sprite_InstallDefaultDraw() {
  if (!g_RenderHooks.drawContent) g_RenderHooks.drawContent = DrawRoomInstances;
  g_RenderHooks.drawCursor = DrawCursorSprite;
}
