// The debugger's reads of live game state: instances, arrays, the paused run (its code
// position, locals and call stack), globals, container counts and pages, and buffers.
// Every id or handle in a request is looked up in the runner's own tables; one that names
// nothing answers as absent.
#include <algorithm>
#include <cmath>

#include "core/instance.h"
#include "core/robin_hood.h"
#include "core/variables.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "data/ds_walk.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "gamedata/code.h"
#include "gamedata/game_data.h"
#include "net/debug_internal.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "scene/object.h"
#include "scene/path.h"
#include "scene/room.h"
#include "vm/vm.h"
#include "vm/vm_debug.h"

namespace {

constexpr int32_t kInstanceVariableBase = kDebugInstanceVariableBase;
constexpr uint32_t kMissing = 0xffffffffu;

uint32_t Flag(bool b) { return b ? 1u : 0u; }

// Containers by id without the game's missing-container error: an id from the debugger
// that names nothing is only absent.
CDS_List* LiveList(int32_t id) { return Ds_Exists(id, DS_TYPE_LIST) ? DsList_Get(id) : nullptr; }
CDS_Map* LiveMap(int32_t id) { return Ds_Exists(id, DS_TYPE_MAP) ? DsMap_Get(id) : nullptr; }

// {slot + base, value} for every set variable of an object: its slot array, then its map.
void WriteVariables(DebugWriter& w, VXObjectBase* object, int32_t base) {
  // The number of variables is known only after the walk, so a word is reserved here and patched
  // at the end. A null object leaves it 0.
  const size_t at = w.Placeholder();
  uint32_t n = 0;
  if (object) {
    for (int32_t i = 0; object->slots && i < object->slotCount; ++i) {
      // Unset slots are skipped and not counted, so the ids sent can have gaps: with slots 0 and 2
      // set, the reply holds base and base + 2.
      if (object->slots[i].Kind() == VALUE_UNSET) continue;
      w.S32(i + base);
      Debug_WriteValue(w, object->slots[i]);
      ++n;
    }
    if (object->map) {
      int32_t cursor = -1;
      // The cursor starts at -1 and Next moves it on until it returns null. Map keys get the same
      // base as slot numbers, so the debugger sees one numbering for both stores.
      while (RobinHoodMap::Entry* e = object->map->Next(&cursor)) {
        const RValue* v = static_cast<const RValue*>(e->value);
        if (!v || v->Kind() == VALUE_UNSET) continue;
        w.S32(static_cast<int32_t>(e->key) + base);
        Debug_WriteValue(w, *v);
        ++n;
      }
    }
  }
  w.PatchU32(at, n);
}

// A run's locals by the ids the game-structure packet names them with.
void WriteLocals(DebugWriter& w, const VMLocals* locals) {
  const size_t at = w.Placeholder();
  uint32_t n = 0;
  for (int32_t i = 0; locals && locals->slots && i < locals->slotCount; ++i) {
    if (locals->slots[i].Kind() == VALUE_UNSET) continue;
    w.S32(i + kDebugLocalVariableBase);
    Debug_WriteValue(w, locals->slots[i]);
    ++n;
  }
  w.PatchU32(at, n);
}

int32_t IdOf(const CInstance* i) { return i ? i->id : 0; }

// The paused run's self or other: in a game with script objects it may be a struct, so it
// goes as an object value (a handle the object read takes); otherwise its instance id.
void WriteSelf(DebugWriter& w, CInstance* i) {
  // The two forms differ in size: a plain instance id takes 4 bytes, an object value 12 (its kind
  // word and a 64-bit handle). No instance gives the id 0 or the handle 0.
  if (!GC_Enabled()) {
    w.U32(static_cast<uint32_t>(IdOf(i)));
    return;
  }
  // This value only borrows the pointer, so it is not freed here; DebugHandle_Value takes a
  // reference of its own when it makes a handle.
  RValue v;
  v.bits = 0;
  v.obj = reinterpret_cast<VXObjectBase*>(i);
  v.flags = 0;
  v.kind = VALUE_OBJECT;
  Debug_WriteValue(w, v);
}

void WriteArgs(DebugWriter& w, const VMDebugFrame& f) {
  w.U32(static_cast<uint32_t>(f.argCount));
  for (int32_t i = 0; i < f.argCount; ++i) Debug_WriteValue(w, f.args[i]);
}

}  // namespace

