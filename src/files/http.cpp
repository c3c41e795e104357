// HTTP requests. See http.h.
#include "files/http.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "core/threads.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/loadsave.h"
#include "platform/http_client.h"

namespace {

constexpr int32_t kInitialBlock = 131072;

// Statuses of a request beside the list's own (new, reading, done).
enum : int32_t {
  kOpened = 5,
  kFullPostOpened = 6,
  kPostWaiting = 8,
  kGetWaiting = 9,
  kFullWaiting = 10,
};

enum class Kind { Get, Post, Full };

// A request of this layer: what to send, and what the transfer reported. The thread
// writes the received fields under "HttpMutex"; `error` and `failed` are read only once
// the thread has ended.
class HttpRequest : public HTTP_REQ_CONTEXT, public http::Receiver {
public:
  HttpRequest(Kind kind, const char* url, AsyncProcessFn process, AsyncCleanupFn cleanup, void* user)
      : HTTP_REQ_CONTEXT(Http_UrlWithoutCredentials(url).c_str(), kInitialBlock, process, cleanup, user, true),
        kind(kind),
        url(url) {}

  void OnResponse(int statusCode, const std::string& headers) override {
    MutexLock lock(Async_Mutex());
    httpStatus = statusCode;
    HttpHeaders_Parse(this, headers.c_str());
    status = ASYNC_IN_PROGRESS;
  }
  void OnContentLength(int64_t length) override {
    MutexLock lock(Async_Mutex());
    contentLength = length >= 0 && length <= kHttpMaxBody ? int32_t(length) : -1;
    if (contentLength >= dataSize) Reserve(contentLength + 1);
  }
  bool OnData(const uint8_t* bytes, size_t length) override {
    MutexLock lock(Async_Mutex());
    const int64_t needed = int64_t(bytesReceived) + int64_t(length);
    if (needed > kHttpMaxBody) return false;
    if (needed > dataSize) {
      int64_t grown = dataSize > 0 ? dataSize : kInitialBlock;
      while (grown < needed) grown += grown / 2;
      if (!Reserve(std::min<int64_t>(grown, kHttpMaxBody))) return false;
    }
    std::memcpy(data + bytesReceived, bytes, length);
    bytesReceived = int32_t(needed);
    return true;
  }

  Kind kind;
  std::string url;  // as given, credentials included: the transfer needs them
  std::string method = "GET";
  std::vector<std::string> headers;
  std::vector<uint8_t> body;
  std::string error;
  bool failed = false;
  Thread thread;

private:
  bool Reserve(int64_t capacity) {
    if (capacity <= dataSize) return true;
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(data, size_t(capacity)));
    if (!grown) return false;
    data = grown;
    dataSize = int32_t(capacity);
    return true;
  }
};

// The HTTP queue's state: one instance. Main thread only, but for `cancel`.
struct HttpQueueState {
  // The running requests (their threads) and the waiting ones. Made once and never freed:
  // they outlive the destructors run at exit.
  std::vector<HttpRequest*>* running = new std::vector<HttpRequest*>();
  std::vector<HttpRequest*>* waiting = new std::vector<HttpRequest*>();
  bool used = false;  // a request was ever started: only then are request errors logged
  std::atomic<bool> cancel{false};  // tells the request threads to stop (set while shutting down)
};
HttpQueueState g_http;

std::vector<HttpRequest*>& Running() { return *g_http.running; }
std::vector<HttpRequest*>& Waiting() { return *g_http.waiting; }

int32_t RequestThread(Thread* t) {
  HttpRequest* r = static_cast<HttpRequest*>(t->data);
  http::Request q;
  q.url = r->url;
  q.method = r->method;
  q.headers = r->headers;
  q.body = r->body.empty() ? nullptr : r->body.data();
  q.bodyLength = r->body.size();
  q.maxBody = kHttpMaxBody;
  q.cancel = &g_http.cancel;
  Async_SetStatus(r, r->kind == Kind::Full && r->method == "POST" ? kFullPostOpened : kOpened);
  r->error = http::Perform(q, *r);
  if (!r->error.empty()) {
    // A failed transfer keeps nothing of what it had received.
    MutexLock lock(Async_Mutex());
    r->failed = true;
    r->bytesReceived = 0;
  }
  return r->failed ? -1 : 0;
}

