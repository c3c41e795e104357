// The room record: loading from the ROOM chunk, reset, copy, free, and the work a live
// room does while the game plays (instances in and out of its lists, purging, tiles).
#include "scene/room.h"

#include <algorithm>
#include <cstring>

#include "core/instance_collision.h"
#include "core/instance.h"
#include "core/memory.h"
#include "gamedata/code_table.h"
#include "scene/camera.h"
#include "scene/scene_services.h"
#include "gamedata/code.h"
#include "gamedata/code_chunks.h"
#include "scene/collision_stage.h"
#include "scene/event.h"
#include "gamedata/game_data.h"
#include "scene/object.h"
#include "scene/pending.h"
#include "visual/background.h"
#include "scene/layer.h"

// Implements a room both as the stored record read from the data file and as the live room being
// played. Load parses a record into settings and a shared set of definitions; CopyFrom takes these
// over and can turn the definitions into instances and tiles. From then on the instance methods
// keep the active and deactivated lists, the instance registry, the layers and the object lists in
// step. Reset empties a room and serves construction, loading, copying and destruction alike.
// Edits of a stored room change its definitions, after a private copy if they are shared. The id
// counters here serve all rooms.
RoomIdState g_RoomIds;

namespace {

constexpr int32_t kMaxStartId = 100000;  // ids below this name objects, never instances

// Null stays null. The copy includes the terminator and must be released with FreeText, which
// matches the new[] here.
char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  char* out = new char[n + 1];
  std::memcpy(out, text, n + 1);
  return out;
}

// The pointer is taken by reference and nulled, so a second call does nothing. The destructor
// relies on this: it frees the caption, and Reset then does so again.
void FreeText(char*& text) {
  delete[] text;
  text = nullptr;
}

// Without a loaded game this is false, so such a room follows the older branch.
bool Version2() { return GameData_Loaded() && GameData_Version2(); }

// Reads of one room record, each checked against the ROOM chunk: a record or list that
// points outside the chunk makes the whole record unusable.
struct RecordReader {
  const DataImage& image;
  const Chunk& chunk;
  // Drops to false on the first bad read and never rises again, so a caller can read many fields
  // and test once.
  bool ok = true;

  // Compares the length with the space left instead of adding it to the offset, which could wrap.
  // The test against End() must come before the subtraction. With End() at 1000, four bytes at 996
  // fit and eight do not.
  bool Inside(uint32_t at, uint64_t length) const {
    return at >= chunk.offset && at <= chunk.End() && length <= chunk.End() - at;
  }
  uint32_t U32(uint32_t at) {
    uint32_t v = 0;
    if (!Inside(at, 4) || !image.U32(at, &v)) {
      ok = false;
      return 0;
    }
    return v;
  }
  int32_t I32(uint32_t at) { return static_cast<int32_t>(U32(at)); }
  // The bits are copied because reading an integer through a float pointer is undefined in C++.
  float F32(uint32_t at) {
    uint32_t bits = U32(at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // A list: u32 count, then count offsets of records of `entrySize` bytes. Offset 0 is a
  // list the record does not have.
  std::vector<uint32_t> List(uint32_t at, uint32_t entrySize) {
    std::vector<uint32_t> out;
    if (at == 0) return out;
    const uint32_t n = U32(at);
    if (!ok) return out;
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass. Testing before reserve also keeps a damaged count from asking for a huge block.
    if (!Inside(at + 4, uint64_t{n} * 4)) {
      ok = false;
      return out;
    }
    out.reserve(n);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t entry = U32(at + 4 + 4 * k);
      // Entries are image offsets, not relative to the list. The full entry size is checked here,
      // so the loops in Load can read any field of an entry; one bad entry drops the whole list.
      if (!Inside(entry, entrySize)) {
        ok = false;
        return {};
      }
      out.push_back(entry);
    }
    return out;
  }
};

// The left and top edges count as inside, the right and bottom ones do not. A negative scale flips
// the tile over its origin: x 100, width 32 and scale -1 give 100 to 68, which the swap turns into
// 68 to 100.
bool TileContains(const RoomTile& t, float px, float py) {
  float x0 = t.x, x1 = t.x + static_cast<float>(t.width) * t.xscale;
  float y0 = t.y, y1 = t.y + static_cast<float>(t.height) * t.yscale;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  return px >= x0 && px < x1 && py >= y0 && py < y1;
}

RoomTile TileFromDefinition(const RoomTileDef& d) {
  RoomTile t;
  t.x = static_cast<float>(d.x);
  t.y = static_cast<float>(d.y);
  t.background = d.background;
  t.left = d.left;
  t.top = d.top;
  t.width = d.width;
  t.height = d.height;
  t.depth = static_cast<float>(d.depth);
  t.id = d.id;
  t.xscale = d.xscale;
  t.yscale = d.yscale;
  // The colour word holds the blend in its low 24 bits and the alpha in its top byte: 0x80FFFFFF
  // gives blend 0xFFFFFF and alpha 128 / 255, about 0.5.
  t.blend = static_cast<int32_t>(d.colour & 0xFFFFFF);
  t.alpha = static_cast<float>(d.colour >> 24) / 255.0f;
  t.visible = true;
  return t;
}

// An object that has no collision mark of its own but inherits one joins the tree.
void MarkObjectForTree(CInstance* i) {
  CObject* o = i->object;
  if (!o || (o->flags & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK))) return;
  // Limits the climb to the number of objects plus one, so a parent chain that loops still ends.
  int32_t guard = Object_Count() + 1;
  for (CObject* a = o->parent; a && guard-- > 0; a = a->parent) {
    if (a->flags & (OBJECT_COLLISION_PAIR | OBJECT_TREE_MARK)) {
      // The mark stays on the object, so for its next instance the first test returns at once.
      o->flags |= OBJECT_TREE_MARK;
      return;
    }
  }
}

}  // namespace

