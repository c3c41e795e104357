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

void SetText(RValue& result, char* text) {
  RValue_SetString(&result, text ? text : "");
  String_Free(text);
}

// The legacy flag: only from a third argument, and only when it is above 0.
bool LegacyFlag(int argc, RValue* arg) { return argc == 3 && VXGI32(arg, 2) > 0; }

}  // namespace

BUILTIN(F_DsListWrite) {
  DS_NEED_ARGS(1);
  if (CDS_List* list = Lookup(g_DsLists, VXGI32(arg, 0))) SetText(result, DsText_WriteList(list));
}

BUILTIN(F_DsListRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  if (CDS_List* list = Lookup(g_DsLists, VXGI32(arg, 0)))
    DsText_ReadList(list, VXGS(arg, 1), LegacyFlag(given, arg));
}

BUILTIN(F_DsMapWrite) {
  DS_NEED_ARGS(1);
  DsMutexLock lock;
  if (CDS_Map* map = Lookup(g_DsMaps, VXGI32(arg, 0))) SetText(result, DsText_WriteMap(map));
}

BUILTIN(F_DsMapRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  DsMutexLock lock;
  if (CDS_Map* map = Lookup(g_DsMaps, VXGI32(arg, 0))) DsText_ReadMap(map, VXGS(arg, 1), LegacyFlag(given, arg));
}

BUILTIN(F_DsGridWrite) {
  DS_NEED_ARGS(1);
  if (CDS_Grid* grid = Lookup(g_DsGrids, VXGI32(arg, 0))) SetText(result, DsText_WriteGrid(grid));
}

BUILTIN(F_DsGridRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  if (CDS_Grid* grid = Lookup(g_DsGrids, VXGI32(arg, 0))) DsText_ReadGrid(grid, VXGS(arg, 1), LegacyFlag(given, arg));
}

BUILTIN(F_DsStackWrite) {
  DS_NEED_ARGS(1);
  if (CDS_Stack* stack = Lookup(g_DsStacks, VXGI32(arg, 0))) SetText(result, DsText_WriteStack(stack));
}

BUILTIN(F_DsStackRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  if (CDS_Stack* stack = Lookup(g_DsStacks, VXGI32(arg, 0)))
    DsText_ReadStack(stack, VXGS(arg, 1), LegacyFlag(given, arg));
}

BUILTIN(F_DsQueueWrite) {
  DS_NEED_ARGS(1);
  if (CDS_Queue* queue = Lookup(g_DsQueues, VXGI32(arg, 0))) SetText(result, DsText_WriteQueue(queue));
}

BUILTIN(F_DsQueueRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  if (CDS_Queue* queue = Lookup(g_DsQueues, VXGI32(arg, 0)))
    DsText_ReadQueue(queue, VXGS(arg, 1), LegacyFlag(given, arg));
}

BUILTIN(F_DsPriorityWrite) {
  DS_NEED_ARGS(1);
  if (CDS_Priority* p = Lookup(g_DsPriorities, VXGI32(arg, 0))) SetText(result, DsText_WritePriority(p));
}

BUILTIN(F_DsPriorityRead) {
  const int given = argc;
  DS_NEED_ARGS(2);
  // This one reads its flag as a bool.
  bool legacy = given == 3 && VXGB(arg, 2);
  if (CDS_Priority* p = Lookup(g_DsPriorities, VXGI32(arg, 0))) DsText_ReadPriority(p, VXGS(arg, 1), legacy);
}
