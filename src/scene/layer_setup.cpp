// Room layer set-up: layers read from the game data into the stored rooms, copied into a
// live room when it is built, bound to the room's instances at room start, instances put
// on and taken off layers as they come and go, and layers restored from a saved game.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/instance.h"
#include "core/robin_hood.h"
#include "files/buffer.h"
#include "gamedata/chunk_reader.h"
#include "scene/room.h"
#include "scene/layer.h"
#include "scene/layer_internal.h"

namespace {

// Reads of one room's layer records, each checked against the file image.
struct Reader {
  const DataImage& image;
  // Sticky: a failed read clears it and nothing sets it again, so a caller can read a run of
  // fields and test once at the end. Values read after a failure must not be trusted until that
  // test.
  bool ok = true;

  uint32_t U32(uint32_t at) {
    uint32_t v = 0;
    if (!image.U32(at, &v)) ok = false;
    return v;
  }
  int32_t I32(uint32_t at) { return static_cast<int32_t>(U32(at)); }
  float F32(uint32_t at) {
    float v = 0;
    if (!image.F32(at, &v)) ok = false;
    return v;
  }
  // A zero reference means no text: it gives null and leaves ok alone. A non-zero reference that
  // cannot be resolved counts as damage.
  const char* Text(uint32_t ref) {
    const char* t = nullptr;
    if (ref && !image.String(ref, &t)) ok = false;
    return t;
  }
  // A list of record offsets: count, then count offsets, each record at least `recordSize`
  // bytes inside the image. An empty vector on damage (ok is then false).
  std::vector<uint32_t> List(uint32_t at, uint32_t recordSize) {
    std::vector<uint32_t> out;
    // A zero offset stands for an absent list, which is valid and empty, so ok stays true. Callers
    // must test ok to tell this from the empty vector of a damaged list.
    if (!at) return out;
    const uint32_t n = U32(at);
    // Tested before the reserve, so a damaged count cannot ask for a huge allocation. The product
    // is taken in 64 bits: a count of 0x40000001 would need only 4 bytes if it were multiplied in
    // 32.
    if (!ok || !image.Has(at + 4, 0) || uint64_t(n) * 4 > image.size - (at + 4)) {
      ok = false;
      return out;
    }
    out.reserve(n);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t r = U32(at + 4 + 4 * k);
      if (!image.Has(r, recordSize)) {
        ok = false;
        return {};
      }
      out.push_back(r);
    }
    return out;
  }
};

// The top byte is the opacity, scaled to 0..1: 0x80FF8040 gives 128 / 255, about 0.5, while
// BlendOf keeps the low 24 bits, 0xFF8040.
float AlphaOf(uint32_t colour) { return static_cast<float>(colour >> 24) / 255.0f; }
uint32_t BlendOf(uint32_t colour) { return colour & 0xFFFFFFu; }

bool Deactivated(const CInstance* i) { return (i->instanceFlags & INSTANCE_DEACTIVATED) != 0; }
bool OnLayer(const CInstance* i) { return (i->instanceFlags & INSTANCE_ON_LAYER) != 0; }

// Flag and layer id are cleared together. OnLayer is then false and the id is -1, so a later
// Layer_AddInstance accepts the instance and picks its layer by depth.
void ClearOnLayer(CInstance* i) {
  i->instanceFlags &= ~INSTANCE_ON_LAYER;
  i->layer = -1;
}

// Visits the elements layer by layer. The next element is read before the call, so fn may take the
// element it was given off the list; the layer itself must survive, because its next pointer is
// read after its elements are done.
void ForEachElement(CRoom* room, void (*fn)(CRoom*, CLayer*, CLayerElementBase*)) {
  LayerRoom* r = Layer_RoomOf(room);
  if (!r) return;
  for (CLayer* l = r->first; l; l = l->next)
    for (CLayerElementBase* e = l->elements.first; e;) {
      CLayerElementBase* next = e->next;
      fn(room, l, e);
      e = next;
    }
}

// Unpacks the flat tile array, 12 integers per tile, into a linked run of chunks holding up to 32
// tiles each. Old chunks are freed first, so building again replaces the tiles instead of adding
// them twice.
void BuildChunks(CLayerOldTilemapElement* t) {
  Layer_FreeChunks(t);
  for (int32_t k = 0; k < t->tileCount; ++k) {
    // A chunk is taken for the first tile and whenever the last one is full: 70 tiles take chunks
    // at k = 0, 32 and 64, which end up holding 32, 32 and 6.
    if (!t->chunkLast || t->chunkLast->count == 32) {
      CLayerTileChunk* c = Layer_TakeChunk();
      c->prev = t->chunkLast;
      if (t->chunkLast) t->chunkLast->next = c;
      else t->chunkFirst = c;
      t->chunkLast = c;
      ++t->chunkCount;
    }
    const int32_t* d = t->tiles + 12 * k;  // x y background left top width height depth id xscale yscale colour
    LayerLegacyTile& s = t->chunkLast->tiles[t->chunkLast->count++];
    s.x = static_cast<float>(d[0]);
    s.y = static_cast<float>(d[1]);
    s.background = d[2];
    s.left = d[3];
    s.top = d[4];
    s.width = d[5];
    s.height = d[6];
    s.depth = static_cast<float>(d[7]);
    s.id = d[8];
    // The two scales sit in the integer array as raw float bits, so they are copied and not
    // converted: 1.0 is stored as 0x3F800000, and a cast would turn that into 1065353216.
    std::memcpy(&s.xscale, &d[9], 4);
    std::memcpy(&s.yscale, &d[10], 4);
    s.blend = BlendOf(static_cast<uint32_t>(d[11]));
    s.alpha = AlphaOf(static_cast<uint32_t>(d[11]));
    s.visible = true;
  }
}

}  // namespace

