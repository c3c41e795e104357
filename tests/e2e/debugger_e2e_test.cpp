// The debugger link end to end: the plain runner runs a bytecode game with
// "-debugger-port 0"; a test client speaks the link's protocol over TCP to it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bytecode_game.h"
#include "datafile/assembler.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_sprt.h"
#include "datafile/texture_packer.h"
#include "e2e/room_e2e_game.h"
#include "support/net_peer.h"

namespace {

using bytecode_e2e::BytecodeGame;

constexpr uint32_t kMagic = 0xbe11c0de;
constexpr uint32_t kErrorReply = 0xffffffffu;
constexpr int kInstanceId = 100001;
// Fields 1 to 80 of an instance record (a version-2 game sends the layer), 4 bytes each.
constexpr size_t kInstanceRecordHead = 80 * 4;

// ---- the wire ------------------------------------------------------------------------------
class Bytes {
public:
  explicit Bytes(std::string b) : b_(std::move(b)) {}
  uint8_t Take8() { return Take<uint8_t>(); }
  uint16_t U16() { return Take<uint16_t>(); }
  uint32_t U32() { return Take<uint32_t>(); }
  int32_t S32() { return Take<int32_t>(); }
  uint64_t U64() { return Take<uint64_t>(); }
  float F32() { return Take<float>(); }
  double F64() { return Take<double>(); }
  std::string Text() {
    const uint32_t n = U32();
    if (n == 0 || n > Left()) return fail_ = true, std::string();
    std::string t = b_.substr(at_, n - 1);
    at_ += n;
    return t;
  }
  void Skip(size_t n) { n > Left() ? (fail_ = true, at_ = b_.size()) : at_ += n; }
  // A value: kind word, then the payload by kind; numbers come back as doubles.
  double Number() {
    const uint32_t kind = U32() & 0x0fffffff;
    if (kind == 0 || kind == 13) return F64();
    if (kind == 7) return S32();
    if (kind == 1) Text();
    if (kind == 2 || kind == 3 || kind == 6 || kind == 10) U64();
    return -1;
  }
  size_t Left() const { return b_.size() - at_; }
  bool failed() const { return fail_; }

private:
  template <class T> T Take() {
    T v{};
    if (Left() < sizeof v) return fail_ = true, v;
    std::memcpy(&v, b_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  std::string b_;
  size_t at_ = 0;
  bool fail_ = false;
};

struct Request {
  std::string body;
  Request& U32(uint32_t v) { return Raw(&v, 4); }
  Request& U64(uint64_t v) { return Raw(&v, 8); }
  // u32 length + 1, the text and its NUL.
  Request& Text(const std::string& t) {
    U32(static_cast<uint32_t>(t.size() + 1));
    return Raw(t.c_str(), t.size() + 1);
  }
  Request& Raw(const void* p, size_t n) {
    body.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::string Packet(uint32_t command) const {
    Request r;
    r.U32(kMagic).U32(44).U32(static_cast<uint32_t>(16 + body.size())).U32(command);
    return r.body + body;
  }
};

std::string Framed(const std::string& payload) {
  Request r;
  r.U32(0xdeadc0de).U32(12).U32(static_cast<uint32_t>(payload.size()));
  return r.body + payload;
}

// The handshake answer, then the token as a framed packet, in one send.
std::string Login(const std::string& token) {
  Request answer;
  answer.U32(0x776e7843).U32(0x6b686e44).U32(16).U32(0);
  return answer.body + Framed(token);
}

class Client {
public:
  bool Connect(int port, const std::string& token) {
    if (!peer_.Connect(port, 10000)) return false;
    if (peer_.Receive(18, 10000).rfind("TW:Anvil-Connect", 0) != 0) return false;
    peer_.Send(Login(token));
    reply_ = peer_.Receive(12, 10000);
    return reply_.size() == 12;
  }
  const std::string& handshakeReply() const { return reply_; }
  void Send(uint32_t command, const Request& r = Request()) { ASSERT_TRUE(peer_.Send(r.Packet(command))); }
  // One reply: its command word and its body after the 12-byte head.
  Bytes Reply(uint32_t* command) {
    Bytes head(peer_.Receive(12, 10000));
    const uint32_t magic = head.U32(), length = head.U32();
    *command = head.U32();
    EXPECT_FALSE(head.failed());
    EXPECT_EQ(magic, kMagic);
    if (head.failed() || length < 12) return Bytes("");
    return Bytes(peer_.Receive(length - 12, 10000));
  }
  Bytes Ask(uint32_t command, const Request& r = Request()) {
    Send(command, r);
    uint32_t answered = 0;
    Bytes b = Reply(&answered);
    EXPECT_EQ(answered, command);
    return b;
  }
  testsupport::TcpPeer peer_;

private:
  std::string reply_;
};

// ---- the game ---------------------------------------------------------------------------------
// The step event counts its frames in self.0 and calls scr_bump, which adds one to its
// argument: a call stack of two frames while the script runs.
struct DebugGame {
  BytecodeGame g;
  DebugGame() {
    g.w.setVariableCounts(0, 1, 0);
    g.w.addVariable("frames", -1, 0);
    g.w.addCodeLocals("gml_Script_scr_bump", {"step", "", "total"});
    g.w.addScript("scr_bump", static_cast<uint32_t>(g.Code("gml_Script_scr_bump", R"(
    push.v argument.#0
    push.i.i 1
    add.i.v
    ret.v
)",
                                                          0, 1)));
    datafile::ObjectRecord o;
    o.name = "o_walker";
    o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_walker_Create_0", R"(
    push.i.i 0
    conv.i.v
    pop.v.v self.0
)")});
    o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_walker_Step_0", R"(
    push.v self.0
    call.i scr_bump 1
    pop.v.v self.0
)")});
    g.AddRoomWith(datafile::AddObject(g.w, o));
  }
};

// What the game-structure packet says about the code the test needs.
struct Structure {
  uint64_t scriptEntry = 0;  // scr_bump: handle of its block + its entry offset
  uint64_t stepHandle = 0;   // o_walker's step event
  std::map<std::string, uint64_t> scripts;  // every script's entry
  // The local names by code unit: {id, name}.
  std::map<std::string, std::vector<std::pair<int32_t, std::string>>> locals;
  std::vector<std::string> codeNames;
  bool hasBuiltinNames = false;
};

Structure ReadStructure(Bytes b) {
  Structure s;
  EXPECT_EQ(b.U32(), 0x5645525Fu);
  EXPECT_EQ(b.U32(), 9u);
  b.U32();
  EXPECT_EQ(b.U32(), 0x434F4445u);
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
    b.U32();
    s.codeNames.push_back(b.Text());
    const uint32_t bytes = b.U32();
    EXPECT_EQ(bytes % 4, 0u);
    b.Skip(bytes);
  }
  EXPECT_EQ(b.U32(), 0x4F424A5Fu);
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
    b.Skip(6 * 4);
    const std::string object = b.Text();
    for (int type = 0; type < 15; ++type) {
      for (uint32_t e = b.U32(); e > 0 && !b.failed(); --e) {
        b.U32();
        b.U32();
        const uint64_t handle = b.U64();
        if (b.Text() == "gml_Object_o_walker_Step_0") s.stepHandle = handle;
      }
    }
  }
  EXPECT_EQ(b.U32(), 0x53435254u);
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
    uint64_t entry = 0;
    if (b.S32() >= 0) {
      b.U64();
      entry = b.U64();
    }
    s.scripts[b.Text()] = entry;
  }
  s.scriptEntry = s.scripts["scr_bump"];
  EXPECT_EQ(b.U32(), 0x46554E43u);
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n)
    if (b.Text() == "show_debug_message") s.hasBuiltinNames = true;
  for (int table = 0; table < 2; ++table)  // globals, instance variables
    for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) b.S32(), b.Text();
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
    std::vector<std::pair<int32_t, std::string>>& locals = s.locals[b.Text()];
    for (uint32_t k = b.U32(); k > 0 && !b.failed(); --k) {
      const int32_t id = b.S32();
      locals.push_back({id, b.Text()});
    }
  }
  EXPECT_EQ(b.U32(), 0x43434F44u);
  EXPECT_FALSE(b.failed());
  return s;
}

