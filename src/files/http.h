// HTTP and HTTPS requests from game code: each builtin makes a request record on the async
// list (files/async_queue.h) and hands it to a request thread (at most 8 run; the rest
// wait); the frame's async stage reaps ended threads (LoadSave_PollHttpThreads) and turns
// each finished request into the Async HTTP event 62 with its result map. The transfer
// itself is the platform's HTTP client (platform/http_client.h).
#pragma once
#include <cstdint>
#include <string>

#include "files/async_queue.h"

// The largest response body a request keeps (256 MiB); a larger one, announced or
// received, ends the request with "status" -1.
constexpr int64_t kHttpMaxBody = int64_t(256) << 20;
constexpr int kHttpMaxThreads = 8;

// Starters: a new request (whose id the caller reads beforehand with Async_PeekNextId)
// that reports through the callbacks; false when it has to wait for a free thread.
bool LoadSave_HttpGet(const char* url, AsyncProcessFn process, AsyncCleanupFn cleanup, void* userData);
bool LoadSave_HttpPost(const char* url, const char* body, AsyncProcessFn process, AsyncCleanupFn cleanup,
                       void* userData);

// Once a frame, before the async list is walked: ended threads mark their request done,
// and a waiting request takes a freed thread.
void LoadSave_PollHttpThreads();
int LoadSave_HttpThreadCount();
// Shutdown: waits for the running threads to end and forgets the waiting requests.
void LoadSave_HttpShutdown();

// The url as events report it: without a user name and password.
std::string Http_UrlWithoutCredentials(const char* url);

// The http_* rows of the file family, in their order.
void InitHttpFunctions();
