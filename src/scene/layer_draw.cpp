// The per-frame work on the current room's layers: the update stage (offsets, element
// animation) and the layer draw pass between Draw Begin and Draw End.
#include <utility>
#include <vector>

#include "core/instance.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "scene/current_room.h"
#include "scene/draw_room.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/matrix.h"
#include "gfx/matrix_transform.h"
#include "gfx/shader.h"
#include "scene/event.h"
#include "scene/object.h"
#include "scene/room.h"
#include "scene/draw_room_instances.h"
#include "gamedata/script.h"
#include "visual/background.h"
#include "scene/layer.h"
#include "scene/layer_internal.h"
#include "scene/particle.h"
#include "visual/sprite.h"

namespace {

// Moves, animates and draws a room's layers. The update walks the layer list from first to last,
// and the draw pass walks it from last to first. Because the list is kept in ascending depth,
// deeper layers are drawn first and lower depths end up on top. Both walks leave a layer's element
// list at the first deactivated instance, relying on the data model to keep those at the tail.
// Each draw pass rebuilds the list of visited pairs, which can be read out until the next pass.
std::vector<int32_t> g_walk;  // (layer id, element id) pairs of the last draw

// Only an instance element can end a walk; one whose instance pointer is null counts as active.
bool Deactivated(const CLayerElementBase* e) {
  if (e->type != LAYER_ELEMENT_INSTANCE) return false;
  const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->instance;
  return i && (i->instanceFlags & INSTANCE_DEACTIVATED);
}

// A missing sprite gives 0, and Animate then adds or subtracts 0, so the index runs on unwrapped.
// A skeleton sprite counts as one frame.
int32_t FrameCount(int32_t sprite) {
  const CSprite* s = Sprite_Get(sprite);
  if (!s) return 0;
  return s->kind == SPRITE_SKELETON ? 1 : s->frameCount;
}

// One step of an element's animation: frames per game frame for speed type 1, else
// frames per second; wrapped once into [0, frames).
void Animate(float* index, float speed, int32_t speedType, int32_t sprite) {
  if (speedType == 1) {
    *index += speed;
  } else {
    // At speed 15 and 60 fps the index gains 0.25 per step. A rate of 0 leaves it where it is
    // instead of dividing by zero.
    const double fps = g_GameClock.GetFPS();
    if (fps != 0) *index += static_cast<float>(speed / fps);
  }
  const float frames = static_cast<float>(FrameCount(sprite));
  // With 4 frames, 3.75 + 0.5 = 4.25 becomes 0.25, and -0.25 becomes 3.75.
  if (*index >= frames) *index -= frames;
  if (*index < 0) *index += frames;
}

void RunLayerScript(int32_t script) {
  if (script == -1) return;
  Layer_MakeScriptInstance();
  // The script has to see a draw event, number 0. The event that was current is saved here and put
  // back afterwards, so the surrounding code finds its own values again.
  const int32_t type = g_Event.type, number = g_Event.number;
  g_Event.type = EVENT_DRAW;
  g_Event.number = 0;
  RValue result;
  ScriptArguments args{0, nullptr};
  // The script instance serves as both self and other, which is why it must exist before this
  // call.
  Script_Perform(script, Layer_ScriptInstance, Layer_ScriptInstance, 0, &result, &args);
  RValue_Free(&result);
  g_Event.type = type;
  g_Event.number = number;
}

// A background element without a sprite fills the whole target with its colour.
void FillTarget(uint32_t blend, float alpha) {
  Matrix saved[3];
  // With all three matrices set to identity, the corners at -1 and 1 span the whole target
  // whatever view is active. The saved ones are restored at the end.
  for (int k = 0; k < 3; ++k) GR_GetMatrix(k, &saved[k]);
  Matrix identity;
  Matrix_SetIdentity(&identity);
  GR_SetMatrices(&identity, &identity, &identity);
  GR_State_Push();
  GR_State_SetRenderState(8, 0);
  // Alpha is clamped, then truncated: 0.5 gives 127, which lands in the top byte of the colour as
  // 0x7F.
  uint32_t a = alpha <= 0 ? 0u : alpha >= 1 ? 255u : static_cast<uint32_t>(alpha * 255.0f);
  const uint32_t c = (blend & 0xFFFFFFu) | a << 24;
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 6));
  // Without vertex memory the fill is skipped, but the state and matrices below are still
  // restored.
  if (v) {
    v[0] = {-1, 1, 0, c};
    v[1] = {1, 1, 0, c};
    v[2] = {1, -1, 0, c};
    v[3] = {-1, 1, 0, c};
    v[4] = {1, -1, 0, c};
    v[5] = {-1, -1, 0, c};
  }
  // Flushed before the pop and the matrix restore, so that the two triangles go out under the
  // state set here.
  GR_Batch_Flush();
  GR_State_Pop();
  GR_SetMatrices(&saved[MATRIX_WORLD], &saved[MATRIX_VIEW], &saved[MATRIX_PROJECTION]);
}

