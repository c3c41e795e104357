// A blocking HTTP(S) transfer over libcurl (loaded on first use): the stand-in for the operating system's
// internet client under the runner's request threads. Certificates are verified (peer and
// host), only http and https are spoken, redirects are followed within those two, and a
// body that announces or reaches more than `maxBody` bytes ends the transfer as failed.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace http {

// The user agent every request names.
constexpr const char* kUserAgent = "Tarnwick HTTP";

struct Request {
  std::string url;
  std::string method = "GET";
  std::vector<std::string> headers;  // whole "Key: Value" lines, already checked
  const uint8_t* body = nullptr;     // sent when bodyLength > 0 (or the method is POST)
  size_t bodyLength = 0;
  int64_t maxBody = 0;               // 0: no limit
  const std::atomic<bool>* cancel = nullptr;  // set: the transfer ends soon, failed
};

// What a transfer reports while it runs, on the thread that runs it.
class Receiver {
public:
  virtual ~Receiver() = default;
  // The final response's status and raw header lines (CR LF separated), once the body starts.
  virtual void OnResponse(int status, const std::string& headers) = 0;
  // The announced body length, -1 when none was announced.
  virtual void OnContentLength(int64_t length) = 0;
  // A piece of the body; false stops the transfer as failed.
  virtual bool OnData(const uint8_t* bytes, size_t length) = 0;
};

// Runs the transfer to its end. "" on success, else a one-line description of the failure.
std::string Perform(const Request& request, Receiver& receiver);

// The shared library the transfers use. It is loaded by the first transfer, not at start;
// when it cannot be loaded, each transfer fails with a line that says why.
constexpr const char* kLibraryName = "libcurl.so.4";

// Names another library for the next load (tests: one that is missing). Has no effect once
// a library has loaded.
void SetLibraryName(const std::string& name);
// True once a transfer has loaded the library.
bool LibraryLoaded();

// True when the text holds a CR, LF or NUL (never allowed in a header key or value).
bool HasLineBreakOrNul(const char* text, size_t length);

}  // namespace http
