// WebSocket (RFC 6455) for sockets and servers of kind 6: the upgrade on both sides, the
// frame writer (binary frames, masked from clients) and the frame reader with fragments,
// pings and frames split across reads.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/console.h"
#include "files/digest.h"
#include "net/net.h"
#include "net/net_internal.h"
#include "platform/os.h"
#include "vm/vm_services.h"

namespace {

// Turns a byte stream into whole messages and back, once an HTTP exchange has switched the
// connection over. A client calls SendUpgradeRequest, collects the answer in handshakeBytes and
// passes whatever follows the head to ReadMessage; AcceptUpgrade does the server's half and then
// moves clientState on, which is what makes ReadMessage treat bytes as frames. ReadMessage is
// called over one cursor range until it returns false. Between reads, an incomplete frame waits in
// wsReassembly and the fragments of an unfinished message in wsMessage. The accepted flag decides
// whether outgoing frames are masked.
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// A frame around `payload` (with the packet head in front when asked).
void BuildFrame(std::vector<uint8_t>* out, int opcode, bool masked, const void* payload, int n, bool withHeader) {
  // The packet head counts as payload for the frame, so it must be part of the length written
  // below.
  const uint64_t length = uint64_t(n) + (withHeader ? kPacketHeaderSize : 0);
  out->clear();
  // The top bit marks a final frame, so what is sent here is never split into fragments; opcode 2
  // gives 0x82.
  out->push_back(uint8_t(0x80 | (opcode & 0x0F)));
  const uint8_t maskBit = masked ? 0x80 : 0;
  if (length <= 125) {
    out->push_back(uint8_t(maskBit | length));
  } else if (length < 65536) {
    // 126 announces a 16-bit length, high byte first: 300 is written as 126, 0x01, 0x2C. From
    // 65536 on, 127 announces eight length bytes in the same order.
    out->push_back(uint8_t(maskBit | 126));
    out->push_back(uint8_t(length >> 8));
    out->push_back(uint8_t(length));
  } else {
    out->push_back(uint8_t(maskBit | 127));
    for (int shift = 56; shift >= 0; shift -= 8) out->push_back(uint8_t(length >> shift));
  }
  uint8_t key[4] = {};
  if (masked) {
    WriteU32(key, uint32_t(os::NowMicros()));
    out->insert(out->end(), key, key + 4);
  }
  // Masking begins here, covering the packet head and the payload but not the frame's own header
  // or the key.
  const size_t start = out->size();
  if (withHeader) {
    uint8_t head[kPacketHeaderSize];
    WriteU32(head, kPacketMagic);
    WriteU32(head + 4, kPacketHeaderSize);
    WriteU32(head + 8, uint32_t(n));
    out->insert(out->end(), head, head + kPacketHeaderSize);
  }
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  if (n > 0) out->insert(out->end(), p, p + n);
  if (masked)
    for (size_t i = start; i < out->size(); ++i) (*out)[i] ^= key[(i - start) & 3];
}

// The value of a header line "Name: value", when the line names it (case-sensitive, whole).
bool HeaderValue(const std::string& line, const char* name, std::string* value) {
  // A request line such as "GET / HTTP/1.1" has no colon and is passed over. In "Upgrade:
  // websocket" the colon is at 7 and the value starts at 9, past the space.
  const size_t colon = line.find(':');
  if (colon == std::string::npos || line.compare(0, colon, name) != 0 || colon != std::strlen(name)) return false;
  *value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
  return true;
}

}  // namespace

// Until the upgrade is done the bytes are HTTP text, which ReadMessage must hand over unparsed.
bool vxSocket::IsWebSocketFramed() const { return kind == kSocketWebSocket && clientState != kClientAwaitUpgrade; }

int vxSocket::SendUpgradeRequest() {
  uint8_t nonce[16];
  const uint64_t a = uint64_t(os::NowMicros()), b = uint64_t(os::NowMicros());
  for (int i = 0; i < 8; ++i) {
    nonce[i] = uint8_t(a >> (8 * i));
    nonce[8 + i] = uint8_t(b >> (8 * i));
  }
  const std::string request = "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                              Base64_Encode(nonce, sizeof nonce) + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  return Send(request.data(), int(request.size()));
}

