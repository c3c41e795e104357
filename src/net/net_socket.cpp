// vxSocket: handles, resolving, connecting, servers' sockets, options and plain sends.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/run_state.h"
#include "net/net.h"
#include "net/net_internal.h"
#include "platform/os.h"
#include "vm/vm_services.h"

// Wraps operating-system sockets behind vxSocket, passing calls to the netos layer, where
// netos::kInvalidHandle marks a socket that has no handle. A client goes through Connect, which
// either waits for the outcome itself or leaves connectPending set, so that later ServiceConnect
// calls finish the job and dispatch the result. On the server side OpenForServer or CreateHandle
// must supply a handle before Bind, and Listen comes before Accept. g_NetSettings is shared by all
// sockets: its lastResult holds the latest resolve or connect outcome, and building another socket
// resets it.
NetSettings g_NetSettings;

namespace {

// Codes outside this table give null, and Socket_ReportError then prints nothing at all.
const char* ErrorText(int code) {
  switch (code) {
    case 10004: return "Error (WSAEINTR): interrupted system call\n";
    case 10009: return "Error (WSAEBADF): bad file number\n";
    case 10013: return "Error (WSAEACCES): permission denied\n";
    case 10014: return "Error (WSAEFAULT): bad address\n";
    case 10022: return "Error (WSAEINVAL): invalid argument\n";
    case 10024: return "Error (WSAEMFILE): too many open files\n";
    case 10035: return "Error (WSAEWOULDBLOCK): operation would block\n";
    case 10036: return "Error (WSAEINPROGRESS): operation now in progress\n";
    case 10037: return "Error (WSAEALREADY): operation already in progress\n";
    case 10038: return "Error (WSAENOTSOCK): socket operation on non-socket\n";
    case 10039: return "Error (WSAEDESTADDRREQ): destination address required\n";
    case 10040: return "Error (WSAEDESTADDRREQ): message too long\n";
    case 10041: return "Error (WSAEPROTOTYPE): protocol wrong type for socket\n";
    case 10042: return "Error (WSAEPROTOTYPE): bad protocol option / protocol not available\n";
    case 10043: return "Error (WSAEPROTONOSUPPORT): protocol not suppported\n";
    case 10045: return "Error (WSAEOPNOTSUPP): operation not supported on socket\n";
    case 10060: return "Error (WSAETIMEDOUT): Connection timed out.\n";
    case 10061: return "Error (WSAECONNREFUSED): Connection refused.\n";
    case 10108: return "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n";
    default: return nullptr;
  }
}

uint64_t Now() { return uint64_t(os::NowMicros()); }

}  // namespace

void Socket_Startup() { g_NetSettings.started = true; }

void Socket_ReportError() {
  if (const char* text = ErrorText(netos::LastError())) DebugConsole->Output("%s", text);
}

bool Socket_NetworkDebug() { return g_Options.networkDebug; }

// An empty string means the lookup failed, with the resolver's code left in lastResult; a
// successful lookup leaves lastResult as it was.
std::string Socket_ResolveToText(const char* host) {
  netos::Address a;
  const int r = netos::Resolve(host, &a);
  if (r != 0) {
    g_NetSettings.lastResult = r;
    return std::string();
  }
  return a.Text();
}

void Socket_HexDump(const uint8_t* bytes, int n) {
  for (int row = 0; row < n; row += 16) {
    // The last row may be short: 20 bytes print as a row of 16 at offset 00000000 and a row of 4
    // at 00000010.
    const int count = n - row < 16 ? n - row : 16;
    std::string line;
    char cell[16];
    std::snprintf(cell, sizeof cell, "%08x :: ", row);
    line += cell;
    for (int i = 0; i < count; ++i) {
      std::snprintf(cell, sizeof cell, " %02x", bytes[row + i]);
      line += cell;
    }
    line += "\t";
    for (int i = 0; i < count; ++i) {
      const uint8_t c = bytes[row + i];
      // Only ASCII letters and digits are shown as themselves; spaces, punctuation and control
      // bytes become dots, so the data can't break up the console line.
      const bool shown = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      line += ' ';
      line += shown ? char(c) : '.';
    }
    DebugConsole->Output("%s\n", line.c_str());
  }
}

// ---- construction and teardown ------------------------------------------------------------------
vxSocket::vxSocket(int kind) : kind(kind) { g_NetSettings.lastResult = 0; }