// The counter is seeded on first use, from the header but never below kMaxStartId. A header value
// of 100250 makes the first id 100251; without a loaded game it is 100001. It is seeded again only
// if something puts it back below the limit.
int32_t Room_NewInstanceId() {
  if (g_RoomIds.lastInstanceId < kMaxStartId) {
    const int32_t header = GameData_Loaded() ? static_cast<int32_t>(GameData_Header().lastInstanceId) : 0;
    g_RoomIds.lastInstanceId = std::max(header, kMaxStartId);
  }
  return ++g_RoomIds.lastInstanceId;
}

// Tile ids have no lower limit like that of instances: with no game loaded the first one is 1.
int32_t Room_NewTileId() {
  if (g_RoomIds.lastTileId <= 0 && GameData_Loaded())
    g_RoomIds.lastTileId = static_cast<int32_t>(GameData_Header().lastTileId);
  return ++g_RoomIds.lastTileId;
}

// ---- construction, reset, free -----------------------------------------------------------------------
CRoom::CRoom() : active(new InstanceList()), deactivated(new InstanceList()) { Reset(); }

CRoom::~CRoom() {
  // Clean Up runs with this room current, so the handlers see the room they are leaving.
  CRoom* previous = Room_Current();
  const int32_t previousIndex = Room_CurrentIndex();
  Room_SetCurrent(this, previousIndex);
  if (Version2()) {
    for (CInstance* i = active->head; i;) {
      // The next instance is read before the event runs, since the handler can change the list.
      CInstance* next = i->next;
      if ((i->instanceFlags & 0x43) == 0) Event_Perform(i, i, EVENT_CLEANUP, 0);
      i = next;
    }
  }
  FreeText(caption);
  FreeText(creationCodeText);
  // Must come before the two lists are deleted, because it walks both to destroy the instances.
  Reset();
  // Only the room that made the code object in Load deletes it; a copy merely points at it.
  if (ownsCreationCode) delete creationCode;
  creationCode = nullptr;
  FreeText(name);
  delete active;
  delete deactivated;
  // If the dying room was the current one, the current room becomes null rather than a pointer to
  // freed memory.
  Room_SetCurrent(previous == this ? nullptr : previous, previousIndex);
}

void CRoom::DestroyInstances() {
  // Takes the head until the list is empty, so no next pointer is held across a delete. Each
  // instance leaves the list and the registry before its memory goes.
  while (CInstance* i = active->head) {
    Layer_RemoveInstance(this, i);
    active->Remove(i);
    Instance_Unregister(i);
    delete i;  // also leaves the pending lists and its object's lists
  }
  while (CInstance* i = deactivated->head) {
    deactivated->Remove(i);
    Instance_Unregister(i);
    delete i;
  }
}

// Sets the defaults of an empty room. The name and the creation code object are left alone; the
// destructor releases those itself.
void CRoom::ResetFields() {
  definitions.reset();
  FreeText(caption);
  width = 640;
  height = 480;
  speed = 30;
  persistent = false;
  colour = 0xC0C0C0;
  showColour = true;
  FreeText(creationCodeText);
  physicsEnabled = false;
  for (RoomBackground& b : backgrounds) b = RoomBackground{};
  viewsEnabled = false;
  clearViewBackground = false;
  clearDisplay = false;
  const bool v2 = Version2();
  for (CView& v : views) {
    // The surface id outlives the reset of the view. The camera id does so only in older games; in
    // version 2 it becomes -1, meaning no camera.
    const int32_t surface = v.surface;
    const int32_t camera = v.camera;
    v = CView{};
    v.surface = surface;
    v.camera = v2 ? -1 : camera;
  }
}