namespace {

constexpr char kUpgradeStatus[] = "HTTP/1.1 101";  // 12 characters, case-sensitive

// Where an HTTP head ends (just past its blank line), or npos while it has not.
size_t HeadEnd(const std::vector<uint8_t>& bytes) {
  // For "HTTP/1.1 101" followed directly by the blank line, the match is at 12 and the result is
  // 16, where the first frame would begin.
  const std::string text(bytes.begin(), bytes.end());
  const size_t blank = text.find("\r\n\r\n");
  return blank == std::string::npos ? blank : blank + 4;
}

}  // namespace

// One step that doesn't wait: 1 when the whole head is there, 0 when more must come, -1 when the
// response is wrong or too long or the connection is gone.
int vxSocket::GatherUpgradeResponse() {
  if (handle == netos::kInvalidHandle) return -1;
  const int ready = BytesAvailable();
  if (ready > 0) {
    // Never more than the longest head allowed: what lies behind it is read by the frame reader.
    const size_t room = size_t(kMaxHandshakeBytes) + 1 - std::min(handshakeBytes.size(), size_t(kMaxHandshakeBytes));
    const size_t at = handshakeBytes.size();
    handshakeBytes.resize(at + std::min(room, size_t(ready)));
    const int got = Recv(handshakeBytes.data() + at, int(handshakeBytes.size() - at));
    // Cuts the buffer back to what really arrived; a failed read adds nothing.
    handshakeBytes.resize(at + size_t(std::max(got, 0)));
  } else if (PeerClosed()) {
    return -1;
  }
  // Compares as much of the status as has come, so a wrong answer is refused after its first
  // bytes, while a correct beginning such as "HTTP/1" waits for the rest.
  const size_t have = std::min(handshakeBytes.size(), size_t(12));
  if (have > 0 && std::memcmp(handshakeBytes.data(), kUpgradeStatus, have) != 0) return -1;
  if (handshakeBytes.size() >= 12 && HeadEnd(handshakeBytes) != std::string::npos) return 1;
  // The buffer can grow to one byte past the maximum, and that extra byte is the sign that the
  // head is too long.
  return handshakeBytes.size() > size_t(kMaxHandshakeBytes) ? -1 : 0;
}

// Returns 0 when the socket was closed, 2 when the wanted greeting was accepted, and 1 when the
// upgrade is done but no greeting has been judged.
int vxSocket::FinishUpgradeResponse(bool wanted) {
  std::vector<uint8_t> bytes;
  // The messages delivered below point into this local buffer, so handshakeBytes can be used again
  // meanwhile without disturbing them.
  bytes.swap(handshakeBytes);
  const size_t head = HeadEnd(bytes);
  if (head == std::string::npos) {
    Close();
    return 0;
  }
  if (head >= bytes.size()) return 1;
  // Frames that came with the response.
  const uint8_t* cursor = bytes.data() + head;
  const uint8_t* end = bytes.data() + bytes.size();
  const uint8_t* message = nullptr;
  int length = 0;
  if (wanted) {
    // An unfinished frame has been put aside by ReadMessage and is completed by a later read.
    if (!ReadMessage(&cursor, &end, &message, &length)) return 1;
    const bool greeted = CheckGreeting(0, message, length);
    // What came behind the greeting (the reply, say) waits for the next read.
    if (cursor < end) wsReassembly.Keep(cursor, int(end - cursor));
    if (greeted) return 2;
    Close();
    return 0;
  }
  while (ReadMessage(&cursor, &end, &message, &length)) DeliverPacket(length, message);
  return 1;
}

