/*
 * Accepts clients on one thread and hands each to a thread of its own, which parses requests,
 * records them and writes the routed answer back. Both kinds of thread wait in 50 ms polls, so
 * setting stopping_ ends an idle wait without a socket being closed under it. mutex_ guards the
 * routes, the recorded requests and the list of connection threads, so a test may add routes or
 * read requests while clients are being served.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>

namespace testsupport {

HttpTestServer::HttpTestServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one, and Url()
  // needs it.
  address.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 64);
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      // A plain accept could block for good when no client comes; the time-out brings the loop
      // back to its check of stopping_.
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.emplace_back([this, fd] { Serve(fd); });
    }
  });
}

HttpTestServer::~HttpTestServer() {
  stopping_ = true;
  // The acceptor goes first: once it has ended, nothing adds to connections_, so the swap below
  // takes the complete list.
  acceptor_.join();
  std::vector<std::thread> connections;
  {
    // The joins happen outside the lock because Serve takes mutex_ itself; holding it while
    // joining could deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    connections.swap(connections_);
  }
  for (std::thread& t : connections) t.join();
  close(listener_);
}

// Replaces an earlier response for the same path. The key is compared with the whole request
// target, so a query string is part of it.
void HttpTestServer::Route(const std::string& path, const Response& response) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = response;
}

std::string HttpTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpTestServer::Request> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

namespace {

// Reads until `done` says the text is complete, the peer leaves or the server stops.
template <typename Done>
bool ReadUntil(int fd, std::string& text, const std::atomic<bool>& stopping, Done done) {
  char chunk[4096];
  while (!done(text)) {
    pollfd p{fd, POLLIN, 0};
    if (stopping) return false;
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    // 0 means the peer closed its side, a negative value an error; either ends the connection's
    // loop in Serve.
    if (n <= 0) return false;
    text.append(chunk, size_t(n));
  }
  return true;
}

void SendAll(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL turns a write to a departed client into an error return; SIGPIPE would end the
    // test process.
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

}  // namespace

void HttpTestServer::Serve(int fd) {
  std::string text;
  for (;;) {  // keep-alive: one request after another on the connection
    if (!ReadUntil(fd, text, stopping_, [](const std::string& t) { return t.find("\r\n\r\n") != std::string::npos; }))
      break;
    const size_t headEnd = text.find("\r\n\r\n");
    Request request;
    const std::string head = text.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    // For "GET /a HTTP/1.1" s1 is 3 and s2 is 6, so the path is the 2 characters from 4: "/a".
    const size_t s1 = first.find(' '), s2 = first.find(' ', s1 + 1);
    request.method = first.substr(0, s1);
    request.path = first.substr(s1 + 1, s2 - s1 - 1);
    // `at` stands on the line break before each header, hence the + 2; it is npos after the last
    // one, or at once when the request has no headers.
    for (size_t at = lineEnd; at != std::string::npos && at < head.size();) {
      const size_t from = at + 2;
      const size_t to = head.find("\r\n", from);
      const std::string line = head.substr(from, to == std::string::npos ? std::string::npos : to - from);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string key = line.substr(0, colon);
        for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        request.headers[key] = line.substr(v);
      }
      at = to;
    }
    const size_t bodyLength =
        request.headers.count("content-length") ? size_t(std::stoull(request.headers["content-length"])) : 0;
    // Only this request's bytes are removed; whatever followed stays in `text` as the start of the
    // next one.
    text.erase(0, headEnd + 4);
    if (!ReadUntil(fd, text, stopping_, [&](const std::string& t) { return t.size() >= bodyLength; })) break;
    request.body = text.substr(0, bodyLength);
    text.erase(0, bodyLength);
    Response response;
    bool found;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before the answer goes out, so a client that has its answer finds the request in
      // Requests().
      requests_.push_back(request);
      auto it = routes_.find(request.path);
      found = it != routes_.end();
      // Copied so that the delay and the sending run without the lock and don't hold up other
      // connections.
      if (found) response = it->second;
    }
    if (response.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(response.delayMs));
    if (!found) {
      response.status = 404;
      response.body = "not here";
    }
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " Test\r\n";
    for (const auto& [key, value] : response.headers) out += key + ": " + value + "\r\n";
    const long long length = response.announcedLength >= 0 ? response.announcedLength : (long long)response.body.size();
    out += "Content-Length: " + std::to_string(length) + "\r\n\r\n" + response.body;
    SendAll(fd, out);
    if (response.announcedLength >= 0) {
      // Hold the connection until the client gives up on it.
      std::string ignored;
      ReadUntil(fd, ignored, stopping_, [](const std::string&) { return false; });
      break;
    }
  }
  close(fd);
}

}  // namespace testsupport
