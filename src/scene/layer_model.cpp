// The layer data model: record pools, the per-room layer lists and id maps, lookups, and
// the operations that create, reorder, move and destroy layers and elements.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/instance.h"
#include "core/robin_hood.h"
#include "scene/instance_commands.h"
#include "gamedata/game_data.h"
#include "scene/room.h"
#include "scene/layer.h"
#include "scene/layer_internal.h"

// Keeps each room's layers in a linked list sorted by ascending depth, each layer with its own
// linked list of elements, and finds both by id through hash maps. A record is taken from a pool,
// given an id, linked and entered in the maps; on removal it leaves the maps and the list before
// it returns to the pool. The lists, the maps, the back pointers and the last-element cache
// describe the same state and must change together. Within a layer, deactivated instances belong
// at the tail, because the draw and update walks stop at the first one. Shutdown clears the rooms
// before it frees the pools.
int32_t Layer_NextElementId = 0;
// Layer_Create numbers a new layer one above the greater of this and Layer_LastDynamicLayerId.
int32_t Layer_MaxRoomLayerId = 0;
int32_t Layer_LastDynamicLayerId = 0;
// -1 means no target is chosen, and Layer_GetTargetRoom then answers with the current room.
int32_t Layer_TargetRoom = -1;
// While set, the draw pass uses Layer_ForcedDepth for each layer in place of its own depth; the
// order of drawing does not change.
bool Layer_ForceDrawDepth = false;
float Layer_ForcedDepth = 0.0f;
// Owned here and built on first use by Layer_MakeScriptInstance.
CInstance* Layer_ScriptInstance = nullptr;

namespace {

// Negative means no override; 0 forces layers off and a positive value forces them on.
int g_inUseOverride = -1;

// A free list of records of one kind. Batches start at the initial count and double; a
// record taken and returned allocates nothing once the pool has grown.
template <class T>
class Pool {
public:
  explicit Pool(int32_t initial) : initial_(initial) {}
  ~Pool() { FreeAll(); }

  // Allocates only when the pool has no batch yet, so a repeated call does nothing.
  void Fill() {
    if (batch_ == 0) Grow();
  }
  T* Take() {
    if (free_.empty()) Grow();
    T* r = free_.back();
    free_.pop_back();
    return r;
  }
  // The record is reset to default values before it is listed as free, which wipes its pointers.
  // Whatever it owns has to be freed first.
  void Give(T* r) {
    *r = T{};
    free_.push_back(r);
  }
  // Deletes whole blocks, so records still in use die with them. The batch size returns to 0, and
  // the next growth starts at the initial count again.
  void FreeAll() {
    for (T* b : blocks_) delete[] b;
    blocks_.clear();
    free_.clear();
    batch_ = 0;
  }

private:
  void Grow() {
    // An initial count of 32 gives batches of 32, 64 and 128, 224 records in all. Earlier blocks
    // are never moved, so pointers to records stay valid as the pool grows.
    const int32_t n = batch_ == 0 ? initial_ : batch_ * 2;
    batch_ = n;
    T* block = new T[static_cast<size_t>(n)];
    blocks_.push_back(block);
    free_.reserve(free_.size() + static_cast<size_t>(n));
    // Pushed from the last to the first, because Take pops from the back and so hands out the
    // block in ascending order.
    for (int32_t k = n - 1; k >= 0; --k) free_.push_back(&block[k]);
  }

