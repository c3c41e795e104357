// POSIX sockets for the networking layer. See net_os.h.
#include "platform/net_os.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace netos {

namespace {

// Only failures write this, so a value may be left from an earlier call: read it right after a
// call reports an error.
thread_local int t_lastError = 0;

// Turns errno values into Winsock numbers, such as ECONNREFUSED into 10061. A value not listed
// comes back as the plain errno.
int CodeOf(int e) {
  switch (e) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
#if EAGAIN != EWOULDBLOCK
    // Where the two names share one value, as on Linux, a second label would not compile.
    case EAGAIN:
#endif
    case EWOULDBLOCK: return kErrWouldBlock;
    // What a non-blocking TCP connect gives while the connection is still being made.
    case EINPROGRESS: return kErrInProgress;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    case EADDRINUSE: return 10048;
    case ECONNRESET: return 10054;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    default: return e;
  }
}

// Must directly follow the failed call, since any later system call may overwrite errno.
int Fail() {
  t_lastError = CodeOf(errno);
  return -1;
}

int Check(int r) { return r < 0 ? Fail() : r; }

const sockaddr* Sa(const Address& a) { return reinterpret_cast<const sockaddr*>(a.storage); }

int SetInt(int handle, int level, int name, int value) {
  return Check(setsockopt(handle, level, name, &value, sizeof value)) < 0 ? -1 : 0;
}

// 1500 ms becomes 1 s and 500000 us. Zero or less leaves the timeval at zero, which the socket
// options take as no timeout at all.
int SetTime(int handle, int name, int ms) {
  timeval tv{};
  if (ms > 0) {
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
  }
  return Check(setsockopt(handle, SOL_SOCKET, name, &tv, sizeof tv)) < 0 ? -1 : 0;
}

// A failed query gives 0, which callers treat like an IPv4 handle; LastError() is not changed by
// it.
int FamilyOf(int handle) {
  int family = 0;
  socklen_t len = sizeof family;
  return getsockopt(handle, SOL_SOCKET, SO_DOMAIN, &family, &len) == 0 ? family : 0;
}

// An IPv4 address as the IPv4-mapped IPv6 address a dual-stack handle sends to.
Address ForHandle(int handle, const Address& a) {
  if (a.IsV6() || FamilyOf(handle) != AF_INET6) return a;
  const auto* a4 = reinterpret_cast<const sockaddr_in*>(a.storage);
  sockaddr_in6 a6{};
  a6.sin6_family = AF_INET6;
  // Copied without htons, as it is already in network byte order.
  a6.sin6_port = a4->sin_port;
  // The mapped form is ten zero bytes, two of 0xFF, then the four IPv4 bytes.
  a6.sin6_addr.s6_addr[10] = 0xFF;
  a6.sin6_addr.s6_addr[11] = 0xFF;
  std::memcpy(&a6.sin6_addr.s6_addr[12], &a4->sin_addr, 4);
  Address out;
  std::memcpy(out.storage, &a6, sizeof a6);
  out.length = sizeof a6;
  return out;
}

int WaitFor(int handle, short events, int64_t timeoutMicros) {
  pollfd p{handle, events, 0};
  // Rounded up to whole milliseconds: 1 us waits 1 ms and 1500 us waits 2 ms. Rounding down would
  // turn short waits into a busy loop.
  const int ms = timeoutMicros <= 0 ? 0 : int((timeoutMicros + 999) / 1000);
  // A signal ends the wait early with -1 and code 10004; it is not restarted.
  const int r = poll(&p, 1, ms);
  if (r < 0) return Fail();
  // An error or hang-up counts as ready, so the caller goes on to the call that reports it.
  return r > 0 && (p.revents & (events | POLLERR | POLLHUP)) ? 1 : 0;
}

}  // namespace

bool Address::IsV6() const { return length && Sa(*this)->sa_family == AF_INET6; }

