// Saved games: writing the six blocks, checking a whole file before any of it is used, and
// applying it at the start of a frame.
#include "scene/game_save.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/random.h"
#include "core/rvalue.h"
#include "core/run_state.h"
#include "core/variables.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/loadsave.h"
#include "gamedata/game_data.h"
#include "gamedata/game_options.h"
#include "scene/camera.h"
#include "scene/collision_stage.h"
#include "scene/draw_room.h"
#include "scene/layer.h"
#include "scene/object.h"
#include "scene/room.h"
#include "scene/scene_services.h"
#include "scene/var_builtin.h"

namespace {

// Stands at the head of the game state block and is expected again at the head of the virtual key
// block, which catches a reader that has lost its place.
constexpr int32_t kMark = 852;
// The record sizes must match what is written field by field. A view, for example, is 17 words or
// 68 bytes in WriteRoom, so a new field there means a new size here and a new read in
// ReadRoomRecord.
constexpr size_t kCameraBytes = 112 * 4;     // id, six matrices, nine floats, six words
constexpr size_t kBackgroundBytes = 13 * 4;
constexpr size_t kViewBytes = 17 * 4;
constexpr size_t kTileBytes = 14 * 4;
constexpr size_t kVirtualKeyBytes = 2 * 2 + 10 * 4;
constexpr int32_t kVirtualKeyPool = 128;
constexpr int kMaxValueDepth = 512;          // nesting the value reader accepts

// ---- writing ---------------------------------------------------------------------------------
struct Writer {
  IBuffer* b;
  void S32(int32_t v) { b->WriteBytes(&v, 4, 1); }
  void U32(uint32_t v) { b->WriteBytes(&v, 4, 1); }
  void F32(float v) { b->WriteBytes(&v, 4, 1); }
  void F64(double v) { b->WriteBytes(&v, 8, 1); }
  // Null is written as an empty string, so the terminator that Checker::Text searches for is there
  // even for an unset caption.
  void Text(const char* t) { b->WriteString(t ? t : ""); }
  void Text(const RefString* s) { Text(s ? s->text : nullptr); }
};

// An engine integer from a number: truncated toward zero, 0 where it has no integer value.
int32_t Trunc(double v) { return v == v && v > -2147483649.0 && v < 2147483648.0 ? int32_t(v) : 0; }

// The order and width of these fields are repeated in CheckGameState and ReadGameState; all three
// must change together.
void WriteGameState(Writer& w) {
  const GameGlobals& g = g_GameGlobals;
  w.S32(kMark);
  w.S32(g.gameId);
  w.S32(Room_CurrentIndex());
  w.S32(g_RunState.roomRequest);
  w.S32(g.transitionKind);
  // Score and lives are stored as whole numbers, so 12.9 comes back as 12. Health is written as a
  // double and keeps its fraction.
  w.S32(Trunc(g.score));
  w.S32(g.showScore ? 1 : 0);
  w.S32(g_BuiltinVars.captionChanged ? 1 : 0);
  w.Text(g.captionScore);
  w.S32(Trunc(g.lives));
  w.S32(g.showLives ? 1 : 0);
  w.Text(g.captionLives);
  w.F64(g.health);
  w.S32(g.showHealth ? 1 : 0);
  w.Text(g.captionHealth);
  w.S32(g.cursorSprite);
  w.S32(int32_t(g_Frame.roomFrame));
  w.S32(g_Frame.drawEnabled ? 1 : 0);
}

void WriteRoom(Writer& w, CRoom* room) {
  w.Text(room->caption);
  w.S32(room->width);
  w.S32(room->height);
  w.S32(room->speed);
  w.S32(room->persistent ? 1 : 0);
  w.U32(uint32_t(room->colour));
  w.S32(room->showColour ? 1 : 0);
  w.Text(room->creationCodeText);
  for (const RoomBackground& bg : room->backgrounds) {
    w.S32(bg.visible); w.S32(bg.foreground); w.S32(bg.index); w.F32(bg.x); w.F32(bg.y);
    w.S32(bg.tileH); w.S32(bg.tileV); w.F32(bg.hspeed); w.F32(bg.vspeed); w.F32(bg.xscale);
    w.F32(bg.yscale); w.S32(bg.blend); w.F32(bg.alpha);
  }
  w.S32(room->viewsEnabled ? 1 : 0);
  for (const CView& v : room->views) {
    w.S32(v.visible);
    // The view rectangle loses its fraction here: a viewX of 10.75 is loaded as 10.0. The angle
    // stays a float.
    w.S32(Trunc(v.viewX)); w.S32(Trunc(v.viewY)); w.S32(Trunc(v.viewW)); w.S32(Trunc(v.viewH));
    w.S32(v.portX); w.S32(v.portY); w.S32(v.portW); w.S32(v.portH);
    w.F32(v.angle);
    w.S32(v.hborder); w.S32(v.vborder); w.S32(v.hspeed); w.S32(v.vspeed);
    w.S32(v.followObject); w.S32(v.surface); w.S32(v.camera);
  }
  w.S32(int32_t(room->tiles.size()));
  for (const RoomTile& t : room->tiles) {
    w.F32(t.x); w.F32(t.y); w.S32(t.background); w.S32(t.left); w.S32(t.top); w.S32(t.width);
    w.S32(t.height); w.F32(t.depth); w.S32(t.id); w.F32(t.xscale); w.F32(t.yscale); w.S32(t.blend);
    w.F32(t.alpha); w.S32(t.visible);
  }
  Layer_WriteSaveStates(room, w.b);
  BufferValueIO io(w.b);
  // The active list must come first. The reader tells the lists apart by position alone and marks
  // the instances of the second as deactivated.
  for (InstanceList* list : {room->active, room->deactivated}) {
    // The count is taken from the list but the records come from walking it, so the two must agree
    // or everything after them is read out of step.
    w.S32(list->count);
    for (CInstance* i = list->head; i; i = i->next) i->Serialise(&io);
  }
}

void WriteRooms(Writer& w) {
  const int32_t count = Room_RunTimeCount();
  w.S32(count);
  w.S32(g_RoomIds.lastInstanceId);
  w.S32(g_RoomIds.lastTileId);
  for (int32_t k = 0; k < count; ++k) {
    CRoom* room = Room_RunTime(k);
    // An empty slot still writes its zero word, because a room's index is given only by its place
    // in this sequence.
    w.S32(room ? 1 : 0);
    if (!room) continue;
    if (room->physicsEnabled && room->physicsWorld)
      Error_Show("ERROR: game_save unavailable for rooms using physics", true);
    WriteRoom(w, room);
  }
}

void WriteRandom(Writer& w) {
  const RandomSnapshot r = Random_GetState();
  for (uint32_t word : r.words) w.U32(word);
}

// ---- checking --------------------------------------------------------------------------------
// A cursor over the bytes of a save: every read is checked against what is left, and the
// first failure sticks.
struct Checker {
  const uint8_t* p;
  size_t n;
  size_t at = 0;
  bool ok = true;

