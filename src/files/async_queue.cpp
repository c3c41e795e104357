// The async request list. See async_queue.h.
#include "files/async_queue.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/threads.h"
#include "data/ds.h"
#include "files/buffer_table.h"

namespace {

// The async request list's state: one instance, read and written under Async_Mutex().
struct AsyncQueueState {
  HTTP_REQ_CONTEXT* head = nullptr;  // the first record of the list; null: empty
  int32_t nextId = 0;                // the id the next record or request gets; ids only grow
};
AsyncQueueState g_asyncQueue;

// Travels as the userData of a posted record and lives until AsyncEvent_Cleanup deletes it.
struct AsyncEventRecord {
  int32_t map;
  int32_t eventNumber;
  int32_t buffer;
};

// Allocated with malloc to match the free in the record's destructor. Null comes back for a null
// text or a failed allocation.
char* CopyText(const char* s) {
  if (!s) return nullptr;
  const size_t n = std::strlen(s) + 1;
  char* out = static_cast<char*>(std::malloc(n));
  if (out) std::memcpy(out, s, n);
  return out;
}

// Asks whether the map still exists because a posted map gets here twice: from Finish after its
// event, then from AsyncEvent_Cleanup.
void DestroyMap(int32_t map) {
  if (map >= 0 && DsMap_Get(map)) DsMap_Destroy(map);
}

// Performs the event the record produced, then ends the life of its map.
void Finish(void (*perform)(int32_t), int32_t number) {
  // A number of 59 or less skips the event, yet the map is still destroyed below.
  if (number > 59) perform(number);
  if (AsyncEvent_CurrentMap >= 0) {
    DestroyMap(AsyncEvent_CurrentMap);
    AsyncEvent_CurrentMap = -1;
  }
}

void PostRecord(int32_t map, int32_t number, int32_t buffer) {
  AsyncEventRecord* user = new AsyncEventRecord{map, number, buffer};
  // The constructor links the record while its status is still pending, so the lock is held until
  // the status is set. The constructor takes the same mutex again, which therefore has to be
  // re-entrant.
  MutexLock lock(Async_Mutex());
  HTTP_REQ_CONTEXT* r = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEvent_Process, AsyncEvent_Cleanup, user, true);
  r->status = ASYNC_COMPLETE;
}

}  // namespace

Mutex& Async_Mutex() {
  static Mutex* m = new Mutex("HttpMutex");
  return *m;
}

// ---- records ------------------------------------------------------------------------------------------
HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* requestName, int32_t size, AsyncProcessFn processFn,
                                   AsyncCleanupFn cleanupFn, void* user, bool atTail) {
  MutexLock lock(Async_Mutex());
  DsMutexLock ds;
  if (size > 0) {
    data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (data) std::memset(data, 0xFF, static_cast<size_t>(size));
  }
  // Follows the allocation, not the request: when malloc fails the size is 0 and matches the null
  // data.
  dataSize = data ? size : 0;
  // At the tail, records are met in the order they were made; at the head, the newest is met
  // first.
  if (atTail) {
    HTTP_REQ_CONTEXT** at = &g_asyncQueue.head;
    while (*at) at = &(*at)->next;
    *at = this;
  } else {
    next = g_asyncQueue.head;
    g_asyncQueue.head = this;
  }
  process = processFn;
  cleanup = cleanupFn;
  userData = user;
  name = CopyText(requestName);
  id = g_asyncQueue.nextId++;
  map = static_cast<int32_t>(DsMap_Create());
}

// Doesn't unlink the record: whoever deletes it must have taken it off the list first, as the walk
// and Async_FreeAll both do.
HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
  MutexLock lock(Async_Mutex());
  std::free(data);
  std::free(name);
  data = nullptr;
  name = nullptr;
  DsMutexLock ds;
  DestroyMap(map);
}

void Async_SetStatus(HTTP_REQ_CONTEXT* r, int32_t status) {
  MutexLock lock(Async_Mutex());
  r->status = status;
}

void Async_PostEvent(int32_t map, int32_t number) { PostRecord(map, number, -1); }
void Async_PostEventWithBuffer(int32_t map, int32_t number, int32_t buffer) { PostRecord(map, number, buffer); }

int32_t AsyncEvent_Process(HTTP_REQ_CONTEXT*, void* user, int32_t* mapOut) {
  const AsyncEventRecord* e = static_cast<const AsyncEventRecord*>(user);
  *mapOut = e->map;
  return e->eventNumber;
}

// After a performed event the map is already gone and this frees the buffer and the user record.
// Under Async_FreeAll no event has run, so the map dies here too. Clearing userData makes a second
// call do nothing.
void AsyncEvent_Cleanup(HTTP_REQ_CONTEXT* r) {
  AsyncEventRecord* e = static_cast<AsyncEventRecord*>(r->userData);
  if (!e) return;
  DestroyMap(e->map);
  if (e->buffer >= 0) Buffer_FreeSlot(e->buffer);
  delete e;
  r->userData = nullptr;
}