// A paused game state read with locals (bit 4) and the call stack (bit 6).
struct PausedAt {
  bool paused = false;
  uint64_t code = 0;
  uint32_t pc = 0;
  uint32_t self = 0;
  std::vector<uint64_t> callers;  // code handles of the frames below the innermost
};

PausedAt ReadPaused(Client& c) {
  Request r;
  r.U32(16 | 64);
  Bytes b = c.Ask(11, r);
  PausedAt p;
  p.paused = b.U32() == 1;
  if (!p.paused) return p;
  b.U32();
  b.U64();
  p.code = b.U64();
  p.pc = b.U32();
  p.self = b.U32();
  b.U32();
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {  // locals
    b.S32();
    b.Number();
  }
  EXPECT_EQ(b.U32(), 0u);  // no instance record (bit 5 not asked)
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) b.Number();  // arguments
  for (uint32_t frames = b.U32(); frames > 0 && !b.failed(); --frames) {
    p.callers.push_back(b.U64());
    b.Skip(12);
    for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) b.Number();
    for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
      b.S32();
      b.Number();
    }
  }
  EXPECT_FALSE(b.failed());
  return p;
}

PausedAt WaitPaused(Client& c) {
  for (int i = 0; i < 200; ++i) {
    PausedAt p = ReadPaused(c);
    if (p.paused) return p;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return PausedAt{};
}

// The walker's frame count (its variable 0) from an instance read.
double FramesOf(Client& c) {
  Request r;
  r.U32(1).U32(kInstanceId);
  Bytes b = c.Ask(7, r);
  EXPECT_EQ(b.U32(), 1u);
  EXPECT_EQ(b.U32(), static_cast<uint32_t>(kInstanceId));
  if (b.U32() != 1) return -1;
  EXPECT_EQ(b.U32(), static_cast<uint32_t>(kInstanceId));
  b.Skip(kInstanceRecordHead - 4);
  double frames = -1;
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
    const int32_t id = b.S32();
    const double v = b.Number();
    if (id == 100000) frames = v;
  }
  EXPECT_FALSE(b.failed());
  return frames;
}

void SetBreakpoint(Client& c, uint64_t address, bool set) {
  Request r;
  r.U32(1).U64(address).U32(set ? 1 : 0).U32(0);
  c.Send(9, r);
}