  // After a failure nothing counts as left, so later size tests fail too.
  size_t Left() const { return ok ? n - at : 0; }
  bool Skip(size_t k) {
    // Comparing with what is left, instead of adding k to the cursor, cannot overflow, since the
    // cursor never passes n.
    if (!ok || k > n - at) return ok = false;
    at += k;
    return true;
  }
  int32_t S32() {
    int32_t v = 0;
    // Texts of any length come before the numbers, so a word may be unaligned and is copied out. A
    // failed read yields 0, which keeps loops that use it as a count from running.
    if (ok && 4 <= n - at) std::memcpy(&v, p + at, 4);
    Skip(4);
    return v;
  }
  void Text() {
    if (!ok) return;
    // The search is limited to the remaining bytes, and a text without a terminator fails the
    // save. For "ab" at offset 10 the zero is at 12 and the cursor moves to 13.
    const void* end = std::memchr(p + at, 0, n - at);
    if (!end) {
      ok = false;
      return;
    }
    at = size_t(static_cast<const uint8_t*>(end) - p) + 1;
  }
  // A count of records of at least `least` bytes each.
  int32_t Count(size_t least) {
    // Dividing the remaining bytes avoids an overflowing product: with 100 bytes left and records
    // of 52, one record passes and two are refused. Failure returns 0, so callers can multiply and
    // loop without testing first.
    const int32_t c = S32();
    if (ok && (c < 0 || size_t(c) > Left() / (least ? least : 1))) ok = false;
    return ok ? c : 0;
  }
  // One value record as the instance and global readers take it (s32, f64, u64, text).
  void Value(int depth) {
    // Only the low 24 bits select the payload. Kinds not listed below have none, so the kind word
    // is the whole record.
    const int32_t kind = S32() & 0xFFFFFF;
    switch (kind) {
      case 0: case 13: case 3: case 10: Skip(8); break;
      case 1: Text(); break;
      case 7: Skip(4); break;
      case 2: {
        // An array is a row count, then for each row a length and its values. One row of two
        // kind-0 values takes 4 + 4 + 4 + 2 * 12 = 36 bytes.
        const int32_t rows = Count(4);
        // Value calls itself for nested arrays, so the limit bounds the stack that a file can make
        // it use. An empty array at the limit still passes.
        if (depth >= kMaxValueDepth && rows > 0) ok = false;
        for (int32_t r = 0; r < rows && ok; ++r) {
          const int32_t length = Count(4);
          for (int32_t c = 0; c < length && ok; ++c) Value(depth + 1);
        }
        break;
      }
      default: break;
    }
  }
};

void CheckGameState(Checker& c, int32_t* room) {
  if (c.S32() != kMark) c.ok = false;
  c.S32();                       // game id
  *room = c.S32();
  c.Skip(5 * 4);                 // request, transition, score, show score, its flag
  c.Text();
  c.Skip(2 * 4);
  c.Text();
  c.Skip(8 + 4);
  c.Text();
  c.Skip(3 * 4);
}

void CheckGlobals(Checker& c) {
  // This count has to equal the running game's slot count, so a bounds test through Count would
  // not be enough.
  const int32_t count = c.S32();
  if (!c.ok) return;
  if (count != Variable_Global_SlotCount()) {
    c.ok = false;
    return;
  }
  for (int32_t k = 0; k < count && c.ok; ++k) c.Value(0);
  const int32_t flags = c.Count(4);
  c.Skip(size_t(flags) * 4);
}

void CheckCameras(Checker& c) {
  // An empty camera slot takes just its zero word, so four bytes is the smallest record; a used
  // slot adds kCameraBytes.
  const int32_t capacity = c.Count(4);
  for (int32_t k = 0; k < capacity && c.ok; ++k)
    if (c.S32() != 0) c.Skip(kCameraBytes);
}

void CheckLayer(Checker& c) {
  c.S32();
  c.Text();
  c.Skip(4 * 10);
  c.Skip(size_t(c.Count(kBackgroundBytes)) * kBackgroundBytes);
  // The smallest tilemap has seven words and the terminator of an empty name, 29 bytes, before any
  // cells.
  const int32_t tilemaps = c.Count(7 * 4 + 1);
  for (int32_t k = 0; k < tilemaps && c.ok; ++k) {
    c.S32();
    c.Text();
    c.Skip(8);
    const int32_t w = c.S32(), h = c.S32();
    c.Skip(4);
    // The product is formed in 64 bits: 65536 by 65536 would wrap to 0 in 32 and pass. Once this
    // fails, the Skip below returns before its wrapped size matters.
    if (w < 0 || h < 0 || uint64_t(w) * uint64_t(h) > c.Left() / 4) c.ok = false;
    c.Skip(size_t(w) * size_t(h) * 4 + 4);
  }
  c.Skip(size_t(c.Count(40)) * 40);
  c.Skip(size_t(c.Count(13 * 4)) * 13 * 4);
}

void CheckInstance(Checker& c) {
  c.S32();   // id
  c.S32();   // flags
  // An object index that this game does not have refuses the whole save, before an instance is
  // built from it.
  if (!Object_Exists(c.S32())) c.ok = false;
  c.Skip(4 + 6 * 8 + 2 * 4 + 8 + 13 * 8 + 4 * 4 + 4 + 12 * 4);
  // A nonzero word announces an optional block of 92 bytes; zero means the layer follows directly.
  if (c.S32() != 0) c.Skip(3 * 4 + 10 * 8);
  c.S32();   // layer
  const int32_t slots = c.Count(4);
  for (int32_t k = 0; k < slots && c.ok; ++k) c.Value(0);
}

void CheckRoom(Checker& c) {
  c.Text();
  c.Skip(6 * 4);
  c.Text();
  // Eight backgrounds, the views flag and eight views make 964 bytes without a count. WriteRoom
  // walks the room's arrays, so those must keep eight entries each.
  c.Skip(8 * kBackgroundBytes + 4 + 8 * kViewBytes);
  c.Skip(size_t(c.Count(kTileBytes)) * kTileBytes);
  const int32_t layers = c.Count(4 * 12 + 1);
  for (int32_t k = 0; k < layers && c.ok; ++k) CheckLayer(c);
  for (int list = 0; list < 2 && c.ok; ++list) {
    // The 120 bytes are only a lower bound that limits the count; even an instance without
    // variables takes 264, and CheckInstance does the exact test.
    const int32_t count = c.Count(4 * 30);
    for (int32_t k = 0; k < count && c.ok; ++k) CheckInstance(c);
  }
}

void CheckRooms(Checker& c) {
  const int32_t count = c.Count(4);
  c.Skip(8);
  for (int32_t k = 0; k < count && c.ok; ++k)
    if (c.S32() != 0) CheckRoom(c);
}

void CheckVirtualKeys(Checker& c) {
  if (c.S32() != kMark) c.ok = false;
  const int32_t count = c.Count(kVirtualKeyBytes);
  // The bytes might suffice for more keys than the pool has places, so the count has its own
  // limit.
  if (count > kVirtualKeyPool) c.ok = false;
  c.Skip(size_t(count) * kVirtualKeyBytes);
}

void CheckRandom(Checker& c) {
  c.Skip(16 * 4);
  // Sixteen words come first, then one that must lie in 0 to 15; the unsigned cast turns negative
  // values into large ones, so one comparison covers both ends.
  if (uint32_t(c.S32()) > 15) c.ok = false;
  c.Skip(4);
}

// ---- reading (only after the whole file passed the check) -------------------------------------------
struct Reader {
  // The reads here do not report failure, so a Reader may only run over bytes that GameSave_Check
  // has accepted.
  IBuffer* b;
  int32_t S32() {
    int32_t v = 0;
    b->ReadBytes(&v, 4, 1);
    return v;
  }
  uint32_t U32() { return uint32_t(S32()); }
  float F32() {
    float v = 0;
    b->ReadBytes(&v, 4, 1);
    return v;
  }
  double F64() {
    double v = 0;
    b->ReadBytes(&v, 8, 1);
    return v;
  }
  bool Flag() { return S32() > 0; }
  std::string Text() {
    char* t = b->ReadString();
    std::string s = t ? t : "";
    // ReadString's result is freed here once copied, so callers hold a plain std::string.
    String_Free(t);
    return s;
  }
};

void SetCaption(RefString*& slot, const std::string& text) {
  if (slot) RefString_Release(slot);
  slot = RefString_InitCopy(text.c_str());
}

void ReadGameState(Reader& r, int32_t* roomIndex) {
  GameGlobals& g = g_GameGlobals;
  r.S32();
  g.gameId = r.S32();
  *roomIndex = r.S32();
  g_RunState.roomRequest = r.S32();
  g.transitionKind = r.S32();
  g.score = r.S32();
  g.showScore = r.Flag();
  g_BuiltinVars.captionChanged = r.Flag();
  SetCaption(g.captionScore, r.Text());
  g.lives = r.S32();
  g.showLives = r.Flag();
  SetCaption(g.captionLives, r.Text());
  g.health = r.F64();
  g.showHealth = r.Flag();
  SetCaption(g.captionHealth, r.Text());
  g.cursorSprite = r.S32();
  g_Frame.roomFrame = r.S32();
  g_Frame.drawEnabled = r.Flag();
}

void ReadRoomRecord(Reader& r, CRoom* room, bool current) {
  BufferValueIO io(r.b);
  const std::string caption = r.Text();
  room->SetCaption(caption.c_str());
  room->width = r.S32();
  room->height = r.S32();
  room->speed = r.S32();
  room->persistent = r.Flag();
  room->colour = r.S32();
  room->showColour = r.Flag();
  const std::string code = r.Text();
  room->SetCreationCodeText(code.c_str());
  for (RoomBackground& bg : room->backgrounds) {
    bg.visible = r.Flag(); bg.foreground = r.Flag(); bg.index = r.S32(); bg.x = r.F32(); bg.y = r.F32();
    bg.tileH = r.Flag(); bg.tileV = r.Flag(); bg.hspeed = r.F32(); bg.vspeed = r.F32(); bg.xscale = r.F32();
    bg.yscale = r.F32(); bg.blend = r.S32(); bg.alpha = r.F32();
  }
  room->viewsEnabled = r.Flag();
  for (CView& v : room->views) {
    v.visible = r.Flag();
    v.viewX = float(r.S32()); v.viewY = float(r.S32()); v.viewW = float(r.S32()); v.viewH = float(r.S32());
    v.portX = r.S32(); v.portY = r.S32(); v.portW = r.S32(); v.portH = r.S32();
    v.angle = r.F32();
    v.hborder = r.S32(); v.vborder = r.S32(); v.hspeed = r.S32(); v.vspeed = r.S32();
    v.followObject = r.S32(); v.surface = r.S32(); v.camera = r.S32();
  }
  const int32_t tiles = r.S32();
  // ReadRooms has already restored the saved tile counter. Adding tiles may advance it, so it is
  // kept here and put back after the loop.
  const int32_t keptTileId = g_RoomIds.lastTileId;
  for (int32_t k = 0; k < tiles; ++k) {
    RoomTile t;
    t.x = r.F32(); t.y = r.F32(); t.background = r.S32(); t.left = r.S32(); t.top = r.S32();
    t.width = r.S32(); t.height = r.S32(); t.depth = r.F32(); t.id = r.S32(); t.xscale = r.F32();
    t.yscale = r.F32(); t.blend = r.S32(); t.alpha = r.F32(); t.visible = r.Flag();
    const int32_t at = room->AddTile(t);
    // The saved id replaces the one the tile has after AddTile, so ids held by scripts still
    // match.
    if (at >= 0 && size_t(at) < room->tiles.size()) room->tiles[size_t(at)].id = t.id;
  }
  g_RoomIds.lastTileId = keptTileId;
  const int32_t layers = r.S32();
  // Layers are read before the instances because Layer_AddInstance below needs them in place.
  for (int32_t k = 0; k < layers; ++k) Layer_ReadSaveState(room, r.b);
  for (int list = 0; list < 2; ++list) {
    const int32_t count = r.S32();
    for (int32_t k = 0; k < count; ++k) {
      auto* i = new CInstance(0.0f, 0.0f, 0, 0, false);
      // Deserialise must run before the instance joins a list, since InsertByDepth sorts by a
      // depth that comes from the save.
      i->Deserialise(&io, current);
      if (list == 0) {
        room->active->InsertByDepth(i);
      } else {
        i->instanceFlags |= INSTANCE_DEACTIVATED;
        room->deactivated->Append(i);
      }
      // Only the current room's instances are registered, and of those only the active ones join a
      // layer; instances of other rooms stay in their room's lists.
      if (current) {
        Instance_Register(i);
        if (list == 0) Layer_AddInstance(room, i);
      }
    }
  }
}

void ReadRooms(Reader& r, int32_t currentIndex) {
  // The old rooms go with their instances; the cameras were replaced already, so the views
  // let go of theirs first.
  Collision_DropTree();
  const int32_t oldCount = Room_RunTimeCount();
  Room_SetCurrent(nullptr, -1);
  for (int32_t k = 0; k < oldCount; ++k) {
    CRoom* room = Room_RunTime(k);
    if (!room) continue;
    for (CView& v : room->views) v.camera = -1;
    // The slot is emptied before the delete, so no lookup can return a room that is being
    // destroyed.
    Room_SetRunTime(k, nullptr);
    delete room;
  }
  Instance_DeleteAll();
  Objects_ClearInstanceLists();

  const int32_t count = r.S32();
  // Both counters continue from the saved values, which keeps new instances and tiles from reusing
  // ids that the save contains.
  g_RoomIds.lastInstanceId = r.S32();
  g_RoomIds.lastTileId = r.S32();
  Room_ClearRunTime(count);
  for (int32_t k = 0; k < count; ++k) {
    if (!r.Flag()) continue;
    auto* room = new CRoom();
    // The save has neither definitions, creation code nor name, so these are taken from the game
    // data's room with the same index.
    if (CRoom* stored = Room_Find(k)) {
      room->definitions = stored->definitions;
      room->creationCode = stored->creationCode;
      room->SetName(stored->name);
    }
    Room_SetRunTime(k, room);
    const bool current = k == currentIndex;
    // The room becomes current before its record is read, because its instances are registered
    // during that read.
    if (current) Room_SetCurrent(room, k);
    ReadRoomRecord(r, room, current);
  }
  CRoom* current = Room_RunTime(currentIndex);
  // If the saved index leads to no room, the current index becomes -1 instead of naming an empty
  // slot.
  Room_SetCurrent(current, current ? currentIndex : -1);
  if (GameData_Version2()) Render_UpdateScreenSize();
  if (current) {
    // A saved in-tree flag refers to a tree that no longer exists; it is cleared so that the
    // rebuild does not take the instance as already inserted.
    for (CInstance* i = current->active->head; i; i = i->next) i->instanceFlags &= ~INSTANCE_IN_TREE;
    for (CInstance* i = current->deactivated->head; i; i = i->next) i->instanceFlags &= ~INSTANCE_IN_TREE;
  }
  Collision_RebuildTree(true);
}

void ReadRandom(Reader& r) {
  RandomSnapshot s{};
  for (uint32_t& word : s.words) word = r.U32();
  Random_SetState(s);
}

// ---- the queue -------------------------------------------------------------------------------------
// The load waiting for the frame's end.
struct LoadQueue {
  int32_t buffer = -1;  // buffer index of the queued state; -1 for none
  bool owned = false;   // the buffer was made by game_load and goes after the load
};
LoadQueue g_queue;

void DropQueued() {
  // Only a buffer made by game_load is freed; one queued by a script stays with the script. With
  // nothing queued the call does no harm.
  if (g_queue.buffer >= 0 && g_queue.owned) Buffer_FreeSlot(g_queue.buffer);
  g_queue.buffer = -1;
  g_queue.owned = false;
}

}  // namespace

