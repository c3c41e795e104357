// The debugger protocol: the shared encodings (values, counted strings, pages), the opaque
// handles, the dispatch of one request, the replies to read commands and batches, the
// status read and the commands that only change the game's state.
#include <algorithm>
#include <unordered_map>

#include "core/console.h"
#include "core/profiler.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "gamedata/code.h"
#include "gamedata/game_data.h"
#include "net/debug_internal.h"
#include "net/debugger.h"
#include "net/net_internal.h"
#include "scene/instance_commands.h"
#include "scene/room.h"
#include "vm/vm_debug.h"

// ---- encodings ------------------------------------------------------------------------------
void DebugWriter::Text(const char* text) {
  // A null pointer goes out as the text "<null>", so the counted string stays well formed for the
  // debugger.
  if (!text) text = "<null>";
  // The count includes the closing zero: "abc" goes as the count 4 and four bytes, and an empty
  // string as the count 1 and a single zero byte.
  const size_t n = std::strlen(text) + 1;
  U32(static_cast<uint32_t>(n));
  Raw(text, n);
}

std::string DebugReader::Text() {
  // The count comes from the packet, so it is capped by what is left before any byte is touched: a
  // count of 100 with 10 bytes left takes those 10 and marks the reader short.
  const uint32_t n = U32();
  const size_t take = std::min<size_t>(n, Left());
  std::string t(reinterpret_cast<const char*>(p_ + at_), take);
  at_ += take;
  if (take < n) short_ = true;
  // The text ends at its first zero byte, but the cursor has already passed the whole counted
  // block, so the next field is read from the right place.
  const size_t nul = t.find('\0');
  if (nul != std::string::npos) t.resize(nul);
  return t;
}

std::vector<uint8_t> DebugReader::Block(uint32_t n) {
  // The same cap as in Text keeps a huge count from allocating more than the packet holds; zero
  // bytes are kept here.
  const size_t take = std::min<size_t>(n, Left());
  std::vector<uint8_t> b(p_ + at_, p_ + at_ + take);
  at_ += take;
  if (take < n) short_ = true;
  return b;
}

int32_t Debug_WritePageHeader(DebugWriter& w, int32_t total, int32_t* start) {
  w.U32(static_cast<uint32_t>(total));
  int32_t count;
  // A negative start asks for everything at once. It is granted only when the total fits one page;
  // otherwise the total goes out with a count of 0. The caller's start becomes 0 either way,
  // because callers loop from it.
  if (*start < 0) {
    *start = 0;
    count = total <= kDebugPage ? total : 0;
  } else {
    count = std::min(total - *start, kDebugPage);
  }
  w.U32(static_cast<uint32_t>(count));
  return count;
}

// ---- handles ----------------------------------------------------------------------------------
namespace {

// The top byte tells the two sorts of handle apart. In a code handle bits 32 to 55 hold the unit's
// index and the low 32 bits an offset in its block: index 5 with offset 0x20 is
// 0xc000000500000020.
constexpr uint64_t kCodeTag = 0xc0ull << 56;
constexpr uint64_t kValueTag = 0xa0ull << 56;
constexpr uint64_t kTagMask = 0xffull << 56;
constexpr size_t kMaxValueHandles = 65536;

// The code units by their bytecode block and by code index.
struct CodeIndex {
  std::unordered_map<const uint8_t*, CCode*> byBlock;  // a block's owner: the unit at its first byte
  std::unordered_map<int32_t, CCode*> byIndex;
  int builtFor = -1;  // the code list's length it was built for; -1: never built
};

// The held reference keeps the array or object alive while its handle exists, so its address
// cannot pass to another value and mislead the pointer comparison in DebugHandle_Value.
struct ValueHandle {
  uint64_t handle;
  RValue value;  // holds a reference
};

// The handles handed to the debugger, main thread only: one instance.
struct DebugHandleState {
  CodeIndex codes;                  // rebuilt when the code list's length changes (Codes())
  std::vector<ValueHandle> values;  // the values handed out since the last clear, at most kMaxValueHandles
  uint64_t nextValue = 1;           // the next value handle's number; numbers only grow
};
DebugHandleState g_handles;

CodeIndex& Codes() {
  CodeIndex& c = g_handles.codes;
  if (c.builtFor != Code_ListCount()) {
    c.byBlock.clear();
    c.byIndex.clear();
    for (CCode* u = Code_ListHead(); u; u = u->next) {
      // Units without bytecode or with a negative index stay out of both maps, which is why
      // DebugHandle_ResolveCode can follow code->code of a mapped unit without a check.
      if (!u->code || !u->code->code || u->index < 0) continue;
      auto it = c.byBlock.find(u->code->code);
      // The block's owner is the unit that starts at its first byte.
      if (it == c.byBlock.end() || (u->parentOffset == 0 && it->second->parentOffset != 0)) c.byBlock[u->code->code] = u;
      // Units that share another's block are entered here too, so DebugHandle_ResolveCode must
      // still compare the unit it finds with the block's owner.
      c.byIndex[u->index] = u;
    }
    c.builtFor = Code_ListCount();
  }
  return c;
}


const void* Referent(const RValue& v) {
  switch (v.Kind()) {
    case VALUE_ARRAY: return v.arr;
    case VALUE_OBJECT: return v.obj;
    default: return nullptr;
  }
}

}  // namespace