// ---- loading ------------------------------------------------------------------------------------------
bool Layer_LoadRoomLayers(CRoom* stored, const DataImage& image, uint32_t listOffset) {
  // A room without a layer list is not an error. On false, the layers read before the damage stay
  // in the stored room, and clearing them is left to the caller.
  if (!stored || !listOffset) return true;
  Layer_FillPools();
  Reader rd{image};
  // 0x24 bytes cover the nine fields shared by every kind of layer. Fields past that depend on the
  // kind, and each case checks them for itself.
  const std::vector<uint32_t> records = rd.List(listOffset, 0x24);
  if (!rd.ok) return false;
  for (uint32_t at : records) {
    CLayer* l = Layer_TakeLayer();
    // The text is borrowed, not copied, which is why ownsName is false; the cast only fits the
    // field's type. Layer_CreateRoomLayers relies on the flag to decide whether a copy needs text
    // of its own.
    l->name = const_cast<char*>(rd.Text(rd.U32(at)));
    l->ownsName = false;
    l->id = rd.I32(at + 0x04);
    const int32_t kind = rd.I32(at + 0x08);
    l->depth = rd.I32(at + 0x0C);
    l->x = rd.F32(at + 0x10);
    l->y = rd.F32(at + 0x14);
    l->hspeed = rd.F32(at + 0x18);
    l->vspeed = rd.F32(at + 0x1C);
    l->visible = rd.U32(at + 0x20) != 0;
    l->automatic = false;
    // The layer is in no list yet, so it has to be handed back here; after the insert below, a
    // plain return is enough.
    if (!rd.ok) {
      Layer_ReturnLayer(l);
      return false;
    }
    // The layer joins the room first so that a damaged element leaves nothing behind
    // that the room's clean-up would not find.
    Layer_InsertInRoom(stored, l);
    if (l->id > Layer_MaxRoomLayerId) Layer_MaxRoomLayerId = l->id;

    // The kind decides how the bytes after the shared header are read. An unknown kind is accepted
    // and leaves a layer without elements.
    switch (kind) {
      case 1: {
        // The background record ends with the four bytes at 0x48, so 0x4C bytes are needed in all.
        // Testing them before the element is made means a short record leaves only the empty
        // layer.
        if (!image.Has(at, 0x4C)) return false;
        auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
        e->data = new CLayerBackgroundData();
        CLayerBackgroundData& d = *e->data;
        // The record holds no scale, so it is set to 1 here.
        d.xscale = d.yscale = 1.0f;
        d.visible = rd.U32(at + 0x24) != 0;
        d.foreground = rd.U32(at + 0x28) != 0;
        d.sprite = rd.I32(at + 0x2C);
        d.htiled = rd.U32(at + 0x30) != 0;
        d.vtiled = rd.U32(at + 0x34) != 0;
        d.stretch = rd.U32(at + 0x38) != 0;
        const uint32_t colour = rd.U32(at + 0x3C);
        d.blend = BlendOf(colour);
        d.alpha = AlphaOf(colour);
        d.imageIndex = rd.F32(at + 0x40);
        d.imageSpeed = rd.F32(at + 0x44);
        d.speedType = rd.I32(at + 0x48);
        // Element and layer share one pointer, not just equal text. Layer_CreateRoomLayers
        // compares the pointers to know that the element's name must follow the name of the copied
        // layer.
        e->name = l->name;
        Layer_AddElement(stored, l, e, false);
        break;
      }
      case 2: {
        const uint32_t n = rd.U32(at + 0x24);
        // The ids follow the count directly, so three of them need 12 bytes from 0x28. The count
        // at 0x24 was read successfully, so at + 0x28 is not past the end and the subtraction
        // cannot drop below zero.
        if (!rd.ok || uint64_t(n) * 4 > uint64_t(image.size) - (at + 0x28)) return false;
        for (uint32_t k = 0; k < n; ++k) {
          // Only the id is known at load time. The instance pointer is filled in at binding, when
          // the instance can be looked up.
          auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
          e->instanceId = rd.I32(at + 0x28 + 4 * k);
          e->id = Layer_NextElementId++;
          Layer_LinkElement(stored, l, e, false);
        }
        break;
      }
      case 3: {
        if (!image.Has(at, 0x2C)) return false;
        // Both lists are read and checked before any element is made, so a damaged sprite list
        // does not leave the layer with tiles alone. Either offset may be zero, which gives an
        // empty list.
        const std::vector<uint32_t> tiles = rd.List(rd.U32(at + 0x24), 0x30);
        const std::vector<uint32_t> sprites = rd.List(rd.U32(at + 0x28), 0x2C);
        if (!rd.ok) return false;
        for (uint32_t t : tiles) {
          auto* e = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
          // Positions are whole numbers in the file and floats in the element. The words at 0x1C
          // and 0x20 of the tile record are not read.
          e->x = static_cast<float>(rd.I32(t + 0x00));
          e->y = static_cast<float>(rd.I32(t + 0x04));
          e->sprite = rd.I32(t + 0x08);
          e->left = rd.I32(t + 0x0C);
          e->top = rd.I32(t + 0x10);
          e->width = rd.I32(t + 0x14);
          e->height = rd.I32(t + 0x18);
          e->xscale = rd.F32(t + 0x24);
          e->yscale = rd.F32(t + 0x28);
          const uint32_t colour = rd.U32(t + 0x2C);
          e->blend = BlendOf(colour);
          e->alpha = AlphaOf(colour);
          e->reserved = 0.0f;
          e->visible = true;
          Layer_AddElement(stored, l, e, false);
        }
        for (uint32_t s : sprites) {
          auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
          e->name = rd.Text(rd.U32(s + 0x00));
          e->sprite = rd.I32(s + 0x04);
          e->x = static_cast<float>(rd.I32(s + 0x08));
          e->y = static_cast<float>(rd.I32(s + 0x0C));
          e->xscale = rd.F32(s + 0x10);
          e->yscale = rd.F32(s + 0x14);
          const uint32_t colour = rd.U32(s + 0x18);
          e->blend = BlendOf(colour);
          e->alpha = AlphaOf(colour);
          e->imageSpeed = rd.F32(s + 0x1C);
          e->speedType = rd.I32(s + 0x20);
          e->imageIndex = rd.F32(s + 0x24);
          e->angle = rd.F32(s + 0x28);
          e->id = Layer_NextElementId++;
          Layer_LinkElement(stored, l, e, false);
        }
        break;
      }
      case 4: {
        const int32_t tileset = rd.I32(at + 0x24);
        const int32_t w = rd.I32(at + 0x28);
        const int32_t h = rd.I32(at + 0x2C);
        // Negative sizes are refused before the conversion to unsigned, where -1 would become an
        // enormous width.
        if (!rd.ok || w < 0 || h < 0) return false;
        // Taken in 64 bits: 65536 by 65536 cells need 2^34 bytes, which would come out as 0 in 32
        // bits and pass the size test. Even two largest signed 32-bit sizes still fit.
        const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
        if (!image.Has(at + 0x30, 0) || bytes > uint64_t(image.size) - (at + 0x30)) return false;
        auto* e = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
        e->tileset = tileset;
        e->width = w;
        e->height = h;
        // Used in place: the file image stays in memory while the game runs.
        e->data = bytes ? reinterpret_cast<uint32_t*>(image.data + at + 0x30) : nullptr;
        // The cells belong to the file image, so the element must not free them. A live room gets
        // its own copy in Layer_CreateRoomLayers, and changes made there do not reach the game
        // data.
        e->ownsData = false;
        e->name = l->name;
        Layer_AddElement(stored, l, e, false);
        break;
      }
      default: break;
    }
    // Catches reads that failed inside a case without returning at once, such as a sprite name
    // that could not be resolved.
    if (!rd.ok) return false;
  }
  return true;
}