void GameSave_Write(IBuffer* buffer) {
  Writer w{buffer};
  // The block order is the file format: GameSave_Check and GameLoad_Perform go through the same
  // six blocks in the same sequence.
  WriteGameState(w);
  BufferValueIO io(buffer);
  Variable_Global_Serialise(&io);
  g_CM.Save(buffer);
  WriteRooms(w);
  Scene_GetServices().virtualKeysSave(buffer);
  WriteRandom(w);
}

bool GameSave_ToBuffer(int32_t index) {
  IBuffer* b = Buffer_Lookup(index);
  if (!b) return false;
  // Loading starts at the buffer's first byte and accepts no surplus, so a save that shares its
  // buffer with other data will be refused.
  GameSave_Write(b);
  return true;
}

bool GameSave_ToFile(const char* name) {
  if (!name) return false;
  Buffer_Standard b(131072, buffer_grow, 1);
  GameSave_Write(&b);
  return LoadSave_WriteFile(name, b.data, b.usedSize);
}

bool GameSave_Check(const uint8_t* data, size_t size) {
  if (!data) return false;
  Checker c{data, size};
  int32_t room = -1;
  CheckGameState(c, &room);
  CheckGlobals(c);
  CheckCameras(c);
  CheckRooms(c);
  CheckVirtualKeys(c);
  CheckRandom(c);
  // The cursor must end exactly at the size, so trailing bytes are refused just like missing ones.
  return c.ok && c.at == size;
}