CCode* DebugHandle_BlockOwner(const uint8_t* code) {
  CodeIndex& c = Codes();
  auto it = c.byBlock.find(code);
  return it == c.byBlock.end() ? nullptr : it->second;
}

// Every unit of a shared block gets its owner's handle; 0 means no code. An index above 0xffffff
// is turned away because it would spill into the tag byte.
uint64_t DebugHandle_Code(const CCode* unit) {
  if (!unit || !unit->code || !unit->code->code) return 0;
  const CCode* owner = DebugHandle_BlockOwner(unit->code->code);
  if (!owner || owner->index < 0 || owner->index > 0xffffff) return 0;
  return kCodeTag | (static_cast<uint64_t>(owner->index) << 32);
}

bool DebugHandle_ResolveCode(uint64_t handle, VMBuffer** block, int32_t* offset) {
  if ((handle & kTagMask) != kCodeTag) return false;
  const int32_t index = static_cast<int32_t>((handle >> 32) & 0xffffff);
  const uint32_t low = static_cast<uint32_t>(handle);
  // The offset leaves as a signed 32-bit number, so values that would turn negative are refused.
  if (low > 0x7fffffffu) return false;
  CodeIndex& c = Codes();
  auto it = c.byIndex.find(index);
  if (it == c.byIndex.end() || DebugHandle_BlockOwner(it->second->code->code) != it->second) return false;
  *block = it->second->code;
  *offset = static_cast<int32_t>(low);
  return true;
}

// The same array or object keeps one handle until the next clear, found by comparing addresses, so
// the debugger can recognise a value it meets twice. Other kinds give 0.
uint64_t DebugHandle_Value(const RValue& value) {
  const void* p = Referent(value);
  if (!p) return 0;
  for (const ValueHandle& h : g_handles.values)
    if (Referent(h.value) == p) return h.handle;
  if (g_handles.values.size() >= kMaxValueHandles) return 0;
  // DebugHandle_Clear does not reset the number, so a handle from before a clear finds nothing
  // instead of a newer value. The first one is 0xa000000000000001.
  ValueHandle h{kValueTag | g_handles.nextValue++, {}};
  RValue_Copy(&h.value, &value);
  // The reference taken by the copy passes to the list, so h is not freed here; DebugHandle_Clear
  // gives it back.
  g_handles.values.push_back(h);
  return h.handle;
}

// The result points into the list, and a later DebugHandle_Value may move that list. Callers
// therefore take the array or object pointer out of it before they write any values.
const RValue* DebugHandle_Find(uint64_t handle) {
  for (const ValueHandle& h : g_handles.values)
    if (h.handle == handle) return &h.value;
  return nullptr;
}

void DebugHandle_Clear() {
  for (ValueHandle& h : g_handles.values) RValue_Free(&h.value);
  g_handles.values.clear();
}