// Does nothing on an empty address. Resolve leaves the port at 0, so set the port after resolving.
void Address::SetPort(int port) {
  if (!length) return;
  if (IsV6()) reinterpret_cast<sockaddr_in6*>(storage)->sin6_port = htons(uint16_t(port));
  else reinterpret_cast<sockaddr_in*>(storage)->sin_port = htons(uint16_t(port));
}

int Address::Port() const {
  if (!length) return 0;
  if (IsV6()) return ntohs(reinterpret_cast<const sockaddr_in6*>(storage)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(storage)->sin_port);
}

std::string Address::Text() const {
  // Large enough for either family, and zeroed so that a failed conversion reads as an empty
  // string.
  char text[INET6_ADDRSTRLEN] = {};
  if (!length) return std::string();
  if (IsV6()) {
    const auto* a6 = reinterpret_cast<const sockaddr_in6*>(storage);
    // An IPv4 peer on a dual-stack handle reads as its IPv4 address.
    if (IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr)) inet_ntop(AF_INET, &a6->sin6_addr.s6_addr[12], text, sizeof text);
    else inet_ntop(AF_INET6, &a6->sin6_addr, text, sizeof text);
  } else {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(storage)->sin_addr, text, sizeof text);
  }
  return text;
}

// Tries the host as an IPv4 literal, then as an IPv6 one, and asks the system resolver only when
// neither parses, so literals cost no lookup.
int Resolve(const char* host, Address* out) {
  *out = Address();
  if (!host) return EAI_NONAME;
  if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
  sockaddr_in a4{};
  if (inet_pton(AF_INET, host, &a4.sin_addr) == 1) {
    a4.sin_family = AF_INET;
    std::memcpy(out->storage, &a4, sizeof a4);
    out->length = sizeof a4;
    return 0;
  }
  sockaddr_in6 a6{};
  if (inet_pton(AF_INET6, host, &a6.sin6_addr) == 1) {
    a6.sin6_family = AF_INET6;
    std::memcpy(out->storage, &a6, sizeof a6);
    out->length = sizeof a6;
    return 0;
  }
  addrinfo* list = nullptr;
  const int r = getaddrinfo(host, nullptr, nullptr, &list);
  // Resolver codes are returned as they are and do not pass through LastError().
  if (r != 0 || !list) return r != 0 ? r : EAI_NONAME;
  // The first IPv4 result when there is one, else the first result.
  const addrinfo* pick = list;
  for (const addrinfo* i = list; i; i = i->ai_next)
    if (i->ai_family == AF_INET) {
      pick = i;
      break;
    }
  // A result too big for the storage is not copied; the length stays 0 and the call ends in
  // EAI_NONAME.
  if (pick->ai_addrlen <= sizeof out->storage) {
    std::memcpy(out->storage, pick->ai_addr, pick->ai_addrlen);
    out->length = uint32_t(pick->ai_addrlen);
  }
  // pick points into this list, so it is freed only after the copy.
  freeaddrinfo(list);
  return out->length ? 0 : EAI_NONAME;
}

// Port 0 lets the system choose one at Bind; LocalPort then tells which.
Address AnyV4(int port) {
  Address a;
  sockaddr_in a4{};
  a4.sin_family = AF_INET;
  a4.sin_addr.s_addr = htonl(INADDR_ANY);
  a4.sin_port = htons(uint16_t(port));
  std::memcpy(a.storage, &a4, sizeof a4);
  a.length = sizeof a4;
  return a;
}

int CreateStream(bool v6) {
  // SOCK_CLOEXEC keeps the descriptor from leaking into programs started with exec.
  const int h = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  return h < 0 ? Fail() : h;
}

int CreateDatagram(bool v6) {
  const int h = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  return h < 0 ? Fail() : h;
}