// ---- instances -------------------------------------------------------------------------------
void Debug_WriteInstance(DebugWriter& w, CInstance* in) {
  // The record has no field names or tags, so the debugger finds each field by position alone.
  // Adding, dropping or moving one shifts all that follow, both in the instance read and in the
  // paused state's self.
  w.U32(static_cast<uint32_t>(in->id));
  w.U32(static_cast<uint32_t>(in->objectIndex));
  for (float f : {in->x, in->y, in->direction, in->friction, in->gravity, in->gravityDirection, in->hspeed, in->vspeed,
                  in->speed, in->xprevious, in->yprevious})
    w.F32(f);
  w.U32(static_cast<uint32_t>(in->spriteIndex));
  w.F32(in->imageAlpha);
  w.F32(in->imageAngle);
  w.U32(in->imageBlend);
  w.F32(in->imageIndex);
  // The field is unsigned, so a negative image number is sent as 0 instead of a huge count.
  w.U32(static_cast<uint32_t>(std::max(0, in->GetImageNumber())));
  w.F32(in->imageSpeed);
  w.F32(in->imageXScale);
  w.F32(in->imageYScale);
  for (int i = 0; i < 12; ++i) w.U32(static_cast<uint32_t>(in->GetAlarm(i)));
  const PathTimelineState* pt = in->pathTimeline;
  // Both branches write seven words, so the fields after them stay in place whether or not the
  // instance has path state.
  if (pt) {
    w.U32(static_cast<uint32_t>(pt->pathIndex));
    w.F32(pt->pathPosition);
    w.F32(pt->pathPositionPrevious);
    w.U32(static_cast<uint32_t>(pt->pathEndAction));
    w.F32(pt->pathScale);
    w.F32(pt->pathSpeed);
    w.F32(pt->pathOrientation);
  } else {
    w.U32(kMissing);
    for (int i = 0; i < 6; ++i) w.U32(0);
  }
  w.F32(in->xstart);
  w.F32(in->ystart);
  w.U32(Flag(in->flags & 0x4));
  w.F32(in->depth);
  w.U32(Flag(in->flags & 0x2));
  w.S32(in->maskIndex);
  w.U32(Flag(in->flags & 0x1));
  // The box goes out in the order 1, 3, 0, 2, not as the array lies.
  w.S32(in->bbox[1]);
  w.S32(in->bbox[3]);
  w.S32(in->bbox[0]);
  w.S32(in->bbox[2]);
  // Sprite extents: the instance's sprite scaled; 0 without one.
  RValue v;
  // These values come from the built-in variables' own getters, so they agree with what the game's
  // code reads. A missing row, a failed getter or a result that is no number sends 0.
  for (const char* name : {"sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset"}) {
    const int32_t row = Variable_BuiltIn_Find(name);
    const BuiltinVariableRow* r = Variable_BuiltIn_Row(row);
    float f = 0.0f;
    if (in->spriteIndex >= 0 && r && r->getter && r->getter(in, 0, &v)) {
      if (v.Kind() == VALUE_NUMBER) f = static_cast<float>(v.real);
      RValue_Free(&v);
    }
    w.F32(f);
  }
  // The body fields through the physics variables; all 0 without a body.
  const char* kPhysics[] = {"phy_active", "phy_fixed_rotation", "phy_angular_velocity", "phy_linear_velocity_x",
                            "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_position_x",
                            "phy_position_y", "phy_rotation", "phy_bullet", "phy_com_x", "phy_com_y",
                            "phy_dynamic", "phy_kinematic", "phy_inertia", "phy_mass", "phy_sleeping"};
  // Matches kPhysics entry by entry: true sends the value as a 0 or 1 word, false as a float. A
  // name added to one list needs its entry at the same place in the other.
  static const bool kWord[] = {true, true, false, false, false, false, false, false, false,
                               false, true, false, false, true, true, false, false, true};
  for (size_t i = 0; i < sizeof kPhysics / sizeof kPhysics[0]; ++i) {
    double d = 0.0;
    const BuiltinVariableRow* r = Variable_BuiltIn_Row(Variable_BuiltIn_Find(kPhysics[i]));
    // The getters are called only when the instance has a body; the 18 fields are written
    // regardless, which keeps the layout fixed.
    if (in->physicsObject && r && r->getter && r->getter(in, 0, &v)) {
      if (v.Kind() == VALUE_NUMBER || v.Kind() == VALUE_BOOL) d = v.real;
      RValue_Free(&v);
    }
    if (kWord[i]) w.U32(d != 0.0 ? 1u : 0u);
    else w.F32(static_cast<float>(d));
  }
  // As with the path, both branches write five words; without timeline state the index is all ones
  // and the speed and position are -1.
  if (pt) {
    w.U32(static_cast<uint32_t>(pt->timelineIndex));
    w.U32(Flag(in->instanceFlags & INSTANCE_TIMELINE_RUNNING));
    w.F32(pt->timelineSpeed);
    w.F32(pt->timelinePosition);
    w.U32(Flag(in->instanceFlags & INSTANCE_TIMELINE_LOOPS));
  } else {
    w.U32(kMissing);
    w.U32(0);
    w.F32(-1.0f);
    w.F32(-1.0f);
    w.U32(0);
  }
  if (Game_IsVersion2()) w.F32(static_cast<float>(in->layer));
  // The variables come last because their number varies; everything before them has a fixed size
  // for a given kind of game.
  WriteVariables(w, in, kInstanceVariableBase);
}