void Debug_WriteValue(DebugWriter& w, const RValue& v) {
  // The whole kind word is sent, while the switch ignores its top four bits. A kind without a case
  // below sends this word alone.
  w.U32(v.kind);
  switch (v.kind & 0x0fffffffu) {
    case VALUE_NUMBER:
    case VALUE_BOOL: w.F64(v.real); break;
    case VALUE_STRING: w.Text(v.str ? v.str->text : nullptr); break;
    case VALUE_ARRAY:
    // Only a handle goes out, never the contents, so nested or cyclic data cannot make a reply
    // recurse. Commands 8 and 12 fetch the contents.
    case VALUE_OBJECT: w.U64(DebugHandle_Value(v)); break;
    case VALUE_PTR: w.U64(0); break;  // a pointer is no handle the debugger could use
    case VALUE_INT32: w.S32(v.v32); break;
    case VALUE_INT64: w.U64(static_cast<uint64_t>(v.v64)); break;
    default: break;
  }
}

// ---- sending --------------------------------------------------------------------------------------
void Debug_Send(vxSocket* client, DebugWriter& w) {
  // The second header word is written as 0 and filled in here, once the length is known; it counts
  // the header too. An error reply with the text "abc" is 16 + 4 + 4 = 24 bytes.
  if (w.Size() >= 8) w.PatchU32(4, static_cast<uint32_t>(w.Size()));
  client->Send(w.bytes.data(), static_cast<int>(w.Size()));
}

void Debug_SendError(vxSocket* client, uint32_t command, const char* message) {
  DebugWriter w;
  w.U32(kDebugPacketMagic);
  w.U32(0);
  w.U32(kDebugErrorReply);
  w.U32(command);
  w.Text(message);
  Debug_Send(client, w);
}

// ---- read commands ------------------------------------------------------------------------------
void Debug_ReadStatus(DebugWriter& w, DebugReader& r) {
  DebugLinkState& s = DebugLink();
  const uint32_t echo = r.U32();
  const int32_t flags = r.S32();
  w.U32(s.paused ? 1 : 0);
  w.U32(echo);
  w.U32(static_cast<uint32_t>(s.frameRates.size()));
  for (float f : s.frameRates) w.F32(f);
  w.S32(g_FrameTiming.fps);
  // Samples, messages and log text are each dropped once written, so every status read carries
  // only what came since the last one.
  s.frameRates.clear();
  Debug_WriteMemory(w);
  if (Game_IsVersion2()) {
    w.U16(static_cast<uint16_t>(s.messages.size()));
    for (const DebugLinkState::Message& m : s.messages) {
      w.U16(static_cast<uint16_t>(m.kind));
      w.Text(m.text.c_str());
    }
    s.messages.clear();
  }
  w.Text(Debug_TakeLog().c_str());
  // Both settings are made anew by each status read: flags 3 runs without the frame wait and with
  // the profiler on, and flags 0 restores the wait and turns the profiler off.
  g_FrameTiming.frameWait = (flags & 2) == 0;
  Profiler_SetEnabled((flags & 1) != 0);
  std::vector<uint8_t> record;
  Profiler_WriteRecord(record);
  w.Raw(record.data(), record.size());
}

// Writes only a command's body; ReplyToRead supplies the header. An unknown command adds nothing,
// so its reply has no body.
void Debug_ReadCommand(uint32_t command, DebugWriter& w, DebugReader& r) {
  switch (command) {
    case 1: Debug_ReadStatus(w, r); break;
    case 7: Debug_ReadInstances(w, r); break;
    case 8: Debug_ReadObjects(w, r); break;
    case 11: Debug_ReadGameState(w, r); break;
    case 12: Debug_ReadArrays(w, r); break;
    case 13: Debug_ReadDsPages(w, r); break;
    // Reached only from a batch, as ProcessDebugPacket answers a lone 15 itself.
    case 15: w.S32(DebugLink().pickedInstance); break;
    case 10: Debug_ReadWatches(w, r); break;
    case 16: Debug_ReadBuffers(w, r); break;
    case 17: Debug_WriteDsElement(w, r); break;
    case 18: Debug_ReadSurfaces(w, r); break;
    default: DebugConsole->Output("Debug_ReadCommand: unknown command %d\n", static_cast<int>(command)); break;
  }
}

