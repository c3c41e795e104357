// The garbage collector as objects and values need it: its object table, its passes, its
// roots and its barriers. The collector fills it (GC_Install, from ScriptObjects_Install).
//
// A missing entry: there is no collector; objects stay out of its table, it is never on,
// and the roots and barriers cost nothing but the call.
#pragma once
#include <cstdint>

#include "core/script_objects.h"

class VXObjectBase;

struct Collector {
  int32_t (*addObject)(VXObjectBase* object);  // the table index; -1
  void (*removeObject)(VXObjectBase* object);
  int32_t (*currentPass)();  // 0
  bool (*enabled)();         // false
  void (*widenRange)(int32_t generation, int32_t index);
  void (*rootPush)(VXObjectBase* object);
  void (*rootPop)();
  void (*writeBarrier)(VXObjectBase* stored);  // an object stored into a value
  void (*arrayBarrier)();  // an array stored into a value (the container: the root top)
  void (*fullCollect)();  // the game ends: unreachable objects are freed
  void (*registerGlobal)(VXObjectBase* global);  // the loaded game's global object
};

// The live contract. The value paths call the barrier rows: read the global (a load).
extern Collector g_Collector;
const Collector& Collector_Default();
void Collector_Set(const Collector& collector);

// The container the collector's barrier rows would charge right now (its innermost root),
// null when there is none. The collector keeps it up to date; the value paths and the
// interpreter test it before calling the barrier and root rows, so a store or a builtin
// call outside any container costs no call.
extern VXObjectBase* g_CollectorBarrierTarget;
// The one writer of g_CollectorBarrierTarget: it keeps the member reads' guard bit too.
inline void Collector_SetBarrierTarget(VXObjectBase* target) {
  g_CollectorBarrierTarget = target;
  g_MemberReadGuard = static_cast<uint8_t>((g_MemberReadGuard & ~kMemberReadsBarrier) | (target ? kMemberReadsBarrier : 0));
}
