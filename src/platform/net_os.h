// The socket stand-in: POSIX sockets behind small calls the networking layer uses. Handles
// are plain descriptors (kInvalidHandle for none); errors come back as negative results and
// as the Winsock-style code of LastError(), so diagnostics read the same on every platform.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace netos {

constexpr int kInvalidHandle = -1;

// Error codes as LastError() reports them.
constexpr int kErrWouldBlock = 10035;
constexpr int kErrInProgress = 10036;

// A resolved socket address (IPv4 or IPv6) with its port.
struct Address {
  uint8_t storage[128] = {};
  uint32_t length = 0;
  bool Valid() const { return length != 0; }
  bool IsV6() const;
  void SetPort(int port);
  int Port() const;
  std::string Text() const;  // dotted-decimal for IPv4, the usual text form for IPv6
};

// 0 and the address, or the resolver's error code (the address stays invalid). The
// reserved loopback name in lower case is 127.0.0.1; literals are read directly.
int Resolve(const char* host, Address* out);
Address AnyV4(int port);

int CreateStream(bool v6 = false);     // TCP
int CreateDatagram(bool v6 = false);   // UDP
// A handle that serves IPv6 and IPv4 peers alike (IPv4 ones show as their IPv4 address);
// a plain IPv4 handle where the system has no IPv6.
int CreateDualStack(bool datagram);
// The "any" address at `port` in the handle's own family.
Address AnyFor(int handle, int port);
// 127.0.0.1 at `port`, in the handle's family (IPv4-mapped on an IPv6 handle).
Address LoopbackFor(int handle, int port);
void Close(int handle);                // shuts both directions down first
int LastError();                       // the calling thread's last socket error, as a code above

int SetNonBlocking(int handle, bool on);  // 0 or -1
int SetNoDelay(int handle, bool on);
int SetLinger(int handle, bool on, int seconds);
int SetReuseAddress(int handle, bool on);
int SetBroadcast(int handle, bool on);
int SetTimeouts(int handle, int receiveMs, int sendMs);  // 0, or the failing call's -1
int SetReceiveTimeout(int handle, int ms);
int SetSendTimeout(int handle, int ms);

// Addresses of the other family are mapped where a dual-stack handle allows it.
int Connect(int handle, const Address& to);  // 0, or -1 with LastError() (kErrWouldBlock while connecting)
int Bind(int handle, const Address& at);
int Listen(int handle, int backlog);
int Accept(int handle, Address* peer);       // the new handle or kInvalidHandle
bool PeerAddress(int handle, Address* peer);
int LocalPort(int handle);                   // the bound port, -1 when unknown

int BytesAvailable(int handle);              // bytes ready to read (the next datagram's size); 0 on error
int PendingError(int handle);                // the socket's pending error (0 none)
// Waits up to timeoutMicros for the handle (0 polls once); 1 ready, 0 not, -1 error.
int WaitReadable(int handle, int64_t timeoutMicros);
int WaitWritable(int handle, int64_t timeoutMicros);
// Polls `count` handles for readability at once; ready[i] is set for each readable one.
// The number ready, or -1 on error.
int PollReadable(const int* handles, bool* ready, int count, int64_t timeoutMicros);

// Byte counts or -1 (never raises a signal on a closed peer).
int Send(int handle, const void* bytes, size_t n);
int Recv(int handle, void* buffer, size_t n);
int SendTo(int handle, const Address& to, const void* bytes, size_t n);
int RecvFrom(int handle, void* buffer, size_t n, Address* from);

}  // namespace netos