void CRoom::Reset() {
  // The world first: it takes the bodies of the instances about to go.
  if (physicsWorld) Scene_GetServices().physicsDestroyWorld(this);
  ResetFields();
  // Has to run before Layer_ClearRoom below, because taking an instance off its layer needs the
  // room's layers.
  DestroyInstances();
  createdIds.clear();
  createdIds.shrink_to_fit();
  tiles.clear();
  tiles.shrink_to_fit();
  // The remembered index pointed into the tiles just cleared.
  lastTileIndex = -1;
  Layer_ClearRoom(this);
  // The collision tree is not touched: it holds the current room's instances and room
  // start and end look after it, while a reset here may be of a stored or scratch room.
}

// The old text is freed before the new one is copied, so the argument must not be the room's own
// name. The same holds for the caption and the creation code text below.
void CRoom::SetName(const char* text) {
  FreeText(name);
  name = CopyText(text);
}

void CRoom::SetCaption(const char* text) {
  FreeText(caption);
  caption = CopyText(text);
}

void CRoom::SetCreationCodeText(const char* text) {
  FreeText(creationCodeText);
  creationCodeText = CopyText(text);
}

// ---- loading -------------------------------------------------------------------------------------------
bool CRoom::Load(const DataImage& image, const Chunk& chunk, uint32_t record) {
  // A false return leaves the room partly filled, with settings already overwritten. The
  // definitions are built aside and stored only when the lists have been read, so a failure before
  // that leaves the room without any.
  Reset();
  RecordReader r{image, chunk};
  // With no game loaded, the record is read as format 15, which is the longer layout.
  const uint8_t format = GameData_Loaded() ? GameData_Header().version : 15;
  // The fixed part ends after the last field read: 84 + 4 = 88 bytes with the physics fields, 52 +
  // 4 = 56 without.
  if (!r.Inside(record, format >= 6 ? 88 : 56)) return false;

  auto definitionsOut = std::make_shared<RoomDefinitions>();
  definitionsOut->recordOffset = record;

  const char* nameText = nullptr;
  const char* captionText = nullptr;
  if (!image.String(r.U32(record + 0), &nameText) || !image.String(r.U32(record + 4), &captionText)) return false;
  SetName(nameText);
  caption = CopyText(captionText);
  width = r.I32(record + 8);
  height = r.I32(record + 12);
  speed = r.I32(record + 16);
  definitionsOut->speedWord = speed;
  persistent = r.U32(record + 20) != 0;
  colour = r.I32(record + 24);
  showColour = r.U32(record + 28) != 0;
  const int32_t codeId = r.I32(record + 32);
  if (g_CodeRun.nativeCode || Code_EntryCount() > 0) {
    creationCodeText = CopyText("");
    if (codeId != -1) {
      creationCode = new CCode(codeId, 0);
      // Makes the destructor delete the code object. CopyFrom clears this mark in the room that
      // borrows it.
      ownsCreationCode = true;
    }
  }
  // The low bits are switches and the top 16 bits are the room version tested at the end. Bit 4
  // works the other way round: flags of 1 turn views on and leave clearDisplay on, flags of 5 turn
  // clearDisplay off.
  const uint32_t flags = r.U32(record + 36);
  viewsEnabled = (flags & 1) != 0;
  clearViewBackground = (flags & 2) != 0;
  clearDisplay = (flags & 4) == 0;

  if (format >= 6) {
    physicsEnabled = r.U32(record + 56) != 0;
    // The room keeps whole numbers; the world gets them back as floats.
    gravityX = static_cast<int32_t>(r.F32(record + 76));
    // The cast cuts off the fraction, so 9.8 becomes 9.
    gravityY = static_cast<int32_t>(r.F32(record + 80));
    pixelsToMetres = r.F32(record + 84);
    // Gravity and scale are set before this call, because the service is given the room to build
    // the world from.
    if (physicsEnabled) Scene_GetServices().physicsCreateWorld(this);
  }

  const std::vector<uint32_t> bgs = r.List(r.U32(record + 40), 40);
  // The room has eight fixed background slots; further entries in the record are ignored. Slots
  // past the end of a shorter list keep their defaults.
  for (size_t k = 0; k < bgs.size() && k < 8; ++k) {
    const uint32_t e = bgs[k];
    RoomBackground& b = backgrounds[k];
    b.visible = r.I32(e) != 0;
    b.foreground = r.I32(e + 4) != 0;
    b.index = r.I32(e + 8);
    b.x = static_cast<float>(r.I32(e + 12));
    b.y = static_cast<float>(r.I32(e + 16));
    b.tileH = r.I32(e + 20) != 0;
    b.tileV = r.I32(e + 24) != 0;
    b.hspeed = static_cast<float>(r.I32(e + 28));
    b.vspeed = static_cast<float>(r.I32(e + 32));
    // A stretched background fills the room; a missing one (or one of no size) keeps 1.0.
    if (r.I32(e + 36) != 0 && Background_Exists(b.index)) {
      const CBackground* bg = Background_Get(b.index);
      // Uses the room width read above: a room 1024 wide with a background 256 wide gives a scale
      // of 4. The size test avoids a division by zero.
      if (bg->GetWidth() > 0) b.xscale = static_cast<float>(width) / static_cast<float>(bg->GetWidth());
      if (bg->GetHeight() > 0) b.yscale = static_cast<float>(height) / static_cast<float>(bg->GetHeight());
    }
    b.blend = 0xFFFFFF;
    b.alpha = 1.0f;
  }

  const std::vector<uint32_t> vws = r.List(r.U32(record + 44), 56);
  for (size_t k = 0; k < vws.size() && k < 8; ++k) {
    const uint32_t e = vws[k];
    CView& v = views[k];
    v.visible = r.I32(e) != 0;
    v.viewX = static_cast<float>(r.I32(e + 4));
    v.viewY = static_cast<float>(r.I32(e + 8));
    v.viewW = static_cast<float>(r.I32(e + 12));
    v.viewH = static_cast<float>(r.I32(e + 16));
    v.portX = r.I32(e + 20);
    v.portY = r.I32(e + 24);
    v.portW = r.I32(e + 28);
    v.portH = r.I32(e + 32);
    v.hborder = r.I32(e + 36);
    v.vborder = r.I32(e + 40);
    v.hspeed = r.I32(e + 44);
    v.vspeed = r.I32(e + 48);
    v.followObject = r.I32(e + 52);
    v.angle = 0.0f;
    if (Version2()) {
      // In version 2 the view's fields also become a camera, and the view keeps only its id. This
      // comes after the fields are filled, as the entry is built from them.
      CameraViewEntry entry;
      entry.viewX = static_cast<int32_t>(v.viewX);
      entry.viewY = static_cast<int32_t>(v.viewY);
      entry.viewW = static_cast<int32_t>(v.viewW);
      entry.viewH = static_cast<int32_t>(v.viewH);
      entry.speedX = v.hspeed;
      entry.speedY = v.vspeed;
      entry.borderX = v.hborder;
      entry.borderY = v.vborder;
      entry.target = v.followObject;
      v.camera = g_CM.CreateFromViewEntry(entry)->GetID();
    }
  }

  const std::vector<uint32_t> insts = r.List(r.U32(record + 48), 48);
  // Covers every read so far, including the header fields and the background and view lists,
  // before anything is built from the instance list.
  if (!r.ok) return false;
  // An empty instance list counts as not listed, while the tile flag below looks only at the
  // offset, so an empty tile list still counts as listed.
  definitionsOut->listsInstances = !insts.empty();
  definitionsOut->instances.reserve(insts.size());
  for (uint32_t e : insts) {
    RoomInstanceDef d;
    d.x = r.I32(e);
    d.y = r.I32(e + 4);
    d.objectIndex = r.I32(e + 8);
    d.id = r.I32(e + 12);
    // What Code_Add returns is stored here, and CopyFrom later passes it to Code_Get to find the
    // code for the instance.
    d.creationCode = Code_Add(r.I32(e + 16), 0);
    d.xscale = r.F32(e + 20);
    d.yscale = r.F32(e + 24);
    d.imageSpeed = r.F32(e + 28);
    d.imageIndex = r.I32(e + 32);
    d.colour = r.U32(e + 36);
    d.angle = r.F32(e + 40);
    d.preCreateCode = Code_Add(r.I32(e + 44), 0);
    definitionsOut->instances.push_back(d);
  }

  const std::vector<uint32_t> tls = r.List(r.U32(record + 52), 48);
  definitionsOut->listsTiles = r.U32(record + 52) != 0;
  definitionsOut->tiles.reserve(tls.size());
  for (uint32_t e : tls) {
    RoomTileDef d;
    d.x = r.I32(e);
    d.y = r.I32(e + 4);
    d.background = r.I32(e + 8);
    d.left = r.I32(e + 12);
    d.top = r.I32(e + 16);
    d.width = r.I32(e + 20);
    d.height = r.I32(e + 24);
    d.depth = r.I32(e + 28);
    d.id = r.I32(e + 32);
    d.xscale = r.F32(e + 36);
    d.yscale = r.F32(e + 40);
    d.colour = r.U32(e + 44);
    definitionsOut->tiles.push_back(d);
  }
  if (!r.ok) return false;
  definitions = std::move(definitionsOut);

  // A record of room version 2 or more lists its layers at offset 88.
  if (format >= 6 && static_cast<int16_t>(flags >> 16) >= 2) {
    // This field lies just past the 88 bytes checked at the start, so the reader's state has to be
    // tested once more. Flags of 0x00020001 mean room version 2 with views on.
    const uint32_t layers = r.U32(record + 88);
    if (!r.ok || !Layer_LoadRoomLayers(this, image, layers)) return false;
  }
  return true;
}

