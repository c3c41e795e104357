#include "shell/main_thread.h"

#include <atomic>
#include <cstdint>

#include "core/run_state.h"
#include "platform/os.h"
#include "shell/shell_state.h"

namespace {

// The thread whose mark matches the current generation is the main thread. A mark is
// per thread, so it cannot be a field of a shared record.
thread_local uint64_t t_MainMark = 0;

}  // namespace

void Run_SetMainThread() {
  g_RunState.mainThreadId = os::CurrentThreadId();
  t_MainMark = ++g_Shell.mainGeneration;
}

bool Run_IsMainThread() { return t_MainMark != 0 && t_MainMark == g_Shell.mainGeneration.load(std::memory_order_relaxed); }