void GameLoad_FromFile(const char* name) {
  if (!name) {
    DebugConsole->Output("WARNING: Game load failed, null filename passed\n");
    return;
  }
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadFileAnywhere(name, bytes)) {
    DebugConsole->Output("WARNING: Game load failed, %s not found\n", name);
    return;
  }
  // Only a pending game_load blocks another one; a buffer queued by a script is replaced, the
  // latest request winning.
  if (g_queue.buffer >= 0 && g_queue.owned) {
    DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
    return;
  }
  if (bytes.size() > size_t(kBufferMaxSize)) return;
  const int32_t index = Buffer_Create(int(bytes.size()), buffer_grow, 1);
  IBuffer* b = Buffer_Lookup(index);
  if (!b) return;
  if (!bytes.empty()) b->WriteBytes(bytes.data(), 1, int(bytes.size()));
  // GameLoad_Queue resets the ownership flag, so it can be set only afterwards. If queuing fails,
  // nobody else knows the buffer and it is freed here.
  if (GameLoad_Queue(index)) g_queue.owned = true;
  else Buffer_FreeSlot(index);
}

bool GameLoad_Queue(int32_t index) {
  if (g_queue.buffer >= 0 && g_queue.owned) {
    DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
    return false;
  }
  if (!Buffer_Lookup(index)) {
    DebugConsole->Output("WARNING: No buffer available for %d\n", index);
    return false;
  }
  g_queue.buffer = index;
  g_queue.owned = false;
  return true;
}