void CRoom::MakePrivateDefinitions(int32_t speedWord) {
  auto d = std::make_shared<RoomDefinitions>();
  d->speedWord = speedWord;
  // A made room lists both (empty) lists, so room_instance_add and the tile adds extend them.
  d->listsInstances = true;
  d->listsTiles = true;
  definitions = std::move(d);
  // Makes a later CopyFrom into this room copy the source's definitions instead of sharing them.
  ownsDefinitions = true;
}

// Null when the room has no definitions. The pointer must not be kept across an edit, which may
// replace the whole definitions object.
const std::vector<RoomInstanceDef>* CRoom::InstanceDefinitions() const {
  return definitions ? &definitions->instances : nullptr;
}
const std::vector<RoomTileDef>* CRoom::TileDefinitions() const { return definitions ? &definitions->tiles : nullptr; }

// ---- copy ------------------------------------------------------------------------------------------------
void CRoom::CopyFrom(const CRoom* s, bool resetFirst, bool createInstances) {
  // Works in three steps: settings and layers, then definitions, then contents. A null source is
  // allowed; with resetFirst it leaves just an empty room. Without resetFirst, instances already
  // in this room stay.
  if (resetFirst) Reset();
  if (s) {
    FreeText(caption);
    caption = CopyText(s->caption);
    width = s->width;
    height = s->height;
    speed = s->speed;
    persistent = s->persistent;
    colour = s->colour;
    showColour = s->showColour;
    FreeText(creationCodeText);
    creationCodeText = CopyText(s->creationCodeText);
    // A code object of its own must go before the pointer is overwritten.
    if (ownsCreationCode) delete creationCode;
    creationCode = s->creationCode;  // shared: the stored room keeps it
    ownsCreationCode = false;
    physicsEnabled = s->physicsEnabled;
    gravityX = s->gravityX;
    gravityY = s->gravityY;
    pixelsToMetres = s->pixelsToMetres;
    for (int k = 0; k < 8; ++k) backgrounds[k] = s->backgrounds[k];
    viewsEnabled = s->viewsEnabled;
    clearViewBackground = s->clearViewBackground;
    clearDisplay = s->clearDisplay;
    for (int k = 0; k < 8; ++k) {
      // The surface id belongs to this room's view, so it is saved around the copy of the whole
      // view.
      const int32_t surface = views[k].surface;
      const int32_t camera = views[k].camera;
      views[k] = s->views[k];
      views[k].surface = surface;
      // The live room moves its own copy of the stored view's camera.
      if (Version2()) {
        const CCamera* copy = g_CM.CloneCamera(s->views[k].camera);
        views[k].camera = copy ? copy->GetID() : -1;
      } else {
        views[k].camera = camera;
      }
    }
    // A world this room already has is kept. The copy must exist before the instances are made,
    // since they get bodies only when physicsWorld is set.
    if (s->physicsWorld && !physicsWorld) Scene_GetServices().physicsCopyWorld(this, s);
    // The layers must be in place before the instance loop looks up the layer of each id.
    if (Version2()) Layer_CreateRoomLayers(this, const_cast<CRoom*>(s));
  }

  const RoomDefinitions* src = s ? s->definitions.get() : nullptr;
  if (ownsDefinitions) {
    // A room with private definitions gets a deep copy, so later edits on either side stay apart.
    // With no source it ends up with empty definitions.
    auto d = std::make_shared<RoomDefinitions>();
    if (src) *d = *src;
    d->recordOffset = 0;
    definitions = std::move(d);
  } else if (s) {
    // Shares the source's object; EditableDefinitions splits it off on the first edit.
    definitions = s->definitions;
  }

  if (createInstances && src) {
    tiles.clear();
    for (const RoomInstanceDef& d : src->instances) {
      // An entry with a negative object index makes no instance, and its id is not recorded
      // either.
      if (d.objectIndex < 0) continue;
      CInstance* i = new CInstance(static_cast<float>(d.x), static_cast<float>(d.y), d.id, d.objectIndex, true);
      i->creationCode = Code_Get(d.creationCode);
      i->preCreateCode = Code_Get(d.preCreateCode);
      i->SetImageXScale(d.xscale);
      i->SetImageYScale(d.yscale);
      i->imageSpeed = d.imageSpeed;
      i->imageIndex = static_cast<float>(d.imageIndex);
      i->imageBlend = d.colour & 0xFFFFFF;
      // Same split of the colour word as for tiles: 0xFFFFFFFF gives white at full alpha.
      i->imageAlpha = static_cast<float>(d.colour >> 24) / 255.0f;
      i->SetImageAngle(d.angle);
      if (physicsWorld) Scene_GetServices().physicsCreateBody(i, this);
      // Onto its layer first: the layer gives it its depth, which places it in the active
      // list (the order of the Draw Begin, Draw End and GUI passes).
      if (Version2()) Layer_AddInstanceToLayer(this, Layer_FindById(this, Layer_FindInstanceLayerId(this, d.id)), i);
      active->InsertByDepth(i);
      Instance_Register(i);
      Collision_AddInstance(i);
      createdIds.push_back(d.id);
    }
    // When the source lists no tiles, the live list stays as cleared above.
    if (src->listsTiles) {
      tiles.reserve(src->tiles.size());
      for (const RoomTileDef& d : src->tiles) tiles.push_back(TileFromDefinition(d));
    }
  } else if (!createInstances && !ownsDefinitions && s) {
    // Without creation from definitions, the source's tiles are taken in their present state, with
    // any moves or depth changes made since.
    tiles = s->tiles;
  }

  if (s) {
    // This also runs after instances were created from definitions: whatever the source itself
    // holds is cloned on top, under the same ids.
    for (const CInstance* from = s->active->head; from; from = from->next) {
      CInstance* i = new CInstance(from->x, from->y, from->id, from->objectIndex, false);
      i->CopyFrom(from, false);
      active->InsertByDepth(i);
      Instance_Register(i);
    }
    for (const CInstance* from = s->deactivated->head; from; from = from->next) {
      CInstance* i = new CInstance(from->x, from->y, from->id, from->objectIndex, false);
      i->CopyFrom(from, false);
      // Appended rather than sorted, as ApplyActivation does too: the deactivated list is not kept
      // in depth order.
      deactivated->Append(i);
      Instance_Register(i);
    }
  }
}

