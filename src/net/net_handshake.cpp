// The client side of the connection handshake: greeting, answer, reply, either at once
// inside network_connect (blocking mode) or one step a frame (non-blocking mode).
#include <cstring>

#include "core/console.h"
#include "net/net_internal.h"
#include "platform/os.h"

namespace {
uint64_t Now() { return uint64_t(os::NowMicros()); }
}  // namespace

int vxSocket::SendHandshakeMessage(const void* bytes, int n) {
  // A server's clients have the server's kind.
  return kind == kSocketWebSocket ? SendFrame(bytes, n, false) : Send(bytes, n);
}

int vxSocket::ReadSync(int timeoutMs, int count, const uint8_t** out) {
  const uint64_t start = Now();
  const bool framed = kind == kSocketWebSocket && handshakeState != kHandshakeAwaitUpgrade;
  for (;;) {
    int n = ReadAvailable(count + (framed ? 2 : 0));
    if (n > 0) {
      if (framed) {
        const uint8_t* cursor = receive.data();
        const uint8_t* end = cursor + n;
        const uint8_t* message = nullptr;
        int length = 0;
        if (ReadMessage(&cursor, &end, &message, &length)) {
          n = length;
          *out = message;
        } else {
          n = 0;
        }
      } else {
        *out = receive.data();
      }
    } else {
      // A server of this runner may be the one to answer.
      Network_PollServers();
    }
    if (Now() - start > uint64_t(timeoutMs) * 1000) {
      if (timeoutMs > 0) DebugConsole->Output("Socket(%d): Synchronous read timed out.\n", id);
      return n;
    }
    if (n != 0) return n;
    if (handle == netos::kInvalidHandle) return 0;
    netos::WaitReadable(handle, 1000);
  }
}

bool vxSocket::CheckGreeting(int timeoutMs, const uint8_t* bytes, int length) {
  if (!bytes) {
    length = ReadSync(timeoutMs, kGreetingSize, &bytes);
  }
  if (length != kGreetingSize || !bytes) return false;
  char text[kGreetingSize + 1] = {};
  std::memcpy(text, bytes, kGreetingSize);
  if (std::strcmp(text, kGreeting) != 0) return false;
  uint8_t answer[16] = {};
  WriteU32(answer, kCheckA);
  WriteU32(answer + 4, kCheckB);
  WriteU32(answer + 8, 16);
  SendHandshakeMessage(answer, 16);
  return true;
}

bool vxSocket::CheckReply(int timeoutMs) {
  const uint8_t* bytes = nullptr;
  const int n = ReadSync(timeoutMs, 12, &bytes);
  return n == 12 && bytes && ReadU32(bytes) == kCheckC && ReadU32(bytes + 4) == kCheckD && ReadU32(bytes + 8) == 12;
}

int vxSocket::HandshakeStep() {
  const uint64_t now = Now();
  const uint64_t limit = uint64_t(g_NetSettings.connectTimeoutMs) * 1000;
  auto expired = [&](const char* what) {
    DebugConsole->Output(what, id, (long long)handshakeStart, (long long)now);
    Close();
    return 0;
  };
  switch (handshakeState) {
    case kHandshakeStart:
      handshakeStart = now;
      if (kind == kSocketWebSocket) {
        DebugConsole->Output("Starting WebSocket handshake for socket(%d) at t=%lld\n", id, (long long)handshakeStart);
        SendUpgradeRequest();
        handshakeState = kHandshakeAwaitUpgrade;
        return 1;
      }
      if (!handshakeWanted) return 2;
      DebugConsole->Output("Starting TWS handshake for socket(%d) at t=%lld\n", id, (long long)handshakeStart);
      handshakeState = kHandshakeAwaitGreeting;
      return 1;
    case kHandshakeAwaitGreeting: {
      const int ready = BytesAvailable();
      DebugConsole->Output("Socket(%d): Waiting" " for handshake step 1 (have %d, need %d)\n", id, ready, kGreetingSize);
      if (ready >= kGreetingSize) {
        if (CheckGreeting(0, nullptr, 0)) {
          DebugConsole->Output("Socket(%d): Handshake step 1 completed.\n", id);
          handshakeStart = now;
          handshakeState = kHandshakeAwaitReply;
          return 1;
        }
        DebugConsole->Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", id);
        Close();
        return 0;
      }
      if (now - handshakeStart > limit) return expired("Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n");
      return 1;
    }
    case kHandshakeAwaitReply: {
      const int ready = BytesAvailable();
      DebugConsole->Output("Socket(%d): Waiting" " for handshake step 2 (have %d, need %d)\n", id, ready, 12);
      if (ready >= 12) {
        if (CheckReply(0)) {
          DebugConsole->Output("Socket(%d): Handshake completed.\n", id);
          return 2;
        }
        DebugConsole->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", id);
        Close();
        return 0;
      }
      if (now - handshakeStart > limit) return expired("Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n");
      return 1;
    }
    case kHandshakeAwaitUpgrade: {
      const int ready = BytesAvailable();
      DebugConsole->Output("Socket(%d): Waiting" " for websocket handshake (have %d, need %d)\n", id, ready, 13);
      if (ready >= 13) {
        const int r = ReadUpgradeResponse(0, handshakeWanted);
        if (r <= 0) return 0;
        DebugConsole->Output("Socket(%d): WebSocket handshake completed.\n", id);
        if (!handshakeWanted) return 2;
        handshakeStart = now;
        if (r == 1) {
          handshakeState = kHandshakeAwaitGreeting;
        } else {
          DebugConsole->Output("Socket(%d): Handshake step 1 completed (was after WS handshake).\n", id);
          handshakeState = kHandshakeAwaitReply;
        }
        return 1;
      }
      if (now - handshakeStart > limit) return expired("Socket(%d): WebSocket handshake expired (start=%lld, now=%lld).\n");
      return 1;
    }
    default:
      return 1;
  }
}

int vxSocket::ConnectWithHandshake(const char* host, int port, bool wanted) {
  int r = Connect(host, port);
  if (r != 0) return r;
  if (g_NetSettings.nonBlocking) {
    handshakeWanted = wanted;
    handshakeAfterConnect = true;
    return 0;
  }
  handshakeWanted = wanted;
  bool greetingRead = false;
  if (kind == kSocketWebSocket) {
    SendUpgradeRequest();
    r = ReadUpgradeResponse(5000, wanted);
    if (r == 0) {
      DebugConsole->Output("Socket(%d): synchronous WebSocket handshake failed.\n", id);
      return -1;
    }
    DebugConsole->Output("Socket(%d): synchronous WebSocket handshake completed.\n", id);
    greetingRead = r >= 2;
  }
  if (!wanted) return 0;
  if (!greetingRead && !CheckGreeting(5000, nullptr, 0)) {
    DebugConsole->Output("Socket(%d): synchronous handshake step 1 failed.\n", id);
    Close();
    return -1;
  }
  DebugConsole->Output("Socket(%d): synchronous handshake step 1 completed.\n", id);
  if (CheckReply(5000)) {
    DebugConsole->Output("Socket(%d): synchronous handshake step 2 completed.\n", id);
    return 0;
  }
  DebugConsole->Output("Socket(%d): synchronous handshake step 2 failed.\n", id);
  Close();
  return -1;
}
