#include "platform/http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace http {
namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

void Start(CURL* curl, Transfer* t) {
  if (t->started) return;
  t->started = true;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t->status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
  t->receiver->OnResponse(int(t->status), t->headers);
  t->receiver->OnContentLength(int64_t(length));
}

struct WriteContext {
  CURL* curl;
  Transfer* transfer;
};

size_t OnBody(char* bytes, size_t size, size_t count, void* user) {
  WriteContext* w = static_cast<WriteContext*>(user);
  Transfer* t = w->transfer;
  const size_t n = size * count;
  Start(w->curl, t);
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
  GlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) return "HttpOpenRequest: the transfer could not be made";
  Transfer t;
  t.receiver = &receiver;
  t.maxBody = request.maxBody;
  WriteContext w{curl, &t};
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (request.maxBody > 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBody));
  if (request.cancel) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
  }
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &w);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (request.method == "POST" || request.bodyLength > 0) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.bodyLength));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body ? reinterpret_cast<const char*>(request.body) : "");
  }
  if (request.method != "GET" && request.method != "POST")
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) Start(curl, &t);  // an empty body still has its response
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code == CURLE_OK) return "";
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return "InternetReadFile: the response body is too large";
  return std::string(code == CURLE_WRITE_ERROR ? "InternetReadFile: " : "HttpSendRequest: ") +
         (error[0] ? error : curl_easy_strerror(code));
}

}  // namespace http