// ---- instances of the live room ---------------------------------------------------------------------
CInstance* CRoom::AddInstance(float x, float y, int32_t objectIndex) {
  CInstance* i = new CInstance(x, y, Room_NewInstanceId(), objectIndex, true);
  if (physicsWorld) Scene_GetServices().physicsCreateBody(i, this);
  active->InsertByDepth(i);
  Instance_Register(i);
  Layer_AddInstance(this, i);
  MarkObjectForTree(i);
  return i;
}

CInstance* CRoom::AddInstanceAtDepth(float x, float y, float depth, int32_t objectIndex) {
  CInstance* i = new CInstance(x, y, Room_NewInstanceId(), objectIndex, true);
  // Set before InsertByDepth, which places the instance by this value.
  i->depth = depth;
  if (physicsWorld) Scene_GetServices().physicsCreateBody(i, this);
  active->InsertByDepth(i);
  Instance_Register(i);
  Layer_AddInstance(this, i);
  MarkObjectForTree(i);
  return i;
}

CInstance* CRoom::AddInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex) {
  // Returns before an instance id is used up.
  if (!layer) return nullptr;
  CInstance* i = new CInstance(x, y, Room_NewInstanceId(), objectIndex, true);
  // The depth comes from the layer before the insertion, so the place in the active list agrees
  // with the layer.
  i->depth = static_cast<float>(layer->depth);
  if (physicsWorld) Scene_GetServices().physicsCreateBody(i, this);
  active->InsertByDepth(i);
  Instance_Register(i);
  Layer_AddInstanceToLayer(this, layer, i);
  MarkObjectForTree(i);
  return i;
}