// The socket takes over the handle, which Release closes later. Delegating to the other
// constructor also resets the shared lastResult.
vxSocket::vxSocket(int handle, int kind, bool withReceiveBuffer) : vxSocket(kind) {
  this->handle = handle;
  if (withReceiveBuffer) AllocReceiveBuffer(4096);
}

vxSocket::~vxSocket() { Release(); }

void vxSocket::Release() {
  receive.clear();
  packetCopy.clear();
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<uint8_t>().swap(wsMessage);
  wsMessageUsed = 0;
  netos::Close(handle);
  netos::Close(broadcastHandle);
  handle = broadcastHandle = netos::kInvalidHandle;
  packetReassembly = ReassemblyBuffer();
  wsReassembly = ReassemblyBuffer();
  SettleHeld();
}

// Drops only the main handle. Buffers and broadcastHandle stay until Release, and a second call
// does nothing because the handle is already marked invalid.
void vxSocket::Close() {
  if (handle == netos::kInvalidHandle) return;
  netos::Close(handle);
  handle = netos::kInvalidHandle;
}

int vxSocket::CreateHandle() {
  handle = netos::CreateDualStack(kind == kSocketUdp);
  return handle;
}

// ---- connecting ---------------------------------------------------------------------------------
int vxSocket::Connect(const char* host, int port) {
  // Returns 0 once connected or, in non-blocking mode, once the attempt is under way; any other
  // value is a failure. A failed lookup returns -1 but keeps the resolver's own code in
  // lastResult.
  netos::Address a;
  const int resolved = netos::Resolve(host, &a);
  if (resolved != 0) {
    g_NetSettings.lastResult = resolved;
    return -1;
  }
  a.SetPort(port);
  addressText = a.Text();
  this->port = port;
  // A handle made earlier, by CreateHandle for instance, is reused; otherwise the new one matches
  // the address family of the resolved host.
  if (handle == netos::kInvalidHandle) handle = netos::CreateStream(a.IsV6());
  if (handle == netos::kInvalidHandle) return -1;
  netos::SetNoDelay(handle, true);
  if (netos::SetNonBlocking(handle, true) != 0) DebugConsole->Output("ioctlsocket failed with error: %ld\n", -1L);
  g_NetSettings.lastResult = netos::Connect(handle, a);
  if (g_NetSettings.lastResult != 0) {
    const int e = netos::LastError();
    // On a non-blocking handle these two codes mean that the connect is still running, so
    // lastResult is put back to 0 and the wait goes on. Other codes end the attempt.
    if (e != netos::kErrWouldBlock && e != netos::kErrInProgress) {
      DebugConsole->Output("Error (0x%8x): Could not set socket option\n", e);
      Close();
      return g_NetSettings.lastResult;
    }
    g_NetSettings.lastResult = 0;
  }
  // The handle stays non-blocking here, and connectStart is what ServiceConnect measures its
  // time-out from.
  if (g_NetSettings.nonBlocking) {
    connectPending = true;
    connectStart = Now();
    return 0;
  }
  // Blocking: a wait of up to the connect time-out, then the pending error decides. It is
  // made in short slices with the window kept answering between them.
  constexpr int64_t kSlice = 100000;
  // Microseconds. A time-out of 250 ms gives 250000 and at most three waits, of about 100000,
  // 100000 and 50000. A time-out of 0 or less still gets one wait of length zero, so the handle is
  // polled once.
  const int64_t limit = int64_t(std::max(0, g_NetSettings.connectTimeoutMs)) * 1000;
  const uint64_t start = Now();
  int ready = 0;
  for (int64_t slices = limit / kSlice + 1; slices > 0; --slices) {
    const int64_t left = limit - int64_t(Now() - start);
    ready = netos::WaitWritable(handle, std::max<int64_t>(0, std::min(kSlice, left)));
    // Leaves on a result or an error, or after the slice that used up the remaining time, so the
    // message pump isn't run once more for nothing.
    if (ready != 0 || left <= kSlice) break;
    VM_GetServices().messagePump();
  }
  if (ready > 0) {
    // Writable only means that the attempt has ended; the pending error tells success from
    // failure.
    const int e = netos::PendingError(handle);
    if (e == 0) {
      // Non-blocking mode served only the timed wait above, so later sends and receives on this
      // handle block again.
      netos::SetNonBlocking(handle, false);
    } else {
      // A refused or failed connect is a failure, not a connected socket.
      Close();
      g_NetSettings.lastResult = -1;
    }
  } else {
    DebugConsole->Output("Socket timeout connecting\n");
    Close();
    g_NetSettings.lastResult = -1;
  }
  return g_NetSettings.lastResult;
}