void Debug_ReadInstances(DebugWriter& w, DebugReader& r) {
  const uint32_t n = r.Count(4);
  w.U32(n);
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t id = r.S32();
    // Negative ids are not looked up at all. The id is still echoed with a 0 flag, so the answers
    // line up with the request, and a record follows only a flag of 1.
    CInstance* in = id >= 0 ? Instance_Find(id) : nullptr;
    w.U32(static_cast<uint32_t>(id));
    w.U32(Flag(in != nullptr));
    if (in) Debug_WriteInstance(w, in);
  }
}

// {counted name, value} for every property the object's for-in enumeration yields (its
// own enumerable ones, then its prototypes'), each read through the object's get hook.
void Debug_WriteObject(DebugWriter& w, VXObjectBase* object) {
  const size_t at = w.Placeholder();
  uint32_t n = 0;
  if (object) {
    JS_PropertyIterator it(object, true, true);
    RValue name;
    RValue_MakeUndefined(&name);
    while (it.Next(&name)) {
      const char* text = RValue_GetCString(&name);
      RValue value;
      RValue_MakeUndefined(&value);
      // A name without text skips the lookup but still sends a pair, "<null>" and undefined, so
      // the count matches what was written.
      if (text) JS_GetProperty(object, &value, text);
      w.Text(text);
      Debug_WriteValue(w, value);
      RValue_Free(&value);
      // The name is freed only after its text has served both the lookup and the reply, as the
      // text may lie inside it. It is then made undefined again, so that Next does not write over
      // a value still owned.
      RValue_Free(&name);
      RValue_MakeUndefined(&name);
      ++n;
    }
    RValue_Free(&name);
  }
  w.PatchU32(at, n);
}

// Script objects by the handles earlier replies gave: present ones with their properties.
void Debug_ReadObjects(DebugWriter& w, DebugReader& r) {
  const uint32_t n = r.Count(8);
  w.U32(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t handle = r.U64();
    const RValue* v = DebugHandle_Find(handle);
    // A handle that names an array, or one from before the last clear, counts as absent. The
    // object pointer is taken now because writing its properties can add handles and move the list
    // v points into.
    VXObjectBase* object = v && v->Kind() == VALUE_OBJECT ? v->obj : nullptr;
    w.U64(handle);
    w.U32(object ? 1u : 0u);
    if (object) Debug_WriteObject(w, object);
  }
}