int CreateDualStack(bool datagram) {
  const int type = (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC;
  const int protocol = datagram ? IPPROTO_UDP : IPPROTO_TCP;
  int h = socket(AF_INET6, type, protocol);
  if (h >= 0) {
    int off = 0;
    // Has to be switched off before the handle is bound. If that fails, the IPv6 socket is closed
    // and a plain IPv4 one takes its place.
    if (setsockopt(h, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0) return h;
    close(h);
  }
  h = socket(AF_INET, type, protocol);
  return h < 0 ? Fail() : h;
}

// Bind passes its address on unmapped, so the family has to match the handle here.
Address AnyFor(int handle, int port) {
  if (FamilyOf(handle) != AF_INET6) return AnyV4(port);
  Address a;
  sockaddr_in6 a6{};
  a6.sin6_family = AF_INET6;
  a6.sin6_addr = in6addr_any;
  a6.sin6_port = htons(uint16_t(port));
  std::memcpy(a.storage, &a6, sizeof a6);
  a.length = sizeof a6;
  return a;
}

Address LoopbackFor(int handle, int port) {
  Address a;
  if (FamilyOf(handle) != AF_INET6) {
    sockaddr_in a4{};
    a4.sin_family = AF_INET;
    a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a4.sin_port = htons(uint16_t(port));
    std::memcpy(a.storage, &a4, sizeof a4);
    a.length = sizeof a4;
    return a;
  }
  sockaddr_in6 a6{};
  a6.sin6_family = AF_INET6;
  // Bytes 10 to 15 become ff ff 127 0 0 1, with 13 and 14 already zero: the IPv4 loopback in
  // mapped form, not ::1.
  a6.sin6_addr.s6_addr[10] = 0xff;
  a6.sin6_addr.s6_addr[11] = 0xff;
  a6.sin6_addr.s6_addr[12] = 127;
  a6.sin6_addr.s6_addr[15] = 1;
  a6.sin6_port = htons(uint16_t(port));
  std::memcpy(a.storage, &a6, sizeof a6);
  a.length = sizeof a6;
  return a;
}

void Close(int handle) {
  if (handle < 0) return;
  // Ends the connection even if another descriptor still refers to the socket. Its result is
  // ignored, as an unconnected socket makes it fail harmlessly.
  shutdown(handle, SHUT_RDWR);
  close(handle);
}

int LastError() { return t_lastError; }

int SetNonBlocking(int handle, bool on) {
  // The current flags are read first so that only O_NONBLOCK changes.
  const int flags = fcntl(handle, F_GETFL, 0);
  if (flags < 0) return Fail();
  return Check(fcntl(handle, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK))) < 0 ? -1 : 0;
}

int SetNoDelay(int handle, bool on) { return SetInt(handle, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }
int SetReuseAddress(int handle, bool on) { return SetInt(handle, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }
int SetBroadcast(int handle, bool on) { return SetInt(handle, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }

// On with 0 seconds makes closing a TCP connection drop unsent data and reset it.
int SetLinger(int handle, bool on, int seconds) {
  linger l{on ? 1 : 0, seconds};
  return Check(setsockopt(handle, SOL_SOCKET, SO_LINGER, &l, sizeof l)) < 0 ? -1 : 0;
}

int SetReceiveTimeout(int handle, int ms) { return SetTime(handle, SO_RCVTIMEO, ms); }
int SetSendTimeout(int handle, int ms) { return SetTime(handle, SO_SNDTIMEO, ms); }

// If the receive timeout fails, the send timeout is left untouched.
int SetTimeouts(int handle, int receiveMs, int sendMs) {
  const int r = SetReceiveTimeout(handle, receiveMs);
  return r != 0 ? r : SetSendTimeout(handle, sendMs);
}

int Connect(int handle, const Address& to) {
  const Address a = ForHandle(handle, to);
  return Check(connect(handle, Sa(a), a.length)) < 0 ? -1 : 0;
}
int Bind(int handle, const Address& at) { return Check(bind(handle, Sa(at), at.length)) < 0 ? -1 : 0; }
int Listen(int handle, int backlog) { return Check(listen(handle, backlog)) < 0 ? -1 : 0; }

int Accept(int handle, Address* peer) {
  Address a;
  socklen_t len = sizeof a.storage;
  // The length goes in as the room available and comes back as the size of the address. The new
  // handle does not inherit O_NONBLOCK from the listener on Linux; set it again if needed.
  const int h = accept4(handle, reinterpret_cast<sockaddr*>(a.storage), &len, SOCK_CLOEXEC);
  if (h < 0) {
    Fail();
    return kInvalidHandle;
  }
  a.length = len;
  if (peer) *peer = a;
  return h;
}

// Writes straight into peer, which must not be null.
bool PeerAddress(int handle, Address* peer) {
  socklen_t len = sizeof peer->storage;
  if (getpeername(handle, reinterpret_cast<sockaddr*>(peer->storage), &len) < 0) {
    Fail();
    return false;
  }
  peer->length = len;
  return true;
}

int LocalPort(int handle) {
  Address a;
  socklen_t len = sizeof a.storage;
  if (getsockname(handle, reinterpret_cast<sockaddr*>(a.storage), &len) < 0) return Fail();
  a.length = len;
  return a.Port();
}

// 0 can also mean that nothing is waiting; after a failure LastError() holds the code.
int BytesAvailable(int handle) {
  int n = 0;
  if (ioctl(handle, FIONREAD, &n) < 0) {
    Fail();
    return 0;
  }
  return n;
}

// Reading SO_ERROR also clears it, so a second call gives 0. After a non-blocking connect turns
// writable, this tells whether it succeeded.
int PendingError(int handle) {
  int e = 0;
  socklen_t len = sizeof e;
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &e, &len) < 0) return CodeOf(errno);
  return e ? CodeOf(e) : 0;
}

int WaitReadable(int handle, int64_t timeoutMicros) { return WaitFor(handle, POLLIN, timeoutMicros); }
int WaitWritable(int handle, int64_t timeoutMicros) { return WaitFor(handle, POLLOUT, timeoutMicros); }

// On error ready is left unwritten. poll skips negative descriptors, so a kInvalidHandle entry
// just comes back false.
int PollReadable(const int* handles, bool* ready, int count, int64_t timeoutMicros) {
  std::vector<pollfd> fds(size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) fds[size_t(i)] = pollfd{handles[i], POLLIN, 0};
  const int ms = timeoutMicros <= 0 ? 0 : int((timeoutMicros + 999) / 1000);
  const int r = poll(fds.data(), nfds_t(fds.size()), ms);
  if (r < 0) return Fail();
  int n = 0;
  for (int i = 0; i < count; ++i) {
    ready[i] = (fds[size_t(i)].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    n += ready[i];
  }
  return n;
}

// May take fewer than n bytes on a stream; the caller sends the rest. MSG_NOSIGNAL turns a closed
// peer into an error instead of SIGPIPE.
int Send(int handle, const void* bytes, size_t n) { return Check(int(send(handle, bytes, n, MSG_NOSIGNAL))); }
// On a stream, 0 for a non-empty buffer means the peer has finished sending.
int Recv(int handle, void* buffer, size_t n) { return Check(int(recv(handle, buffer, n, 0))); }

int SendTo(int handle, const Address& to, const void* bytes, size_t n) {
  const Address a = ForHandle(handle, to);
  return Check(int(sendto(handle, bytes, n, MSG_NOSIGNAL, Sa(a), a.length)));
}

// A datagram longer than n is cut and its remainder lost. from may be null and is written only on
// success; on a dual-stack handle an IPv4 sender arrives mapped, which SendTo accepts unchanged.
int RecvFrom(int handle, void* buffer, size_t n, Address* from) {
  Address a;
  socklen_t len = sizeof a.storage;
  const int r = int(recvfrom(handle, buffer, n, 0, reinterpret_cast<sockaddr*>(a.storage), &len));
  if (r < 0) return Fail();
  a.length = len;
  if (from) *from = a;
  return r;
}

}  // namespace netos