CInstance* CRoom::AddExistingInstance(CInstance* i) {
  if (!i) return nullptr;
  // The instance knows which list holds it, so this also takes it out of another room. Its id does
  // not change.
  if (i->list) i->list->Remove(i);
  active->InsertByDepth(i);
  Instance_Register(i);
  MarkObjectForTree(i);
  return i;
}

// Only takes the instance off a list of this room. One held by another room or by no list is left
// alone, and nothing is deleted or unregistered.
void CRoom::UnlinkInstance(CInstance* i) {
  if (i->list == deactivated) deactivated->Remove(i);
  else if (i->list == active) active->Remove(i);
}

// Runs no events. The instance is freed, so a caller walking the list must have read the next one
// already, as PurgeDestroyed does.
void CRoom::DeleteInstance(CInstance* i) {
  Layer_RemoveInstance(this, i);
  Instance_Unregister(i);
  if (i->instanceFlags & INSTANCE_DEACTIVATED) deactivated->Remove(i);
  else active->Remove(i);
  if (i->list) i->list->Remove(i);  // flag and list disagree after an unapplied change
  delete i;
}

void CRoom::PurgeDestroyed() {
  // Instance destruction does not count itself yet, so every purge scans the list instead
  // of trusting the counter. Past 250 removals the collision tree is dropped first, so the
  // removals do no tree work, and rebuilt once after.
  int destroyed = 0;
  for (CInstance* i = active->head; i; i = i->next)
    if (i->instanceFlags & INSTANCE_DESTROYED) ++destroyed;
  // Exactly 250 destroyed instances are still removed one by one; the 251st switches to the bulk
  // way, and only when the tree is in use.
  const bool bulk = destroyed > 250 && g_CollisionMode.tree;
  if (bulk) Collision_DropTree();
  for (CInstance* i = active->head; i;) {
    CInstance* next = i->next;
    if (i->instanceFlags & INSTANCE_DESTROYED) DeleteInstance(i);
    i = next;
  }
  if (bulk) Collision_RebuildTree(false);
  g_RoomIds.destroyedSincePurge = 0;
}