void Debug_ReadArrays(DebugWriter& w, DebugReader& r) {
  constexpr int32_t kRowPage = 10;
  const uint32_t n = r.Count(12);
  w.U32(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t handle = r.U64();
    int32_t start = r.S32();
    const RValue* v = DebugHandle_Find(handle);
    // The array pointer stays good while values are written below, even if the handle list moves,
    // because the handle's entry holds a reference to the array.
    const RefArray* a = v && v->Kind() == VALUE_ARRAY ? v->arr : nullptr;
    const int32_t rows = a && a->rows ? a->rowCount : 0;
    // An array that was not found answers with handle 0 and 0 rows, where the object read echoes
    // the handle and adds a flag.
    w.U64(a ? handle : 0);
    w.U32(static_cast<uint32_t>(rows));
    int32_t page;
    // A negative start asks for the whole array, granted up to 10 rows. With 25 rows, start -1
    // gives no rows but reports the 25, start 20 gives 5 and start 30 gives none.
    if (start < 0) {
      start = 0;
      page = rows <= kRowPage ? rows : 0;
    } else {
      page = std::clamp(rows - start, 0, kRowPage);
    }
    w.U32(static_cast<uint32_t>(start));
    w.U32(static_cast<uint32_t>(page));
    for (int32_t row = start; row < start + page; ++row) {
      const RefArrayRow& rr = a->rows[row];
      // Rows may differ in length, so each carries its own. Only rows are paged; a row goes out
      // with all its items.
      w.U32(static_cast<uint32_t>(rr.length));
      for (int32_t c = 0; c < rr.length; ++c) Debug_WriteValue(w, rr.items[c]);
    }
  }
}

// ---- the game state ----------------------------------------------------------------------------
bool Debug_GlobalNameUnsent(int32_t id) {
  DebugLinkState& s = DebugLink();
  // Ids outside 0 to 99999, and any id while globalNamesMade is false, count as unsent every time
  // and are not recorded, so their names may be sent more than once.
  if (id < 0 || id > 99999 || !s.globalNamesMade) return true;
  // The table grows 64 entries past the id, so rising ids do not resize it each time: id 100 makes
  // it 164 long.
  if (static_cast<size_t>(id) >= s.globalNamesSent.size()) s.globalNamesSent.resize(size_t(id) + 64, 0);
  if (s.globalNamesSent[size_t(id)]) return false;
  // Asking also marks the name as sent, so call this only when the name is about to be written; a
  // second call for the same id returns false.
  s.globalNamesSent[size_t(id)] = 1;
  return true;
}

