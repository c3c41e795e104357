#include "platform/http_client.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/dynlib.h"

namespace http {
namespace {

// libcurl and the TLS, IDN, LDAP and SSH libraries it pulls in are loaded with the first
// transfer, not at start: a game that never speaks HTTP never maps them, and the dynamic
// linker does not resolve them while the window opens.
struct Curl {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easy_perform)(CURL*);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// The HTTP layer's state: the client library, loaded on first use from any transfer thread.
struct HttpClientState {
  std::mutex loadMutex;                     // guards every field below
  std::string libraryName = kLibraryName;   // what the next load opens (SetLibraryName)
  Curl api;                                 // the library's entry points, once loaded
  bool loaded = false;  // never unloaded again: transfers on other threads may be using it
};
HttpClientState g_Http;

// The loaded library, or null with *error set. The first success also initialises it; a
// failure is tried again by the next transfer.
const Curl* Load(std::string* error) {
  std::lock_guard<std::mutex> lock(g_Http.loadMutex);
  if (g_Http.loaded) return &g_Http.api;
  std::string why;
  void* library = os::LibraryOpen(g_Http.libraryName, &why);
  if (library) {
    Curl api{};
    std::string missing;
    os::LibraryBind(library, "curl_global_init", api.global_init, &missing);
    os::LibraryBind(library, "curl_easy_init", api.easy_init, &missing);
    os::LibraryBind(library, "curl_easy_setopt", api.easy_setopt, &missing);
    os::LibraryBind(library, "curl_easy_getinfo", api.easy_getinfo, &missing);
    os::LibraryBind(library, "curl_easy_perform", api.easy_perform, &missing);
    os::LibraryBind(library, "curl_easy_cleanup", api.easy_cleanup, &missing);
    os::LibraryBind(library, "curl_easy_strerror", api.easy_strerror, &missing);
    os::LibraryBind(library, "curl_slist_append", api.slist_append, &missing);
    os::LibraryBind(library, "curl_slist_free_all", api.slist_free_all, &missing);
    if (!missing.empty()) {
      why = g_Http.libraryName + " has no " + missing;
    } else if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      why = g_Http.libraryName + " could not be initialised";
    } else {
      g_Http.api = api;
      g_Http.loaded = true;
      return &g_Http.api;
    }
    // An unusable library stays mapped: it is not ours to unload while its constructors'
    // state may be shared with the rest of the process.
  }
  *error = "HttpOpenRequest: the HTTP library could not be loaded (" + why + ")";
  return nullptr;
}

struct Transfer {
  Receiver* receiver = nullptr;
  int64_t maxBody = 0;
  int64_t received = 0;
  long status = 0;
  std::string headers;     // of the response being read (a redirect's are dropped)
  bool started = false;    // the final response's body has begun
  bool tooLarge = false;
};

size_t OnHeader(char* bytes, size_t size, size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  const std::string line(bytes, n);
  if (line.compare(0, 5, "HTTP/") == 0) {
    t->headers.clear();  // a new response: a redirect's or an interim one's lines go
  } else if (line != "\r\n" && line != "\n") {
    t->headers += line;
  }
  return n;
}

void Start(const Curl& api, CURL* curl, Transfer* t) {
  if (t->started) return;
  t->started = true;
  api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t->status);
  curl_off_t length = -1;
  if (api.easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
  t->receiver->OnResponse(int(t->status), t->headers);
  t->receiver->OnContentLength(int64_t(length));
}

struct WriteContext {
  const Curl* api;
  CURL* curl;
  Transfer* transfer;
};

size_t OnBody(char* bytes, size_t size, size_t count, void* user) {
  WriteContext* w = static_cast<WriteContext*>(user);
  Transfer* t = w->transfer;
  const size_t n = size * count;
  Start(*w->api, w->curl, t);
  if (t->maxBody > 0 && t->received + int64_t(n) > t->maxBody) {
    t->tooLarge = true;
    return 0;
  }
  t->received += int64_t(n);
  return t->receiver->OnData(reinterpret_cast<const uint8_t*>(bytes), n) ? n : 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const std::atomic<bool>* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load() ? 1 : 0;
}

}  // namespace

bool HasLineBreakOrNul(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '\r' || text[i] == '\n' || text[i] == '\0') return true;
  return false;
}

std::string Perform(const Request& request, Receiver& receiver) {
  std::string loadError;
  const Curl* loaded = Load(&loadError);
  if (!loaded) return loadError;
  const Curl& api = *loaded;
  CURL* curl = api.easy_init();
  if (!curl) return "HttpOpenRequest: the transfer could not be made";
  Transfer t;
  t.receiver = &receiver;
  t.maxBody = request.maxBody;
  WriteContext w{&api, curl, &t};
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = api.slist_append(headers, h.c_str());
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  api.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  api.easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  api.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (request.maxBody > 0) api.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBody));
  if (request.cancel) {
    api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api.easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
  }
  api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  api.easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &w);
  if (headers) api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (request.method == "POST" || request.bodyLength > 0) {
    api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.bodyLength));
    api.easy_setopt(curl, CURLOPT_POSTFIELDS, request.body ? reinterpret_cast<const char*>(request.body) : "");
  }
  if (request.method != "GET" && request.method != "POST")
    api.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "HEAD") api.easy_setopt(curl, CURLOPT_NOBODY, 1L);
  const CURLcode code = api.easy_perform(curl);
  if (code == CURLE_OK) Start(api, curl, &t);  // an empty body still has its response
  api.slist_free_all(headers);
  api.easy_cleanup(curl);
  if (code == CURLE_OK) return "";
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return "InternetReadFile: the response body is too large";
  return std::string(code == CURLE_WRITE_ERROR ? "InternetReadFile: " : "HttpSendRequest: ") +
         (error[0] ? error : api.easy_strerror(code));
}

void SetLibraryName(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_Http.loadMutex);
  g_Http.libraryName = name;
}

bool LibraryLoaded() {
  std::lock_guard<std::mutex> lock(g_Http.loadMutex);
  return g_Http.loaded;
}

}  // namespace http