namespace {

void ReplyToRead(vxSocket* client, uint32_t command, DebugReader& r) {
  DebugWriter w;
  w.U32(kDebugPacketMagic);
  w.U32(0);
  w.U32(command);
  // A batch holds a count, then each command's number followed directly by its own arguments,
  // since all of them read from one reader. The reply repeats each number before its body. A 19
  // inside a batch gets no body, so batches do not nest.
  if (command == 19) {
    const uint32_t n = r.Count(4);
    w.U32(n);
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t c = r.S32();
      w.U32(static_cast<uint32_t>(c));
      if (c != 19) Debug_ReadCommand(static_cast<uint32_t>(c), w, r);
    }
  } else {
    Debug_ReadCommand(command, w, r);
  }
  Debug_Send(client, w);
}

// Command 9: every address must name an instruction of a block the runner described; a
// request naming anything else is refused whole (after the valid ones took effect).
void SetBreakpoints(vxSocket* client, DebugReader& r) {
  // Set before anything is read, so even an empty list ends the wait in Debugger_HoldStart.
  DebugLink().breakpointsReceived = true;
  const uint32_t n = r.Count(12);
  int refused = 0;
  for (uint32_t i = 0; i < n && !r.Short(); ++i) {
    const uint64_t address = r.U64();
    const uint32_t set = r.U32();
    std::vector<uint8_t> condition;
    // The condition is read before the address is judged; otherwise a refused entry would leave
    // the cursor inside its own condition bytes.
    if (Game_IsVersion2()) condition = r.Block(r.U32());
    VMBuffer* block = nullptr;
    int32_t offset = 0;
    if (!DebugHandle_ResolveCode(address, &block, &offset)) {
      ++refused;
      continue;
    }
    if (set) {
      if (!VM_AddBreakpoint(block, offset, condition)) ++refused;
    } else {
      VM_RemoveBreakpoint(block, offset);
    }
  }
  if (refused) Debug_SendError(client, 9, "address names no instruction of the game's code");
}

// Pause and run leave a pending step's kind alone: only where it started is forgotten.
void Resume() { Debug_SetPaused(false); }

}  // namespace

void ProcessDebugPacket(vxSocket* client, const uint8_t* bytes, int length) {
  DebugReader r(bytes, length);
  // The first three header words are skipped; the command is the fourth.
  r.U32();
  r.U32();
  r.U32();
  const uint32_t command = r.U32();
  DebugLinkState& s = DebugLink();
  switch (command) {
    case 1: case 7: case 8: case 10: case 11: case 12: case 13: case 16: case 17: case 18: case 19:
      ReplyToRead(client, command, r);
      break;
    case 2: {
      DebugWriter w;
      w.U32(kDebugPacketMagic);
      w.U32(0);
      w.U32(2);
      Debug_WriteGameStructure(w);
      DebugConsole->Output("Debug_SendGameStructure: packet size %d\n", static_cast<int>(w.Size()));
      Debug_Send(client, w);
      break;
    }
    case 3: Debug_SetPaused(true); break;
    case 4: Resume(); break;
    case 6: {
      const int32_t kind = r.S32();
      if (kind < kVMStepInto || kind > kVMStepOut) {
        Debug_SendError(client, 6, "unknown step kind");
        break;
      }
      // The step is requested before the pause ends, because WaitWhilePaused looks at the step
      // kind first and would otherwise report a plain resume.
      VM_RequestStep(kind);
      Debug_SetPaused(false);
      break;
    }
    case 9: SetBreakpoints(client, r); break;
    case 14:
      s.restarting = true;
      Game_RequestRestart();
      // A held game sits in WaitWhilePaused and must be let go before it can act on the restart.
      if (s.paused) Resume();
      break;
    case 15: {
      DebugWriter w;
      w.U32(kDebugPacketMagic);
      w.U32(0);
      w.U32(15);
      w.S32(s.pickedInstance);
      Debug_Send(client, w);
      break;
    }
    case 20:
      OutputConsole->Output("Got Debugger quit command\n");
      // Only noted here: Debugger_Tick closes the server once this client has gone.
      s.quit = true;
      break;
    case 21: {
      DebugWriter w;
      w.U32(kDebugPacketMagic);
      w.U32(0);
      Debug_WriteDebugInfo(w);
      DebugConsole->Output("Debug_SendVXDebug: packet size %d\n", static_cast<int>(w.Size()));
      Debug_Send(client, w);
      break;
    }
    default:
      OutputConsole->Output("ProcessDebugPacket called with unknown command %d\n", static_cast<int>(command));
      break;
  }
}