namespace {

void WriteGlobals(DebugWriter& w, bool asked) {
  // A part that was not asked for still sends a count of 0, so the parts after it can be found.
  if (!asked) {
    w.U32(0);
    return;
  }
  const size_t at = w.Placeholder();
  uint32_t n = 0;
  VXObjectBase* g = GlobalObject();
  auto one = [&](int32_t id, const RValue& value) {
    // An unset global returns before its name is marked as sent; otherwise the name would be lost
    // to the debugger when the global is set later.
    if (value.Kind() == VALUE_UNSET) return;
    w.S32(id);
    if (Game_IsVersion2()) {
      if (Debug_GlobalNameUnsent(id)) w.Text(Code_Variable_SlotName(id));
      else w.U32(0);
    }
    Debug_WriteValue(w, value);
    ++n;
  };
  if (g) {
    for (int32_t i = 0; g->slots && i < g->slotCount; ++i) one(i, g->slots[i]);
    if (g->map) {
      int32_t cursor = -1;
      while (RobinHoodMap::Entry* e = g->map->Next(&cursor))
        if (e->value) one(static_cast<int32_t>(e->key), *static_cast<const RValue*>(e->value));
    }
  }
  w.PatchU32(at, n);
}

void WriteDsCounts(DebugWriter& w) {
  // For grids this is the length of the table, whose entries may be null, not a count of live
  // ones; lists and maps send their live counts.
  int32_t stacks = 0, queues = 0, priorities = 0, grids = 0;
  DsStack_GetTable(&stacks);
  DsQueue_GetTable(&queues);
  DsPriority_GetTable(&priorities);
  DsGrid_GetTable(&grids);
  w.U32(static_cast<uint32_t>(DsList_CountLive()));
  w.U32(static_cast<uint32_t>(stacks));
  w.U32(static_cast<uint32_t>(DsMap_CountLive()));
  w.U32(static_cast<uint32_t>(queues));
  w.U32(static_cast<uint32_t>(priorities));
  w.U32(static_cast<uint32_t>(grids));
}

void WriteInstanceList(DebugWriter& w, bool asked) {
  const size_t at = w.Placeholder();
  uint32_t n = 0;
  CRoom* room = Room_Current();
  if (asked && room && room->active) {
    for (CInstance* i = room->active->head; i; i = i->next) {
      w.U32(static_cast<uint32_t>(i->id));
      w.U32(static_cast<uint32_t>(i->objectIndex));
      ++n;
    }
  }
  w.PatchU32(at, n);
}

void WriteCallStack(DebugWriter& w, const std::vector<VMDebugFrame>& frames, bool asked) {
  // Without the flag the whole part is this one word: neither the arguments nor the frame count
  // follow.
  if (!asked) {
    w.U32(kMissing);
    return;
  }
  // The innermost frame's arguments, then every frame but the innermost (whose code,
  // position, self and locals the paused state already gave).
  if (frames.empty()) {
    w.U32(0);
  } else {
    WriteArgs(w, frames[0]);
  }
  // Frames are counted from the second one on, so a run three calls deep sends 2 here.
  const size_t at = w.Placeholder();
  uint32_t n = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    const VMDebugFrame& f = frames[i];
    w.U64(DebugHandle_Code(f.unit));
    w.U32(static_cast<uint32_t>(f.pc));
    w.U32(static_cast<uint32_t>(IdOf(f.self)));
    w.U32(static_cast<uint32_t>(IdOf(f.other)));
    WriteArgs(w, f);
    WriteLocals(w, f.locals);
    ++n;
  }
  w.PatchU32(at, n);
}

void WriteErrorText(DebugWriter& w) {
  w.Text(DebugLink().pendingError.c_str());
}

}  // namespace

void Debug_ReadGameState(DebugWriter& w, DebugReader& r) {
  // The bits choose the parts: 1 the instance list, 2 graphics state, 4 surfaces, 8 globals, 16
  // locals, 32 the self instance, 64 the call stack. Flags 9 asks for the globals and the instance
  // list.
  const int32_t flags = r.S32();
  DebugLinkState& s = DebugLink();
  w.U32(Flag(s.paused));
  // A running game gets a shorter reply that ends after the instance list, so the debugger must
  // read the paused word first to know the layout. The bits for locals, self, stack, graphics and
  // surfaces have no effect here.
  if (!s.paused) {
    WriteGlobals(w, flags & 8);
    WriteDsCounts(w);
    WriteInstanceList(w, flags & 1);
    return;
  }
  Debug_WriteMemory(w);
  const std::vector<VMDebugFrame> frames = VM_DebugFrames();
  if (frames.empty()) {
    // All ones stand where the code handle would be, and nothing else about the run follows. This
    // differs from the 0 that DebugHandle_Code gives for a frame whose code has no handle.
    w.U64(~0ull);
  } else {
    const VMDebugFrame& top = frames[0];
    w.U64(DebugHandle_Code(top.unit));
    w.U32(static_cast<uint32_t>(top.pc));
    WriteSelf(w, top.self);
    WriteSelf(w, top.other);
    if (flags & 16) WriteLocals(w, top.locals);
    else w.U32(0);
    CInstance* self = top.self;
    // Self may be a struct in a game with script objects, so its kind is checked before it is read
    // as an instance.
    if ((flags & 32) && self && self->objectKind == OBJECT_KIND_INSTANCE) {
      w.U32(1);
      Debug_WriteInstance(w, self);
    } else {
      w.U32(0);
    }
    WriteCallStack(w, frames, flags & 64);
  }
  WriteGlobals(w, flags & 8);
  // Taking the log empties it, so a line sent here does not appear again in the next status read.
  w.Text(Debug_TakeLog().c_str());
  WriteDsCounts(w);
  WriteInstanceList(w, flags & 1);
  Debug_WriteGraphicsState(w, flags & 2);
  Debug_WriteSurfaceList(w, flags & 4);
  // The text is empty unless Debugger_HandlesError is holding the game on an error.
  WriteErrorText(w);
}