int vxSocket::ReadUpgradeResponse(int timeoutMs, bool wanted) {
  handshakeBytes.clear();
  const uint64_t start = uint64_t(os::NowMicros());
  int gathered = 0;
  for (;;) {
    gathered = GatherUpgradeResponse();
    // The time is checked after gathering, so even a time-out of 0 makes one attempt.
    if (gathered != 0 || uint64_t(os::NowMicros()) - start > uint64_t(timeoutMs) * 1000) break;
    // A server of this runner may be the one to answer.
    Network_PollServers();
    // Polling the servers can run code that closes this socket.
    if (handle == netos::kInvalidHandle) break;
    VM_GetServices().messagePump();
    netos::WaitReadable(handle, 1000);
  }
  if (gathered <= 0) {
    // Not an upgrade response, or one whose head never ended.
    handshakeBytes.clear();
    Close();
    return 0;
  }
  return FinishUpgradeResponse(wanted);
}

// Called with each piece of the request. Until the head is complete it only stores the bytes;
// after that it either drops the client with a logged reason or answers and changes clientState.
void vxServer::AcceptUpgrade(vxSocket* client, const uint8_t* bytes, int length) {
  auto reject = [&](const char* why) {
    DebugConsole->Output("Socket(%d): WS handshake failed (%s).\n", client->id, why);
    DropClient(client);
  };
  // The request may come in any number of reads: it is gathered until its head ends.
  std::vector<uint8_t>& gathered = client->handshakeBytes;
  // From here bytes may point into gathered, so that vector must not change until the request and
  // the rest have been copied out.
  if (!gathered.empty()) {
    gathered.insert(gathered.end(), bytes, bytes + length);
    bytes = gathered.data();
    length = int(gathered.size());
  }
  // Only the bytes present are compared: "GE" passes and waits for more, while a first byte other
  // than G is refused at once.
  if (std::memcmp(bytes, "GET", size_t(std::min(length, 3))) != 0 || length <= 0) {
    DebugConsole->Output("Socket(%d): WS handshake failed (%s).\n", client->id, "first packet isn't a HTTP request");
    std::string dump = "Request data:";
    char cell[8];
    for (int i = 0; i < std::min(length, 256); ++i) {
      std::snprintf(cell, sizeof cell, bytes[i] >= 0x20 && bytes[i] <= 0x7f ? " %c" : " %02x", bytes[i]);
      dump += cell;
    }
    DebugConsole->Output("%s\n", dump.c_str());
    DropClient(client);
    return;
  }
  const std::string text(reinterpret_cast<const char*>(bytes), size_t(length));
  size_t head = text.find("\r\n\r\n");
  size_t blank = head == std::string::npos ? 0 : 4;
  const size_t bare = text.find("\n\n");
  // A head ended by bare line feeds is accepted too, and the earlier ending wins. npos is the
  // largest value, so a bare ending also wins when there is no other.
  if (bare < head) {
    head = bare;
    blank = 2;
  }
  if (head == std::string::npos) {
    if (length > kMaxHandshakeBytes) return reject("request head too long");
    // If gathered already holds something, the new bytes were appended to it above, and storing
    // them again would double them.
    if (gathered.empty()) gathered.assign(bytes, bytes + length);
    return;
  }
  // Frames the client sent right behind its request wait for the frame reader.
  const std::vector<uint8_t> rest(bytes + head + blank, bytes + length);
  const std::vector<uint8_t> request(bytes, bytes + head);
  gathered.clear();
  bytes = request.data();
  length = int(request.size());
  std::string key;
  bool haveKey = false, haveConnection = false, haveUpgrade = false;
  size_t at = 0;
  const size_t n = size_t(length);
  while (at < n) {
    size_t stop = at;
    while (stop < n && bytes[stop] != '\r' && bytes[stop] != '\n') ++stop;
    const std::string line(reinterpret_cast<const char*>(bytes) + at, stop - at);
    // Steps onto the line feed of a CR LF pair so that the pair ends one line, not two.
    if (stop < n && bytes[stop] == '\r' && stop + 1 < n && bytes[stop + 1] == '\n') ++stop;
    at = stop + 1;
    std::string value;
    if (HeaderValue(line, "Upgrade", &value)) {
      if (value.compare(0, 9, "websocket") != 0) return reject("'Upgrade' is not 'websocket'");
      haveUpgrade = true;
    } else if (HeaderValue(line, "Connection", &value)) {
      // Searched for instead of compared, because the header may list several options, as in
      // "keep-alive, Upgrade".
      if (value.find("Upgrade") == std::string::npos) return reject("'Connection' does not contain 'Upgrade'");
      haveConnection = true;
    } else if (HeaderValue(line, "Sec-WebSocket-Key", &value)) {
      key = value;
      haveKey = true;
    }
  }
  // Missing headers can be judged only after the last line, since they may come in any order.
  if (!haveKey) return reject("'Sec-WebSocket-Key' was not sent");
  if (!haveConnection) return reject("'Connection' was not sent");
  if (!haveUpgrade) return reject("'Upgrade' was not sent");
  SHA1Context sha;
  SHA1_Reset(&sha);
  // RFC 6455 has the server prove that it understood the request by hashing the client's key,
  // still in its Base64 form, joined to this fixed text.
  const std::string keyed = key + kAcceptGuid;
  SHA1_Input(&sha, keyed.data(), keyed.size());
  SHA1_Result(&sha);
  uint8_t digest[20];
  // Each hash word goes out high byte first, so 0x01020304 becomes 01 02 03 04; the 20 bytes then
  // encode to 28 characters.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(sha.hash[i] >> (24 - 8 * j));
  const std::string response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                               Base64_Encode(digest, sizeof digest) + "\r\n\r\n";
  client->Send(response.data(), int(response.size()));
  DebugConsole->Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->id);
  // A raw server has no greeting, so the client counts as connected at once and the event goes
  // out. Otherwise the greeting is sent and the client must answer it first.
  if (raw) {
    client->clientState = kClientConnected;
    if (RefuseWhenFull(client)) return;
    Network_DispatchConnectEvent(id, client->id, client->port, client->otherPort, client->addressText, true);
  } else {
    client->clientState = kClientAwaitAnswer;
    uint8_t greeting[kGreetingSize] = {};
    // The text is copied without its terminating zero; the remainder of the greeting stays zero.
    std::memcpy(greeting, kGreeting, sizeof kGreeting - 1);
    client->SendFrame(greeting, kGreetingSize, false);
  }
  if (!rest.empty()) client->wsReassembly.Keep(rest.data(), int(rest.size()));
}