// ---- the stage's walk ------------------------------------------------------------------------------------
void Async_ProcessRecords(void (*perform)(int32_t eventNumber)) {
  MutexLock lock(Async_Mutex());
  DsMutexLock ds;
  HTTP_REQ_CONTEXT* previous = nullptr;
  for (HTTP_REQ_CONTEXT* r = g_asyncQueue.head; r;) {
    HTTP_REQ_CONTEXT* next = r->next;
    if (!r->active) {
      // Inactive records stay linked, so one of them can be the predecessor when a later record is
      // unlinked.
      previous = r;
      r = next;
      continue;
    }
    // Runs before the status is looked at, so a status set here takes effect in the same walk. A
    // record still pending gets nothing beyond this call.
    if (r->perFrame) r->perFrame(r);
    if (r->status == ASYNC_IN_PROGRESS) {
      AsyncEvent_CurrentMap = -1;
      // The record's own process function is called on completion; here it just decides whether a
      // progress event is made at all.
      if (r->process) {
        int32_t map = -1;
        const int32_t number = HttpProgressEvent(r, r->userData, &map);
        AsyncEvent_CurrentMap = map;
        Finish(perform, number);
      }
      AsyncEvent_CurrentMap = -1;
    } else if (r->status == ASYNC_COMPLETE) {
      // Unlinked before its event is performed, so code run by that event can't find the record
      // with Async_FindRecord.
      if (previous) previous->next = next;
      else g_asyncQueue.head = next;
      AsyncEvent_CurrentMap = -1;
      if (r->process) {
        int32_t map = -1;
        const int32_t number = r->process(r, r->userData, &map);
        AsyncEvent_CurrentMap = map;
        Finish(perform, number);
      }
      AsyncEvent_CurrentMap = -1;
      if (r->cleanup) r->cleanup(r);
      delete r;
      // The event may have queued or finished other records: start again from the head.
      previous = nullptr;
      // Records in progress ahead of this one are visited again: with P in progress before C
      // complete, the events come as P, C, P.
      r = g_asyncQueue.head;
      continue;
    }
    previous = r;
    r = next;
  }
}

int32_t HttpProgressEvent(HTTP_REQ_CONTEXT* r, void*, int32_t* mapOut) {
  const DsMapEntryInit entries[] = {
      {"id", static_cast<double>(r->id), nullptr},
      {"status", 1.0, nullptr},
      {"url", 0.0, r->name ? r->name : ""},
      {"contentLength", static_cast<double>(r->contentLength), nullptr},
      {"sizeDownloaded", static_cast<double>(r->bytesReceived), nullptr},
  };
  *mapOut = DsMap_CreateWithEntries(entries, 5);
  return 62;
}

void HttpHeaders_Parse(HTTP_REQ_CONTEXT* r, const char* text) {
  if (!text) return;
  DsMutexLock ds;
  const char* p = text;
  while (*p) {
    const char* end = p;
    while (*end && *end != '\r' && *end != '\n') ++end;
    // Between the two characters of a CR LF pair the stretch is empty and is passed over.
    if (end > p) {
      const std::string line(p, end);
      const size_t colon = line.find(": ");
      // Lines without a colon and space, such as a status line, are skipped. The split is at the
      // first one: "Host: a: b" gives "Host" and "a: b".
      if (colon != std::string::npos && DsMap_Get(r->map))
        DsMap_InsertString(r->map, line.substr(0, colon).c_str(), line.substr(colon + 2).c_str());
    }
    p = *end ? end + 1 : end;
  }
}

int32_t Async_PendingCount() {
  MutexLock lock(Async_Mutex());
  int32_t n = 0;
  // Inactive and pending records count too.
  for (HTTP_REQ_CONTEXT* r = g_asyncQueue.head; r; r = r->next) ++n;
  return n;
}

void Async_FreeAll() {
  MutexLock lock(Async_Mutex());
  // The head moves on before clean-up and deletion, so the list holds no dead pointer. The events
  // of these records are not performed.
  while (HTTP_REQ_CONTEXT* r = g_asyncQueue.head) {
    g_asyncQueue.head = r->next;
    if (r->cleanup) r->cleanup(r);
    delete r;
  }
}

int32_t Async_PeekNextId() { return g_asyncQueue.nextId; }

HTTP_REQ_CONTEXT* Async_FindRecord(int32_t id) {
  MutexLock lock(Async_Mutex());
  for (HTTP_REQ_CONTEXT* r = g_asyncQueue.head; r; r = r->next)
    if (r->id == id) return r;
  return nullptr;
}

int32_t Async_TakeNextId() {
  MutexLock lock(Async_Mutex());
  return g_asyncQueue.nextId++;
}