// Starts the request's thread, or leaves it waiting when all are busy (false). A thread
// that cannot be made ends the request at once as failed.
bool StartThread(HttpRequest* r) {
  if (Running().size() >= size_t(kHttpMaxThreads)) return false;
  // The thread fills the record's header map: admitted until it is joined.
  DsMutex_AdmitWorker();
  if (!r->thread.Start(RequestThread, r, "Http Request", -1)) {
    DsMutex_DismissWorker();
    DebugConsole->Output("Create Http Thread: error %d\n", r->thread.lastError);
    r->failed = true;
    r->error = "Create Http Thread";
    Async_SetStatus(r, ASYNC_COMPLETE);
    return true;
  }
  Running().push_back(r);
  return true;
}

// Starts the request, or queues it until a thread is free (false).
bool Start(HttpRequest* r) {
  if (StartThread(r)) return true;
  Async_SetStatus(r, r->kind == Kind::Get ? kGetWaiting : r->kind == Kind::Post ? kPostWaiting : kFullWaiting);
  Waiting().push_back(r);
  return false;
}

bool IsHttpUrl(const char* url) {
  return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// ---- result deliveries ---------------------------------------------------------------------------------------
// What the finished request becomes: a text, a file or bytes in a buffer.
struct Delivery {
  enum class To { Text, File, Buffer } to = To::Text;
  std::string fileName;      // File: the name as given and the path it resolved to
  std::string resolvedPath;
  int32_t buffer = -1;       // Buffer
};

int32_t StatusOf(const HTTP_REQ_CONTEXT* r) { return r->bytesReceived > 0 ? 0 : -1; }

int32_t DeliverText(HTTP_REQ_CONTEXT* r, void*, int32_t* mapOut) {
  const std::string text = r->bytesReceived > 0 && r->data
                               ? std::string(reinterpret_cast<const char*>(r->data), size_t(r->bytesReceived))
                               : std::string();
  const DsMapEntryInit entries[] = {
      {"id", double(r->id), nullptr},
      {"url", 0.0, r->name ? r->name : ""},
      {"result", 0.0, text.c_str()},  // ends at the first zero byte
      {"http_status", double(r->httpStatus), nullptr},
      {"response_headers", double(r->map), nullptr},
      {"status", double(StatusOf(r)), nullptr},
  };
  *mapOut = DsMap_CreateWithEntries(entries, 6);
  return 62;
}

int32_t DeliverFile(HTTP_REQ_CONTEXT* r, void* user, int32_t* mapOut) {
  const Delivery* d = static_cast<const Delivery*>(user);
  const bool failed = static_cast<HttpRequest*>(r)->failed;
  const bool written = !failed && LoadSave_WriteFile(d->fileName.c_str(), r->data, r->bytesReceived);
  const DsMapEntryInit entries[] = {
      {"id", double(r->id), nullptr},
      {"url", 0.0, r->name ? r->name : ""},
      {"result", 0.0, d->resolvedPath.c_str()},
      {"http_status", double(r->httpStatus), nullptr},
      {"response_headers", double(r->map), nullptr},
      {"status", written ? 0.0 : -1.0, nullptr},
  };
  *mapOut = DsMap_CreateWithEntries(entries, 6);
  return 62;
}

int32_t DeliverBuffer(HTTP_REQ_CONTEXT* r, void* user, int32_t* mapOut) {
  const Delivery* d = static_cast<const Delivery*>(user);
  double position = -1.0;
  if (IBuffer* b = Buffer_Lookup(d->buffer)) {
    if (r->bytesReceived > 0) {
      const int end = Buffer_CopyFromMemory(b, r->data, r->bytesReceived, 0, r->bytesReceived, b->position, true,
                                            false, false);
      if (end >= 0) b->position = end;
    }
    position = b->position;
  }
  const DsMapEntryInit entries[] = {
      {"id", double(r->id), nullptr},
      {"url", 0.0, r->name ? r->name : ""},
      {"result", position, nullptr},
      {"http_status", double(r->httpStatus), nullptr},
      {"response_headers", double(r->map), nullptr},
      {"contentLength", double(r->bytesReceived), nullptr},
      {"sizeDownloaded", double(r->bytesReceived), nullptr},
      {"status", double(StatusOf(r)), nullptr},
  };
  *mapOut = DsMap_CreateWithEntries(entries, 8);
  return 62;
}

void FreeDelivery(HTTP_REQ_CONTEXT* r) {
  delete static_cast<Delivery*>(r->userData);
  r->userData = nullptr;
}

// Starts the request; answers its id.
int32_t Begin(HttpRequest* r) {
  Start(r);
  return r->id;
}

HttpRequest* MakePost(const char* url, const char* body, AsyncProcessFn process, AsyncCleanupFn cleanup, void* user) {
  HttpRequest* r = new HttpRequest(Kind::Post, url, process, cleanup, user);
  r->method = "POST";
  r->headers.push_back("Content-Type: application/x-www-form-urlencoded");
  if (body) r->body.assign(body, body + std::strlen(body));
  return r;
}

// The url argument of a request builtin, or null (the result then stays -1) when it is
// not an http or https url.
const char* RequestUrl(int argc, RValue* arg, RValue& result) {
  g_http.used = true;
  RValue_SetReal(&result, -1.0);
  const char* url = argc >= 1 ? VXGS(arg, 0) : nullptr;
  return IsHttpUrl(url) ? url : nullptr;
}

// ---- builtins -------------------------------------------------------------------------------------------------
BUILTIN(F_HttpGet) {
  if (const char* url = RequestUrl(argc, arg, result))
    RValue_SetReal(&result, Begin(new HttpRequest(Kind::Get, url, DeliverText, nullptr, nullptr)));
}

BUILTIN(F_HttpPostString) {
  if (const char* url = RequestUrl(argc, arg, result))
    RValue_SetReal(&result, Begin(MakePost(url, argc >= 2 ? VXGS(arg, 1) : "", DeliverText, nullptr, nullptr)));
}

BUILTIN(F_HttpGetFile) {
  const char* url = RequestUrl(argc, arg, result);
  const char* name = argc >= 2 ? VXGS(arg, 1) : nullptr;
  if (!url || !name) return;
  auto* d = new Delivery();
  d->to = Delivery::To::File;
  d->fileName = name;
  LoadSave_GetSavePath(d->resolvedPath, name);
  if (!d->resolvedPath.empty()) Directory_CreateForFile(d->resolvedPath.c_str());
  RValue_SetReal(&result, Begin(new HttpRequest(Kind::Get, url, DeliverFile, FreeDelivery, d)));
}

// A method is one token: letters, digits and the few marks HTTP allows.
bool IsToken(const char* s) {
  if (!s || !*s) return false;
  for (; *s; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c <= ' ' || c >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  }
  return true;
}

// The header map as "Key: Value" lines; false when a key or value holds a line break or
// a zero byte (it would smuggle in headers of its own). Content-Length is the client's:
// the body is cut to it when it is shorter, and the line is not passed on.
bool HeaderLines(int32_t map, std::vector<std::string>* lines, std::vector<uint8_t>* body) {
  DsMutexLock ds;
  CDS_Map* m = DsMap_Get(map);
  if (!m) return true;
  for (CDS_MapEntry* e = m->First(); e; e = m->Next(e)) {
    const std::string key = RValue_ToTempString(&e->key);
    const std::string value = RValue_ToTempString(&e->value);
    if (http::HasLineBreakOrNul(key.data(), key.size()) || http::HasLineBreakOrNul(value.data(), value.size()))
      return false;
    if (key == "Content-Length") {
      const long long n = std::strtoll(value.c_str(), nullptr, 10);
      if (n >= 0 && size_t(n) < body->size()) body->resize(size_t(n));
      continue;
    }
    lines->push_back(key + ": " + value);
  }
  return true;
}

BUILTIN(F_HttpRequest) {
  const char* url = RequestUrl(argc, arg, result);
  const char* method = argc >= 2 ? VXGS(arg, 1) : nullptr;
  if (!url || !IsToken(method) || argc < 4) return;
  std::vector<uint8_t> body;
  std::vector<std::string> lines;
  int32_t responseBuffer = -1;
  const char* text = RValue_GetCString(&arg[3]);
  if (text && *text) {
    body.assign(text, text + std::strlen(text));
  } else if (!text) {
    const int32_t index = VXGI32(arg, 3);
    IBuffer* b = Buffer_Lookup(index);
    if (b && b->usedSize > 0)
      body.assign(b->data, b->data + b->usedSize);
    else if (b)
      responseBuffer = index;
  }
  if (!HeaderLines(VXGI32(arg, 2), &lines, &body)) return;
  HttpRequest* r;
  if (responseBuffer >= 0) {
    auto* d = new Delivery();
    d->to = Delivery::To::Buffer;
    d->buffer = responseBuffer;
    r = new HttpRequest(Kind::Full, url, DeliverBuffer, FreeDelivery, d);
  } else {
    r = new HttpRequest(Kind::Full, url, DeliverText, nullptr, nullptr);
  }
  r->method = method;
  r->headers = std::move(lines);
  r->body = std::move(body);
  RValue_SetReal(&result, Begin(r));
}

BUILTIN(F_HttpGetRequestCrossorigin) { RValue_SetString(&result, ""); }
BUILTIN(F_HttpSetRequestCrossorigin) {}

}  // namespace