// ---- copying into a live room ------------------------------------------------------------------------
void Layer_CreateRoomLayers(CRoom* live, CRoom* stored) {
  // Makes the live room's layers a copy of the stored ones. The live room is cleared first, even
  // when the stored room turns out to have no layers, so the two must be different rooms or the
  // source would be emptied.
  if (!live || !stored) return;
  Layer_ClearRoom(live);
  LayerRoom* from = Layer_RoomOf(stored);
  if (!from) return;
  LayerRoom* to = Layer_Room(live);
  for (CLayer* s = from->first; s; s = s->next) {
    CLayer* l = Layer_TakeLayer();
    l->id = s->id;
    l->depth = s->depth;
    l->x = s->x;
    l->y = s->y;
    l->hspeed = s->hspeed;
    l->vspeed = s->vspeed;
    l->visible = s->visible;
    l->beginScript = s->beginScript;
    l->endScript = s->endScript;
    l->shader = s->shader;
    // -1 means no script, so one script on either side is enough to need the script instance.
    if (l->beginScript != -1 || l->endScript != -1) Layer_MakeScriptInstance();
    // Owned text may be freed with its layer, so the copy needs text of its own; borrowed text
    // outlives both layers and can be shared.
    if (s->ownsName) Layer_SetName(l, s->name);
    else l->name = s->name;
    // Element names that are the layer's name follow the copy's own text.
    auto nameOf = [&](const char* n) -> const char* { return n && n == s->name ? l->name : n; };

    // Each case leaves e null when there is nothing to copy, and the element is then skipped after
    // the switch.
    for (CLayerElementBase* se = s->elements.first; se; se = se->next) {
      CLayerElementBase* e = nullptr;
      switch (se->type) {
        case LAYER_ELEMENT_BACKGROUND: {
          auto* sb = static_cast<CLayerBackgroundElement*>(se);
          if (!sb->data) break;
          auto* b = static_cast<CLayerBackgroundElement*>(Layer_NewElement(se->type));
          // The data block is duplicated so that changes to the live background leave the stored
          // room as it was.
          b->data = new CLayerBackgroundData(*sb->data);
          e = b;
          break;
        }
        case LAYER_ELEMENT_INSTANCE: {
          auto* i = static_cast<CLayerInstanceElement*>(Layer_NewElement(se->type));
          i->instanceId = static_cast<CLayerInstanceElement*>(se)->instanceId;
          e = i;
          break;
        }
        case LAYER_ELEMENT_OLD_TILEMAP: {
          auto* so = static_cast<CLayerOldTilemapElement*>(se);
          if (!so->tiles && !so->chunkFirst) break;
          auto* o = static_cast<CLayerOldTilemapElement*>(Layer_NewElement(se->type));
          if (so->tiles) {
            // Twelve integers per tile, the same layout that BuildChunks reads, so the copy can
            // rebuild its chunks without the stored element.
            o->tiles = new int32_t[size_t(so->tileCount) * 12];
            std::memcpy(o->tiles, so->tiles, sizeof(int32_t) * 12 * size_t(so->tileCount));
            o->tileCount = so->tileCount;
          }
          for (CLayerTileChunk* c = so->chunkFirst; c; c = c->next) {
            CLayerTileChunk* n = Layer_TakeChunk();
            *n = *c;
            // The assignment above also brought over the source's links, which point into the
            // stored room's chunks. Both must be replaced before the chunk is hung on the end of
            // the copy.
            n->next = nullptr;
            n->prev = o->chunkLast;
            if (o->chunkLast) o->chunkLast->next = n;
            else o->chunkFirst = n;
            o->chunkLast = n;
            ++o->chunkCount;
          }
          // Copied chunks are ready for use. Without this mark, Layer_BindElement would free them
          // and build from the tile array, and an element that has only chunks would lose its
          // tiles.
          if (o->chunkFirst) o->bound = true;
          e = o;
          break;
        }
        case LAYER_ELEMENT_SPRITE: {
          auto* sp = static_cast<CLayerSpriteElement*>(Layer_NewElement(se->type));
          const CLayerSpriteElement& src = *static_cast<CLayerSpriteElement*>(se);
          sp->sprite = src.sprite;
          sp->imageIndex = src.imageIndex;
          sp->imageSpeed = src.imageSpeed;
          sp->speedType = src.speedType;
          sp->xscale = src.xscale;
          sp->yscale = src.yscale;
          sp->angle = src.angle;
          sp->blend = src.blend;
          sp->alpha = src.alpha;
          sp->x = src.x;
          sp->y = src.y;
          e = sp;
          break;
        }
        case LAYER_ELEMENT_TILEMAP: {
          auto* t = static_cast<CLayerTilemapElement*>(Layer_NewElement(se->type));
          const CLayerTilemapElement& src = *static_cast<CLayerTilemapElement*>(se);
          t->tileset = src.tileset;
          t->x = src.x;
          t->y = src.y;
          t->width = src.width;
          t->height = src.height;
          t->frame = src.frame;
          // A negative size counts as zero, so no cells are allocated. Otherwise the cells are
          // copied and owned, even when the source uses the file image in place.
          const size_t n = size_t(src.width > 0 ? src.width : 0) * size_t(src.height > 0 ? src.height : 0);
          if (n && src.data) {
            t->data = new uint32_t[n];
            std::memcpy(t->data, src.data, n * 4);
            t->ownsData = true;
          }
          e = t;
          break;
        }
        case LAYER_ELEMENT_PARTICLE: {
          auto* p = static_cast<CLayerParticleElement*>(Layer_NewElement(se->type));
          p->particleSystem = static_cast<CLayerParticleElement*>(se)->particleSystem;
          e = p;
          break;
        }
        case LAYER_ELEMENT_TILE: {
          auto* t = static_cast<CLayerTileElement*>(Layer_NewElement(se->type));
          const CLayerTileElement& src = *static_cast<CLayerTileElement*>(se);
          t->visible = src.visible;
          t->sprite = src.sprite;
          t->x = src.x;
          t->y = src.y;
          t->width = src.width;
          t->height = src.height;
          t->xscale = src.xscale;
          t->yscale = src.yscale;
          t->reserved = src.reserved;
          t->blend = src.blend;
          t->alpha = src.alpha;
          t->left = src.left;
          t->top = src.top;
          e = t;
          break;
        }
        default: break;
      }
      if (!e) continue;
      // The stored id is kept instead of drawing a new one, so an element has the same id each
      // time its room is built.
      e->id = se->id;
      e->name = nameOf(se->name);
      Layer_LinkElement(live, l, e, false);
    }
    // The layer is put at the tail by hand, which keeps the stored order exactly. Its elements are
    // already linked by this time; the map entry then makes the layer reachable by id.
    l->prev = to->last;
    if (to->last) to->last->next = l;
    else to->first = l;
    to->last = l;
    ++to->count;
    to->layerMap->Insert(l->id, l);
  }
}