// Moves a pending connect and then a pending handshake one step without waiting, so it has to be
// called repeatedly. Flags are cleared, and a failed handle is closed, before the event goes out,
// so code run by the event finds the socket already settled.
void vxSocket::ServiceConnect() {
  if (connectPending) {
    if (handle != netos::kInvalidHandle && netos::WaitWritable(handle, 0) > 0) {
      const int e = netos::PendingError(handle);
      if (e == 0) {
        connectPending = false;
        connectStart = 0;
        if (handshakeAfterConnect) {
          // The success event is held back until HandshakeStep reports 2. The block at the end of
          // this method runs in the same call, so the first step follows at once.
          handshakeState = kHandshakeStart;
          handshakeInProgress = true;
        } else {
          Network_DispatchConnectResultEvent(id, true);
        }
      } else if (e != netos::kErrInProgress && e != netos::kErrWouldBlock) {
        // Refused: nothing will come of this connect any more.
        connectPending = false;
        connectStart = 0;
        Close();
        Network_DispatchConnectResultEvent(id, false);
      }
    } else if (Now() - connectStart > uint64_t(g_NetSettings.connectTimeoutMs) * 1000) {
      // Reached while the handle isn't writable, and also when it has been closed in the meantime,
      // so a pending connect still ends in a failure event.
      connectStart = 0;
      connectPending = false;
      Close();
      Network_DispatchConnectResultEvent(id, false);
    }
  }
  if (handshakeInProgress && !disposed) {
    // 0 is failure and 2 is completion; with another result the handshake stays in progress until
    // the next call.
    const int r = HandshakeStep();
    if (r == 0) {
      connectStart = 0;
      connectPending = false;
      Close();
      handshakeInProgress = false;
      Network_DispatchConnectResultEvent(id, false);
    } else if (r == 2) {
      handshakeInProgress = false;
      Network_DispatchConnectResultEvent(id, true);
    }
  }
}

// ---- servers' sockets ---------------------------------------------------------------------------
int vxSocket::Bind(int port) {
  // A link server (the debugger's) answers this machine only.
  const netos::Address any = linkFlag ? netos::LoopbackFor(handle, port) : netos::AnyFor(handle, port);
  // The first try is made without changing the reuse option here; only a failure sets it and tries
  // once more. The result returned is that of the last try.
  int r = netos::Bind(handle, any);
  if (r != 0) {
    DebugConsole->Output("Error (0x%8x): Can't bind port\n", netos::LastError());
    DebugConsole->Output("Setting SO_REUSEADDR and retrying...");
    netos::SetReuseAddress(handle, true);
    r = netos::Bind(handle, any);
    if (r != 0) DebugConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", netos::LastError());
  }
  return r;
}

int vxSocket::OpenForServer() {
  // Other kinds are turned away before a handle is created or an option touched.
  if (kind != 0 && kind != kSocketWebSocket && kind != kSocketUdp) return -1;
  if (handle == netos::kInvalidHandle) {
    handle = netos::CreateDualStack(kind == kSocketUdp);
    if (handle == netos::kInvalidHandle) {
      DebugConsole->Output("Error: Can't create socket\n");
      return -1;
    }
  }
  // The options in this block belong to TCP streams, so datagram sockets skip them.
  if (kind != kSocketUdp) {
    int r = netos::SetNoDelay(handle, true);
    if (r != 0) {
      DebugConsole->Output("Error (0x%8x): Could not set socket option\n", netos::LastError());
      return r;
    }
    // For a link socket, lingering is on with zero seconds, so closing it resets the connection
    // instead of sending out what is queued.
    r = netos::SetLinger(handle, linkFlag, 0);
    if (r != 0) {
      DebugConsole->Output("Error (0x%08x): Could not set socket option\n", netos::LastError());
      return r;
    }
    // A server restarted on its port must not wait for the old connections' TIME_WAIT.
    netos::SetReuseAddress(handle, true);
  }
  if (netos::SetNonBlocking(handle, true) != 0) DebugConsole->Output("Error: Can't put socket into ASYNC mode\n");
  // Applies time-outs that were stored while there was no handle yet.
  return SetTimeouts(receiveTimeout, sendTimeout);
}