std::string Http_UrlWithoutCredentials(const char* url) {
  std::string s = url ? url : "";
  const size_t scheme = s.find("://");
  if (scheme == std::string::npos) return s;
  const size_t hostStart = scheme + 3;
  const size_t hostEnd = s.find_first_of("/?#", hostStart);
  const size_t at = s.rfind('@', hostEnd == std::string::npos ? s.size() : hostEnd);
  if (at == std::string::npos || at < hostStart) return s;
  return s.substr(0, hostStart) + s.substr(at + 1);
}

bool LoadSave_HttpGet(const char* url, AsyncProcessFn process, AsyncCleanupFn cleanup, void* userData) {
  g_http.used = true;
  HttpRequest* r = new HttpRequest(Kind::Get, url, process, cleanup, userData);
  return Start(r);
}

bool LoadSave_HttpPost(const char* url, const char* body, AsyncProcessFn process, AsyncCleanupFn cleanup,
                       void* userData) {
  g_http.used = true;
  return Start(MakePost(url, body, process, cleanup, userData));
}

void LoadSave_PollHttpThreads() {
  std::vector<HttpRequest*>& running = Running();
  for (size_t i = 0; i < running.size(); ++i) {
    HttpRequest* r = running[i];
    if (r->thread.running) continue;
    r->thread.Join();
    DsMutex_DismissWorker();
    if (!r->error.empty() && g_http.used) DebugConsole->Output("HttpError:%s\n", r->error.c_str());
    Async_SetStatus(r, ASYNC_COMPLETE);
    running[i] = running.back();
    running.pop_back();
    // The entry moved here is looked at in the next frame; the freed thread goes to the
    // request that waited last.
    if (!Waiting().empty()) {
      HttpRequest* next = Waiting().back();
      Waiting().pop_back();
      Async_SetStatus(next, ASYNC_PENDING);
      StartThread(next);
    }
  }
}

int LoadSave_HttpThreadCount() { return int(Running().size()); }

void LoadSave_HttpShutdown() {
  g_http.cancel = true;
  for (HttpRequest* r : Running()) {
    r->thread.Join();
    DsMutex_DismissWorker();
  }
  Running().clear();
  Waiting().clear();
  g_http.cancel = false;
}

void InitHttpFunctions() {
  Function_Add("http_post_string", F_HttpPostString, 2);
  Function_Add("http_get", F_HttpGet, 1);
  Function_Add("http_get_file", F_HttpGetFile, 2);
  Function_Add("http_request", F_HttpRequest, 4);
  Function_Add("http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0);
  Function_Add("http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1);
}
