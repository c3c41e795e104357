/*
 * Blocking sockets are given time limits here by polling for readability before each accept or
 * receive. Calls that may need several reads fix an end time once and pass what is left of it to
 * each poll, so a trickle of bytes can't stretch the wait. TcpPeer keeps one descriptor, with -1
 * for none, and closes the old one before taking another. LossyUdpRelay joins two UdpPeers on a
 * thread of its own, which polls them without waiting and decides the fate of each datagram.
 */
#include "support/net_peer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace testsupport {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  return a;
}

sockaddr_in6 LoopbackV6(int port) {
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  a.sin6_port = htons(uint16_t(port));
  return a;
}

int BoundPort(int fd) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

// A negative time-out would make poll wait for ever, so it counts as 0. An orderly close or an
// error also makes the descriptor ready; the receive that follows tells them apart from data.
bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs) > 0;
}

using Clock = std::chrono::steady_clock;
int LeftMs(Clock::time_point end) {
  // Rounds down to whole milliseconds, so with 0.4 ms left the poll only looks and doesn't wait.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

}  // namespace

int FreePort(bool udp) {
  const int fd = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const int port = BoundPort(fd);
  // Closed before returning so the caller can bind the port; nothing reserves it in between.
  close(fd);
  return port;
}

int OpenDescriptors() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n - 1;  // the listing's own descriptor
}

TcpPeer::~TcpPeer() { Close(); }

void TcpPeer::Reset() {
  if (fd_ >= 0) {
    linger l{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  Close();
}

void TcpPeer::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool TcpPeer::Connect(int port, int timeoutMs, bool v6) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    // Each try gets a fresh socket, since one whose connect failed can't be relied on for another.
    // The do-while makes at least one try even with a time-out of 0.
    Close();
    fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    sockaddr_in a4 = Loopback(port);
    sockaddr_in6 a6 = LoopbackV6(port);
    const sockaddr* a = v6 ? reinterpret_cast<sockaddr*>(&a6) : reinterpret_cast<sockaddr*>(&a4);
    if (connect(fd_, a, v6 ? sizeof a6 : sizeof a4) == 0) {
      int one = 1;
      // Sends small writes at once instead of holding them back to be merged.
      setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < end);
  Close();
  return false;
}

bool TcpPeer::Listen(int port) {
  Close();
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  // Lets a port be bound again while old connections on it are still in TIME_WAIT.
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Loopback(port);
  return bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0;
}

bool TcpPeer::Accept(TcpPeer* client, int timeoutMs) {
  if (fd_ < 0 || !Readable(fd_, timeoutMs)) return false;
  client->Close();
  client->fd_ = accept(fd_, nullptr, nullptr);
  return client->fd_ >= 0;
}

bool TcpPeer::Send(const std::string& bytes) {
  size_t at = 0;
  while (fd_ >= 0 && at < bytes.size()) {
    const ssize_t r = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (r <= 0) return false;
    at += size_t(r);
  }
  // Empty input sends nothing and just answers whether the peer has a socket.
  return fd_ >= 0;
}

std::string TcpPeer::Receive(size_t n, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string out;
  char chunk[4096];
  while (fd_ >= 0 && out.size() < n && Readable(fd_, LeftMs(end))) {
    // Never asks for more than is missing, so later bytes stay queued for the next call: for n =
    // 5000 the first read takes up to 4096, and after a full one the next up to 904.
    const ssize_t r = recv(fd_, chunk, std::min(sizeof chunk, n - out.size()), 0);
    if (r <= 0) break;
    out.append(chunk, size_t(r));
  }
  return out;
}

std::string TcpPeer::ReceiveUntil(const std::string& marker, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string out;
  char c;
  while (fd_ >= 0 && out.find(marker) == std::string::npos && Readable(fd_, LeftMs(end))) {
    // One byte at a time, so nothing after the marker is taken from the socket.
    if (recv(fd_, &c, 1, 0) != 1) break;
    out += c;
  }
  return out;
}

// Discards data that arrives before the close. A reset counts as closed too, but a peer without a
// socket of its own gets false.
bool TcpPeer::WaitClosed(int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char chunk[256];
  while (fd_ >= 0 && Readable(fd_, LeftMs(end))) {
    const ssize_t r = recv(fd_, chunk, sizeof chunk, 0);
    if (r <= 0) return true;
  }
  return false;
}

UdpPeer::UdpPeer(bool v6) : v6_(v6) {
  fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a4 = Loopback(0);
  sockaddr_in6 a6 = LoopbackV6(0);
  // On failure port_ stays 0, which makes ok() false.
  if (bind(fd_, v6 ? reinterpret_cast<sockaddr*>(&a6) : reinterpret_cast<sockaddr*>(&a4), v6 ? sizeof a6 : sizeof a4) != 0) return;
  port_ = BoundPort(fd_);
  // Asks for 4 MiB so bursts can queue until they are read; the kernel may grant less.
  int size = 4 << 20;
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

UdpPeer::~UdpPeer() {
  if (fd_ >= 0) close(fd_);
}

bool UdpPeer::SendTo(int port, const std::string& bytes) {
  sockaddr_in a4 = Loopback(port);
  sockaddr_in6 a6 = LoopbackV6(port);
  const sockaddr* a = v6_ ? reinterpret_cast<sockaddr*>(&a6) : reinterpret_cast<sockaddr*>(&a4);
  return sendto(fd_, bytes.data(), bytes.size(), 0, a, v6_ ? sizeof a6 : sizeof a4) == ssize_t(bytes.size());
}

bool UdpPeer::Receive(std::string* bytes, int* fromPort, int timeoutMs) {
  if (!Readable(fd_, timeoutMs)) return false;
  // Larger than any UDP payload over IP without jumbograms, so no datagram is cut. An empty
  // datagram gives 0 and is a valid result, hence the test for r < 0 only.
  char buffer[65536];
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  const ssize_t r = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&a), &len);
  if (r < 0) return false;
  bytes->assign(buffer, size_t(r));
  if (fromPort)
    *fromPort = a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  return true;
}

// State 0 would stay 0 through every xorshift step, so seed 0 becomes 1. thread_ is declared last
// in the class, so Run starts with the other members ready.
LossyUdpRelay::LossyUdpRelay(int targetPort, double loss, uint32_t seed)
    : target_(targetPort), loss_(loss), state_(seed ? seed : 1), thread_([this] { Run(); }) {}

LossyUdpRelay::~LossyUdpRelay() {
  stop_ = true;
  thread_.join();
}

void LossyUdpRelay::Run() {
  int lastA = 0;
  std::string bytes;
  int from = 0;
  // xorshift32: a fixed sequence of drops for a given seed.
  auto drop = [this] {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The quotient lies above 0 and below 1, so loss 0 drops nothing and loss 1 everything. Seed 1
    // first gives 270369, about 0.00006, which is dropped at a loss of 0.01.
    return double(state_) / 4294967296.0 < loss_;
  };
  while (!stop_) {
    bool any = false;
    while (a_.Receive(&bytes, &from, 0)) {
      any = true;
      lastA = from;
      if (drop()) ++dropped_;
      else if (b_.SendTo(target_, bytes)) ++forwarded_;
    }
    while (b_.Receive(&bytes, &from, 0)) {
      any = true;
      // Until A has sent something there is no port to answer to; such datagrams are discarded and
      // counted as neither dropped nor forwarded.
      if (!lastA) continue;
      if (drop()) ++dropped_;
      else if (a_.SendTo(lastA, bytes)) ++forwarded_;
    }
    // Sleeps only after a pass that found both sockets empty, so a burst is relayed without
    // pauses.
    if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testsupport