// ---- binding ------------------------------------------------------------------------------------------
void Layer_BindElement(CRoom* room, CLayer* layer, CLayerElementBase* e) {
  // An element that is already bound is left alone, so binding a room again does no harm. Instance
  // elements return early because their own function sets the mark, and only if the instance was
  // found; one that was missing stays unbound and can be tried again.
  if (!room || !layer || !e || e->bound) return;
  switch (e->type) {
    case LAYER_ELEMENT_INSTANCE: Layer_BindInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(e)); return;
    case LAYER_ELEMENT_OLD_TILEMAP: BuildChunks(static_cast<CLayerOldTilemapElement*>(e)); break;
    default: break;
  }
  e->bound = true;
}

// Joins a waiting element to its instance. If the instance already sits on a layer through another
// element, that element is removed first, so that the instance is not held twice.
void Layer_BindInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* e) {
  if (!room || !layer || !e) return;
  CInstance* i = e->instanceId >= 0 ? Instance_Find(e->instanceId) : nullptr;
  if (!i) return;
  LayerRoom* r = Layer_Room(room);
  if (OnLayer(i) && i->layer != -1) {
    for (CLayer* l = r->first; l; l = l->next) {
      if (l->id != i->layer) continue;
      for (CLayerElementBase* o = l->elements.first; o; o = o->next) {
        if (o == e || o->type != LAYER_ELEMENT_INSTANCE || static_cast<CLayerInstanceElement*>(o)->instance != i) continue;
        // The maps and the cached last element are corrected before the old element goes back to
        // the pool, since its id is needed for the removal and nothing may point at it afterwards.
        r->elementMap->Remove(o->id);
        if (r->lastElement == o) r->lastElement = nullptr;
        LayerList_Unlink(l, o);
        Layer_ReturnElement(o);
        // Lookups by instance id must now lead to the element that takes over.
        r->instanceElementMap->Insert(i->id, e);
        // The old element has been returned, so its next pointer must not be read; both loops end
        // here.
        break;
      }
      break;
    }
  }
  e->instance = i;
  i->instanceFlags |= INSTANCE_ON_LAYER;
  i->layer = layer->id;
  e->bound = true;
}

