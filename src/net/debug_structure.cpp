// What a debugger learns first: the game-structure packet (code units with their bytecode,
// objects and their events, scripts, names, rooms, timelines) and the debug-symbol file.
// Code is named by the opaque code handles that breakpoints and call stacks use.
#include <algorithm>

#include "core/builtins.h"
#include "core/console.h"
#include "core/robin_hood.h"
#include "core/variables.h"
#include "gamedata/code.h"
#include "gamedata/code_chunks.h"
#include "gamedata/game_data.h"
#include "gamedata/script.h"
#include "input/platform_families.h"
#include "net/debug_internal.h"
#include "scene/event.h"
#include "scene/object.h"
#include "scene/room.h"
#include "scene/timeline.h"

namespace {

// Serialises the loaded game into one DebugWriter stream. Debug_WriteGameStructure sends a version
// header, then a tag and the output of one writer function for each section. Sections carry no
// byte length, so a reader has to parse each one to its end to find the next tag, and a changed
// field shifts whatever follows it. Where entries can be skipped, the count is reserved with
// Placeholder and patched after the loop. WriteNames also records in DebugLink which global names
// went out. Debug_WriteDebugInfo separately copies the debug image as it is.
enum SectionTag : uint32_t {
  kTagVersion = 0x5645525F,   // VER_
  kTagCode = 0x434F4445,      // CODE
  kTagObjects = 0x4F424A5F,   // OBJ_
  kTagScripts = 0x53435254,   // SCRT
  kTagNames = 0x46554E43,     // FUNC
  kTagRooms = 0x43434F44,     // CCOD
  kTagTimelines = 0x544D4C4E, // TMLN
};
constexpr uint32_t kStructureVersion = 9;
// Each object sent carries exactly this many event lists, empty ones included; an event whose type
// lies outside 0 to 14 is not sent.
constexpr int32_t kEventTypes = 15;
constexpr int32_t kInstanceVariableBase = kDebugInstanceVariableBase;
constexpr int32_t kLocalVariableBase = kDebugLocalVariableBase;

void WriteCodeBytes(DebugWriter& w, const uint8_t* bytes, uint32_t n) {
  w.U32(n);
  w.Raw(bytes, n);
  // The length sent above is the unpadded n; zeros then round the data up to a multiple of four.
  // For n = 6 two zeros follow; for n = 8 the outer % 4 turns 4 into 0.
  for (uint32_t pad = (4 - n % 4) % 4; pad > 0; --pad) w.U8(0);
}

void WriteCodes(DebugWriter& w) {
  // The count goes out before the walk, so it must agree with the units linked from Code_ListHead;
  // written only feeds the console line.
  w.U32(static_cast<uint32_t>(Code_ListCount()));
  int written = 0;
  for (CCode* u = Code_ListHead(); u; u = u->next, ++written) {
    w.U32(static_cast<uint32_t>(u->index));
    w.Text(u->name.empty() ? nullptr : u->name.c_str());
    // Several units can point at one bytecode block. Only the unit registered as its owner sends
    // the bytes; the others send a length of 0.
    const bool ownsBlock = u->code && u->code->code && DebugHandle_BlockOwner(u->code->code) == u;
    if (ownsBlock) WriteCodeBytes(w, u->code->code, static_cast<uint32_t>(u->code->size));
    else w.U32(0);
  }
  DebugConsole->Output("%d code buffers added (%d)\n", written, static_cast<int>(w.Size()));
}

// {u32 code index, u64 code handle} of a unit, or {-1, 0} without one.
void WriteCodeRef(DebugWriter& w, const CCode* code) {
  w.U32(static_cast<uint32_t>(code ? code->index : -1));
  w.U64(DebugHandle_Code(code));
}

void WriteObjects(DebugWriter& w) {
  const size_t at = w.Placeholder();
  uint32_t n = 0;
  for (int32_t i = 0; i < Object_Count(); ++i) {
    CObject* o = Object_Find(i);
    if (!o) continue;
    w.U32(static_cast<uint32_t>(i));
    w.U32(o->flags & 0xf);
    w.U32(static_cast<uint32_t>(o->spriteIndex));
    w.U32(static_cast<uint32_t>(o->maskIndex));
    w.U32(static_cast<uint32_t>(o->depth));
    w.U32(static_cast<uint32_t>(o->parentIndex));
    w.Text(o->name);
    for (int32_t type = 0; type < kEventTypes; ++type) {
      const size_t count = w.Placeholder();
      uint32_t events = 0;
      if (o->events) {
        int32_t cursor = -1;
        while (RobinHoodMap::Entry* e = o->events->Next(&cursor)) {
          // The key holds the event type in its upper 32 bits and the number sent below in its
          // lower 32: 0x0000000300000001 goes into list 3 as 1. The whole map is scanned once per
          // type, which groups the entries without sorting them.
          if (static_cast<int32_t>(static_cast<uint64_t>(e->key) >> 32) != type) continue;
          const CEvent* ev = static_cast<const CEvent*>(e->value);
          w.U32(static_cast<uint32_t>(e->key));
          WriteCodeRef(w, ev ? ev->code : nullptr);
          w.Text(ev && ev->code && !ev->code->name.empty() ? ev->code->name.c_str() : nullptr);
          ++events;
        }
      }
      w.PatchU32(count, events);
    }
    ++n;
  }
  w.PatchU32(at, n);
}

void WriteScripts(DebugWriter& w) {
  const size_t at = w.Placeholder();
  uint32_t n = 0;
  for (int i = 0; i < Script_Count(); ++i, ++n) {
    const CScript* s = Script_Data(i);
    const CCode* code = s ? s->code : nullptr;
    // A script without bytecode still gets a row, so rows stay aligned with script indices. That
    // row is only -1 and the name; the two handles are left out.
    w.U32(static_cast<uint32_t>(code && code->code ? code->index : -1));
    if (code && code->code) {
      const uint64_t block = DebugHandle_Code(code);
      w.U64(block);
      // The second handle is the script's own start inside the block: handle 0x1000 with
      // parentOffset 0x40 gives 0x1040. A zero handle stays 0 instead of becoming a bare offset.
      w.U64(block ? block + static_cast<uint32_t>(code->parentOffset) : 0);
    }
    w.Text(s && !s->name.empty() ? s->name.c_str() : nullptr);
  }
  w.PatchU32(at, n);
}

void WriteNames(DebugWriter& w) {
  w.U32(static_cast<uint32_t>(Function_Count()));
  for (int32_t i = 0; i < Function_Count(); ++i) {
    const char* name = nullptr;
    Function_GetRow(i, &name, nullptr, nullptr);
    w.Text(name);
  }
  if (!Game_IsVersion2()) {
    w.U32(static_cast<uint32_t>(Variable_BuiltIn_Count()));
    for (int32_t i = 0; i < Variable_BuiltIn_Count(); ++i) w.Text(Variable_BuiltIn_GetName(i));
  }
  auto table = [&](int32_t count, int32_t base, std::vector<uint8_t>* sent) {
    const size_t at = w.Placeholder();
    uint32_t n = 0;
    for (int32_t id = 0; id < count; ++id) {
      const char* name = Code_Variable_SlotName(id);
      if (!name || !*name) continue;
      // The id sent is the slot plus the table's base: global slot 5 goes out as 5, instance slot
      // 5 as kInstanceVariableBase + 5.
      w.S32(id + base);
      w.Text(name);
      if (sent) (*sent)[size_t(id)] = 1;
      ++n;
    }
    w.PatchU32(at, n);
  };
  DebugLinkState& s = DebugLink();
  // One flag per global slot, cleared here and set as its name is written. The sizing must precede
  // the table call, which indexes this vector by slot.
  s.globalNamesSent.assign(size_t(std::max(Code_Variable_GlobalCount(), 0)), 0);
  s.globalNamesMade = true;
  table(Code_Variable_GlobalCount(), 0, &s.globalNamesSent);
  table(Code_Variable_InstanceCount(), kInstanceVariableBase, nullptr);
  // The local names of each code unit that has them.
  w.U32(static_cast<uint32_t>(CodeLocals_Count()));
  for (int i = 0; i < CodeLocals_Count(); ++i) {
    std::string code;
    int locals = 0;
    CodeLocals_Get(i, &code, &locals);
    w.Text(code.c_str());
    w.U32(static_cast<uint32_t>(locals));
    for (int j = 0; j < locals; ++j) {
      w.S32(j + kLocalVariableBase);
      w.Text(CodeLocals_Name(i, j));
    }
  }
  if (!Game_IsVersion2()) {
    w.U64(0);
    w.U32(0);
  }
}

// The creation code text of the k-th instance with creation code (over all rooms, in order)
// from the debug-symbol file: entry k of its INST table names a word that holds the text's
// offset (0: none). Null when there is none or an offset leads outside the file.
const char* InstanceCreationText(uint32_t k) {
  const GameDebugTables& t = GameData_DebugTables();
  const DataImage& image = GameData_DebugImage();
  if (k >= t.instCount) return nullptr;
  uint32_t slot = 0, at = 0;
  const char* text = nullptr;
  // The first word of the table is skipped: entry 0 lies at offset 4, entry 3 at 16. Each read
  // runs only if the one before it succeeded and gave a nonzero offset.
  if (!t.inst.U32(image, 4 + 4 * k, &slot) || slot == 0 || !image.U32(slot, &at) || at == 0) return nullptr;
  return image.String(at, &text) ? text : nullptr;
}

void WriteRooms(DebugWriter& w) {
  uint32_t withCode = 0;
  w.U32(static_cast<uint32_t>(Room_Count()));
  for (int32_t i = 0; i < Room_Count(); ++i) {
    CRoom* room = Room_Find(i);
    w.Text(room ? room->name : nullptr);
    if (room && room->creationCode) {
      WriteCodeRef(w, room->creationCode);
    } else {
      // Without creation code only this one word is sent, not the twelve bytes of WriteCodeRef, so
      // a reader must test the index before reading a handle.
      w.U32(0xffffffffu);
    }
    const size_t at = w.Placeholder();
    uint32_t n = 0;
    const std::vector<RoomInstanceDef>* defs = room ? room->InstanceDefinitions() : nullptr;
    for (size_t k = 0; defs && k < defs->size(); ++k) {
      const RoomInstanceDef& d = (*defs)[k];
      // The definition holds the creation code's place in the code table.
      CCode* code = d.objectIndex < 0 ? nullptr : Code_Get(d.creationCode);
      if (!code || code->index == -1) continue;
      WriteCodeRef(w, code);
      // withCode runs on across rooms and advances only for instances that passed the check above.
      // Counting a skipped instance would pair all later ones with the wrong text.
      w.Text(InstanceCreationText(withCode++));
      w.U32(static_cast<uint32_t>(d.objectIndex));
      ++n;
    }
    w.PatchU32(at, n);
  }
}

void WriteTimelines(DebugWriter& w) {
  w.U32(static_cast<uint32_t>(TimeLine_Count()));
  for (int32_t i = 0; i < TimeLine_Count(); ++i) {
    w.Text(TimeLine_Name(i));
    const CTimeLine* t = TimeLine_Find(i);
    const int32_t moments = t ? t->GetCount() : 0;
    w.U32(static_cast<uint32_t>(moments));
    for (int32_t m = 0; m < moments; ++m) {
      const CEvent* ev = t->GetEvent(m);
      w.U32(static_cast<uint32_t>(t->GetTime(m)));
      WriteCodeRef(w, ev ? ev->code : nullptr);
    }
  }
}

}  // namespace

void Debug_WriteGameStructure(DebugWriter& w) {
  w.U32(kTagVersion);
  w.U32(kStructureVersion);
  w.U32(static_cast<uint32_t>(OS_GetType()));
  w.U32(kTagCode);
  WriteCodes(w);
  w.U32(kTagObjects);
  WriteObjects(w);
  w.U32(kTagScripts);
  WriteScripts(w);
  w.U32(kTagNames);
  WriteNames(w);
  w.U32(kTagRooms);
  WriteRooms(w);
  w.U32(kTagTimelines);
  WriteTimelines(w);
}

void Debug_WriteDebugInfo(DebugWriter& w) {
  const DataImage& image = GameData_DebugImage();
  // A missing image is sent as a single zero word; a present one is sent without a length in
  // front.
  if (image.size == 0 || !image.data) {
    w.U32(0);
    return;
  }
  w.Raw(image.data, image.size);
}