// ---- containers and buffers -------------------------------------------------------------------
void Debug_ReadDsPages(DebugWriter& w, DebugReader& r) {
  const uint32_t n = r.Count(12);
  w.U32(n);
  for (uint32_t i = 0; i < n && !r.Short(); ++i) {
    const uint32_t kind = r.U32();
    const int32_t id = r.S32();
    int32_t start = r.S32();
    w.U32(kind);
    w.U32(static_cast<uint32_t>(id));
    // The echoed start is never negative, but start itself keeps its sign, because the paging
    // below treats a negative one as a request for everything.
    w.U32(static_cast<uint32_t>(std::max(start, 0)));
    switch (kind) {
      case 0: {
        CDS_List* l = LiveList(id);
        if (!l) {
          w.U32(kMissing);
          break;
        }
        const int32_t count = Debug_WritePageHeader(w, l->Size(), &start);
        for (int32_t k = start; k < start + count; ++k) Debug_WriteValue(w, *l->Get(k));
        break;
      }
      case 1: {
        CDS_Map* m = LiveMap(id);
        if (!m) {
          w.U32(kMissing);
          break;
        }
        // The lock covers both the size and the walk, so the count in the header and the entries
        // after it come from the same state of the map.
        DsMutexLock lock;
        const int32_t count = Debug_WritePageHeader(w, m->Size(), &start);
        const CDS_MapEntry* e = m->First();
        // A map has no positions of its own, so a page starts by stepping over the first start
        // entries in walk order. Debug_WriteDsElement counts positions the same way.
        for (int32_t k = 0; e && k < start; ++k) e = m->Next(e);
        for (int32_t k = 0; e && k < count; ++k, e = m->Next(e)) {
          Debug_WriteValue(w, e->key);
          Debug_WriteValue(w, e->value);
        }
        break;
      }
      case 5: {
        int32_t grids = 0;
        CDS_Grid** table = DsGrid_GetTable(&grids);
        CDS_Grid* g = id >= 0 && id < grids ? table[id] : nullptr;
        if (!g) {
          w.U32(kMissing);
          break;
        }
        w.U32(static_cast<uint32_t>(g->Width()));
        w.U32(static_cast<uint32_t>(g->Height()));
        // Grids page by column: start names one column, sent with its full height. A negative
        // start sends the whole grid up to 400 cells, so 20 by 20 goes at once, while 21 by 20
        // gives 0 columns and only the size.
        int32_t first = start, columns = 1;
        if (start < 0) {
          first = 0;
          columns = g->CellCount() <= 400 ? g->Width() : 0;
        } else if (start >= g->Width()) {
          columns = 0;
        }
        w.U32(static_cast<uint32_t>(columns));
        for (int32_t x = first; x < first + columns; ++x)
          for (int32_t y = 0; y < g->Height(); ++y) Debug_WriteValue(w, *g->Cell(x, y));
        break;
      }
      case 2:
      case 3:
      case 4: {
        // A negative count means the id names no such container; an empty one gives 0 and is still
        // answered with a page header.
        const int32_t total = kind == 2 ? DsStack_Count(id) : kind == 3 ? DsQueue_Count(id) : DsPriority_Count(id);
        if (total < 0) {
          w.U32(kMissing);
          break;
        }
        const int32_t count = Debug_WritePageHeader(w, total, &start);
        // One page of pointers is enough, because the header's count is never above kDebugPage.
        // The priorities are filled, and read, only for kind 4.
        const RValue* values[kDebugPage];
        const RValue* priorities[kDebugPage];
        const int32_t got = kind == 2   ? DsStack_ElementsFromTop(id, start, count, values)
                            : kind == 3 ? DsQueue_ElementsFromHead(id, start, count, values)
                                        : DsPriority_Elements(id, start, count, values, priorities);
        for (int32_t k = 0; k < got; ++k) {
          Debug_WriteValue(w, *values[k]);
          if (kind == 4) w.F64(priorities[k]->real);
        }
        break;
      }
      default: break;
    }
  }
}