// Elements come first, so instances named in the room data land on the layers chosen for them. The
// passes over the instances then place only those still without a layer, because Layer_AddInstance
// ignores one that is already marked.
void Layer_BindRoomElements(CRoom* room) {
  if (!Layer_InUse() || !room) return;
  ForEachElement(room, [](CRoom* rm, CLayer* l, CLayerElementBase* e) {
    if (!e->bound) Layer_BindElement(rm, l, e);
  });
  // Every instance of the room, active ones first, goes on its layer (or its depth's).
  for (CInstance* i = room->active->head; i;) {
    CInstance* next = i->next;
    Layer_AddInstance(room, i);
    i = next;
  }
  for (CInstance* i = room->deactivated->head; i;) {
    CInstance* next = i->next;
    Layer_AddInstance(room, i);
    i = next;
  }
  // Done last, once all instances are placed, because binding an element does not move it within
  // its layer's list.
  if (LayerRoom* r = Layer_RoomOf(room))
    for (CLayer* l = r->first; l; l = l->next) Layer_GroupDeactivated(l);
}

// ---- instances on layers -------------------------------------------------------------------------------
void Layer_AddInstance(CRoom* room, CInstance* i) {
  if (!Layer_InUse() || !room || !i || OnLayer(i)) return;
  // A layer id set beforehand wins over depth. If no such layer is in the room, the instance falls
  // through to the choice by depth.
  if (i->layer != -1) {
    if (CLayer* l = Layer_FindById(room, i->layer)) {
      Layer_AddInstanceToLayer(room, l, i);
      return;
    }
  }
  // Layer depths are whole numbers, so the fraction is cut towards zero: 99.7 looks for a layer at
  // 99, and -0.5 for one at 0. An automatic layer is made when none is found.
  const int32_t d = static_cast<int32_t>(i->depth);
  CLayer* l = Layer_FindAtDepth(room, d, true);
  if (!l) l = Layer_CreateAutomatic(room, d);
  Layer_AddInstanceToLayer(room, l, i);
}

void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* i) {
  if (!room || !layer || !i || OnLayer(i)) return;
  LayerRoom* r = Layer_Room(room);
  // Room data may already have made an element for this id that still waits for its instance. That
  // one is filled in instead of adding a second; if it already holds an instance, the call is
  // refused.
  auto* e = static_cast<CLayerInstanceElement*>(r->instanceElementMap->Find(i->id));
  const bool reused = e != nullptr;
  if (e && e->instance) {
    DebugConsole->Output("Attempting to add instance %d multiple times to a layer\n", i->id);
    return;
  }
  if (!e) {
    e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    e->id = Layer_NextElementId++;
    e->instanceId = i->id;
  }
  e->instance = i;
  i->instanceFlags |= INSTANCE_ON_LAYER;
  i->layer = layer->id;
  // The instance takes on its layer's depth, so an instance at 99.7 placed on a layer at 99 now
  // has depth 99.
  i->depth = static_cast<float>(layer->depth);
  e->bound = true;
  // A new element gets its place according to activation as it is linked. A reused one is in a
  // list already, so it is moved only if its instance is deactivated.
  if (!reused) Layer_LinkElement(room, layer, e, Deactivated(i));
  else if (Deactivated(i)) Layer_UpdateInstanceActivation(room, i);
}

void Layer_RemoveInstance(CRoom* room, CInstance* i) {
  if (!i || !OnLayer(i)) return;
  if (CLayer* l = Layer_FindById(room, i->layer)) {
    Layer_RemoveInstanceFromLayer(room, l, i);
    return;
  }
  // The layer is no longer in the room, so only the marks on the instance are left to clear.
  ClearOnLayer(i);
}

namespace {

// Takes the element of `instanceId` off `layer`; false when it is on another layer.
bool RemoveElementOf(CRoom* room, CLayer* layer, int32_t instanceId, CInstance* i) {
  LayerRoom* r = Layer_RoomOf(room);
  if (!r) return true;
  auto* e = static_cast<CLayerInstanceElement*>(r->instanceElementMap->Find(instanceId));
  // Nothing to take off counts as success; false is kept for an element found on a different
  // layer.
  if (!e || !e->layer) return true;
  if (e->layer != layer) {
    DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instanceId, layer->id);
    return false;
  }
  // The element leaves both maps, the cached last element and the list before it is returned,
  // because its id and links are needed for those steps.
  r->elementMap->Remove(e->id);
  r->instanceElementMap->Remove(instanceId);
  if (r->lastElement == e) r->lastElement = nullptr;
  LayerList_Unlink(layer, e);
  Layer_ReturnElement(e);
  // A caller that has only the id passes null, and the instance's own flag and layer id are then
  // left untouched.
  if (i) ClearOnLayer(i);
  // An automatic layer goes away with its last element. The layer pointer may be dead after this
  // call, so callers must not use it again.
  if (layer->automatic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
  return true;
}

}  // namespace

void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* i) {
  if (!room || !layer || !i || !OnLayer(i)) return;
  RemoveElementOf(room, layer, i->id, i);
}

void Layer_RemoveInstanceIdFromLayer(CRoom* room, CLayer* layer, int32_t instanceId) {
  if (!room || !layer || instanceId == -1) return;
  RemoveElementOf(room, layer, instanceId, nullptr);
}

// Keeps the layer's list sorted by activation: the element is unlinked and put back at the end if
// its instance is deactivated, or with no predecessor if it is active.
void Layer_UpdateInstanceActivation(CRoom* room, CInstance* i) {
  if (!Layer_InUse() || !room || !i || !OnLayer(i)) return;
  CLayer* l = Layer_FindById(room, i->layer);
  LayerRoom* r = Layer_RoomOf(room);
  if (!l || !r) return;
  auto* e = static_cast<CLayerElementBase*>(r->instanceElementMap->Find(i->id));
  if (!e || !e->layer) return;
  // The element's own layer is used for the move, since that is the list its links belong to.
  CLayer* on = e->layer;
  LayerList_Unlink(on, e);
  if (Deactivated(i)) LayerList_Append(on, e);
  else LayerList_InsertAfter(on, nullptr, e);
}