bool GameLoad_Queued() { return g_queue.buffer >= 0; }

bool GameLoad_Perform() {
  if (g_queue.buffer < 0) return false;
  IBuffer* b = Buffer_Lookup(g_queue.buffer);
  // Only an index was queued, so the buffer may have been deleted by now; the request is then
  // dropped.
  if (!b) {
    DropQueued();
    return false;
  }
  const uint8_t* data = b->data;
  const size_t size = size_t(b->usedSize > 0 ? b->usedSize : 0);
  // A save of another build of the game: its globals cannot be matched.
  if (size >= 4 && Checker{data, size}.S32() == kMark) {
    Checker c{data, size};
    int32_t room = -1;
    CheckGameState(c, &room);
    // CheckGameState leaves the cursor on the count of globals. Testing it here gives a changed
    // game its own error, where the general check would call the file damaged.
    const int32_t globals = c.S32();
    if (c.ok && globals != Variable_Global_SlotCount()) {
      // The queue is emptied before the error is raised, so the refused save does not stay
      // pending.
      DropQueued();
      Error_Fatal("Save game format has changed");
      return false;
    }
  }
  // The full check runs before the first assignment, so a refused save leaves the running game as
  // it was.
  if (!GameSave_Check(data, size)) {
    WarningConsole->Output("WARNING: Game load refused: the saved game is damaged or incomplete\n");
    DropQueued();
    return false;
  }
  // Reading moves the buffer's position, which a script that owns the buffer may rely on, so it is
  // put back after the load.
  const int keptPosition = b->position;
  b->position = 0;
  Reader r{b};
  int32_t roomIndex = -1;
  ReadGameState(r, &roomIndex);
  BufferValueIO io(b);
  Variable_Global_DeSerialise(&io);
  // Cameras are loaded before the rooms, and ReadRooms counts on that when it detaches the old
  // views from cameras that are already gone.
  g_CM.Load(b);
  ReadRooms(r, roomIndex);
  Scene_GetServices().virtualKeysLoad(b);
  ReadRandom(r);
  b->position = keptPosition;
  DropQueued();
  return true;
}

// Abandons a waiting load without applying any of it.
void GameLoad_FreePending() { DropQueued(); }
