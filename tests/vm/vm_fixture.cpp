// The test builtins of the interpreter tests.
#include "vm_fixture.h"

namespace {

int g_Calls = 0;

// vm_sum(a, b, ...): the sum of its number arguments.
void F_VmSum(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  double sum = 0;
  for (int i = 0; i < argc; ++i) sum += VXGR(arg, i);
  RValue_Free(&Result);
  RValue_MakeReal(&Result, sum);
}

// vm_count(): counts its calls (shows whether code ran at all).
void F_VmCount(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  ++g_Calls;
  RValue_Free(&Result);
  RValue_MakeReal(&Result, g_Calls);
}

// vm_run(code index): runs another unit of the loaded file from inside a builtin.
void F_VmRun(RValue& Result, CInstance* self, CInstance* other, int, RValue* arg) {
  CCode unit(VXGI32(arg, 0), 0);
  RValue_Free(&Result);
  RValue_MakeUnset(&Result);
  VM_ExecuteCode(&unit, self, other, &Result);
  VM_ReleaseDecode(unit.code);
}

// vm_room(): records the bytes of stack memory below its arguments, the least of the run.
int64_t g_LeastRoom = INT64_MAX;
void F_VmRoom(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  if (g_VM.current) g_LeastRoom = std::min<int64_t>(g_LeastRoom, reinterpret_cast<uint8_t*>(arg) - g_VM.current->page);
  RValue_Free(&Result);
  RValue_MakeReal(&Result, 0);
}

// vm_undefined(): the undefined value.
void F_VmUndefined(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  RValue_Free(&Result);
  RValue_MakeUndefined(&Result);
}

}  // namespace

int VMTest_Calls() { return g_Calls; }
int64_t VMTest_TakeLeastRoom() {
  const int64_t least = g_LeastRoom;
  g_LeastRoom = INT64_MAX;
  return least;
}

void VMTest::RegisterBuiltins() {
  g_Calls = 0;
  Function_AddExtra("vm_sum", F_VmSum, -1);
  Function_AddExtra("vm_count", F_VmCount, 0);
  Function_AddExtra("vm_run", F_VmRun, 1);
  Function_AddExtra("vm_undefined", F_VmUndefined, 0);
  Function_AddExtra("vm_room", F_VmRoom, 0);
  VM_RegisterBuiltins();
}

const char* const kVMFibScript = R"(
    push.v argument.#0
    push.i.i 2
    set.i.v lt
    bf recurse
    push.v argument.#0
    ret.v
recurse:
    push.v argument.#0
    push.i.i 1
    sub.i.v
    call.i 100000 1
    push.v argument.#0
    push.i.i 2
    sub.i.v
    call.i 100000 1
    add.v.v
    ret.v
)";