// The runner on its own thread; its port and token once it printed them.
class DebuggedRun {
public:
  explicit DebuggedRun(BytecodeGame& g, std::vector<std::string> extra = {}) : extra_(std::move(extra)) {
    thread_ = std::thread([this, &g] {
      e2e::RunResult r = RunWith(g);
      std::lock_guard<std::mutex> lock(m_);
      result_ = r;
    });
  }
  ~DebuggedRun() { Finish(); }
  bool WaitForLink(int* port, std::string* token) {
    for (int i = 0; i < 600; ++i) {
      {
        std::lock_guard<std::mutex> lock(m_);
        if (port_ > 0) {
          *port = port_;
          *token = token_;
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The output so far.
  std::string Output() {
    std::lock_guard<std::mutex> lock(m_);
    return output_;
  }
  e2e::RunResult Finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(m_);
    return result_;
  }

private:
  e2e::RunResult RunWith(BytecodeGame& g);
  std::thread thread_;
  std::mutex m_;
  int port_ = 0;
  std::string token_;
  std::string output_;
  std::vector<std::string> extra_;
  std::atomic<bool> done_{false};
  e2e::RunResult result_;
};

e2e::RunResult DebuggedRun::RunWith(BytecodeGame& g) {
  g.args = {"-debugger-port", "0"};
  g.args.insert(g.args.end(), extra_.begin(), extra_.end());
  g.watch = [this](const std::string& out) {
    static const std::regex kLine("Debugger listening on 127\\.0\\.0\\.1:(\\d+) token ([0-9a-f]{64})");
    std::smatch m;
    std::lock_guard<std::mutex> lock(m_);
    output_ = out;
    if (port_ == 0 && std::regex_search(out, m, kLine)) {
      port_ = std::stoi(m[1]);
      token_ = m[2];
    }
    return done_.load();
  };
  return g.Run(60000);
}

// Waits for the run's link and connects a client with the token it printed.
bool Attach(DebuggedRun& run, Client& c, int* linkPort = nullptr) {
  int port = 0;
  std::string token;
  if (!run.WaitForLink(&port, &token)) return false;
  if (linkPort) *linkPort = port;
  return c.Connect(port, token);
}

TEST(DebuggerE2E, TokenGatesTheLinkAndAForgedAddressIsRefused) {
  DebugGame game;
  DebuggedRun run(game.g);
  int port = 0;
  std::string token;
  ASSERT_TRUE(run.WaitForLink(&port, &token));

  // A wrong token (and a missing one) is answered with the refusal and the connection ends.
  for (const std::string& wrong : {std::string(64, '0'), std::string()}) {
    testsupport::TcpPeer intruder;
    ASSERT_TRUE(intruder.Connect(port, 10000));
    ASSERT_EQ(intruder.Receive(18, 10000).substr(0, 16), "TW:Anvil-Connect");
    intruder.Send(Login(wrong));
    EXPECT_EQ(intruder.Receive(6, 10000), "TW:BYE");
    EXPECT_TRUE(intruder.WaitClosed(10000));
  }

  Client c;
  ASSERT_TRUE(c.Connect(port, token));
  Bytes ok(c.handshakeReply());
  EXPECT_EQ(ok.U32(), 0x53796c52u);
  EXPECT_EQ(ok.U32(), 0x216b4f74u);

  // Addresses that name no instruction: another tag, a code index with no block, an
  // offset inside an instruction or past the block. Each request gets the error reply.
  const Structure s = ReadStructure(c.Ask(2));
  ASSERT_NE(s.scriptEntry, 0u);
  const uint64_t forgedAddresses[] = {0x00007fff12345678ull, (s.scriptEntry & ~0xffffffffull) + (0xfffull << 32),
                                      s.scriptEntry + 2, s.scriptEntry + 0x100000};
  for (uint64_t forged : forgedAddresses) {
    SetBreakpoint(c, forged, true);
    uint32_t command = 0;
    Bytes err = c.Reply(&command);
    EXPECT_EQ(command, kErrorReply) << std::hex << forged;
    EXPECT_EQ(err.U32(), 9u);
    EXPECT_FALSE(err.Text().empty());
  }
  // A forged array handle reads as absent.
  Request arrays;
  arrays.U32(1).U64(0xa000000000000042ull).U32(0);
  Bytes a = c.Ask(12, arrays);
  EXPECT_EQ(a.U32(), 1u);
  EXPECT_EQ(a.U64(), 0u);
  EXPECT_EQ(a.U32(), 0u);

  // The game went on: it is not paused and its step keeps counting.
  const double before = FramesOf(c);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GT(FramesOf(c), before);
  EXPECT_FALSE(ReadPaused(c).paused);

  const e2e::RunResult r = run.Finish();
  EXPECT_TRUE(r.Contains("Debugger client refused")) << r.output;
  EXPECT_TRUE(r.Contains("Debugger connected")) << r.output;
  EXPECT_EQ(r.signal, SIGKILL) << r.output;  // it ran until the test ended it
}

TEST(DebuggerE2E, BreakpointStopsTheGameWithItsCallStackAndStepsThenResumes) {
  DebugGame game;
  DebuggedRun run(game.g);
  Client c;
  ASSERT_TRUE(Attach(run, c));

  const Structure s = ReadStructure(c.Ask(2));
  EXPECT_TRUE(s.hasBuiltinNames);
  ASSERT_NE(s.scriptEntry, 0u);
  ASSERT_NE(s.stepHandle, 0u);
  EXPECT_NE(std::find(s.codeNames.begin(), s.codeNames.end(), "gml_Script_scr_bump"), s.codeNames.end());
  // The script's local names, numbered from 200000; a nameless one is "<null>".
  EXPECT_EQ(s.locals.at("gml_Script_scr_bump"), (std::vector<std::pair<int32_t, std::string>>{
                                                  {200000, "step"}, {200001, "<null>"}, {200002, "total"}}));

  SetBreakpoint(c, s.scriptEntry, true);
  PausedAt at = WaitPaused(c);
  ASSERT_TRUE(at.paused);
  // Stopped at the script's first instruction, called from the walker's step event.
  EXPECT_EQ(at.code + at.pc, s.scriptEntry);
  EXPECT_EQ(at.self, static_cast<uint32_t>(kInstanceId));
  ASSERT_EQ(at.callers.size(), 1u);
  EXPECT_EQ(at.callers[0], s.stepHandle);

  // While held, the instance stays put: two reads a while apart agree.
  const double held = FramesOf(c);
  EXPECT_GE(held, 0.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(FramesOf(c), held);

  // Step into: the next instruction of the same script.
  Request into;
  into.U32(0);
  c.Send(6, into);
  PausedAt next = WaitPaused(c);
  ASSERT_TRUE(next.paused);
  EXPECT_EQ(next.code, at.code);
  EXPECT_GT(next.pc, at.pc);

  // Without the breakpoint, resuming lets the game count on.
  SetBreakpoint(c, s.scriptEntry, false);
  c.Send(4);
  Request status;
  status.U32(77).U32(0);
  Bytes st = c.Ask(1, status);
  EXPECT_EQ(st.U32(), 0u);   // not paused
  EXPECT_EQ(st.U32(), 77u);  // the echo
  const double resumed = FramesOf(c);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GT(FramesOf(c), resumed);
  EXPECT_GE(resumed, held);

  const e2e::RunResult r = run.Finish();
  EXPECT_TRUE(r.Contains("Debugger connected")) << r.output;
}

// The status read: paused flag, echo, frame-rate samples, the messages queued since the
// last read.
struct Status {
  bool paused = false;
  uint32_t echo = 0;
  uint32_t samples = 0;
  std::vector<std::pair<uint16_t, std::string>> messages;
  std::string log;  // the console text since the last read
  uint32_t memory = 0;  // heap bytes in use
};

Status ReadStatus(Client& c, uint32_t echo) {
  Request r;
  r.U32(echo).U32(0);
  Bytes b = c.Ask(1, r);
  Status s;
  s.paused = b.U32() == 1;
  s.echo = b.U32();
  s.samples = b.U32();
  b.Skip(4 * size_t(s.samples) + 4);
  s.memory = b.U32();
  EXPECT_EQ(b.U64(), 0u);
  for (uint16_t m = b.U16(); m > 0 && !b.failed(); --m) {
    const uint16_t kind = b.U16();
    s.messages.push_back({kind, b.Text()});
  }
  s.log = b.Text();
  EXPECT_FALSE(b.failed());
  return s;
}

TEST(DebuggerE2E, StatusReadsHandOverMessagesAndPauseRunRestartAndQuitWork) {
  BytecodeGame g;
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("frames", -1, 0);
  datafile::ObjectRecord o;
  o.name = "o_ticker";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_ticker_Create_0",
                                                      bytecode_e2e::text::Show(bytecode_e2e::text::S("created")) +
                                                          "    push.i.i 0\n    conv.i.v\n    pop.v.v self.0\n")});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_ticker_Step_0",
                                                    "    push.v self.0\n    push.i.i 1\n    add.i.v\n    pop.v.v self.0\n" +
                                                        bytecode_e2e::text::Show(bytecode_e2e::text::S("tick")))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  DebuggedRun run(g);
  int port = 0;
  Client c;
  ASSERT_TRUE(Attach(run, c, &port));

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Status first = ReadStatus(c, 5);
  EXPECT_FALSE(first.paused);
  EXPECT_EQ(first.echo, 5u);
  EXPECT_GT(first.samples, 0u);
  ASSERT_FALSE(first.messages.empty());
  EXPECT_EQ(first.messages.back(), std::make_pair(uint16_t{1}, std::string("tick")));
  // A running game has some megabytes of heap in use.
  EXPECT_GT(first.memory, 1u << 20);
  // The console lines since the debugger came.
  EXPECT_NE(first.log.find("tick\ntick\n"), std::string::npos) << first.log;

