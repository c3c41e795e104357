// ds_*_write and ds_*_read. A bad index is reported as every ds builtin reports it; a
// rejected text is not reported (the reader's answer is not given to the script).
#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/ds_internal.h"
#include "data/ds_text.h"
#include "data/ds_types.h"

namespace {

template <class T>
T* Lookup(DsSlotTable<T>& table, int32_t index) {
  T* c = table.Get(index);
  if (!c) Ds_ReportMissing();
  return c;
}

void SetText(RValue& Result, char* text) {
  RValue_SetString(&Result, text ? text : "");
  String_Free(text);
}

// The legacy flag: only from a third argument, and only when it is above 0.
bool LegacyFlag(int argc, RValue* arg) { return argc == 3 && VXGI32(arg, 2) > 0; }

}  // namespace

DS_BUILTIN(DsListWrite) {
  DS_NEED_ARGS(1);
  if (CDS_List* list = Lookup(g_DsLists, VXGI32(arg, 0))) SetText(Result, DsText_WriteList(list));
}

DS_BUILTIN(DsListRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  if (CDS_List* list = Lookup(g_DsLists, VXGI32(arg, 0)))
    DsText_ReadList(list, VXGS(arg, 1), LegacyFlag(given, arg));
}

DS_BUILTIN(DsMapWrite) {
  DS_NEED_ARGS(1);
  DsMutexLock lock;
  if (CDS_Map* map = Lookup(g_DsMaps, VXGI32(arg, 0))) SetText(Result, DsText_WriteMap(map));
}

DS_BUILTIN(DsMapRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  DsMutexLock lock;
  if (CDS_Map* map = Lookup(g_DsMaps, VXGI32(arg, 0))) DsText_ReadMap(map, VXGS(arg, 1), LegacyFlag(given, arg));
}

DS_BUILTIN(DsGridWrite) {
  DS_NEED_ARGS(1);
  if (CDS_Grid* grid = Lookup(g_DsGrids, VXGI32(arg, 0))) SetText(Result, DsText_WriteGrid(grid));
}

DS_BUILTIN(DsGridRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  if (CDS_Grid* grid = Lookup(g_DsGrids, VXGI32(arg, 0))) DsText_ReadGrid(grid, VXGS(arg, 1), LegacyFlag(given, arg));
}

DS_BUILTIN(DsStackWrite) {
  DS_NEED_ARGS(1);
  if (CDS_Stack* stack = Lookup(g_DsStacks, VXGI32(arg, 0))) SetText(Result, DsText_WriteStack(stack));
}

DS_BUILTIN(DsStackRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  if (CDS_Stack* stack = Lookup(g_DsStacks, VXGI32(arg, 0)))
    DsText_ReadStack(stack, VXGS(arg, 1), LegacyFlag(given, arg));
}

DS_BUILTIN(DsQueueWrite) {
  DS_NEED_ARGS(1);
  if (CDS_Queue* queue = Lookup(g_DsQueues, VXGI32(arg, 0))) SetText(Result, DsText_WriteQueue(queue));
}

DS_BUILTIN(DsQueueRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  if (CDS_Queue* queue = Lookup(g_DsQueues, VXGI32(arg, 0)))
    DsText_ReadQueue(queue, VXGS(arg, 1), LegacyFlag(given, arg));
}

DS_BUILTIN(DsPriorityWrite) {
  DS_NEED_ARGS(1);
  if (CDS_Priority* p = Lookup(g_DsPriorities, VXGI32(arg, 0))) SetText(Result, DsText_WritePriority(p));
}

DS_BUILTIN(DsPriorityRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  // This one reads its flag as a bool.
  bool legacy = given == 3 && VXGB(arg, 2);
  if (CDS_Priority* p = Lookup(g_DsPriorities, VXGI32(arg, 0))) DsText_ReadPriority(p, VXGS(arg, 1), legacy);
}