// Moves an instance to a layer that fits its new depth. The comparison uses the same cut towards
// zero as Layer_AddInstance, so going from 100 to 100.6 on a layer at 100 changes nothing.
void Layer_InstanceDepthChanged(CRoom* room, CInstance* i) {
  if (!room || !i || !OnLayer(i)) return;
  CLayer* l = Layer_FindById(room, i->layer);
  if (!l) return;
  const int32_t d = static_cast<int32_t>(i->depth);
  if (d == l->depth) return;
  const float gap = i->depth - static_cast<float>(l->depth);
  // An automatic layer holding a single element is moved along for small steps, which saves
  // destroying and making a layer. From 100 to 110 the gap is 10 and the layer moves; from 100 to
  // 150 the instance leaves for a layer at 150.
  if ((gap < 0 ? -gap : gap) < 20.0f && l->automatic && l->elements.count == 1) {
    CLayerElementBase* only = l->elements.first;
    if (only->type == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(only)->instance == i)
      Layer_SetDepth(room, l, d, true);
    return;
  }
  Layer_RemoveInstance(room, i);
  // With the old id still set, Layer_AddInstance could send the instance straight back to the
  // layer it came from; -1 makes it go by depth.
  i->layer = -1;
  Layer_AddInstance(room, i);
}

// Undoes binding but keeps the element in its layer. The instance id and the flat tile array
// remain, so Layer_BindElement can find the instance or build the chunks again.
void Layer_UnbindElement(CLayerElementBase* e) {
  if (!e) return;
  if (e->type == LAYER_ELEMENT_INSTANCE) {
    auto* ie = static_cast<CLayerInstanceElement*>(e);
    // Through the id table: the element's pointer may outlive an instance deleted elsewhere.
    if (CInstance* i = ie->instanceId >= 0 ? Instance_Find(ie->instanceId) : nullptr) ClearOnLayer(i);
    ie->instance = nullptr;
  } else if (e->type == LAYER_ELEMENT_OLD_TILEMAP) {
    Layer_FreeChunks(static_cast<CLayerOldTilemapElement*>(e));
  }
  e->bound = false;
}

void Layer_UnbindRoomElements(CRoom* room) {
  ForEachElement(room, [](CRoom*, CLayer*, CLayerElementBase* e) { Layer_UnbindElement(e); });
  Layer_DestroyScriptInstance();
}

// Empties the room from the head of the list. Each layer loses its elements first, is then
// unlinked, and only after that goes back to the pool; the room's layer record is dropped last,
// since the loop works through it.
void Layer_ClearRoom(CRoom* room) {
  LayerRoom* r = Layer_RoomOf(room);
  if (!r) return;
  while (CLayer* l = r->first) {
    while (CLayerElementBase* e = l->elements.first) Layer_DestroyElement(room, l, e, false);
    r->first = l->next;
    if (r->first) r->first->prev = nullptr;
    else r->last = nullptr;
    --r->count;
    l->next = l->prev = nullptr;
    Layer_ReturnLayer(l);
  }
  Layer_ForgetRoom(room);
}

// Gives an empty string, not null, when there is no layer or name to report, and also for
// automatic layers. Otherwise the text still belongs to the layer and must be copied if it is to
// outlast it.
const char* Layer_CarriedName(CRoom* room, CInstance* i) {
  if (!i || !OnLayer(i)) return "";
  CLayer* l = Layer_FindById(room, i->layer);
  if (!l || l->automatic || !l->name) return "";
  return l->name;
}

// ---- saved layer state -------------------------------------------------------------------------------
namespace {

// Names of restored tilemaps: elements never free their names, so the texts live here
// until shutdown.
std::vector<std::unique_ptr<std::string>>& SavedNames() {
  // Allocated once and not deleted, so the texts remain valid even while other static objects are
  // being destroyed at exit.
  static auto* names = new std::vector<std::unique_ptr<std::string>>();
  return *names;
}

const char* Layer_KeepSavedName(const std::string& name) {
  // Each string has its own allocation because short texts can be stored inside the string object.
  // Growing the vector then moves only the pointers, and texts handed out earlier stay where they
  // are.
  SavedNames().push_back(std::make_unique<std::string>(name));
  return SavedNames().back()->c_str();
}

struct SaveReader {
  IBuffer* b;
  bool ok = true;

  // Reads one value and turns it into a double, which holds any 32-bit integer exactly. After a
  // failure it gives 0 without touching the buffer, so a run of reads needs only one test of ok. A
  // value of another kind also gives 0 but is not a failure.
  double Number(int type) {
    RValue v;
    if (!ok || b->Read(type, &v) != BUFFER_OK) {
      ok = false;
      RValue_Free(&v);
      return 0;
    }
    double d = 0.0;
    switch (v.Kind()) {
      case VALUE_NUMBER:
      case VALUE_BOOL: d = v.real; break;
      case VALUE_INT32: d = v.v32; break;
      case VALUE_INT64: d = static_cast<double>(v.v64); break;
      default: break;
    }
    RValue_Free(&v);
    return d;
  }
  int32_t S32() { return static_cast<int32_t>(Number(buffer_s32)); }
  uint32_t U32() { return static_cast<uint32_t>(Number(buffer_u32)); }
  float F32() { return static_cast<float>(Number(buffer_f32)); }
  // Flags are saved as 32-bit integers 0 and 1, so four bytes are read here, not one.
  bool Bool() { return Number(buffer_s32) > 0.5; }
  std::string Text() {
    if (!ok) return {};
    char* t = b->ReadString();
    if (!t) {
      ok = false;
      return {};
    }
    std::string s(t);
    String_Free(t);
    return s;
  }
  int64_t Left() const { return int64_t(b->usedSize) - b->position; }
  // A count of records of at least `bytes` each: negative counts and counts that the
  // bytes left cannot hold stop the read.
  int32_t Count(int64_t bytes) {
    const int32_t n = S32();
    if (!ok || n < 0 || int64_t(n) * bytes > Left()) ok = false;
    // Zero on failure lets the caller's loop be skipped, with the failure still recorded in ok.
    return ok ? n : 0;
  }
};

}  // namespace