int vxSocket::Listen(int backlog) {
  const int r = netos::Listen(handle, backlog);
  if (r != 0) DebugConsole->Output("Error: Can't listen to socket\n");
  return r;
}

// Returns a bare handle, or kInvalidHandle on failure; the caller has to wrap or close it. The
// peer's address isn't passed on, but ReadPeerAddress can fetch it later.
int vxSocket::Accept() {
  netos::Address peer;
  const int h = netos::Accept(handle, &peer);
  if (h == netos::kInvalidHandle) Socket_ReportError();
  return h;
}

int vxSocket::ReadPeerAddress() {
  netos::Address peer;
  if (handle != netos::kInvalidHandle && netos::PeerAddress(handle, &peer)) {
    addressText = peer.Text();
    otherPort = peer.Port();
  }
  // When the lookup fails this is the port remembered from before.
  return otherPort;
}

// ---- options ------------------------------------------------------------------------------------
int vxSocket::SetTimeouts(int receiveMs, int sendMs) {
  receiveTimeout = receiveMs;
  sendTimeout = sendMs;
  // Having no handle counts as success, because the values are kept for OpenForServer.
  if (handle == netos::kInvalidHandle) return 0;
  return netos::SetTimeouts(handle, receiveMs, sendMs);
}

int vxSocket::SetHardClose() {
  const int r = handle == netos::kInvalidHandle ? -1 : netos::SetLinger(handle, true, 0);
  if (r != 0) DebugConsole->Output("Error (0x%08x): Could not set socket option\n", netos::LastError());
  return r;
}

int vxSocket::BytesAvailable() { return handle == netos::kInvalidHandle ? 0 : netos::BytesAvailable(handle); }

// ---- byte-level sends and receives --------------------------------------------------------------
int vxSocket::Send(const void* bytes, int n) {
  if (handle == netos::kInvalidHandle) return -1;
  return netos::Send(handle, bytes, size_t(n));
}

int vxSocket::Recv(void* buffer, int n) {
  if (handle == netos::kInvalidHandle) return -1;
  return netos::Recv(handle, buffer, size_t(n));
}

// Sender details are written for a result of 0 as well, since an empty datagram still has a
// sender. On failure host and port are left untouched.
int vxSocket::RecvFrom(void* buffer, int n, std::string* host, int* port) {
  if (handle == netos::kInvalidHandle) return -1;
  netos::Address from;
  const int r = netos::RecvFrom(handle, buffer, size_t(n), &from);
  if (r >= 0) {
    *host = from.Text();
    *port = from.Port();
  }
  return r;
}

namespace {
// Makes a single send and maps its result: 0 when everything went out, -2 on an error, -3 when cut
// short, as when 1000 of 1200 bytes are taken.
int SendAll(int h, const netos::Address& to, const void* bytes, int n) {
  const int r = netos::SendTo(h, to, bytes, size_t(n));
  if (r < 0) return -2;
  return r < n ? -3 : 0;
}
}  // namespace

// Adds -1 for a host that can't be resolved to the codes of SendAll; a missing handle shares -2
// with a failed send.
int vxSocket::SendTo(const char* host, int port, const void* bytes, int n) {
  netos::Address to;
  if (netos::Resolve(host, &to) != 0) return -1;
  to.SetPort(port);
  if (handle == netos::kInvalidHandle) return -2;
  return SendAll(handle, to, bytes, n);
}

int vxSocket::SendBroadcast(int port, const void* bytes, int n) {
  // Broadcasts use a datagram handle of their own, made on first use and kept for later calls, so
  // they work whatever kind the socket is and even after Close.
  if (broadcastHandle == netos::kInvalidHandle) {
    broadcastHandle = netos::CreateDatagram();
    if (broadcastHandle == netos::kInvalidHandle) return -1;
    netos::SetBroadcast(broadcastHandle, true);
  }
  netos::Address to;
  netos::Resolve("255.255.255.255", &to);
  to.SetPort(port);
  return SendAll(broadcastHandle, to, bytes, n);
}