  // Pause holds the frames; run lets them go on. A read empties the log: held, the game
  // prints nothing more.
  c.Send(3);
  EXPECT_TRUE(ReadStatus(c, 6).paused);
  EXPECT_EQ(ReadStatus(c, 6).log, "");
  const double held = FramesOf(c);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(FramesOf(c), held);
  c.Send(4);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_GT(FramesOf(c), held);

  // Restart: the game starts over (its create event runs again) and says so.
  c.Send(14);
  bool restarted = false;
  for (int i = 0; i < 100 && !restarted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& m : ReadStatus(c, 7).messages) restarted |= m == std::make_pair(uint16_t{2}, std::string("Game restarted"));
  }
  EXPECT_TRUE(restarted);

  // Quit: the link goes once the debugger has left.
  c.Send(20);
  ReadStatus(c, 8);
  c.peer_.Close();
  const e2e::RunResult r = [&] {
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      testsupport::TcpPeer probe;
      if (!probe.Connect(port, 200)) break;
    }
    return run.Finish();
  }();
  EXPECT_TRUE(bytecode_e2e::LinesInOrder(r.output, {"created", "Debugger connected", "Got Debugger quit command",
                                                    "Debugger disconnected", "Killing debug server"}))
      << r.output;
  size_t created = 0;
  for (size_t at = r.output.find("created\n"); at != std::string::npos; at = r.output.find("created\n", at + 1)) ++created;
  EXPECT_EQ(created, 2u) << r.output;
}

// ---- expressions --------------------------------------------------------------------------------
// An expression as a debugger compiles it: code whose variable pushes, calls and string
// pushes the runner patches from the tables that come with it.
struct Expression {
  std::vector<uint8_t> code;
  std::vector<std::pair<std::string, uint32_t>> variables;  // name, instruction offset (scope 3)
  std::vector<datafile::FunctionReference> calls;
  std::vector<std::string> strings;
  std::vector<uint32_t> stringPushes;  // operand offsets
};

// `names` go to the variable pushes ("push.v self.0") in order.
Expression Compile(const std::string& text, const std::vector<std::string>& names = {}) {
  Expression e;
  datafile::Assembler a;
  a.strings = [&e](const std::string& t) {
    e.strings.push_back(t);
    return static_cast<int32_t>(e.strings.size() - 1);
  };
  std::string error;
  EXPECT_TRUE(a.Assemble(text, &e.code, &error, &e.calls)) << error;
  size_t name = 0;
  for (uint32_t at = 0; at + 4 <= e.code.size();) {
    uint32_t word;
    std::memcpy(&word, e.code.data() + at, 4);
    const uint32_t type = (word >> 16) & 0xf;
    const bool extra = (word & 0x40000000u) != 0;
    if ((word >> 24) == 0xc0 && type == 6) e.stringPushes.push_back(at + 4);
    if ((word >> 24) == 0xc0 && type == 5 && name < names.size()) e.variables.push_back({names[name++], at});
    static const uint32_t kOperand[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    at += 4 + (extra ? kOperand[type] : 0);
  }
  return e;
}

void WriteExpression(Request& r, const Expression& e) {
  r.Text("expr");
  r.U32(static_cast<uint32_t>(e.code.size())).Raw(e.code.data(), e.code.size());
  r.U32(static_cast<uint32_t>(e.variables.size()));
  for (const auto& v : e.variables) r.Text(v.first).U32(1).U32(3).U32(v.second);
  r.U32(static_cast<uint32_t>(e.calls.size()));
  for (const auto& c : e.calls) r.Text(c.name).U32(1).U32(c.instructionOffset);
  r.U32(static_cast<uint32_t>(e.strings.size()));
  for (const std::string& t : e.strings) r.Text(t);
  r.U32(static_cast<uint32_t>(e.stringPushes.size()));
  for (uint32_t at : e.stringPushes) r.U32(at);
}

// Each watch's value: a number, or the text of a string.
std::vector<std::pair<uint32_t, std::string>> ReadWatches(Client& c, const std::vector<Expression>& watches) {
  Request r;
  r.U32(static_cast<uint32_t>(watches.size()));
  for (size_t i = 0; i < watches.size(); ++i) {
    r.U32(static_cast<uint32_t>(i + 1));
    WriteExpression(r, watches[i]);
  }
  Bytes b = c.Ask(10, r);
  std::vector<std::pair<uint32_t, std::string>> out;
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
    const uint32_t id = b.U32();
    const uint32_t kind = b.U32() & 0x0fffffff;
    if (kind == 1) {
      out.push_back({id, b.Text()});
    } else if (kind == 0) {
      out.push_back({id, std::to_string(static_cast<int64_t>(b.F64()))});
    } else {
      out.push_back({id, "kind " + std::to_string(kind)});
    }
  }
  EXPECT_FALSE(b.failed());
  return out;
}

TEST(DebuggerE2E, WatchesReadTheHeldGameAndRefuseAnythingThatWouldChangeIt) {
  DebugGame game;
  DebuggedRun run(game.g);
  Client c;
  ASSERT_TRUE(Attach(run, c));
  const Structure s = ReadStructure(c.Ask(2));
  ASSERT_NE(s.scriptEntry, 0u);

  // Between frames no bytecode runs: the expression still evaluates (on a scratch instance).
  const auto idle = ReadWatches(c, {Compile("    push.s \"abc\"\n    conv.s.v\n    call.i string_length 1\n")});
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_EQ(idle[0].second, "3");

  SetBreakpoint(c, s.scriptEntry, true);
  ASSERT_TRUE(WaitPaused(c).paused);
  const double frames = FramesOf(c);
  ASSERT_GE(frames, 0.0);

  const std::vector<Expression> watches = {
      // The held instance's variable, by name.
      Compile("    push.v self.0\n", {"frames"}),
      // The variable plus the length of a debugger string.
      Compile("    push.v self.0\n    push.s \"hello\"\n    conv.s.v\n    call.i string_length 1\n    add.v.v\n",
              {"frames"}),
      // A store, a builtin with an effect, and an unknown variable: none of them runs.
      Compile("    push.i.i 7\n    conv.i.v\n    pop.v.v self.0\n    push.i.i 1\n    conv.i.v\n", {}),
      Compile("    push.s \"x\"\n    conv.s.v\n    call.i show_debug_message 1\n"),
      Compile("    push.v self.0\n", {"no_such_variable"}),
  };
  const auto values = ReadWatches(c, watches);
  ASSERT_EQ(values.size(), watches.size());
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].first, i + 1);
  EXPECT_EQ(values[0].second, std::to_string(static_cast<int64_t>(frames)));
  EXPECT_EQ(values[1].second, std::to_string(static_cast<int64_t>(frames) + 5));
  EXPECT_EQ(values[2].second, "Unable to evaluate");
  EXPECT_EQ(values[3].second, "Unable to evaluate");
  EXPECT_EQ(values[4].second, "Unable to evaluate");
  // The refused store changed nothing; the game is still held where it stopped.
  EXPECT_EQ(FramesOf(c), frames);
  EXPECT_TRUE(ReadPaused(c).paused);

  SetBreakpoint(c, s.scriptEntry, false);
  c.Send(4);
  const e2e::RunResult r = run.Finish();
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
  EXPECT_EQ(r.output.find("\nx\n"), std::string::npos) << r.output;
}