// The result counts the frame, not just the payload: 5 bytes without packet head give 7 when sent
// by a server and 11 when masked by a client. The payload must not lie in sendScratch, which is
// cleared before it is read.
int vxSocket::SendFrame(const void* payload, int n, bool withHeader, int opcode) {
  if (Socket_NetworkDebug()) {
    DebugConsole->Output("WRI : ");
    Socket_HexDump(static_cast<const uint8_t*>(payload), n);
  }
  BuildFrame(&sendScratch, opcode, !accepted, payload, n, withHeader);
  return Send(sendScratch.data(), int(sendScratch.size()));
}

// True yields one message and moves the cursor past it, so the caller repeats until false. Both
// cursor and end are rewritten because kept bytes may have moved the data to another buffer. The
// message points into that buffer or into wsMessage, so it must be used before the next call.
bool vxSocket::ReadMessage(const uint8_t** cursor, const uint8_t** end, const uint8_t** message, int* length) {
  if (!IsWebSocketFramed()) {
    // Without framing, everything left in the range is one message.
    if (*cursor >= *end) return false;
    *message = *cursor;
    *length = int(*end - *cursor);
    *cursor = *end;
    return true;
  }
  const uint8_t* data = nullptr;
  int total = 0;
  wsReassembly.Prepend(*cursor, int(*end - *cursor), &data, &total);
  uint8_t* p = const_cast<uint8_t*>(data);  // the receive or reassembly buffer: unmasked in place
  uint8_t* const rangeEnd = p + total;
  // A client still in its handshake is held to a handshake's size here, before any
  // fragment of a longer message is gathered.
  const uint64_t limit = uint64_t(MessageLimit());
  // Puts aside the current frame from its first byte, so that the next call parses it again from
  // the start with more data behind it.
  auto keep = [&] {
    wsReassembly.Keep(p, int(rangeEnd - p));
    *cursor = *end = rangeEnd;
    return false;
  };
  // Drops the rest of the range and only sets overflowed; the closing itself doesn't happen here.
  auto cutOff = [&] {
    overflowed = true;
    *cursor = *end = rangeEnd;
    return false;
  };
  while (p < rangeEnd) {
    const uint64_t left = uint64_t(rangeEnd - p);
    const int opcode = p[0] & 0x0F;
    if ((opcode >= 3 && opcode <= 7) || opcode > 10) {
      DebugConsole->Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", id, opcode, p[0], int(left));
      *cursor = *end = rangeEnd;
      return false;
    }
    if (left < 2) return keep();
    const bool masked = (p[1] & 0x80) != 0;
    uint64_t len = p[1] & 0x7F;
    uint64_t head = 2;
    if (len == 126) {
      if (left < 4) return keep();
      len = uint64_t(p[2]) << 8 | p[3];
      head = 4;
    } else if (len == 127) {
      if (left < 10) return keep();
      len = 0;
      for (int i = 0; i < 8; ++i) len = len << 8 | p[2 + i];
      head = 10;
    }
    // Must come before the length is added to anything: a length of all one bits plus a header of
    // 14 would wrap round to 13 and look complete. It also prevents an oversized frame from being
    // collected piece by piece.
    if (len > limit) {
      DebugConsole->Output("Socket(%d): WebSocket frame of %llu bytes is over the limit, closing.\n", id, (unsigned long long)len);
      return cutOff();
    }
    if (masked) head += 4;
    // Has to come before unmasking, since a kept frame is parsed again and a second XOR would
    // restore the masked bytes.
    if (left < head + len) return keep();
    uint8_t* payload = p + head;
    if (masked && len) {
      const uint8_t* key = payload - 4;
      for (uint64_t i = 0; i < len; ++i) payload[i] ^= key[i & 3];
    }
    uint8_t* const next = payload + len;
    const bool fin = (p[0] & 0x80) != 0;
    // The code is two bytes, high byte first: 0x03 0xE8 is 1000. Anything behind a close frame is
    // discarded.
    if (opcode == 8) {
      if (len >= 2) DebugConsole->Output("Socket(%d): Connection closed, error code %d.\n", id, int(payload[0]) << 8 | payload[1]);
      else DebugConsole->Output("Socket(%d): Connection closed, no error.\n", id);
      *cursor = *end = rangeEnd;
      return false;
    }
    if (opcode == 9) {
      std::vector<uint8_t> pong;
      // The pong returns the ping's payload. A ping may arrive between two fragments, so
      // wsMessageUsed is left alone.
      BuildFrame(&pong, 10, !accepted, payload, int(len), false);
      Send(pong.data(), int(pong.size()));
      p = next;
      continue;
    }
    if (opcode == 10) {
      p = next;
      continue;
    }
    // An unfragmented message is handed out in place, without a copy, and fragments still waiting
    // for their end are forgotten.
    if (fin && opcode != 0) {
      *message = payload;
      *length = int(len);
      wsMessageUsed = 0;
      *cursor = next;
      *end = rangeEnd;
      return true;
    }
    // A non-zero opcode starts a message and a zero one continues it: fragments of 100 and 50
    // bytes land at offsets 0 and 100 and give a length of 150.
    const uint64_t offset = opcode == 0 ? uint64_t(wsMessageUsed) : 0;
    // Each fragment may be within the limit while their sum is not.
    if (offset + len > limit) {
      DebugConsole->Output("Socket(%d): WebSocket message over the limit, closing.\n", id);
      return cutOff();
    }
    // The buffer only grows here and is reused for later messages, so its size says nothing about
    // the length of the current one.
    if (wsMessage.size() < offset + len) wsMessage.resize(size_t(offset + len));
    if (len) std::memcpy(wsMessage.data() + offset, payload, size_t(len));
    if (!fin) {
      wsMessageUsed = int(offset + len);
      p = next;
      continue;
    }
    *message = wsMessage.data();
    *length = int(offset + len);
    wsMessageUsed = 0;
    *cursor = next;
    *end = rangeEnd;
    return true;
  }
  *cursor = *end = rangeEnd;
  // The range is used up without a complete message, as when it held only pings or a first
  // fragment.
  return false;
}