  int32_t initial_;
  int32_t batch_ = 0;
  std::vector<T*> free_;
  std::vector<T*> blocks_;
};

struct Pools {
  Pool<CLayer> layers{32};
  Pool<CLayerBackgroundElement> backgrounds{32};
  Pool<CLayerInstanceElement> instances{256};
  Pool<CLayerOldTilemapElement> oldTilemaps{32};
  Pool<CLayerSpriteElement> sprites{64};
  Pool<CLayerTilemapElement> tilemaps{32};
  Pool<CLayerParticleElement> particles{32};
  Pool<CLayerTileElement> tiles{1024};
  Pool<CLayerTileChunk> chunks{32};
  bool ready = false;
};

Pools& P() {
  // Allocated once and never deleted, so no destructor runs at program exit while other static
  // objects may still use the pools.
  static Pools* pools = new Pools();
  return *pools;
}

std::unordered_map<const CRoom*, LayerRoom*>& Rooms() {
  static auto* rooms = new std::unordered_map<const CRoom*, LayerRoom*>();
  return *rooms;
}

// Folds only the letters A to Z; other bytes must match exactly. A shorter string fails at its
// terminator, before either pointer runs past its end.
bool SameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// The layer must be in this room's list. The id map is not touched, so the caller removes that
// entry when the layer goes for good.
void UnlinkLayer(LayerRoom* r, CLayer* l) {
  if (l->prev) l->prev->next = l->next;
  else r->first = l->next;
  if (l->next) l->next->prev = l->prev;
  else r->last = l->prev;
  l->next = l->prev = nullptr;
  --r->count;
}

// A null `after` puts the layer first; in an empty list it becomes both first and last.
void InsertLayerAfter(LayerRoom* r, CLayer* after, CLayer* l) {
  l->prev = after;
  l->next = after ? after->next : r->first;
  if (l->next) l->next->prev = l;
  else r->last = l;
  if (after) after->next = l;
  else r->first = l;
  ++r->count;
}

void InsertLayerBefore(LayerRoom* r, CLayer* before, CLayer* l) {
  // A null `before` means the end of the list. If `before` is the first layer, its null prev makes
  // the new one first.
  InsertLayerAfter(r, before ? before->prev : r->last, l);
}

bool InstanceDeactivated(const CInstance* i) { return i && (i->instanceFlags & INSTANCE_DEACTIVATED) != 0; }

}  // namespace

// ---- internal helpers shared by the layer files -----------------------------------------------
void LayerList_Unlink(CLayer* layer, CLayerElementBase* e) {
  // Changes only links and count. The element's layer pointer and the room's maps are left to the
  // caller.
  LayerElementList& list = layer->elements;
  if (e->prev) e->prev->next = e->next;
  else list.first = e->next;
  if (e->next) e->next->prev = e->prev;
  else list.last = e->prev;
  e->next = e->prev = nullptr;
  --list.count;
}

void LayerList_InsertAfter(CLayer* layer, CLayerElementBase* after, CLayerElementBase* e) {
  LayerElementList& list = layer->elements;
  e->prev = after;
  e->next = after ? after->next : list.first;
  if (e->next) e->next->prev = e;
  else list.last = e;
  if (after) after->next = e;
  else list.first = e;
  ++list.count;
}

void LayerList_Append(CLayer* layer, CLayerElementBase* e) { LayerList_InsertAfter(layer, layer->elements.last, e); }

void Layer_FillPools() {
  Pools& p = P();
  // Does its work once, until Layer_Shutdown clears the flag.
  if (p.ready) return;
  p.layers.Fill();
  p.backgrounds.Fill();
  p.instances.Fill();
  p.oldTilemaps.Fill();
  p.sprites.Fill();
  p.tilemaps.Fill();
  p.particles.Fill();
  p.tiles.Fill();
  p.chunks.Fill();
  p.ready = true;
  Layer_DestroyScriptInstance();
  Tilemap_GlobalMask = 0x7FFFFFFFu;
}

uint32_t Tilemap_GlobalMask = 0x7FFFFFFFu;

CLayer* Layer_TakeLayer() { return P().layers.Take(); }

void Layer_ReturnLayer(CLayer* layer) {
  // Frees an owned name while the pointer is still there; Give would overwrite it and leak the
  // text.
  Layer_SetName(layer, nullptr);
  P().layers.Give(layer);
}

CLayerTileChunk* Layer_TakeChunk() { return P().chunks.Take(); }
void Layer_ReturnChunk(CLayerTileChunk* c) { P().chunks.Give(c); }

void Layer_FreeChunks(CLayerOldTilemapElement* e) {
  for (CLayerTileChunk* c = e->chunkFirst; c;) {
    // The next pointer is read first, because returning the chunk resets it.
    CLayerTileChunk* n = c->next;
    Layer_ReturnChunk(c);
    c = n;
  }
  e->chunkFirst = e->chunkLast = nullptr;
  e->chunkCount = 0;
}

