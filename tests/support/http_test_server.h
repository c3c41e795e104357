// A small HTTP/1.1 server on 127.0.0.1 for tests of the runner's requests: it listens on a
// free port from its construction to its destruction, one thread per connection, and
// answers each path from its table of routes (404 otherwise). Every request it read is
// kept for the test to look at.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class HttpTestServer {
public:
  struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Announce this Content-Length instead of the body's own (-1: the body's), then keep
    // the connection open, sending nothing more, until the client leaves.
    long long announcedLength = -1;
    int delayMs = 0;  // waited before answering
  };
  struct Request {
    std::string method, path;
    std::map<std::string, std::string> headers;  // keys in lower case
    std::string body;
  };

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  void Route(const std::string& path, const Response& response);
  // "http://127.0.0.1:<port>" followed by the path.
  std::string Url(const std::string& path) const;
  int port() const { return port_; }
  std::vector<Request> Requests() const;

private:
  void Serve(int fd);
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::vector<Request> requests_;
  std::vector<std::thread> connections_;
};

}  // namespace testsupport