// Command 17: one element of a container gets a new number or text; a position outside
// the container (or an unknown kind) changes nothing and answers 0.
void Debug_WriteDsElement(DebugWriter& w, DebugReader& r) {
  const uint32_t kind = r.U32();
  const int32_t id = r.S32();
  const int32_t position = r.S32();
  const int32_t row = r.S32();
  const uint32_t type = r.U32();
  RValue value;
  // Type 1 carries a text and every other type a number, so the request's length depends on this
  // word.
  if (type == 1) {
    const std::string text = r.Text();
    RValue_MakeString(&value, text.c_str());
  } else {
    RValue_MakeReal(&value, r.F64());
  }
  bool done = false;
  // A request that ended early may have left the position or value incomplete, so nothing is
  // changed and the answer is 0.
  if (!r.Short()) {
    switch (kind) {
      case 0: {
        CDS_List* l = LiveList(id);
        if (l && position >= 0 && position < l->Size()) {
          l->Set(position, &value);
          done = true;
        }
        break;
      }
      case 1: {
        CDS_Map* m = LiveMap(id);
        if (!m) break;
        DsMutexLock lock;
        if (position < 0 || position >= m->Size()) break;
        CDS_MapEntry* e = m->First();
        for (int32_t k = 0; e && k < position; ++k) e = m->Next(e);
        if (e) {
          // Only the entry's value is replaced; its key is left alone.
          e->SetValue(&value);
          done = true;
        }
        break;
      }
      // Positions count from the top of a stack and from the head of a queue, as in the page read,
      // so a position seen there names the same element here.
      case 2: done = DsStack_ReplaceFromTop(id, position, &value); break;
      case 3: done = DsQueue_ReplaceFromHead(id, position, &value); break;
      case 4: done = DsPriority_ReplaceValue(id, position, &value); break;
      case 5: {
        int32_t grids = 0;
        CDS_Grid** table = DsGrid_GetTable(&grids);
        CDS_Grid* g = id >= 0 && id < grids ? table[id] : nullptr;
        // Only grids use row; position is the column, and both must lie inside the grid.
        if (g && g->Inside(position, row)) {
          g->SetCell(position, row, &value);
          done = true;
        }
        break;
      }
      default: break;
    }
  }
  // Every break above leads here, so the new value is freed and one answer word is written whether
  // or not anything changed.
  RValue_Free(&value);
  w.U32(done ? 1u : 0u);
}

void Debug_ReadBuffers(DebugWriter& w, DebugReader& r) {
  constexpr int kPage = 1024;
  const uint32_t n = r.Count(8);
  w.U32(n);
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t id = r.S32();
    const uint32_t page = r.U32();
    w.U32(static_cast<uint32_t>(id));
    IBuffer* b = Buffer_Lookup(id);
    if (!b) {
      w.U32(kMissing);
      continue;
    }
    // The page number is any 32-bit value from the packet, so the product is made in 64 bits: page
    // 3000000 starts at 3072000000, beyond a signed 32-bit int.
    int64_t offset = int64_t(page) * kPage;
    // A page past the end falls back to the last one: with 2500 bytes, page 9 becomes offset 2048
    // and k is 452. An empty buffer gives offset 0 and no bytes. The offset is sent back, so the
    // debugger sees which page it got.
    if (offset >= b->size) offset = b->size > 0 ? int64_t(b->size - 1) / kPage * kPage : 0;
    const int k = static_cast<int>(std::clamp<int64_t>(b->size - offset, 0, kPage));
    w.U32(static_cast<uint32_t>(b->size));
    w.U32(static_cast<uint32_t>(b->type));
    w.U32(static_cast<uint32_t>(b->alignment));
    w.U32(static_cast<uint32_t>(b->position));
    w.U32(static_cast<uint32_t>(offset));
    w.U32(static_cast<uint32_t>(k));
    if (k > 0 && b->data) w.Raw(b->data + offset, size_t(k));
  }
}
