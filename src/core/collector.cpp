/*
 * Holds the live collector table, which starts as a copy of do-nothing defaults, so callers need
 * no null test before a collector is installed. Collector_Set replaces the whole table, not single
 * rows.
 */
#include "core/collector.h"

namespace {

constexpr Collector kDefault = {
    .addObject = [](VXObjectBase*) { return int32_t(-1); },
    .removeObject = [](VXObjectBase*) {},
    .currentPass = [] { return int32_t(0); },
    .enabled = [] { return false; },
    .widenRange = [](int32_t, int32_t) {},
    .rootPush = [](VXObjectBase*) {},
    .rootPop = [] {},
    .writeBarrier = [](VXObjectBase*) {},
    .arrayBarrier = [] {},
    .fullCollect = [] {},
    .registerGlobal = [](VXObjectBase*) {},
};

}  // namespace

Collector g_Collector = kDefault;
VXObjectBase* g_CollectorBarrierTarget = nullptr;

const Collector& Collector_Default() { return kDefault; }
void Collector_Set(const Collector& collector) { g_Collector = collector; }
