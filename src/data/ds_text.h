// The text form of the six data-structure kinds (ds_*_write / ds_*_read): a little-endian
// byte record shown as upper-case hexadecimal, which games keep in ini and save files.
// Each kind writes its current version and reads that and the one before it.
#pragma once
#include <cstdint>

#include "core/builtins.h"

class CStream;
struct RValue;
class CDS_List;
class CDS_Map;
class CDS_Grid;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;

// Record versions: the writers use the first, the readers also take the second.
constexpr int32_t kDsTextStack = 102, kDsTextStackOld = 101;
constexpr int32_t kDsTextQueue = 202, kDsTextQueueOld = 201;
constexpr int32_t kDsTextList = 302, kDsTextListOld = 301;
constexpr int32_t kDsTextMap = 402, kDsTextMapOld = 401;
constexpr int32_t kDsTextPriority = 502, kDsTextPriorityOld = 501;
constexpr int32_t kDsTextGrid = 602, kDsTextGridOld = 601;

// Value read modes: the current encoding, a script-requested legacy encoding (a real then
// a text, read as the text), and the encoding of the older record versions.
enum DsTextMode { DsText_Current = 0, DsText_Legacy = 1, DsText_OldVersion = 2 };

// One value: its kind (nested-structure marks never written), then its payload.
void DsText_WriteValue(CStream* stream, const RValue* value);
// Releases what `value` held, then reads one value. False when the record was malformed
// (a count beyond the bytes left, nesting too deep); the value is then undefined.
bool DsText_ReadValue(RValue* value, CStream* stream, int mode);

// New String_Alloc texts (String_Free); null for a record of no bytes.
char* DsText_WriteList(const CDS_List* list);
char* DsText_WriteMap(const CDS_Map* map);
char* DsText_WriteGrid(CDS_Grid* grid);
char* DsText_WriteStack(const CDS_Stack* stack);
char* DsText_WriteQueue(const CDS_Queue* queue);
char* DsText_WritePriority(const CDS_Priority* priority);

// True when the text was accepted. A rejected text leaves the container as it was, except
// a map, which is always cleared first.
bool DsText_ReadList(CDS_List* list, const char* text, bool legacy);
bool DsText_ReadMap(CDS_Map* map, const char* text, bool legacy);
bool DsText_ReadGrid(CDS_Grid* grid, const char* text, bool legacy);
bool DsText_ReadStack(CDS_Stack* stack, const char* text, bool legacy);
bool DsText_ReadQueue(CDS_Queue* queue, const char* text, bool legacy);
bool DsText_ReadPriority(CDS_Priority* priority, const char* text, bool legacy);

// The builtins, for the ds_* registration tables.
BUILTIN(F_DsListWrite);
BUILTIN(F_DsListRead);
BUILTIN(F_DsMapWrite);
BUILTIN(F_DsMapRead);
BUILTIN(F_DsGridWrite);
BUILTIN(F_DsGridRead);
BUILTIN(F_DsStackWrite);
BUILTIN(F_DsStackRead);
BUILTIN(F_DsQueueWrite);
BUILTIN(F_DsQueueRead);
BUILTIN(F_DsPriorityWrite);
BUILTIN(F_DsPriorityRead);