void SetConditionalBreakpoint(Client& c, uint64_t address, const Expression& condition) {
  Request blob;
  WriteExpression(blob, condition);
  Request r;
  r.U32(1).U64(address).U32(1).U32(static_cast<uint32_t>(blob.body.size())).Raw(blob.body.data(), blob.body.size());
  c.Send(9, r);
}

TEST(DebuggerE2E, AConditionalBreakpointStopsOnlyWhereItsConditionHolds) {
  DebugGame game;
  DebuggedRun run(game.g);
  Client c;
  ASSERT_TRUE(Attach(run, c));
  const Structure s = ReadStructure(c.Ask(2));
  ASSERT_NE(s.scriptEntry, 0u);

  // 0.5 is not above one half: the game runs through the breakpoint.
  SetConditionalBreakpoint(c, s.scriptEntry, Compile("    push.d 0.5\n    conv.d.v\n"));
  const double before = FramesOf(c);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GT(FramesOf(c), before);
  EXPECT_FALSE(ReadPaused(c).paused);

  // Stop once the walker has counted past a mark a few frames ahead (a breakpoint set
  // again keeps its first condition: it goes first).
  SetBreakpoint(c, s.scriptEntry, false);
  const int mark = static_cast<int>(FramesOf(c)) + 10;
  SetConditionalBreakpoint(c, s.scriptEntry,
                           Compile("    push.v self.0\n    push.i " + std::to_string(mark) +
                                       "\n    conv.i.v\n    set.v.v ge\n    conv.b.v\n",
                                   {"frames"}));
  const PausedAt at = WaitPaused(c);
  ASSERT_TRUE(at.paused);
  EXPECT_EQ(at.code + at.pc, s.scriptEntry);
  EXPECT_EQ(FramesOf(c), mark);

  // A condition that fails to run counts as met.
  SetBreakpoint(c, s.scriptEntry, false);
  c.Send(4);
  SetConditionalBreakpoint(c, s.scriptEntry, Compile("    push.v self.0\n", {"no_such_variable"}));
  EXPECT_TRUE(WaitPaused(c).paused);
  c.Send(4);
  const e2e::RunResult r = run.Finish();
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

TEST(DebuggerE2E, WaitingForTheDebuggerRunsNoGameCodeUntilItSetsItsBreakpoints) {
  DebugGame game;
  DebuggedRun run(game.g, {"-debugger-wait"});
  int port = 0;
  std::string token;
  ASSERT_TRUE(run.WaitForLink(&port, &token));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Client c;
  ASSERT_TRUE(c.Connect(port, token));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(ReadStatus(c, 1).paused);
  // Nothing of the game ran: the walker's create event has not set its counter.
  Request r1;
  r1.U32(1).U32(kInstanceId);
  Bytes none = c.Ask(7, r1);
  EXPECT_EQ(none.U32(), 1u);
  EXPECT_EQ(none.U32(), static_cast<uint32_t>(kInstanceId));
  EXPECT_EQ(none.U32(), 0u);  // no such instance yet
  EXPECT_NE(run.Output().find("...Waiting for debugger to connect..."), std::string::npos) << run.Output();

  // The breakpoints (none here) let the game start.
  Request empty;
  empty.U32(0);
  c.Send(9, empty);
  double frames = -1;
  for (int i = 0; i < 100 && frames < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    frames = FramesOf(c);
  }
  EXPECT_GE(frames, 2.0);
  EXPECT_FALSE(ReadStatus(c, 2).paused);
  run.Finish();
}

// The rooms' instances with creation code, as the game-structure packet lists them: the
// creation text of each.
std::vector<std::string> CreationTexts(Bytes b) {
  std::vector<std::string> texts;
  EXPECT_EQ(b.U32(), 0x5645525Fu);
  b.Skip(8);
  b.U32();
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
    b.U32();
    b.Text();
    b.Skip(b.U32());
  }
  b.U32();
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
    b.Skip(6 * 4);
    b.Text();
    for (int type = 0; type < 15; ++type)
      for (uint32_t e = b.U32(); e > 0 && !b.failed(); --e) {
        b.Skip(4 + 4 + 8);
        b.Text();
      }
  }
  b.U32();
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n)
    if (b.S32() >= 0) b.Skip(16), b.Text();
    else b.Text();
  EXPECT_EQ(b.U32(), 0x46554E43u);
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) b.Text();      // builtins
  for (int table = 0; table < 2; ++table)                             // globals, instance variables
    for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) b.S32(), b.Text();
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {             // locals by code unit
    b.Text();
    for (uint32_t k = b.U32(); k > 0 && !b.failed(); --k) b.S32(), b.Text();
  }
  EXPECT_EQ(b.U32(), 0x43434F44u);
  for (uint32_t rooms = b.U32(); rooms > 0 && !b.failed(); --rooms) {
    b.Text();
    if (b.U32() != 0xffffffffu) b.U64();
    for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
      b.U32();
      b.U64();
      texts.push_back(b.Text());
      b.U32();
    }
  }
  EXPECT_FALSE(b.failed());
  return texts;
}

// A debug-symbol file: each table is a chunk of a u32 count and that many file offsets,
// entry i naming block i (made knowing where it lands), or 0 for a missing block.
using SymbolBlock = std::function<std::string(uint32_t at)>;
struct SymbolTable {
  std::string tag;
  std::vector<SymbolBlock> blocks;
};