namespace {

// Writes raw four-byte values and strings. Every call must match a read of the same width in
// SaveReader, since no field names or types are stored with the data.
struct SaveWriter {
  IBuffer* b;
  void S32(int32_t v) { b->WriteBytes(&v, 4, 1); }
  void U32(uint32_t v) { b->WriteBytes(&v, 4, 1); }
  void F32(float v) { b->WriteBytes(&v, 4, 1); }
  void Text(const char* t) { b->WriteString(t ? t : ""); }
};

int32_t CountKind(const CLayer* l, uint32_t kind) {
  int32_t n = 0;
  for (const CLayerElementBase* e = l->elements.first; e; e = e->next) n += e->type == kind ? 1 : 0;
  return n;
}

// The field order is the save format and is repeated in Layer_ReadSaveState, so the two must
// change together. After the header come four groups, each a count followed by its records:
// backgrounds, tilemaps, sprites and tiles. Elements of other types are not written.
void WriteLayer(SaveWriter& w, const CLayer* l) {
  w.S32(l->id);
  w.Text(l->name);
  w.S32(l->depth);
  w.F32(l->x);
  w.F32(l->y);
  w.F32(l->hspeed);
  w.F32(l->vspeed);
  w.S32(l->visible ? 1 : 0);
  w.S32(l->automatic ? 1 : 0);
  w.S32(l->beginScript);
  w.S32(l->endScript);
  w.S32(l->shader);
  w.S32(CountKind(l, LAYER_ELEMENT_BACKGROUND));
  for (const CLayerElementBase* e = l->elements.first; e; e = e->next) {
    if (e->type != LAYER_ELEMENT_BACKGROUND) continue;
    // An element without data has already been counted, so it still needs a full record. Default
    // values fill it; skipping it would shift everything read afterwards.
    static const CLayerBackgroundData kNone{};
    const CLayerBackgroundData* dp = static_cast<const CLayerBackgroundElement*>(e)->data;
    const CLayerBackgroundData& d = dp ? *dp : kNone;
    w.S32(d.visible); w.S32(d.foreground); w.S32(d.sprite); w.S32(d.htiled); w.S32(d.vtiled);
    w.F32(d.xscale); w.F32(d.yscale); w.S32(d.stretch); w.S32(int32_t(d.blend)); w.F32(d.alpha);
    w.F32(d.imageIndex); w.F32(d.imageSpeed); w.S32(d.speedType);
  }
  w.S32(CountKind(l, LAYER_ELEMENT_TILEMAP));
  for (const CLayerElementBase* e = l->elements.first; e; e = e->next) {
    if (e->type != LAYER_ELEMENT_TILEMAP) continue;
    const auto* t = static_cast<const CLayerTilemapElement*>(e);
    // A map without usable cells is saved with both sizes 0, which tells the reader that no cell
    // data follows the frame.
    const bool cells = t->data && t->width > 0 && t->height > 0;
    w.S32(t->tileset); w.Text(t->name); w.F32(t->x); w.F32(t->y);
    w.S32(cells ? t->width : 0); w.S32(cells ? t->height : 0); w.F32(t->frame);
    if (cells) w.b->WriteBytes(t->data, 4, int(size_t(t->width) * size_t(t->height)));
    w.U32(t->mask);
  }
  w.S32(CountKind(l, LAYER_ELEMENT_SPRITE));
  for (const CLayerElementBase* e = l->elements.first; e; e = e->next) {
    if (e->type != LAYER_ELEMENT_SPRITE) continue;
    const auto* p = static_cast<const CLayerSpriteElement*>(e);
    w.S32(p->sprite); w.F32(p->imageSpeed); w.S32(p->speedType); w.F32(p->xscale); w.F32(p->yscale);
    w.F32(p->angle); w.U32(p->blend); w.F32(p->alpha); w.F32(p->x); w.F32(p->y);
  }
  w.S32(CountKind(l, LAYER_ELEMENT_TILE));
  for (const CLayerElementBase* e = l->elements.first; e; e = e->next) {
    if (e->type != LAYER_ELEMENT_TILE) continue;
    const auto* t = static_cast<const CLayerTileElement*>(e);
    w.S32(t->visible); w.S32(t->sprite); w.F32(t->x); w.F32(t->y); w.S32(t->width); w.S32(t->height);
    w.F32(t->xscale); w.F32(t->yscale); w.F32(t->reserved); w.U32(t->blend); w.F32(t->alpha);
    w.S32(t->left); w.S32(t->top);
  }
}

}  // namespace

// The count goes in even without a room or layers, as 0, so the reading side finds it in every
// case. Layer_ReadSaveState reads one layer and not this count, so its caller has to consume the
// count first.
void Layer_WriteSaveStates(CRoom* room, IBuffer* buffer) {
  SaveWriter w{buffer};
  LayerRoom* r = room ? Layer_RoomOf(room) : nullptr;
  int32_t count = 0;
  for (CLayer* l = r ? r->first : nullptr; l; l = l->next) ++count;
  w.S32(count);
  if (!r) return;
  for (CLayer* l = r->first; l; l = l->next) WriteLayer(w, l);
}