void DrawBackground(const CLayer* l, const CLayerBackgroundElement* e, const int32_t rect[4]) {
  const CLayerBackgroundData* d = e->data;
  if (!d || !d->visible) return;
  CSprite* s = Sprite_Get(d->sprite);
  if (!s) {
    FillTarget(d->blend, d->alpha);
    return;
  }
  float xs = d->xscale, ys = d->yscale;
  // Stretch replaces both scales: a room 1920 wide and a sprite 480 wide give 4. A sprite with a
  // zero side keeps the element's own scales, which avoids the division.
  if (d->stretch && s->width > 0 && s->height > 0) {
    xs = static_cast<float>(Room_Width()) / static_cast<float>(s->width);
    ys = static_cast<float>(Room_Height()) / static_cast<float>(s->height);
  }
  // The sprite's origin is held at (0, 0): a background starts at the layer's corner.
  const int32_t ox = s->xOrigin, oy = s->yOrigin;
  s->xOrigin = s->yOrigin = 0;
  // The rectangle is passed on as left, top, width and height: {100, 50, 740, 410} becomes 100,
  // 50, 640, 360.
  s->DrawTiled(static_cast<int>(d->imageIndex), l->x, l->y, xs, ys, d->htiled, d->vtiled, float(rect[0]),
               float(rect[1]), float(rect[2] - rect[0]), float(rect[3] - rect[1]), d->blend, d->alpha);
  // The sprite record is shared with everything else that draws it, so its own origin must come
  // back.
  s->xOrigin = ox;
  s->yOrigin = oy;
}

// True when the box (x, y, w, h), ends ordered, meets the visible rectangle (inclusive).
bool Meets(float x, float y, float w, float h, const int32_t rect[4]) {
  float x2 = x + w, y2 = y + h;
  // A negative scale gives a negative size: x 100 with w -32 becomes the span 68 to 100.
  if (x2 < x) std::swap(x, x2);
  if (y2 < y) std::swap(y, y2);
  return x2 >= float(rect[0]) && x <= float(rect[2]) && y2 >= float(rect[1]) && y <= float(rect[3]);
}

void DrawInstance(CInstance* i) {
  // Of the flags in the mask, the visible one must be the only one set; any other skips the
  // instance.
  if ((i->instanceFlags & 0x13u) != INSTANCE_VISIBLE) return;
  CObject* o = Object_Find(i->objectIndex);
  if (!o) return;
  // A draw event replaces the default drawing entirely, so the sprite then appears only if the
  // event draws it.
  if (o->HasEvent(EVENT_DRAW, 0)) {
    Event_Perform(i, i, EVENT_DRAW, 0);
    return;
  }
  CSprite* s = Sprite_Get(i->spriteIndex);
  if (!s) return;
  if (i->instanceFlags & INSTANCE_PLAIN_DRAW) {
    g_Visual.spriteDrawingInstance = i;
    s->DrawInstanceSimple(i);
    g_Visual.spriteDrawingInstance = nullptr;
  } else {
    Sprite_DrawInstanceDefault(i);
  }
}

void DrawLegacyTiles(const CLayer* l, const CLayerOldTilemapElement* e, const int32_t rect[4]) {
  for (const CLayerTileChunk* c = e->chunkFirst; c; c = c->next)
    for (int32_t k = 0; k < c->count; ++k) {
      const LayerLegacyTile& t = c->tiles[k];
      // A hidden tile takes the same way out as one whose sprite is missing.
      CSprite* s = t.visible ? Sprite_Get(t.background) : nullptr;
      if (!s || !Meets(t.x, t.y, t.width * t.xscale, t.height * t.yscale, rect)) continue;
      s->DrawPart(0, float(t.left), float(t.top), float(t.width), float(t.height), l->x + t.x, l->y + t.y, t.xscale,
                  t.yscale, t.blend, t.alpha);
    }
}