std::string SymbolFile(const std::vector<SymbolTable>& tables) {
  std::string chunks;
  for (const SymbolTable& t : tables) {
    const uint32_t bodyAt = 8 + static_cast<uint32_t>(chunks.size()) + 8;
    uint32_t blockAt = bodyAt + 4 + 4 * static_cast<uint32_t>(t.blocks.size());
    Request entries, blocks;
    entries.U32(static_cast<uint32_t>(t.blocks.size()));
    for (const SymbolBlock& make : t.blocks) {
      if (!make) {
        entries.U32(0);
        continue;
      }
      std::string block = make(blockAt);
      while (block.size() % 4) block += '\0';
      entries.U32(blockAt);
      blocks.body += block;
      blockAt += static_cast<uint32_t>(block.size());
    }
    Request chunk;
    chunk.Raw(t.tag.data(), 4).U32(static_cast<uint32_t>(entries.body.size() + blocks.body.size()));
    chunks += chunk.body + entries.body + blocks.body;
  }
  Request head;
  head.Raw("FORM", 4).U32(static_cast<uint32_t>(chunks.size()));
  return head.body + chunks;
}

// INST: entry k names a word holding the offset of the k-th creation text (0: none).
std::string DebugSymbols(const std::vector<std::string>& texts) {
  SymbolTable inst{"INST", {}};
  for (const std::string& t : texts)
    inst.blocks.push_back([t](uint32_t at) {
      Request r;
      r.U32(t.empty() ? 0 : at + 4);
      return r.body + t + std::string(1, '\0');
    });
  return SymbolFile({inst});
}

TEST(DebuggerE2E, TheGameStructureCarriesCreationTextsFromTheDebugSymbols) {
  BytecodeGame g;
  datafile::ObjectRecord o;
  o.name = "o_plain";
  const int object = datafile::AddObject(g.w, o);
  const int creation = g.Code("gml_RoomCC_rm_main_0", "    push.i.i 1\n    popz.i\n");
  datafile::RoomRecord room;
  room.name = "rm_main";
  room.instances.push_back({.x = 0, .y = 0, .object = object, .id = 100001, .creationCode = creation});
  room.instances.push_back({.x = 8, .y = 0, .object = object, .id = 100002, .creationCode = creation});
  room.instances.push_back({.x = 16, .y = 0, .object = object, .id = 100003});
  datafile::AddRoom(g.w, room);
  const std::string symbols = DebugSymbols({"speed = 2;", ""});
  g.AddFile("game.vxdebug", symbols);
  DebuggedRun run(g);
  Client c;
  ASSERT_TRUE(Attach(run, c));
  EXPECT_EQ(CreationTexts(c.Ask(2)), (std::vector<std::string>{"speed = 2;", "<null>"}));

  // The debug-info packet hands over the file as it was loaded (no command word).
  c.Send(21);
  Bytes head(c.peer_.Receive(8, 10000));
  EXPECT_EQ(head.U32(), kMagic);
  EXPECT_EQ(head.U32(), 8 + symbols.size());
  EXPECT_EQ(c.peer_.Receive(symbols.size(), 10000), symbols);
  run.Finish();
}

// With the debug-symbol file's line table and source, a runtime error in bytecode names the
// line it happened on and shows it.
TEST(DebugSymbolsE2E, ARuntimeErrorNamesItsSourceLine) {
  BytecodeGame g;
  datafile::ObjectRecord o;
  o.name = "o_faulty";
  // Line 1 stores a number; line 2 reads a variable nothing set.
  const int code = g.Code("gml_Object_o_faulty_Create_0", R"(
    push.i.i 1
    conv.i.v
    pop.v.v self.0
    push.v self.5
    popz.v
)");
  o.events.push_back({datafile::kEvCreate, 0, code});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  const std::string source = "x = 1;\nshow_debug_message(never_set);\n";
  SymbolTable dbgi{"DBGI", std::vector<SymbolBlock>(static_cast<size_t>(code) + 1)};
  SymbolTable scpt{"SCPT", std::vector<SymbolBlock>(static_cast<size_t>(code) + 1)};
  dbgi.blocks[static_cast<size_t>(code)] = [](uint32_t) {
    Request r;
    r.U32(4).U32(0).U32(0).U32(16).U32(7);  // offset 0 at position 0, the read (16) on the next line
    return r.body;
  };
  scpt.blocks[static_cast<size_t>(code)] = [source](uint32_t) { return source + std::string(1, '\0'); };
  g.AddFile("game.vxdebug", SymbolFile({dbgi, scpt}));
  const e2e::RunResult r = g.Run(30000);
  EXPECT_TRUE(r.Contains("(line 2) - show_debug_message(never_set);")) << r.output;
}


// The game's stack, queue and priority queue as the debugger pages them, and one element
// changed through the link.
TEST(DebuggerE2E, StacksQueuesAndPriorityQueuesPageInTheirOwnOrderAndTakeAWrite) {
  using namespace bytecode_e2e::text;
  BytecodeGame g;
  g.w.setVariableCounts(0, 3, 0);
  for (int slot = 0; slot < 3; ++slot) g.w.addVariable("c" + std::to_string(slot), -1, slot);
  std::string create = Store(Call("ds_stack_create", 0), 0);
  for (const std::string& v : {I(1), I(2), S("c")}) create += Drop(CallWith("ds_stack_push", {Self(0), v}));
  create += Store(Call("ds_queue_create", 0), 1);
  for (int v : {10, 20, 30}) create += Drop(CallWith("ds_queue_enqueue", {Self(1), I(v)}));
  create += Drop(CallWith("ds_queue_dequeue", {Self(1)}));
  create += Store(Call("ds_priority_create", 0), 2);
  create += Drop(CallWith("ds_priority_add", {Self(2), S("x"), I(5)}));
  create += Drop(CallWith("ds_priority_add", {Self(2), S("y"), I(2)}));
  datafile::ObjectRecord o;
  o.name = "o_keeper";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_keeper_Create_0", create)});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  DebuggedRun run(g);
  Client c;
  ASSERT_TRUE(Attach(run, c));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  c.Send(3);

  // Each page as text: "total:v v v" (a priority queue's values with their priorities).
  auto pages = [&c] {
    Request r;
    r.U32(3);
    for (uint32_t kind : {2u, 3u, 4u}) r.U32(kind).U32(0).U32(0);  // the first of each kind
    Bytes b = c.Ask(13, r);
    std::vector<std::string> out;
    for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
      const uint32_t kind = b.U32();
      b.Skip(8);
      const uint32_t total = b.U32();
      std::string page = std::to_string(total) + ":";
      for (uint32_t k = b.U32(); k > 0 && !b.failed(); --k) {
        const uint32_t valueKind = b.U32() & 0x0fffffff;
        page += valueKind == 1 ? b.Text() : std::to_string(static_cast<int>(b.F64()));
        if (kind == 4) page += "@" + std::to_string(static_cast<int>(b.F64()));
        page += " ";
      }
      out.push_back(page);
    }
    EXPECT_FALSE(b.failed());
    return out;
  };
  EXPECT_EQ(pages(), (std::vector<std::string>{"3:c 2 1 ", "2:20 30 ", "2:x@5 y@2 "}));

  // The queue's second element becomes a text; a position past its end changes nothing.
  for (const auto& [position, answer] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 0}}) {
    Request w;
    w.U32(3).U32(0).U32(position).U32(0).U32(1).Text("new");
    Bytes b = c.Ask(17, w);
    EXPECT_EQ(b.U32(), answer) << position;
  }
  EXPECT_EQ(pages()[1], "2:20 new ");
  c.Send(4);
  run.Finish();
}