// Reads one saved layer completely before the room is touched: header into a temporary, elements
// into a list. A damaged save thus leaves the room's layers as they were.
bool Layer_ReadSaveState(CRoom* room, IBuffer* buffer) {
  if (!buffer) return false;
  SaveReader s{buffer};
  CLayer tmp;
  tmp.id = s.S32();
  const std::string name = s.Text();
  tmp.depth = s.S32();
  tmp.x = s.F32();
  tmp.y = s.F32();
  tmp.hspeed = s.F32();
  tmp.vspeed = s.F32();
  tmp.visible = s.Bool();
  tmp.automatic = s.Bool();
  tmp.beginScript = s.S32();
  tmp.endScript = s.S32();
  tmp.shader = s.S32();
  // No element exists yet, so there is nothing to give back; later failures go through fail.
  if (!s.ok) return false;

  std::vector<CLayerElementBase*> made;
  auto fail = [&]() {
    for (CLayerElementBase* e : made) Layer_ReturnElement(e);
    return false;
  };
  // A background record is 13 values of 4 bytes, 52 in all, so 10 backgrounds need at least 520
  // bytes left in the buffer.
  const int32_t backgrounds = s.Count(13 * 4);
  for (int32_t k = 0; k < backgrounds && s.ok; ++k) {
    auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    made.push_back(e);
    e->data = new CLayerBackgroundData();
    CLayerBackgroundData& d = *e->data;
    d.visible = s.Bool();
    d.foreground = s.Bool();
    d.sprite = s.S32();
    d.htiled = s.Bool();
    d.vtiled = s.Bool();
    d.xscale = s.F32();
    d.yscale = s.F32();
    d.stretch = s.Bool();
    d.blend = static_cast<uint32_t>(s.S32());
    d.alpha = s.F32();
    d.imageIndex = s.F32();
    d.imageSpeed = s.F32();
    d.speedType = s.S32();
  }
  const int32_t tilemaps = s.ok ? s.Count(8 * 4 + 1) : 0;
  for (int32_t k = 0; k < tilemaps && s.ok; ++k) {
    auto* e = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    made.push_back(e);
    e->tileset = s.S32();
    const std::string tn = s.Text();
    e->x = s.F32();
    e->y = s.F32();
    const int32_t w = s.S32();
    const int32_t h = s.S32();
    e->frame = s.F32();
    if (!s.ok || w < 0 || h < 0 || int64_t(w) * h * 4 > s.Left()) return fail();
    e->width = w;
    e->height = h;
    if (w && h) {
      e->data = new uint32_t[size_t(w) * size_t(h)]();
      e->ownsData = true;
      // The writer stores the cells as one block of 32-bit values, row data without separators, so
      // reading them one at a time yields the same sequence.
      for (int64_t c = 0; c < int64_t(w) * h; ++c) e->data[c] = s.U32();
    }
    e->mask = s.U32();
    // The element keeps only a pointer, and the local string ends with this pass of the loop, so
    // the text has to be stored elsewhere.
    e->name = Layer_KeepSavedName(tn);
  }
  const int32_t sprites = s.ok ? s.Count(10 * 4) : 0;
  for (int32_t k = 0; k < sprites && s.ok; ++k) {
    auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
    made.push_back(e);
    e->sprite = s.S32();
    e->imageSpeed = s.F32();
    e->speedType = s.S32();
    e->xscale = s.F32();
    e->yscale = s.F32();
    e->angle = s.F32();
    e->blend = static_cast<uint32_t>(s.S32());
    e->alpha = s.F32();
    e->x = s.F32();
    e->y = s.F32();
    // The saved record carries no image index, so a restored sprite starts again at 0.
    e->imageIndex = 0.0f;
  }
  const int32_t tiles = s.ok ? s.Count(13 * 4) : 0;
  for (int32_t k = 0; k < tiles && s.ok; ++k) {
    auto* e = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    made.push_back(e);
    e->visible = s.Bool();
    e->sprite = s.S32();
    e->x = s.F32();
    e->y = s.F32();
    e->width = s.S32();
    e->height = s.S32();
    e->xscale = s.F32();
    e->yscale = s.F32();
    e->reserved = s.F32();
    e->blend = s.U32();
    e->alpha = s.F32();
    e->left = s.S32();
    e->top = s.S32();
  }
  // A read that failed part way through a record ends its loop, and the later groups count as
  // empty. This one test then covers them all.
  if (!s.ok) return fail();

  CLayer* l = Layer_TakeLayer();
  l->id = tmp.id;
  Layer_SetName(l, name.c_str());
  l->depth = tmp.depth;
  l->x = tmp.x;
  l->y = tmp.y;
  l->hspeed = tmp.hspeed;
  l->vspeed = tmp.vspeed;
  l->visible = tmp.visible;
  l->automatic = tmp.automatic;
  l->beginScript = tmp.beginScript;
  l->endScript = tmp.endScript;
  l->shader = tmp.shader;
  if (l->beginScript != -1 || l->endScript != -1) Layer_MakeScriptInstance();
  // Without a room the record is still read to its end, which leaves the buffer at the next one;
  // the layer and elements are then dropped and the call succeeds.
  if (!room) {
    for (CLayerElementBase* e : made) Layer_ReturnElement(e);
    Layer_ReturnLayer(l);
    return true;
  }
  Layer_InsertInRoom(room, l);
  // Only the current room has its elements bound at once. In another room they stay unbound until
  // Layer_BindRoomElements runs for it.
  const bool current = room == Room_Current();
  for (CLayerElementBase* e : made) {
    // Element ids are not part of the save, so new ones are drawn, whereas the layer keeps its
    // saved id.
    e->id = Layer_NextElementId++;
    Layer_LinkElement(room, l, e, false);
    if (current) Layer_BindElement(room, l, e);
  }
  return true;
}