void CRoom::ApplyActivation() {
  // This list goes first. An instance moved to the active list here has its flag clear, so the
  // walk below passes over it and nothing moves twice. In both walks the next pointer is read
  // before the move, because moving relinks the instance.
  for (CInstance* i = deactivated->head; i;) {
    CInstance* next = i->next;
    if (!(i->instanceFlags & INSTANCE_DEACTIVATED)) {
      deactivated->Remove(i);
      active->InsertByDepth(i);
      // The object's own list holds the active instances only, so it changes together with the
      // room's lists.
      if (i->object) i->object->AddInstance(i);
      Layer_UpdateInstanceActivation(this, i);
    }
    i = next;
  }
  for (CInstance* i = active->head; i;) {
    CInstance* next = i->next;
    if (i->instanceFlags & INSTANCE_DEACTIVATED) {
      active->Remove(i);
      deactivated->Append(i);
      // Counterpart of the call above: without it, walks over the object's instances would still
      // meet a deactivated one.
      if (i->object) i->object->RemoveInstance(i);
      Layer_UpdateInstanceActivation(this, i);
    }
    i = next;
  }
}

void CRoom::CleanUpPersistent() {
  for (CInstance* i = active->head; i;) {
    CInstance* next = i->next;
    // Performs only the event; the instance stays in the active list and is not destroyed here.
    if (i->instanceFlags & INSTANCE_PERSISTENT) Event_Perform(i, i, EVENT_CLEANUP, 0);
    i = next;
  }
}

// Moves each background by one step of its speed. Positions are not wrapped here, so they keep
// growing while the speed is not zero.
void CRoom::ScrollBackgrounds() {
  for (RoomBackground& b : backgrounds) {
    b.x += b.hspeed;
    b.y += b.vspeed;
  }
}

void CRoom::AnimateLayers() { Layer_UpdateRoom(this); }

// ---- legacy tiles --------------------------------------------------------------------------------------
int32_t CRoom::AddTile(const RoomTile& tile) {
  // A full list grows by ten places, from 10 to 20 for instance.
  if (tiles.size() == tiles.capacity()) tiles.reserve(tiles.capacity() + 10);
  tiles.push_back(tile);
  // The caller's id is replaced. The return value is the tile's index, not this id.
  tiles.back().id = Room_NewTileId();
  lastTileIndex = static_cast<int32_t>(tiles.size()) - 1;
  return lastTileIndex;
}

int32_t CRoom::FindTile(int32_t id) {
  const int32_t n = static_cast<int32_t>(tiles.size());
  // Tries the last hit first. Deleting or sorting shifts tiles without updating the remembered
  // index, so both its range and the id there are checked; a stale one just leads to the full
  // search.
  if (lastTileIndex >= 0 && lastTileIndex < n && tiles[static_cast<size_t>(lastTileIndex)].id == id)
    return lastTileIndex;
  for (int32_t k = 0; k < n; ++k) {
    if (tiles[static_cast<size_t>(k)].id == id) {
      lastTileIndex = k;
      return k;
    }
  }
  return -1;
}

void CRoom::DeleteTile(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(tiles.size())) return;
  // Takes an index, not an id. Later tiles move down by one, so indexes held by a caller go stale.
  tiles.erase(tiles.begin() + index);
  if (tiles.empty()) tiles.shrink_to_fit();
}

void CRoom::ChangeTileLayerDepth(float oldDepth, float newDepth) {
  // Depths are compared exactly. Tiles already at the new depth merge with the moved ones, and the
  // list may be out of order until SortTiles runs.
  for (RoomTile& t : tiles)
    if (t.depth == oldDepth) t.depth = newDepth;
}

void CRoom::DeleteTileLayer(float depth) {
  // remove_if keeps the remaining tiles in order, so drawing order among them does not change.
  tiles.erase(std::remove_if(tiles.begin(), tiles.end(), [depth](const RoomTile& t) { return t.depth == depth; }),
              tiles.end());
  if (tiles.empty()) tiles.shrink_to_fit();
}

