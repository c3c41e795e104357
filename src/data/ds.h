// The ds_* data structures as the rest of the runner sees them: index-based entry points
// for building and reading lists and maps (async results, JSON, HTTP), the grid cell
// accessors of translated game code, queue access, the shutdown clean-up, the counts
// of the debug report and the registration of every ds_* builtin.
//
// Script code names a container by a small integer index into one slot table per kind;
// a destroyed container's index is handed out again by the next creation of that kind.
// The classes themselves are in data/ds_types.h.
#pragma once
#include <cstdint>

struct RValue;
class CDS_List;
class CDS_Map;
class CDS_Grid;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;

// Kind numbers of ds_exists (the script constants ds_type_*).
constexpr int32_t DS_TYPE_MAP = 1;
constexpr int32_t DS_TYPE_LIST = 2;
constexpr int32_t DS_TYPE_STACK = 3;
constexpr int32_t DS_TYPE_QUEUE = 4;
constexpr int32_t DS_TYPE_GRID = 5;
constexpr int32_t DS_TYPE_PRIORITY = 6;

// "DsMutex": guards the map table, the contents of every map and the clearing of lists
// and maps, since worker threads build the maps of async events. Re-entrant for the
// thread that holds it. Grids, stacks, queues and priority queues are main-thread only,
// and so are the lists' contents (no worker makes or reads a list; the debugger's service
// thread reads them only while the main thread waits in a modal dialog), which the
// lists' quick forms rely on.
class DsMutexLock {
public:
  DsMutexLock();
  ~DsMutexLock();
  DsMutexLock(const DsMutexLock&) = delete;
  DsMutexLock& operator=(const DsMutexLock&) = delete;
};

// A thread other than the interpreter's that may take the lock (build or read maps, post
// async results) is admitted before it starts and dismissed once it has ended (joined),
// both by the interpreter's thread; a library that may call back from threads of its own
// is admitted for good. While none is admitted the interpreter's quick ds calls take no
// step of the lock. A thread that takes the lock unadmitted admits itself for good (and
// stops a build with asserts: its admission was missed).
void DsMutex_AdmitWorker();
void DsMutex_DismissWorker();

// Registers every ds_* builtin (ds_set_precision first, the grid family last).
void InitDSFunctions();
// Shutdown: destroys every container (maps first, with what they own, then lists,
// stacks, queues, grids, priority queues). The slot arrays and counts stay.
void Ds_FreeAll();
// True when `index` names a live container of kind `kind` (1 .. 6).
bool Ds_Exists(int32_t index, int32_t kind);

// Live counts for the resource report.
int32_t DsList_CountLive();
int32_t DsMap_CountLive();
int32_t DsQueue_CountLive();
int32_t DsGrid_CountLive();
int32_t DsPriority_CountLive();
int32_t DsStack_CountLive();

// The slot arrays (null slots included) and their counts, for the collector and for
// code that walks every container of a kind. Main thread.
CDS_Grid** DsGrid_GetTable(int32_t* count);
CDS_Priority** DsPriority_GetTable(int32_t* count);
CDS_Queue** DsQueue_GetTable(int32_t* count);
CDS_Stack** DsStack_GetTable(int32_t* count);

// Every script object held by a live container (values of kind object or accessor) and
// every array value (its elements may be objects), for the garbage collector's root walk.
void Ds_VisitObjectValues(void (*visit)(const RValue* value, void* context), void* context);

// The map of the async event and of the network event being delivered (-1 for none);
// Ds_FreeAll resets both.
extern int32_t AsyncEvent_CurrentMap;
extern int32_t Network_CurrentEventMap;

// ---- lists ---------------------------------------------------------------------------------
int32_t DsList_Create();
// The list, or null after reporting "Data structure with index does not exist.".
CDS_List* DsList_Get(int32_t index);
void DsList_AddInt64(int32_t list, int64_t value);
// Appends the map index as a number the list owns (destroyed with the list).
void DsList_AddMap(int32_t list, int32_t map);
void DsList_Clear(int32_t list);

// ---- maps ----------------------------------------------------------------------------------
// A new 256-bucket map; the index as a number. Any thread.
double DsMap_Create();
// The map or null, no report. Any thread; use the map itself under DsMutexLock.
CDS_Map* DsMap_Get(int32_t index);

// Builds a map of string keys off the table, then publishes it: the way worker threads
// post results. A null `text` stores `real`, else the text; a repeated key is skipped.
struct DsMapEntryInit {
  const char* key;
  double real;
  const char* text;
};
int32_t DsMap_CreateWithEntries(const DsMapEntryInit* entries, int32_t count);
// The same with `count` triples (const char* key, double real, const char* text) as
// arguments.
int32_t DsMap_CreateWithEntries(int32_t count, ...);

// Through ds_map_add (ds_map_add_list): an existing key is left as it is; a dead map
// index is reported as the builtin reports it.
void DsMap_AddReal(int32_t map, const char* key, double value);
void DsMap_AddInt(int32_t map, const char* key, int32_t value);
void DsMap_AddInt64(int32_t map, const char* key, int64_t value);
void DsMap_AddString(int32_t map, const char* key, const char* text);
void DsMap_AddList(int32_t map, const char* key, int32_t list);  // the map owns the list
void DsMap_Clear(int32_t map);
void DsMap_Destroy(int32_t map);
// For a map index the caller knows is live: add without an index check.
bool DsMap_InsertString(int32_t map, const char* key, const char* text);
bool DsMap_InsertReal(int32_t map, const char* key, double value);
// False for a null key or a dead index; else adds (an existing key stays) and true.
bool DsMap_TryAddReal(int32_t map, const char* key, double value);

// ---- grids ---------------------------------------------------------------------------------
int32_t DsGrid_Create(int32_t width, int32_t height);
// The cell accessors of translated game code (grid[# x, y]). With checks on, a dead
// index is the runtime error and a position outside is a console line, both giving
// undefined (storing nothing). With checks off nothing is reported, but an index or
// position outside still reads undefined and stores nothing.
RValue* DsGrid_Get(RValue* result, int32_t index, int32_t x, int32_t y);
void DsGrid_Set(int32_t index, int32_t x, int32_t y, const RValue* value);
// Release mode: `testing` false switches the checks of the accessors and of ds_grid_get /
// ds_grid_set off (and the mixed-kind warnings of the max / min builtins); the builtins'
// rows read the flag on each call. Checks start on.
void DsGrid_RegisterAccessors(bool testing);

// ---- queues --------------------------------------------------------------------------------
// As ds_queue_dequeue / ds_queue_size; a negative index does nothing (gives 0).
void DsQueue_Dequeue(int32_t queue, RValue* result);
int32_t DsQueue_Size(int32_t queue);

int32_t DsStack_Create();