// Returns an element to its pool, freeing what it owns. The element is already unlinked.
void Layer_ReturnElement(CLayerElementBase* e) {
  Pools& p = P();
  // The type decides both the pool and what is freed, so it must still be the one set by
  // Layer_NewElement.
  switch (e->type) {
    case LAYER_ELEMENT_BACKGROUND: {
      auto* b = static_cast<CLayerBackgroundElement*>(e);
      delete b->data;
      p.backgrounds.Give(b);
      break;
    }
    case LAYER_ELEMENT_INSTANCE: p.instances.Give(static_cast<CLayerInstanceElement*>(e)); break;
    case LAYER_ELEMENT_OLD_TILEMAP: {
      auto* t = static_cast<CLayerOldTilemapElement*>(e);
      delete[] t->tiles;
      Layer_FreeChunks(t);
      p.oldTilemaps.Give(t);
      break;
    }
    case LAYER_ELEMENT_SPRITE: p.sprites.Give(static_cast<CLayerSpriteElement*>(e)); break;
    case LAYER_ELEMENT_TILEMAP: {
      auto* t = static_cast<CLayerTilemapElement*>(e);
      // Cell data the element does not own is left alone, since it belongs to someone else.
      if (t->ownsData) delete[] t->data;
      p.tilemaps.Give(t);
      break;
    }
    case LAYER_ELEMENT_PARTICLE: p.particles.Give(static_cast<CLayerParticleElement*>(e)); break;
    case LAYER_ELEMENT_TILE: p.tiles.Give(static_cast<CLayerTileElement*>(e)); break;
    default: break;
  }
}

// The record comes back unlinked and without an assigned id; Layer_AddElement does both. An
// unknown kind gives null.
CLayerElementBase* Layer_NewElement(uint32_t kind) {
  Pools& p = P();
  CLayerElementBase* e = nullptr;
  switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: e = p.backgrounds.Take(); break;
    case LAYER_ELEMENT_INSTANCE: e = p.instances.Take(); break;
    case LAYER_ELEMENT_OLD_TILEMAP: e = p.oldTilemaps.Take(); break;
    case LAYER_ELEMENT_SPRITE: e = p.sprites.Take(); break;
    case LAYER_ELEMENT_TILEMAP: e = p.tilemaps.Take(); break;
    case LAYER_ELEMENT_PARTICLE: e = p.particles.Take(); break;
    case LAYER_ELEMENT_TILE: e = p.tiles.Take(); break;
    default: return nullptr;
  }
  e->type = kind;
  return e;
}

CLayerParticleElement* Layer_NewParticleElement() {
  return static_cast<CLayerParticleElement*>(Layer_NewElement(LAYER_ELEMENT_PARTICLE));
}

// ---- rooms ------------------------------------------------------------------------------------------
LayerRoom::LayerRoom()
    : layerMap(new RobinHoodMap(128)), elementMap(new RobinHoodMap(128)), instanceElementMap(new RobinHoodMap(128)) {}

LayerRoom::~LayerRoom() {
  // Frees only the maps. The layers and elements they point to belong to the pools and must have
  // been returned before.
  delete layerMap;
  delete elementMap;
  delete instanceElementMap;
}

LayerRoom* Layer_Room(CRoom* room) {
  if (!room) return nullptr;
  // Indexing the map adds a null entry for a new room, which the next line fills. This is the
  // creating lookup; Layer_RoomOf never adds a room.
  LayerRoom*& r = Rooms()[room];
  if (!r) r = new LayerRoom();
  return r;
}

LayerRoom* Layer_RoomOf(const CRoom* room) {
  if (!room) return nullptr;
  auto& rooms = Rooms();
  auto it = rooms.find(room);
  return it == rooms.end() ? nullptr : it->second;
}

void Layer_ForgetRoom(const CRoom* room) {
  auto& rooms = Rooms();
  auto it = rooms.find(room);
  if (it == rooms.end()) return;
  delete it->second;
  rooms.erase(it);
}

bool Layer_InUse() {
  if (g_inUseOverride >= 0) return g_inUseOverride != 0;
  return GameData_Loaded() && GameData_Version2();
}

void Layer_SetInUseOverride(int state) { g_inUseOverride = state; }

