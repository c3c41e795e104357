// The debugger link's own pieces: the reply writer and request reader of its little-endian
// protocol, the opaque handles it gives the debugger, and the link state its commands share.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct RValue;
struct VMBuffer;
class CCode;
class CInstance;
class VXObjectBase;
class vxSocket;

constexpr uint32_t kDebugPacketMagic = 0xbe11c0de;
constexpr uint32_t kDebugRequestSecond = 44;
constexpr int kDebugRequestHead = 16;
// Elements of one container page.
constexpr int32_t kDebugPage = 50;
// The command word of the error reply the runner sends for a request it refused.
constexpr uint32_t kDebugErrorReply = 0xffffffffu;

// A reply being built: appends little-endian words; a count is patched in place later.
class DebugWriter {
public:
  std::vector<uint8_t> bytes;
  size_t Size() const { return bytes.size(); }
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void S32(int32_t v) { Raw(&v, 4); }
  void U64(uint64_t v) { Raw(&v, 8); }
  void F32(float v) { Raw(&v, 4); }
  void F64(double v) { Raw(&v, 8); }
  void Raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  // u32 length + 1, the text and its NUL; a missing text is "<null>".
  void Text(const char* text);
  // A u32 0 to be patched with PatchU32 once the entries are written.
  size_t Placeholder() {
    U32(0);
    return bytes.size() - 4;
  }
  void PatchU32(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
};

// A request's body, read past its 16-byte head; reads beyond the end give 0 and mark it.
class DebugReader {
public:
  DebugReader(const uint8_t* bytes, int length) : p_(bytes), n_(length > 0 ? size_t(length) : 0) {}
  uint32_t U32() { return Take<uint32_t>(); }
  int32_t S32() { return Take<int32_t>(); }
  uint64_t U64() { return Take<uint64_t>(); }
  double F64() { return Take<double>(); }
  // u32 n then n bytes (the sender counts the NUL); capped by what is there.
  std::string Text();
  std::vector<uint8_t> Block(uint32_t n);
  // A u32 entry count, cut to the entries of `each` bytes the request can still hold: a
  // count never makes a reply larger than the request that asked for it warrants.
  uint32_t Count(size_t each) {
    const uint32_t n = U32();
    return static_cast<uint32_t>(std::min<size_t>(n, Left() / each));
  }
  size_t Left() const { return n_ - at_; }
  bool Short() const { return short_; }
  void Skip(size_t n) { at_ = n > Left() ? n_ : at_ + n; }

private:
  template <class T> T Take() {
    T v{};
    if (Left() < sizeof v) {
      short_ = true;
      at_ = n_;
      return v;
    }
    std::memcpy(&v, p_ + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
  bool short_ = false;
};

// ---- handles: what the debugger may send back names only what the runner handed out -----
// A code handle names the block of a code unit: its top 16 bits are a tag, the next 16 the
// code index of the unit that owns the block, the low 32 the byte offset within it.
uint64_t DebugHandle_Code(const CCode* unit);  // the unit's own block (0 for native code)
// The code unit whose block starts at `code` (null when none).
CCode* DebugHandle_BlockOwner(const uint8_t* code);
// The block and offset a handle plus offset names; false for anything not handed out.
bool DebugHandle_ResolveCode(uint64_t handle, VMBuffer** block, int32_t* offset);
// Arrays and objects met while writing values get a serial handle; the table keeps a
// reference so a handle never names freed memory. Emptied when the game resumes.
uint64_t DebugHandle_Value(const RValue& value);
const RValue* DebugHandle_Find(uint64_t handle);
void DebugHandle_Clear();

// u32 kind word, then the payload by kind (handles for arrays, pointers and objects).
void Debug_WriteValue(DebugWriter& w, const RValue& value);
// u32 total and u32 count of a page of 50 from `start` (corrected for a negative start).
int32_t Debug_WritePageHeader(DebugWriter& w, int32_t total, int32_t* start);

// ---- the link's state, shared by its commands ----------------------------------------------
// One instance, DebugLink(), made empty as the port opens and as it closes. Main
// thread, or the service thread while it stands in for it.
struct DebugLinkState {
  bool paused = false;               // the game is held by the debugger
  bool connected = false;            // a client passed the token check and is attached
  bool quit = false;                 // the client sent quit: the server closes once it has gone
  bool breakpointsReceived = false;  // the client has sent its breakpoints (lets a held start go)
  bool restarting = false;           // the client asked for a restart, not yet done
  bool waitAtStart = false;  // "-debugger-wait": the start is held until a debugger takes over
  int32_t pickedInstance = -1;       // the instance picked with the mouse while held; -1: none
  bool previousButton = false;       // the left button was down at the last pick
  std::string pendingError;          // the error the game is held on; empty: none
  std::vector<float> frameRates;     // fps_real per served frame since the last read (at most 128)
  struct Message {
    uint32_t kind;
    std::string text;
  };
  std::vector<Message> messages;     // the queued debug messages since the last read
  // One byte per global id whose name the debugger has (from the game-structure packet or
  // an earlier globals read); made by the game-structure packet.
  std::vector<uint8_t> globalNamesSent;
  bool globalNamesMade = false;
};
// The console text copied for the debugger since the last read (emptied by the read).
std::string Debug_TakeLog();
// u32 heap bytes in use, less the debugger's own log, and a u64 0 (no second figure).
void Debug_WriteMemory(DebugWriter& w);
// Whether a global's name still has to go with its value (and marks it sent).
bool Debug_GlobalNameUnsent(int32_t id);
DebugLinkState& DebugLink();

// One whole request of a connected link client; the reply (if any) goes to `client`.
void ProcessDebugPacket(vxSocket* client, const uint8_t* bytes, int length);
// A refused request: {magic, length, 0xffffffff, command, message}.
void Debug_SendError(vxSocket* client, uint32_t command, const char* message);
void Debug_Send(vxSocket* client, DebugWriter& w);

// The read commands (one request body in, one reply body out).
void Debug_ReadCommand(uint32_t command, DebugWriter& w, DebugReader& r);
void Debug_ReadStatus(DebugWriter& w, DebugReader& r);
void Debug_ReadInstances(DebugWriter& w, DebugReader& r);
void Debug_ReadObjects(DebugWriter& w, DebugReader& r);
void Debug_WriteObject(DebugWriter& w, VXObjectBase* object);
void Debug_ReadArrays(DebugWriter& w, DebugReader& r);
void Debug_ReadGameState(DebugWriter& w, DebugReader& r);
void Debug_ReadDsPages(DebugWriter& w, DebugReader& r);
void Debug_ReadBuffers(DebugWriter& w, DebugReader& r);
void Debug_WriteDsElement(DebugWriter& w, DebugReader& r);
void Debug_ReadWatches(DebugWriter& w, DebugReader& r);
void Debug_ReadSurfaces(DebugWriter& w, DebugReader& r);
// The game-state read's graphics parts (u32 0 when not asked for).
void Debug_WriteGraphicsState(DebugWriter& w, bool asked);
void Debug_WriteSurfaceList(DebugWriter& w, bool asked);

// ---- expressions (watches and breakpoint conditions) ------------------------------------------
// Linked code and the strings its ".ds" pushes name.
struct DebugExpression {
  std::vector<uint8_t> code;
  std::vector<std::string> strings;
};
// Reads one compiled expression (name, code, variable, function and string tables) and
// patches the runner's ids in; false when it is cut short or a table names a place
// outside the code.
bool Debug_ReadExpression(DebugReader& r, DebugExpression* e);
// Runs it; false (result: the string "Unable to evaluate") when it could not run or failed.
bool Debug_RunExpression(const DebugExpression& e, RValue* result);
// Whether a breakpoint with this condition blob stops (empty: always; a failure: stops).
bool Debug_ConditionMet(const std::vector<uint8_t>& blob);
// True on the "Debugger Thread" (the main thread is held by a dialog then).
bool Debug_OnServiceThread();
// Makes the calling thread the "Debugger Thread" (its body, and tests standing in for it).
void Debug_MarkServiceThread();
// The main thread gives the graphics device's context up before the "Debugger Thread"
// starts (true) and takes it back once that thread has ended (false): meanwhile that
// thread may take it for a pixel read.
void Debug_HandGraphicsToServiceThread(bool handOver);
void Debug_WriteInstance(DebugWriter& w, CInstance* instance);
// Command 2: the game-structure packet; command 21: the debug-symbol file.
void Debug_WriteGameStructure(DebugWriter& w);
void Debug_WriteDebugInfo(DebugWriter& w);

// Link life: the hooks of the server for a link client.
void Debug_ClientConnected();
void Debug_ClientDisconnected();
bool Debug_CheckToken(const uint8_t* bytes, int length);
void Debug_SetPaused(bool paused);
// The ids the debugger knows variables by: an instance's own variable by slot + 100000, a
// code unit's local by its index + 200000 (the game-structure packet names them so).
constexpr int32_t kDebugInstanceVariableBase = 100000;
constexpr int32_t kDebugLocalVariableBase = 200000;