void DrawLayers(const int32_t rect[4]) {
  // Cleared before the room check, so a room without layer data reports an empty walk.
  g_walk.clear();
  LayerRoom* r = Layer_RoomOf(Room_Current());
  if (!r) return;
  for (CLayer* l = r->last; l; l = l->prev) {
    if (!l->visible) continue;
    GR_SetDepth(Layer_ForceDrawDepth ? Layer_ForcedDepth : static_cast<float>(l->depth));
    // Set before the begin script and reset after the end script, so both scripts run with the
    // layer's shader.
    if (l->shader != -1) Shader_Set(l->shader);
    RunLayerScript(l->beginScript);
    for (CLayerElementBase* e = l->elements.first; e; e = e->next) {
      // Leaving the loop, not skipping one element, is right only while deactivated instances stay
      // grouped at the end of the list.
      if (Deactivated(e)) break;
      // Recorded before drawing, so an element that turns out to be hidden is in the walk too.
      g_walk.push_back(l->id);
      g_walk.push_back(e->id);
      switch (e->type) {
        case LAYER_ELEMENT_BACKGROUND: DrawBackground(l, static_cast<CLayerBackgroundElement*>(e), rect); break;
        case LAYER_ELEMENT_INSTANCE:
          if (CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance) DrawInstance(i);
          break;
        case LAYER_ELEMENT_OLD_TILEMAP: DrawLegacyTiles(l, static_cast<CLayerOldTilemapElement*>(e), rect); break;
        case LAYER_ELEMENT_SPRITE: {
          auto* s = static_cast<CLayerSpriteElement*>(e);
          if (CSprite* sp = Sprite_Get(s->sprite))
            sp->SpriteDraw(s->imageIndex, s->x + l->x, s->y + l->y, s->xscale, s->yscale, s->angle, s->blend,
                           s->alpha);
          break;
        }
        case LAYER_ELEMENT_TILEMAP: Layer_DrawTilemap(rect, l, static_cast<CLayerTilemapElement*>(e)); break;
        case LAYER_ELEMENT_PARTICLE:
          ParticleSystem_DrawIfAutomatic(static_cast<CLayerParticleElement*>(e)->particleSystem);
          break;
        case LAYER_ELEMENT_TILE: {
          auto* t = static_cast<CLayerTileElement*>(e);
          CSprite* s = t->visible ? Sprite_Get(t->sprite) : nullptr;
          if (s && Meets(t->x, t->y, t->width * t->xscale, t->height * t->yscale, rect))
            s->DrawPart(0, float(t->left), float(t->top), float(t->width), float(t->height), l->x + t->x,
                        l->y + t->y, t->xscale, t->yscale, t->blend, t->alpha);
          break;
        }
        default: break;
      }
    }
    RunLayerScript(l->endScript);
    if (l->shader != -1) Shader_Reset();
    // Between layers: a picture of what the layers so far drew may be kept or shown here.
    GR_Checkpoint();
  }
  GR_Batch_Flush();
}

}  // namespace

void Layer_DrawRoom(const int32_t rect[4]) {
  // On this path the recorded walk of the last layer pass is left as it was.
  if (!Layer_InUse() || !Room_Current()) {
    Room_DrawInstances(rect);
    return;
  }
  DrawLayers(rect);
}

int32_t Layer_LastDrawWalk(int32_t* pairs, int32_t capacity) {
  const int32_t n = static_cast<int32_t>(g_walk.size() / 2);
  // The capacity counts integers, not pairs: 5 has room for two pairs. The result is the full pair
  // count even when fewer were copied, so a capacity of 0 just asks for the size.
  for (int32_t k = 0; k < n && 2 * k + 1 < capacity; ++k) {
    pairs[2 * k] = g_walk[size_t(2 * k)];
    pairs[2 * k + 1] = g_walk[size_t(2 * k + 1)];
  }
  return n;
}

void Layer_UpdateRoom(CRoom* room) {
  if (!Layer_InUse()) return;
  LayerRoom* r = Layer_RoomOf(room);
  if (!r) return;
  for (CLayer* l = r->first; l; l = l->next) {
    // Hidden layers are not skipped here: their offsets and animations go on while they are not
    // drawn.
    l->x += l->hspeed;
    l->y += l->vspeed;
    for (CLayerElementBase* e = l->elements.first; e; e = e->next) {
      if (Deactivated(e)) break;
      switch (e->type) {
        case LAYER_ELEMENT_BACKGROUND:
          if (CLayerBackgroundData* d = static_cast<CLayerBackgroundElement*>(e)->data)
            Animate(&d->imageIndex, d->imageSpeed, d->speedType, d->sprite);
          break;
        case LAYER_ELEMENT_SPRITE: {
          auto* s = static_cast<CLayerSpriteElement*>(e);
          Animate(&s->imageIndex, s->imageSpeed, s->speedType, s->sprite);
          break;
        }
        case LAYER_ELEMENT_TILEMAP: {
          auto* t = static_cast<CLayerTilemapElement*>(e);
          const CBackground* ts = Background_Get(t->tileset);
          const double fps = g_GameClock.GetFPS();
          // A positive framesPerTile is essential: with 0 the wrapping loop below would never end.
          if (ts && ts->frameLength > 0 && ts->framesPerTile > 0 && fps > 0) {
            // The formula takes frameLength as millionths of a second per frame: 100000 gives 10
            // frames per second, which at 60 fps adds about 0.167 per step.
            t->frame += static_cast<float>((1000000.0 / double(ts->frameLength)) / fps);
            const float frames = static_cast<float>(ts->framesPerTile);
            while (t->frame >= frames) t->frame -= frames;
          }
          break;
        }
        default: break;
      }
    }
  }
}