void CRoom::DeleteTilesAt(float depth, float x, float y) {
  tiles.erase(std::remove_if(tiles.begin(), tiles.end(),
                             [&](const RoomTile& t) { return t.depth == depth && TileContains(t, x, y); }),
              tiles.end());
  if (tiles.empty()) tiles.shrink_to_fit();
}

// Picks the tile whose centre is nearest among those of this depth covering the point, or -1.
// Squared distances are enough for comparing: a 32 by 32 tile at 0, 0 has its centre at 16, 16,
// and the point 20, 19 scores 16 + 9 = 25. On a tie the earlier tile wins.
int32_t CRoom::FindTileAt(float depth, float x, float y) const {
  int32_t best = -1;
  float bestDistance = 0.0f;
  for (size_t k = 0; k < tiles.size(); ++k) {
    const RoomTile& t = tiles[k];
    if (t.depth != depth || !TileContains(t, x, y)) continue;
    const float cx = t.x + static_cast<float>(t.width) * t.xscale * 0.5f;
    const float cy = t.y + static_cast<float>(t.height) * t.yscale * 0.5f;
    const float d = (cx - x) * (cx - x) + (cy - y) * (cy - y);
    if (best < 0 || d < bestDistance) {
      best = static_cast<int32_t>(k);
      bestDistance = d;
    }
  }
  return best;
}

// Changes only the tiles present now; one added later at this depth brings its own visible flag.
void CRoom::SetTileLayerVisible(float depth, bool visible) {
  for (RoomTile& t : tiles)
    if (t.depth == depth) t.visible = visible;
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy) {
  for (RoomTile& t : tiles) {
    if (t.depth != depth) continue;
    t.x += dx;
    t.y += dy;
  }
}

// Puts larger depths first. The stable sort keeps tiles of equal depth in their order: depths 10,
// 50, 10 become 50, 10, 10 with the two tens as before. The check first saves the sort when
// nothing has moved.
void CRoom::SortTiles() {
  auto deeperFirst = [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; };
  if (std::is_sorted(tiles.begin(), tiles.end(), deeperFirst)) return;
  std::stable_sort(tiles.begin(), tiles.end(), deeperFirst);
}

// ---- edits of a stored room -----------------------------------------------------------------------------
// Rooms copied without private definitions share their source's; an edit gives this room
// its own list first, so it never reaches into another room.
RoomDefinitions& CRoom::EditableDefinitions() {
  if (!definitions) {
    MakePrivateDefinitions(speed);
  } else if (definitions.use_count() > 1) {
    // A use count above one means another holder shares the object. That holder keeps the old one,
    // and this room continues with the copy.
    definitions = std::make_shared<RoomDefinitions>(*definitions);
  }
  return *definitions;
}

// Adds only to the stored list; an instance appears when CopyFrom builds a room from it. The
// position is cut to whole numbers, so 10.9 becomes 10 and -10.9 becomes -10.
int32_t CRoom::AddInstanceDefinition(float x, float y, int32_t objectIndex) {
  RoomDefinitions& defs = EditableDefinitions();
  RoomInstanceDef d;
  d.x = static_cast<int32_t>(x);
  d.y = static_cast<int32_t>(y);
  d.objectIndex = objectIndex;
  // Drawn from the same counter as live instances, so the two kinds cannot clash.
  d.id = Room_NewInstanceId();
  d.creationCode = 0;
  d.preCreateCode = 0;
  d.xscale = d.yscale = d.imageSpeed = 1.0f;
  d.imageIndex = 0;
  d.colour = 0xFFFFFFFFu;
  d.angle = 0.0f;
  defs.instances.push_back(d);
  defs.listsInstances = true;
  return d.id;
}

int32_t CRoom::AddTileDefinition(int32_t background, int32_t left, int32_t top, int32_t w, int32_t h, int32_t x,
                                 int32_t y, int32_t depth, float xscale, float yscale, uint32_t tileColour) {
  RoomDefinitions& defs = EditableDefinitions();
  RoomTileDef d;
  d.background = background;
  d.left = left;
  d.top = top;
  d.width = w;
  d.height = h;
  d.x = x;
  d.y = y;
  d.depth = depth;
  d.xscale = xscale;
  d.yscale = yscale;
  d.colour = tileColour;
  d.id = Room_NewTileId();
  defs.tiles.push_back(d);
  // Needed when the record had no tile list: CopyFrom skips the tile definitions while this is
  // false.
  defs.listsTiles = true;
  return d.id;
}

// Empties the stored list only; the tiles of a live room stay. The list still counts as present,
// just with nothing in it.
void CRoom::ClearTileDefinitions() {
  RoomDefinitions& defs = EditableDefinitions();
  defs.tiles.clear();
  defs.listsTiles = true;
}
