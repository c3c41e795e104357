// The client side of the connection handshake: greeting, answer, reply, either at once
// inside network_connect (blocking mode) or one step a frame (non-blocking mode).
#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "net/net_internal.h"
#include "platform/os.h"
#include "vm/vm_services.h"

namespace {
uint64_t Now() { return uint64_t(os::NowMicros()); }
}  // namespace

int vxSocket::SendHandshakeMessage(const void* bytes, int n) {
  // A server's clients have the server's kind.
  return kind == kSocketWebSocket ? SendFrame(bytes, n, false) : Send(bytes, n);
}

bool vxSocket::PeerClosed() {
  return handle == netos::kInvalidHandle || (netos::WaitReadable(handle, 0) > 0 && BytesAvailable() <= 0);
}

namespace {

// Waits a little for more bytes, keeping the window answering meanwhile. With part of a
// message already there the handle stays readable, so the wait is a short sleep instead.
void WaitForBytes(int handle) {
  VM_GetServices().messagePump();
  if (netos::BytesAvailable(handle) > 0) os::SleepMillis(1);
  else netos::WaitReadable(handle, 1000);
}

}  // namespace

int vxSocket::ReadSync(int timeoutMs, int count, const uint8_t** out) {
  const uint64_t start = Now();
  const bool framed = kind == kSocketWebSocket && handshakeState != kHandshakeAwaitUpgrade;
  for (;;) {
    int n = 0;
    if (framed) {
      // Whatever is ready goes through the frame reader, which keeps a frame that is not
      // whole yet for the next read; one whole message ends the wait.
      const int got = BytesAvailable() > 0 ? ReadAvailable(count + 2) : 0;
      const uint8_t* cursor = receive.data();
      const uint8_t* end = cursor + got;
      const uint8_t* message = nullptr;
      int length = 0;
      if (ReadMessage(&cursor, &end, &message, &length)) {
        // The message is copied out, so what came behind it can wait for the next reader.
        handshakeBytes.assign(message, message + length);
        if (cursor < end) wsReassembly.Keep(cursor, int(end - cursor));
        n = length;
        *out = handshakeBytes.data();
      }
      // A frame kept unfinished counts with every other socket's.
      if (!SettleHeld()) return 0;
    } else if (BytesAvailable() >= count) {
      // Only once all of it is there: a message that comes in pieces is read whole.
      n = ReadAvailable(count);
      *out = receive.data();
    }
    // A server of this runner may be the one to answer.
    if (n == 0) Network_PollServers();
    if (Now() - start > uint64_t(timeoutMs) * 1000) {
      if (timeoutMs > 0) DebugConsole->Output("Socket(%d): Synchronous read timed out.\n", id);
      return n;
    }
    if (n != 0) return n;
    if (PeerClosed()) return 0;
    WaitForBytes(handle);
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

namespace {
bool IsReply(const uint8_t* bytes, int n) {
  return n == 12 && bytes && ReadU32(bytes) == kCheckC && ReadU32(bytes + 4) == kCheckD && ReadU32(bytes + 8) == 12;
}
}  // namespace

bool vxSocket::CheckReply(int timeoutMs) {
  const uint8_t* bytes = nullptr;
  const int n = ReadSync(timeoutMs, 12, &bytes);
  return IsReply(bytes, n);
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
      const uint8_t* bytes = nullptr;
      const int n = IsWebSocketFramed() || ready >= kGreetingSize ? ReadSync(0, kGreetingSize, &bytes) : 0;
      if (n > 0) {
        if (CheckGreeting(0, bytes, n)) {
          DebugConsole->Output("Socket(%d): Handshake step 1 completed.\n", id);
          handshakeStart = now;
          handshakeState = kHandshakeAwaitReply;
          return 1;
        }
        DebugConsole->Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", id);
        Close();
        return 0;
      }
      if (now - handshakeStart > limit || PeerClosed()) return expired("Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n");
      return 1;
    }
    case kHandshakeAwaitReply: {
      const int ready = BytesAvailable();
      DebugConsole->Output("Socket(%d): Waiting" " for handshake step 2 (have %d, need %d)\n", id, ready, 12);
      if (IsWebSocketFramed() || ready >= 12) {
        const uint8_t* bytes = nullptr;
        const int n = ReadSync(0, 12, &bytes);
        if (n > 0) {
          if (IsReply(bytes, n)) {
            DebugConsole->Output("Socket(%d): Handshake completed.\n", id);
            return 2;
          }
          DebugConsole->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", id);
          Close();
          return 0;
        }
      }
      if (now - handshakeStart > limit || PeerClosed()) return expired("Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n");
      return 1;
    }
    case kHandshakeAwaitUpgrade: {
      const int ready = BytesAvailable();
      DebugConsole->Output("Socket(%d): Waiting" " for websocket handshake (have %d, need %d)\n", id, ready, 13);
      // The response's head may come in any number of reads; it is judged once it ends.
      const int gathered = GatherUpgradeResponse();
      if (gathered < 0) {
        DebugConsole->Output("Socket(%d): WebSocket handshake failed (not an upgrade response).\n", id);
        handshakeBytes.clear();
        Close();
        return 0;
      }
      if (gathered > 0) {
        const int r = FinishUpgradeResponse(handshakeWanted);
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
      if (now - handshakeStart > limit) {
        handshakeBytes.clear();
        return expired("Socket(%d): WebSocket handshake expired (start=%lld, now=%lld).\n");
      }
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
  // The whole exchange shares one wait of at most 5 s, shorter when the connect time-out
  // is: a silent peer holds the game no longer than that, whatever the steps.
  const int budgetMs = std::max(0, std::min(5000, g_NetSettings.connectTimeoutMs));
  const uint64_t start = Now();
  auto left = [&] {
    const uint64_t spent = (Now() - start) / 1000;
    return spent >= uint64_t(budgetMs) ? 1 : budgetMs - int(spent);
  };
  bool greetingRead = false;
  if (kind == kSocketWebSocket) {
    SendUpgradeRequest();
    r = ReadUpgradeResponse(left(), wanted);
    if (r == 0) {
      DebugConsole->Output("Socket(%d): synchronous WebSocket handshake failed.\n", id);
      return -1;
    }
    DebugConsole->Output("Socket(%d): synchronous WebSocket handshake completed.\n", id);
    greetingRead = r >= 2;
  }
  if (!wanted) return 0;
  if (!greetingRead && !CheckGreeting(left(), nullptr, 0)) {
    DebugConsole->Output("Socket(%d): synchronous handshake step 1 failed.\n", id);
    Close();
    return -1;
  }
  DebugConsole->Output("Socket(%d): synchronous handshake step 1 completed.\n", id);
  if (CheckReply(left())) {
    DebugConsole->Output("Socket(%d): synchronous handshake step 2 completed.\n", id);
    return 0;
  }
  DebugConsole->Output("Socket(%d): synchronous handshake step 2 failed.\n", id);
  Close();
  return -1;
}