// ---- script instance ----------------------------------------------------------------------------
void Layer_MakeScriptInstance() {
  if (!Layer_ScriptInstance) Layer_ScriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
}

void Layer_DestroyScriptInstance() {
  delete Layer_ScriptInstance;
  Layer_ScriptInstance = nullptr;
}

// ---- lookup ------------------------------------------------------------------------------------------
CRoom* Layer_GetTargetRoom() {
  if (Layer_TargetRoom != -1) {
    // A target id that no longer finds a room falls back to the current room.
    if (CRoom* r = Room_Find(Layer_TargetRoom)) return r;
  }
  return Room_Current();
}

CLayer* Layer_FindById(CRoom* room, int32_t id) {
  LayerRoom* r = Layer_RoomOf(room);
  return r ? static_cast<CLayer*>(r->layerMap->Find(id)) : nullptr;
}

CLayer* Layer_FindByName(CRoom* room, const char* name) {
  LayerRoom* r = Layer_RoomOf(room);
  if (!r || !name) return nullptr;
  // Searches in depth order, so of two layers with the same name the one with the lower depth is
  // found.
  for (CLayer* l = r->first; l; l = l->next)
    if (l->name && SameIgnoringCase(l->name, name)) return l;
  return nullptr;
}

CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool automaticOnly) {
  LayerRoom* r = Layer_RoomOf(room);
  if (!r) return nullptr;
  for (CLayer* l = r->first; l; l = l->next) {
    // The ascending order allows an early stop: looking for 50 among 0, 100 and 200 ends at 100.
    if (l->depth > depth) break;
    if (l->depth == depth && (!automaticOnly || l->automatic)) return l;
  }
  return nullptr;
}

CLayerElementBase* Layer_FindElement(CRoom* room, int32_t id, CLayer** layerOut) {
  LayerRoom* r = Layer_RoomOf(room);
  CLayerElementBase* e = nullptr;
  if (r) {
    // A one-entry cache for repeated lookups of the same element. Layer_DestroyElement must clear
    // it, or a recycled record could be returned here.
    if (r->lastElement && r->lastElement->id == id) {
      e = r->lastElement;
    } else {
      e = static_cast<CLayerElementBase*>(r->elementMap->Find(id));
      if (e) r->lastElement = e;
    }
  }
  // Taken from the element itself, so after a move it is the present layer. It is set to null when
  // nothing was found.
  if (layerOut) *layerOut = e ? e->layer : nullptr;
  return e;
}

CLayerElementBase* Layer_FindElementInLayer(CLayer* layer, int32_t id) {
  if (!layer) return nullptr;
  for (CLayerElementBase* e = layer->elements.first; e; e = e->next)
    if (e->id == id) return e;
  return nullptr;
}

CLayerElementBase* Layer_FindElementByName(CLayer* layer, const char* name) {
  if (!layer || !name) return nullptr;
  for (CLayerElementBase* e = layer->elements.first; e; e = e->next)
    if (e->name && SameIgnoringCase(e->name, name)) return e;
  return nullptr;
}

int32_t Layer_FindInstanceLayerId(CRoom* room, int32_t instanceId) {
  LayerRoom* r = Layer_RoomOf(room);
  if (!r) return -1;
  auto* e = static_cast<CLayerElementBase*>(r->instanceElementMap->Find(instanceId));
  return e && e->layer ? e->layer->id : -1;
}

// ---- layers ------------------------------------------------------------------------------------------
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name) {
  if (!room) return nullptr;
  CLayer* l = Layer_TakeLayer();
  // With a highest room layer id of 40 and a last dynamic id of 42, the new layer gets 43.
  const int32_t base = Layer_LastDynamicLayerId > Layer_MaxRoomLayerId ? Layer_LastDynamicLayerId : Layer_MaxRoomLayerId;
  l->id = base + 1;
  Layer_LastDynamicLayerId = l->id;
  l->depth = depth;
  l->automatic = false;
  if (name) Layer_SetName(l, name);
  Layer_InsertInRoom(room, l);
  return l;
}

