// Test peers on 127.0.0.1 for the networking tests: plain TCP and UDP endpoints with
// time-outs on every wait (a test never hangs on the network), and a lossy UDP relay.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace testsupport {

// A port on 127.0.0.1 that was free a moment ago (TCP or UDP).
int FreePort(bool udp);

// The number of descriptors this process has open.
int OpenDescriptors();

// One TCP connection (client or accepted) or listening socket.
class TcpPeer {
public:
  TcpPeer() = default;
  ~TcpPeer();
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  // Retries until the port answers or the time is up; over ::1 with `v6`.
  bool Connect(int port, int timeoutMs, bool v6 = false);
  bool Listen(int port);
  // The next client of a listening peer, or false after the time-out.
  bool Accept(TcpPeer* client, int timeoutMs);
  bool Send(const std::string& bytes);
  // Exactly n bytes, or what came before the time-out / the peer closed.
  std::string Receive(size_t n, int timeoutMs);
  // Bytes up to and including `marker`, or what came before the time-out.
  std::string ReceiveUntil(const std::string& marker, int timeoutMs);
  // True when the peer closed the connection within the time-out.
  bool WaitClosed(int timeoutMs);
  void Close();
  // Closes with a reset (linger on, time 0) instead of an orderly end.
  void Reset();

private:
  int fd_ = -1;
};

// A UDP endpoint bound to 127.0.0.1 (or ::1) at a free port.
class UdpPeer {
public:
  explicit UdpPeer(bool v6 = false);
  bool ok() const { return fd_ >= 0 && port_ > 0; }
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;
  int port() const { return port_; }
  bool SendTo(int port, const std::string& bytes);
  // The next datagram (and its sender's port), or false after the time-out.
  bool Receive(std::string* bytes, int* fromPort, int timeoutMs);

private:
  int fd_ = -1;
  int port_ = 0;
  bool v6_ = false;
};

// Forwards datagrams between an endpoint A and a target port B: what arrives at
// portForA() goes on to B from portForB(), and what B sends back there goes on to the
// last sender at portForA(). Each datagram is dropped with probability `loss` (a fixed
// seed, so runs repeat). Runs on its own thread until destroyed.
class LossyUdpRelay {
public:
  LossyUdpRelay(int targetPort, double loss, uint32_t seed);
  ~LossyUdpRelay();
  int portForA() const { return a_.port(); }
  int forwarded() const { return forwarded_; }
  int dropped() const { return dropped_; }

private:
  void Run();
  UdpPeer a_, b_;
  int target_;
  double loss_;
  uint32_t state_;
  std::atomic<bool> stop_{false};
  std::atomic<int> forwarded_{0}, dropped_{0};
  std::thread thread_;
};

}  // namespace testsupport
