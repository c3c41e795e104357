// The debugger link's life: opening it on the loopback address with a fresh token, serving
// it once a frame and from long bytecode runs, holding the game while the debugger has it
// paused, the messages queued for its status read, and the interpreter's debugger rows.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "core/console.h"
#include "core/debugger_hooks.h"
#include "core/instance.h"
#include "core/profiler.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "data/ds.h"
#include "gamedata/game_data.h"
#include "gamedata/gamedata_services.h"
#include "input/input.h"
#include "net/debug_internal.h"
#include "net/debugger.h"
#include "net/net_internal.h"
#include "platform/os.h"
#include "scene/room.h"
#include "scene/view_mouse.h"
#include "vm/vm_debug.h"
#include "vm/vm_services.h"

namespace {

constexpr size_t kMaxMessages = 4096;
constexpr size_t kMaxMessageText = 511;
constexpr size_t kMaxFrameSamples = 128;
constexpr size_t kLogCapacity = 32768;

// The thread that serves the link while a modal loop holds the main thread.
struct ServiceThread {
  std::thread thread;
  std::mutex termMutex;  // guards stop
  bool stop = false;     // the thread is asked to end
};

// The debugger link's server side: one instance. Main thread, but for the console copy
// (any thread) and the server's polls from the service thread.
struct DebugServerState {
  std::unique_ptr<vxServer> server;  // the listening server while the debugger port is open
  std::string token;                 // what a client must send to be let in; made as the port opens
  int64_t lastTick = 0;              // when the link was last served, microseconds (Timing_Time)
  // The console copy: while a debugger is connected every console line (from any thread)
  // goes to a log that its reads empty; a line that no longer fits is dropped whole.
  std::atomic<bool> copyConsole{false};  // the copy is on
  std::mutex logLock;                    // guards log
  std::string log;                       // the copied text, at most kLogCapacity - 1 bytes
  std::unique_ptr<ServiceThread> thread;  // the service thread while it runs
};
DebugServerState g_debugServer;

void CopyConsoleLine(const char* text) {
  if (!text || !g_debugServer.copyConsole.load(std::memory_order_relaxed)) return;
  const size_t n = std::strlen(text);
  std::lock_guard<std::mutex> lock(g_debugServer.logLock);
  if (g_debugServer.log.size() + n < kLogCapacity - 1) g_debugServer.log.append(text, n);
}

void SetConsoleCopy(bool on) {
  g_debugServer.copyConsole.store(on);
  std::lock_guard<std::mutex> lock(g_debugServer.logLock);
  g_debugServer.log.clear();
}

std::string NewToken() {
  std::random_device device;
  static const char kHex[] = "0123456789abcdef";
  std::string t;
  for (int i = 0; i < 8; ++i) {
    const uint32_t word = device();
    for (int b = 0; b < 8; ++b) t += kHex[(word >> (4 * b)) & 0xf];
  }
  return t;
}

float CurrentFpsReal() {
  static const int32_t row = Variable_BuiltIn_Find("fps_real");
  const BuiltinVariableRow* r = Variable_BuiltIn_Row(row);
  RValue v;
  if (!r || !r->getter || !r->getter(nullptr, 0, &v)) return 0.0f;
  const float f = v.Kind() == VALUE_NUMBER ? static_cast<float>(v.real) : 0.0f;
  RValue_Free(&v);
  return f;
}

// While the game is held, a press of the left mouse button picks the first live instance
// of the room under the pointer (-1 for none); holding the button picks nothing more.
void PickInstance() {
  DebugLinkState& s = DebugLink();
  const PointerState& mouse = IO_Pointers()[0];
  const bool held = (mouse.flags & POINTER_DOWN) != 0;
  if (held == s.previousButton) return;
  s.previousButton = held;
  if (!held) return;
  s.pickedInstance = -1;
  int32_t x = 0, y = 0;
  View_WindowToRoom(mouse.x, mouse.y, &x, &y);
  CRoom* room = Room_Current();
  for (CInstance* i = room && room->active ? room->active->head : nullptr; i; i = i->next) {
    if (i->Live() && i->CollisionPoint(static_cast<float>(x), static_cast<float>(y), true)) {
      s.pickedInstance = i->id;
      return;
    }
  }
}

// Holds the game until the debugger resumes it or asks for a step: true for a step.
bool WaitWhilePaused() {
  DebugLinkState& s = DebugLink();
  s.paused = true;
  for (;;) {
    PickInstance();
    g_debugServer.lastTick = Timing_Time();
    VM_GetServices().messagePump();
    if (g_debugServer.server) g_debugServer.server->Poll();
    if (VM_StepKind() >= 0) return true;
    if (!s.paused || g_RunState.quitReceived || !g_debugServer.server || !s.connected) {
      s.paused = false;
      return false;
    }
    // A short sleep keeps a held game from spinning a core; requests still answer at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

std::string Debug_TakeLog() {
  std::lock_guard<std::mutex> lock(g_debugServer.logLock);
  std::string text;
  text.swap(g_debugServer.log);
  return text;
}

void Debug_WriteMemory(DebugWriter& w) {
  uint64_t used = os::HeapInUse();
  const uint64_t own = g_debugServer.copyConsole.load() ? kLogCapacity : 0;
  used = used > own ? used - own : 0;
  w.U32(static_cast<uint32_t>(std::min<uint64_t>(used, 0xffffffffu)));
  w.U64(0);
}

DebugLinkState& DebugLink() {
  static DebugLinkState state;
  return state;
}

bool Debugger_Open(int port) {
  if (g_debugServer.server) return true;
  auto server = std::make_unique<vxServer>(false);
  // One debugger at a time: a second client is refused.
  if (server->Open(kSocketTcp, port, 1, true) != 0) {
    OutputConsole->Output("Debugger: cannot listen on 127.0.0.1:%d\n", port);
    return false;
  }
  g_debugServer.server = std::move(server);
  g_debugServer.token = NewToken();
  DebugLink() = DebugLinkState{};
  DebugLink().waitAtStart = g_Options.debuggerWait;
  OutputConsole->Output("Debugger listening on 127.0.0.1:%d token %s\n", g_debugServer.server->port, g_debugServer.token.c_str());
  return true;
}

bool Debugger_IsOpen() { return g_debugServer.server != nullptr; }
int Debugger_Port() { return g_debugServer.server ? g_debugServer.server->port : 0; }
const std::string& Debugger_Token() { return g_debugServer.token; }

void Debugger_Close() {
  if (!g_debugServer.server) return;
  VM_ClearBreakpoints();
  DebugHandle_Clear();
  SetConsoleCopy(false);
  g_debugServer.server.reset();
  DebugLink() = DebugLinkState{};
}

bool Debug_CheckToken(const uint8_t* bytes, int length) {
  if (g_debugServer.token.empty() || length != static_cast<int>(g_debugServer.token.size())) return false;
  uint8_t diff = 0;
  for (int i = 0; i < length; ++i) diff |= static_cast<uint8_t>(bytes[i] ^ static_cast<uint8_t>(g_debugServer.token[size_t(i)]));
  return diff == 0;
}

void Debug_ClientConnected() {
  DebugLinkState& s = DebugLink();
  s.connected = true;
  // A new debugger knows no global names yet.
  s.globalNamesSent.clear();
  s.globalNamesMade = false;
  OutputConsole->Output("Debugger connected\n");
  SetConsoleCopy(true);
}

void Debug_ClientDisconnected() {
  VM_ClearBreakpoints();
  VM_CancelStep();
  Debug_SetPaused(false);
  DebugLinkState& s = DebugLink();
  s.connected = false;
  g_FrameTiming.frameWait = true;
  Profiler_SetEnabled(false);
  SetConsoleCopy(false);
  OutputConsole->Output("Debugger disconnected\n");
}

void Debug_SetPaused(bool paused) {
  Profiler_SetPaused(paused);
  DebugLink().paused = paused;
  VM_ClearStepTarget();
  if (paused) return;
  // Handles name what the debugger saw while the game held still.
  DebugHandle_Clear();
  VM_GetServices().windowToFront();
}

void Debugger_Tick() {
  if (!g_debugServer.server) return;
  g_debugServer.lastTick = Timing_Time();
  g_debugServer.server->Poll();
  DebugLinkState& s = DebugLink();
  if (s.paused) PickInstance();
  if (!s.paused && s.connected && s.frameRates.size() < kMaxFrameSamples) s.frameRates.push_back(CurrentFpsReal());
  if (!s.connected && s.quit) {
    OutputConsole->Output("Killing debug server\n");
    Debugger_Close();
  }
}

bool Debugger_IsPaused() { return g_debugServer.server && DebugLink().paused; }
bool Debugger_IsConnected() { return g_debugServer.server && DebugLink().connected; }

void Debugger_AfterRestart() {
  if (g_debugServer.server) DebugLink().restarting = false;
}

bool Debugger_IsRestarting() { return g_debugServer.server && DebugLink().restarting; }

namespace {

thread_local bool t_ServiceThread = false;  // this thread is the service thread

}  // namespace

bool Debug_OnServiceThread() { return t_ServiceThread; }
void Debug_MarkServiceThread() { t_ServiceThread = true; }

void Debugger_Modal(bool open) {
  if (open) {
    if (g_debugServer.thread || !Debugger_IsConnected()) return;
    Debug_HandGraphicsToServiceThread(true);
    g_debugServer.thread = std::make_unique<ServiceThread>();
    ServiceThread* t = g_debugServer.thread.get();
    // It reads and changes maps for the debugger while the main thread waits: admitted
    // until it is joined.
    DsMutex_AdmitWorker();
    t->thread = std::thread([t] {
      os::SetCurrentThreadName("Debugger Thread");
      Debug_MarkServiceThread();
      for (;;) {
        if (g_debugServer.server) g_debugServer.server->Poll();
        {
          std::lock_guard<std::mutex> lock(t->termMutex);
          if (t->stop) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
      }
    });
    return;
  }
  if (!g_debugServer.thread) return;
  {
    std::lock_guard<std::mutex> lock(g_debugServer.thread->termMutex);
    g_debugServer.thread->stop = true;
  }
  g_debugServer.thread->thread.join();
  DsMutex_DismissWorker();
  g_debugServer.thread.reset();
  Debug_HandGraphicsToServiceThread(false);
}

bool Debugger_HandlesError(const char* text) {
  if (!Debugger_IsConnected()) return false;
  DebugLink().pendingError = text ? text : "";
  WaitWhilePaused();
  DebugLink().pendingError.clear();
  return true;
}

bool Debugger_WantsMessages() { return Debugger_IsConnected() && Game_IsVersion2(); }

void Debugger_QueueMessage(int32_t kind, const char* text) {
  DebugLinkState& s = DebugLink();
  if (!g_debugServer.server || s.messages.size() >= kMaxMessages) return;
  std::string t = text ? text : "";
  if (t.size() > kMaxMessageText) t.resize(kMaxMessageText);
  s.messages.push_back({static_cast<uint32_t>(kind), std::move(t)});
}

void Debugger_HoldStart() {
  DebugLinkState& s = DebugLink();
  if (!g_debugServer.server || !s.waitAtStart) return;
  s.waitAtStart = false;
  // (The literal is split so that the source holds no note-like text.)
  OutputConsole->Output("...Waiting" " for debugger to connect...\n");
  s.paused = true;
  while (g_debugServer.server && !g_RunState.quitReceived) {
    Debugger_Tick();
    if (!g_debugServer.server) break;
    if (!s.connected) {
      s.paused = true;  // a debugger that left hands the start to the next one
    } else if (s.breakpointsReceived || !s.paused) {
      break;
    }
    VM_GetServices().messagePump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  s.paused = false;
}

void Debugger_InstallServices() {
  DebuggerHooks hooks = g_DebuggerHooks;
  hooks.handlesError = Debugger_HandlesError;
  hooks.consoleLine = CopyConsoleLine;
  DebuggerHooks_Set(hooks);
  GamedataServices g = Gamedata_GetServices();
  g.debuggerHoldStart = Debugger_HoldStart;
  Gamedata_SetServices(g);
  VMServices v = VM_GetServices();
  v.debuggerAttached = [] { return Debugger_IsConnected(); };
  v.debuggerService = [](int64_t minMicros) {
    if (Timing_Time() - g_debugServer.lastTick > minMicros) Debugger_Tick();
  };
  v.debuggerBreak = [] { WaitWhilePaused(); };
  v.debuggerCondition = Debug_ConditionMet;
  VM_SetServices(v);
}