CLayer* Layer_CreateAutomatic(CRoom* room, int32_t depth) {
  CLayer* l = Layer_Create(room, depth, nullptr);
  // The flag lets Layer_SetDepth merge the layer into another automatic one, and lets
  // Layer_DestroyElementById remove it once it is empty.
  if (l) l->automatic = true;
  return l;
}

void Layer_InsertInRoom(CRoom* room, CLayer* layer) {
  if (!room || !layer) return;
  LayerRoom* r = Layer_Room(room);
  // Looks for the first strictly deeper layer, so a new layer follows those of equal depth: 100
  // put into 0, 100, 200 goes just before 200. With none deeper it goes last.
  CLayer* greater = r->first;
  while (greater && greater->depth <= layer->depth) greater = greater->next;
  InsertLayerBefore(r, greater, layer);
  r->layerMap->Insert(layer->id, layer);
}

void Layer_SetName(CLayer* layer, const char* name) {
  if (!layer) return;
  // A name the layer does not own is only dropped, not deleted.
  if (layer->ownsName) delete[] layer->name;
  layer->name = nullptr;
  layer->ownsName = false;
  if (name) {
    const size_t n = std::strlen(name);
    layer->name = new char[n + 1];
    std::memcpy(layer->name, name, n + 1);
    layer->ownsName = true;
  }
}

// Moves the layer to the place its new depth demands. With `merge`, the layer may be dissolved
// into another one and returned to its pool, so the caller must not use the pointer afterwards.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge) {
  LayerRoom* r = Layer_RoomOf(room);
  if (!r || !layer || layer->depth == depth) return;
  const int32_t old = layer->depth;
  layer->depth = depth;
  // Moving to a lower depth places the layer ahead of those with equal depth: in 0, 100, 200,
  // changing 200 to 100 puts it between 0 and the existing 100.
  if (depth < old) {
    CLayer* found = layer->prev;
    while (found && found->depth >= depth) found = found->prev;
    // The neighbour before it is already lower, so the position is right and only the depth value
    // changes.
    if (found && found == layer->prev) return;
    UnlinkLayer(r, layer);
    InsertLayerAfter(r, found, layer);  // null: first
    return;
  }
  for (CLayer* o = layer->next; o; o = o->next) {
    // Moving to a greater depth places the layer behind those of equal depth, just before the
    // first deeper one.
    if (o->depth > depth) {
      if (o == layer->next) return;
      UnlinkLayer(r, layer);
      InsertLayerBefore(r, o, layer);
      return;
    }
    if (o->depth == depth && merge && layer->automatic && o->automatic) {
      // Elements and their instances each record their layer, so both must be pointed at the
      // surviving one before the old layer goes.
      for (CLayerElementBase* e = layer->elements.first; e; e = e->next) {
        e->layer = o;
        if (e->type == LAYER_ELEMENT_INSTANCE) {
          if (CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance) i->layer = o->id;
        }
      }
      // Joins the whole chain to the end of the other list without visiting its elements. An empty
      // layer is skipped, as its null last would wipe the other list's tail.
      if (layer->elements.first) {
        LayerElementList& to = o->elements;
        layer->elements.first->prev = to.last;
        if (to.last) to.last->next = layer->elements.first;
        else to.first = layer->elements.first;
        to.last = layer->elements.last;
        to.count += layer->elements.count;
      }
      layer->elements = LayerElementList{};
      // Joining can leave a deactivated instance ahead of active elements: A, b (deactivated) plus
      // C gives A, b, C, which is regrouped as A, C, b.
      Layer_GroupDeactivated(o);
      UnlinkLayer(r, layer);
      r->layerMap->Remove(layer->id);
      Layer_ReturnLayer(layer);
      return;
    }
  }
  UnlinkLayer(r, layer);
  // No layer is deeper, so it goes to the end. The last pointer is read after the unlink, so it
  // cannot be the layer itself.
  InsertLayerAfter(r, r->last, layer);
}

void Layer_Destroy(CRoom* room, int32_t layerId) {
  LayerRoom* r = Layer_RoomOf(room);
  if (!r) return;
  CLayer* l = static_cast<CLayer*>(r->layerMap->Find(layerId));
  if (!l || l->destroying) return;
  // Set before the elements go: a destroy event that asks for the same layer to be destroyed then
  // returns at once.
  l->destroying = true;
  while (CLayerElementBase* e = l->elements.first) Layer_DestroyElement(room, l, e, true);
  // The destroy events above may have changed the room's layers: find ours again.
  if (r != Layer_RoomOf(room)) return;
  UnlinkLayer(r, l);
  r->layerMap->Remove(l->id);
  Layer_ReturnLayer(l);
}

