// The async request queue: results that arrive outside the frame (HTTP, dialogs, audio,
// save and load, gamepads, sprite and background loads, ...) wait on one request list under
// "HttpMutex" until the frame's async stage (scene/async_events.h) turns them into Other
// events 60 to 75 on the main thread, with the result as a ds_map that game code reads as
// `async_load` and that dies after the event. Any layer from here up may post.
//
// Lock order: "HttpMutex" first, then "DsMutex".
#pragma once
#include <cstdint>

class HTTP_REQ_CONTEXT;
class Mutex;

// Builds the result map (its id through *mapOut, -1 for none) and answers the Other event
// number to perform; 59 or less performs nothing.
typedef int32_t (*AsyncProcessFn)(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapOut);
typedef void (*AsyncCleanupFn)(HTTP_REQ_CONTEXT* record);
typedef void (*AsyncFrameFn)(HTTP_REQ_CONTEXT* record);

enum : int32_t { ASYNC_PENDING = 1, ASYNC_IN_PROGRESS = 3, ASYNC_COMPLETE = 7 };

// One request on the list. Made by a builtin, a worker thread or Async_PostEvent; the
// async stage deletes it after performing its completed event. Fields other threads change
// (status, the map, the byte counts) are changed under "HttpMutex" (Async_Mutex).
class HTTP_REQ_CONTEXT {
public:
  HTTP_REQ_CONTEXT(const char* name, int32_t dataSize, AsyncProcessFn process, AsyncCleanupFn cleanup,
                   void* userData, bool atTail);
  virtual ~HTTP_REQ_CONTEXT();
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

  HTTP_REQ_CONTEXT* next = nullptr;
  bool active = true;
  int32_t status = ASYNC_PENDING;
  AsyncProcessFn process = nullptr;
  AsyncCleanupFn cleanup = nullptr;
  AsyncFrameFn perFrame = nullptr;
  void* userData = nullptr;
  char* name = nullptr;
  int32_t id = 0;
  int32_t httpStatus = 200;
  int32_t map = -1;  // response headers
  int32_t reserved = 0;
  uint8_t* data = nullptr;
  int32_t dataSize = 0;
  int32_t bytesReceived = 0;
  int32_t contentLength = -1;
};

Mutex& Async_Mutex();  // "HttpMutex", made on first use
// Sets a record's status under the lock (worker threads).
void Async_SetStatus(HTTP_REQ_CONTEXT* record, int32_t status);

// Queues a completed record that performs Other event `eventNumber` with the ds_map `map`
// as `async_load`. Any thread.
void Async_PostEvent(int32_t map, int32_t eventNumber);
// The same; buffer `buffer` is deleted after the event.
void Async_PostEventWithBuffer(int32_t map, int32_t eventNumber, int32_t buffer);
int32_t AsyncEvent_Process(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapOut);
void AsyncEvent_Cleanup(HTTP_REQ_CONTEXT* record);

// The async stage's walk (main thread): every active record's per-frame call; a record in
// progress produces its progress event, a completed one is taken off the list and produces
// its event, then is cleaned up and deleted (the walk then starts again from the head, as
// the event may have queued or finished others). `perform` gets each event number above 59
// with the record's map as AsyncEvent_CurrentMap; the map dies after it. Holds "HttpMutex"
// and "DsMutex" throughout.
void Async_ProcessRecords(void (*perform)(int32_t eventNumber));
// The progress map of a record in progress; answers 62.
int32_t HttpProgressEvent(HTTP_REQ_CONTEXT* record, void* userData, int32_t* mapOut);
// Fills the record's map with the response headers ("key: value" lines; first wins).
void HttpHeaders_Parse(HTTP_REQ_CONTEXT* record, const char* headers);

int32_t Async_PendingCount();
// The id the next request will get (the cloud stubs answer it without taking it).
int32_t Async_PeekNextId();
// The queued record with that id, null when none. Records leave the list only on the main
// thread, so the main thread may use the answer until its next async stage.
HTTP_REQ_CONTEXT* Async_FindRecord(int32_t id);
// Takes an id for a request answered without a record of its own.
int32_t Async_TakeNextId();
// Deletes every record still queued, running their clean-up (shutdown, tests).
void Async_FreeAll();