// The console copy keeps whole lines only: once the next line would pass its 32 KiB, that
// line is dropped and the log holds what came before it.
TEST(DebuggerE2E, TheConsoleCopyDropsWholeLinesOnceItIsFull) {
  using namespace bytecode_e2e::text;
  constexpr int kLine = 999;  // characters of each line before its newline
  BytecodeGame g;
  datafile::ObjectRecord o;
  o.name = "o_talker";
  o.events.push_back({datafile::kEvStep, 0,
                      g.Code("gml_Object_o_talker_Step_0", Show(CallWith("string_repeat", {S("x"), I(kLine)})))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  DebuggedRun run(g);
  Client c;
  ASSERT_TRUE(Attach(run, c));
  ReadStatus(c, 1);  // empties the log
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // far more than 32 KiB of lines
  c.Send(3);
  const std::string log = ReadStatus(c, 2).log;
  EXPECT_LT(log.size(), 32767u);
  EXPECT_GT(log.size(), 32767u - (kLine + 1));
  EXPECT_EQ(log.size() % (kLine + 1), 0u);
  EXPECT_EQ(log.find_first_not_of("x\n"), std::string::npos);
  for (size_t at = kLine; at < log.size(); at += kLine + 1) EXPECT_EQ(log[at], '\n') << at;
  c.Send(4);
  run.Finish();
}

// ---- picking ---------------------------------------------------------------------------------
// The e2e game's mouse driver holds the window's left button where ds_list 0 says; the
// debugger writes that list through the link.
void SetMouse(Client& c, int x, int y, bool held) {
  const double values[] = {double(x), double(y), held ? 1.0 : 0.0};
  for (uint32_t i = 0; i < 3; ++i) {
    Request r;
    r.U32(0).U32(0).U32(i).U32(0).U32(0).Raw(&values[i], 8);
    EXPECT_EQ(c.Ask(17, r).U32(), 1u) << i;
  }
}

// Lets a few frames run with the mouse as set, then holds the game and answers the picked
// instance (alone and inside a batch, which must agree).
int32_t PickWhileHeld(Client& c, int x, int y, bool held) {
  c.Send(4);
  SetMouse(c, x, y, held);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  c.Send(3);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const int32_t alone = c.Ask(15).S32();
  Request batch;
  batch.U32(1).U32(15);
  Bytes b = c.Ask(19, batch);
  EXPECT_EQ(b.U32(), 1u);
  EXPECT_EQ(b.U32(), 15u);
  EXPECT_EQ(b.S32(), alone);
  return alone;
}

TEST(DebuggerE2E, AClickWhileTheGameIsHeldPicksTheInstanceUnderThePointer) {
  BytecodeGame g;
  g.exe = E2E_GAME_EXE;
  for (const char* name : e2egame::kCodeNames) g.w.addCode(name);
  const std::vector<uint32_t> pixels(16 * 16, 0xFF00FF00u);
  datafile::TexturePacker packer;
  const int image = packer.add(16, 16, pixels.data());
  const std::vector<int> entries = packer.addTo(g.w);
  datafile::SpriteRecord sprite = datafile::BitmapSpriteRecord("spr_box", 16, 16, {pixels.data()});
  sprite.frames.push_back(entries[size_t(image)]);
  datafile::ObjectRecord target, mouse;
  target.name = "o_target";
  target.spriteWord = static_cast<uint32_t>(datafile::AddSprite(g.w, sprite));
  mouse.name = "o_mouse";
  int mouseCode = 0;
  while (std::string(e2egame::kCodeNames[mouseCode]) != "e2e_mouse") ++mouseCode;
  mouse.events.push_back({datafile::kEvStep, 0, mouseCode});
  datafile::RoomRecord room;
  room.name = "rm_main";
  room.instances.push_back({.x = 0, .y = 0, .object = datafile::AddObject(g.w, mouse), .id = 100001});
  room.instances.push_back({.x = 0, .y = 0, .object = datafile::AddObject(g.w, target), .id = 100002});
  datafile::AddRoom(g.w, room);
  DebuggedRun run(g);
  Client c;
  ASSERT_TRUE(Attach(run, c));
  EXPECT_EQ(c.Ask(15).S32(), -1);  // nothing picked yet
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the driver's list exists

  struct Step {
    int x, y;
    bool held;
    int32_t picked;
  } steps[] = {
      {4, 4, true, 100002},     // pressed over the target (the driver has no shape)
      {4, 4, false, 100002},    // a release picks nothing
      {300, 200, true, -1},     // pressed over empty space
      {4, 4, true, -1},         // held on, even over the target: no new pick
      {4, 4, false, -1},
      {4, 4, true, 100002},
  };
  for (const Step& s : steps) EXPECT_EQ(PickWhileHeld(c, s.x, s.y, s.held), s.picked) << s.x << "," << s.y << " " << s.held;
  c.Send(4);
  const e2e::RunResult r = run.Finish();
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

// ---- graphics ------------------------------------------------------------------------------
namespace graphics {

using namespace bytecode_e2e::text;

constexpr int kSurfaceWidth = 8, kSurfaceHeight = 4;
constexpr uint32_t kRed = 0x0000ff, kLime = 0x00ff00;
constexpr uint32_t kAlphaRef = 77;

// The painter makes a red surface (self.0) once; each Draw event sets a colour, an alpha
// and the alpha-test reference, then calls scr_mark (where the test's breakpoint holds it).
struct PainterGame {
  BytecodeGame g;
  PainterGame() {
    g.w.setVariableCounts(0, 1, 0);
    g.w.addVariable("surface", -1, 0);
    g.w.addScript("scr_mark", static_cast<uint32_t>(g.Code("gml_Script_scr_mark", "    push.i.i 0\n    conv.i.v\n    ret.v\n")));
    datafile::ObjectRecord o;
    o.name = "o_painter";
    std::string create = Store(CallWith("surface_create", {I(kSurfaceWidth), I(kSurfaceHeight)}), 0);
    create += Drop(CallWith("surface_set_target", {Self(0)}));
    create += Drop(CallWith("draw_clear", {I(kRed)}));
    create += Drop(Call("surface_reset_target", 0));
    o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_painter_Create_0", create)});
    std::string draw = Drop(CallWith("draw_set_colour", {I(kLime)}));
    draw += Drop(CallWith("draw_set_alpha", {"    push.d 0.5\n    conv.d.v\n"}));
    draw += Drop(CallWith("gpu_set_alphatestref", {I(kAlphaRef)}));
    draw += Drop(Call("scr_mark", 0));
    o.events.push_back({datafile::kEvDraw, 0, g.Code("gml_Object_o_painter_Draw_0", draw)});
    g.AddRoomWith(datafile::AddObject(g.w, o));
  }
};

// The instance's variable 0 (the surface id).
int32_t SurfaceOf(Client& c) {
  Request r;
  r.U32(1).U32(kInstanceId);
  Bytes b = c.Ask(7, r);
  b.Skip(8);
  if (b.U32() != 1) return -1;
  b.Skip(kInstanceRecordHead);
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) {
    const int32_t id = b.S32();
    const double v = b.Number();
    if (id == 100000) return static_cast<int32_t>(v);
  }
  return -1;
}

struct GraphicsState {
  std::vector<uint32_t> words;  // the 38 words after their count
  int32_t textures = 0;
  int32_t applicationSurface = 0;
  std::vector<uint32_t> surfaces;
};

// A paused game-state read asking for the graphics state (bit 1) and the surfaces (bit 2).
GraphicsState ReadGraphics(Client& c) {
  Request r;
  r.U32(2 | 4);
  Bytes b = c.Ask(11, r);
  GraphicsState s;
  EXPECT_EQ(b.U32(), 1u);  // paused
  b.Skip(4 + 8);
  b.U64();
  b.Skip(4 * 3);
  EXPECT_EQ(b.U32(), 0u);  // locals not asked
  EXPECT_EQ(b.U32(), 0u);  // no self record
  EXPECT_EQ(b.U32(), 0xffffffffu);  // no call stack
  EXPECT_EQ(b.U32(), 0u);  // no globals
  b.Text();                // log
  b.Skip(6 * 4);           // container counts
  EXPECT_EQ(b.U32(), 0u);  // no instance list
  for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) s.words.push_back(b.U32());
  s.textures = b.S32();
  if (s.textures > 0) {
    s.applicationSurface = b.S32();
    for (uint32_t n = b.U32(); n > 0 && !b.failed(); --n) s.surfaces.push_back(b.U32());
  }
  b.Text();  // error text
  EXPECT_FALSE(b.failed());
  EXPECT_EQ(b.Left(), 0u);
  return s;
}

struct Pixels {
  int32_t texture = -1, surface = -1;
  uint32_t width = 0, height = 0;
  std::string bytes;
};

std::vector<Pixels> ReadPixels(Client& c, const std::vector<std::pair<int32_t, uint32_t>>& asks) {
  Request r;
  r.U32(static_cast<uint32_t>(asks.size()));
  for (const auto& [id, isTexture] : asks) r.U32(static_cast<uint32_t>(id)).U32(isTexture);
  Bytes b = c.Ask(18, r);
  std::vector<Pixels> out;
  EXPECT_EQ(b.U32(), asks.size());
  for (size_t i = 0; i < asks.size() && !b.failed(); ++i) {
    Pixels p;
    p.texture = b.S32();
    if (p.texture != -1) {
      p.surface = b.S32();
      p.width = b.U32();
      p.height = b.U32();
      const uint32_t n = b.U32();
      EXPECT_EQ(n, p.width * p.height * 4);
      for (uint32_t k = 0; k < n; ++k) p.bytes += static_cast<char>(b.Take8());
    }
    out.push_back(p);
  }
  EXPECT_FALSE(b.failed());
  return out;
}

}  // namespace graphics

TEST(DebuggerE2E, APausedGameShowsItsDrawStateSurfacesAndTheirPixels) {
  using namespace graphics;
  PainterGame game;
  DebuggedRun run(game.g);
  Client c;
  ASSERT_TRUE(Attach(run, c));
  const uint64_t mark = ReadStructure(c.Ask(2)).scripts["scr_mark"];
  ASSERT_NE(mark, 0u);
  SetBreakpoint(c, mark, true);
  ASSERT_TRUE(WaitPaused(c).paused);

  // The draw state the Draw event set: the render states 1 to 35, colour, alpha, 3D mode.
  const GraphicsState s = ReadGraphics(c);
  ASSERT_EQ(s.words.size(), 38u);
  EXPECT_EQ(s.words[10 - 1], kAlphaRef);
  EXPECT_EQ(s.words[35], (127u << 24) | kLime);
  EXPECT_EQ(s.words[36], 127u);
  EXPECT_EQ(s.words[37], 0u);
  // The surface list: the application surface and the painter's.
  const int32_t surface = SurfaceOf(c);
  ASSERT_GE(surface, 0);
  EXPECT_GT(s.textures, 0);
  EXPECT_NE(std::find(s.surfaces.begin(), s.surfaces.end(), static_cast<uint32_t>(surface)), s.surfaces.end());
  EXPECT_NE(std::find(s.surfaces.begin(), s.surfaces.end(), static_cast<uint32_t>(s.applicationSurface)),
            s.surfaces.end());

  // The surface's pixels, then the same image by its texture; what names nothing is -1.
  const std::vector<Pixels> first = ReadPixels(c, {{surface, 0}, {surface + 1000, 0}, {-7, 1}});
  ASSERT_EQ(first.size(), 3u);
  const Pixels& red = first[0];
  EXPECT_EQ(red.surface, surface);
  EXPECT_EQ(red.width, static_cast<uint32_t>(kSurfaceWidth));
  EXPECT_EQ(red.height, static_cast<uint32_t>(kSurfaceHeight));
  std::string redPixels;
  for (int i = 0; i < kSurfaceWidth * kSurfaceHeight; ++i) redPixels += std::string("\xff\x00\x00\xff", 4);
  EXPECT_EQ(red.bytes, redPixels);
  EXPECT_EQ(first[1].texture, -1);
  EXPECT_EQ(first[2].texture, -1);
  ASSERT_GE(red.texture, 0);
  const std::vector<Pixels> byTexture = ReadPixels(c, {{red.texture, 1}});
  ASSERT_EQ(byTexture.size(), 1u);
  EXPECT_EQ(byTexture[0].texture, red.texture);
  EXPECT_EQ(byTexture[0].surface, -1);
  EXPECT_EQ(byTexture[0].bytes.substr(0, 4), std::string("\xff\x00\x00\xff", 4));

  SetBreakpoint(c, mark, false);
  c.Send(4);
  const e2e::RunResult r = run.Finish();
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

}  // namespace