// ---- elements ----------------------------------------------------------------------------------------
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElementBase* e, bool atEnd) {
  LayerRoom* r = Layer_Room(room);
  if (!r || !layer || !e) return;
  if (atEnd) {
    LayerList_Append(layer, e);
  } else if (e->type == LAYER_ELEMENT_INSTANCE) {
    // Instances go to the front, so the newest one is the first in the list.
    LayerList_InsertAfter(layer, nullptr, e);
  } else {
    // Other kinds go behind the leading run of active instances: with I1, I2 and a tile in the
    // list, a new sprite lands between I2 and the tile.
    CLayerElementBase* after = nullptr;
    for (CLayerElementBase* o = layer->elements.first; o; o = o->next) {
      if (o->type != LAYER_ELEMENT_INSTANCE) break;
      CInstance* i = static_cast<CLayerInstanceElement*>(o)->instance;
      if (!i || InstanceDeactivated(i)) break;
      after = o;
    }
    LayerList_InsertAfter(layer, after, e);
  }
  e->layer = layer;
  r->elementMap->Insert(e->id, e);
  if (e->type == LAYER_ELEMENT_INSTANCE)
    r->instanceElementMap->Insert(static_cast<CLayerInstanceElement*>(e)->instanceId, e);
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* e, bool bind) {
  if (!room || !layer || !e) return -1;
  // The id must be set before linking, because the element map is keyed by it.
  e->id = Layer_NextElementId++;
  Layer_LinkElement(room, layer, e, false);
  if (bind) Layer_BindElement(room, layer, e);
  return e->id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* e, bool bind, bool automaticOnly) {
  if (!room || !e) return -1;
  CLayer* l = Layer_FindAtDepth(room, depth, automaticOnly);
  if (!l) {
    // Only an automatic layer may be created on demand; a search that also accepts other layers
    // fails with -1 when none has this depth.
    if (!automaticOnly) return -1;
    l = Layer_CreateAutomatic(room, depth);
  }
  return Layer_AddElement(room, l, e, bind);
}

void Layer_MoveElement(CRoom* room, CLayerElementBase* e, CLayer* target) {
  // A move to the layer it is already on does nothing, so the element keeps its place in the list.
  if (!room || !e || !target || e->layer == target) return;
  if (e->layer) LayerList_Unlink(e->layer, e);
  CInstance* moved = nullptr;
  if (e->type == LAYER_ELEMENT_INSTANCE) {
    moved = static_cast<CLayerInstanceElement*>(e)->instance;
    if (moved) {
      // The instance keeps its own copy of the layer id, which has to follow the element.
      moved->layer = target->id;
      moved->instanceFlags |= INSTANCE_ON_LAYER;
    }
  }
  Layer_LinkElement(room, target, e, false);
  // Linking puts an instance first even when it is deactivated, so this update has to come after
  // it.
  if (moved) Layer_UpdateInstanceActivation(room, moved);
}

void Layer_DestroyElement(CRoom* room, CLayer* layer, CLayerElementBase* e, bool destroyInstance) {
  LayerRoom* r = Layer_RoomOf(room);
  if (!r || !layer || !e) return;
  r->elementMap->Remove(e->id);
  if (r->lastElement == e) r->lastElement = nullptr;
  Layer_UnbindElement(e);
  if (e->type == LAYER_ELEMENT_INSTANCE) {
    // Copied out now, because the element is returned to its pool, and so reset, before the
    // instance is looked up.
    const int32_t instanceId = static_cast<CLayerInstanceElement*>(e)->instanceId;
    // The entry is removed only if it still points to this element; another element may have been
    // entered for the same instance.
    if (r->instanceElementMap->Find(instanceId) == e) r->instanceElementMap->Remove(instanceId);
    LayerList_Unlink(layer, e);
    Layer_ReturnElement(e);
    // The destroy event runs after the element is gone, so code it runs sees a
    // consistent layer.
    if (destroyInstance && instanceId != -14) {
      if (CInstance* i = Instance_Find(instanceId)) {
        // An instance already marked as destroyed is not destroyed a second time.
        if (!(i->instanceFlags & INSTANCE_DESTROYED)) Instance_DestroyTarget(i, i, instanceId, true);
      }
    }
    return;
  }
  LayerList_Unlink(layer, e);
  Layer_ReturnElement(e);
}

void Layer_DestroyElementById(CRoom* room, int32_t id, bool removeEmptyAutomatic, bool destroyInstance) {
  CLayer* layer = nullptr;
  CLayerElementBase* e = Layer_FindElement(room, id, &layer);
  if (!e) return;
  Layer_DestroyElement(room, layer, e, destroyInstance);
  // Only an automatic layer goes when it runs empty; others stay until they are destroyed
  // explicitly.
  if (removeEmptyAutomatic && layer && layer->automatic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
}

void Layer_GroupDeactivated(CLayer* layer) {
  if (!layer) return;
  // Walk back over the elements that were there at the start; moved ones go after them.
  CLayerElementBase* e = layer->elements.last;
  // The count stays the same through each unlink and append, so it bounds the walk to the original
  // elements. Moved ones end up in reverse order: d1, A, d2 becomes A, d2, d1.
  int32_t left = layer->elements.count;
  while (e && left-- > 0) {
    // Read before the unlink, which sets it to null.
    CLayerElementBase* prev = e->prev;
    if (e->type == LAYER_ELEMENT_INSTANCE && InstanceDeactivated(static_cast<CLayerInstanceElement*>(e)->instance)) {
      LayerList_Unlink(layer, e);
      LayerList_Append(layer, e);
    }
    e = prev;
  }
}

void Layer_ResizeTilemap(CLayerTilemapElement* t, int32_t width, int32_t height) {
  if (!t || (width == t->width && height == t->height)) return;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  // The trailing parentheses zero the array, so cells outside the old area start as 0.
  uint32_t* data = new uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)]();
  if (t->data) {
    // Only the shared top left part is copied, row by row because the row length changes: from 4x3
    // to 6x2, two rows of 4 cells are kept and the second row moves from index 4 to 6.
    const int32_t rows = height < t->height ? height : t->height;
    const int32_t cols = width < t->width ? width : t->width;
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(data + static_cast<size_t>(y) * width, t->data + static_cast<size_t>(y) * t->width,
                  sizeof(uint32_t) * static_cast<size_t>(cols));
  }
  // Old data is released only if owned; the new array is owned from here on, whatever the old one
  // was.
  if (t->ownsData) delete[] t->data;
  t->data = data;
  t->ownsData = true;
  t->width = width;
  t->height = height;
}

// ---- shutdown ----------------------------------------------------------------------------------------
void Layer_Shutdown() {
  auto& rooms = Rooms();
  std::vector<const CRoom*> keys;
  // The keys are copied first, so that entries can leave the map during clearing without upsetting
  // the loop.
  for (auto& [room, state] : rooms) keys.push_back(room);
  for (const CRoom* room : keys) Layer_ClearRoom(const_cast<CRoom*>(room));
  Layer_DestroyScriptInstance();
  Pools& p = P();
  // Has to follow the clearing of the rooms, which still reads the layer and element records.
  p.layers.FreeAll();
  p.backgrounds.FreeAll();
  p.instances.FreeAll();
  p.oldTilemaps.FreeAll();
  p.sprites.FreeAll();
  p.tilemaps.FreeAll();
  p.particles.FreeAll();
  p.tiles.FreeAll();
  p.chunks.FreeAll();
  // Lets the next Layer_FillPools allocate again after a restart.
  p.ready = false;
  // Numbering starts afresh, so ids kept from before the shutdown may later name different
  // elements or layers.
  Layer_NextElementId = 0;
  Layer_MaxRoomLayerId = 0;
  Layer_LastDynamicLayerId = 0;
  Layer_TargetRoom = -1;
  Layer_ForceDrawDepth = false;
  Layer_ForcedDepth = 0.0f;
  Tilemap_GlobalMask = 0x7FFFFFFFu;
}
