// Reliable UDP: datagrams of a socket in reliable mode carry a CRC-32 and a sequence
// number, are held after sending and resent every 3 seconds until acknowledged; the
// receiver drops damaged and duplicate ones, acknowledges once a second and hands the
// payloads to game code in the order their sender sent them.
//
// Sequence numbers count per destination (sending socket, address, port), acknowledgements
// included, so a receiver sees its sender's numbers without gaps and can restore the order.
// Held datagrams, waiting gaps and quiet peers expire, so a peer that went away costs
// nothing after a while. What a sender may have held ahead of the number it owes is
// bounded (a window in datagrams and in bytes), and so is what all senders hold together:
// a datagram beyond either is dropped unacknowledged, and its sender sends it again later.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/hash.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "net/net_internal.h"
#include "platform/os.h"

namespace {

enum : uint8_t { kPlain = 0, kData = 1, kAck = 2 };
constexpr int kHead = 12;
constexpr int64_t kAckInterval = 1000000;     // microseconds between acknowledgements
constexpr int64_t kResendAfter = 3000000;     // a held datagram is resent after this
constexpr int64_t kPendingLife = 30000000;    // and given up after this
constexpr int64_t kGapLife = 30000000;        // a gap in a sender's numbers is skipped after this
constexpr int64_t kPeerLife = 60000000;       // a sender quiet this long is forgotten
constexpr size_t kAcksPerDatagram = 2048;

int64_t Now() { return os::NowMicros(); }

struct Destination {
  std::string host;  // resolved address text
  int port = 0;
  int socketId = -1;
  uint32_t next = 1;
};

struct Pending {
  uint32_t seq = 0;
  int buffer = -1;
  std::string host;
  int port = 0;
  int socketId = -1;
  int64_t sent = 0;
  int64_t first = 0;
};

struct Held {
  bool data = false;
  std::vector<uint8_t> payload;
};

struct Peer {
  std::string host;
  int port = 0;
  int socketId = -1;
  uint32_t expected = 1;
  std::map<uint32_t, Held> held;
  std::vector<uint32_t> unacknowledged;
  int64_t created = 0;
  int64_t lastAck = 0;
  int64_t lastHeard = 0;
  int64_t gapSince = 0;
  int64_t heldBytes = 0;
};

// Reliable UDP's state, main thread only: one instance.
struct ReliableState {
  std::vector<Destination> destinations;     // where this side sends, each with its next number
  std::vector<Pending> pending;              // sent, not yet acknowledged; in send order
  std::vector<std::unique_ptr<Peer>> peers;  // who sends to this side
  int64_t heldBytes = 0;                     // held payload bytes of every peer
};
ReliableState g_reliable;

void ForgetHeld(Peer* p) {
  g_reliable.heldBytes -= p->heldBytes;
  p->heldBytes = 0;
  p->held.clear();
}

uint32_t NextSeq(int socketId, const std::string& host, int port) {
  for (Destination& d : g_reliable.destinations)
    if (d.socketId == socketId && d.port == port && d.host == host) return d.next++;
  g_reliable.destinations.push_back({host, port, socketId, 2});
  return 1;
}

// Builds, sends and holds one datagram; the send's result.
int SendReliable(int socketId, const char* host, int port, uint8_t type, const uint8_t* payload, int n) {
  std::string resolved = Socket_ResolveToText(host);
  if (resolved.empty()) return -1;
  const int buffer = Buffer_Create(n + kHead, buffer_fast, 1);
  IBuffer* b = Buffer_Lookup(buffer);
  if (!b) return -1;
  const uint32_t seq = NextSeq(socketId, resolved, port);
  uint8_t* d = b->data;
  std::memset(d, 0, kHead);
  d[4] = type;
  WriteU32(d + 8, seq);
  if (n > 0) std::memcpy(d + kHead, payload, size_t(n));
  WriteU32(d, Crc32_Calc(d + 4, size_t(n + kHead - 4)));
  b->usedSize = n + kHead;
  const int r = Network_SendUDP(socketId, resolved.c_str(), port, buffer, n + kHead, false);
  const int64_t now = Now();
  g_reliable.pending.push_back({seq, buffer, resolved, port, socketId, now, now});
  return r;
}

void Acknowledge(uint32_t seq, int socketId, const std::string& host, int port) {
  for (auto it = g_reliable.pending.begin(); it != g_reliable.pending.end(); ++it)
    if (it->seq == seq && it->socketId == socketId && it->port == port && it->host == host) {
      Buffer_FreeSlot(it->buffer);
      g_reliable.pending.erase(it);
      return;
    }
}

void FlushAcks(Peer* p);

// The sender's record, a new one when it has none. When as many are known as allowed, the
// one heard from longest ago makes room (its acknowledgements sent first): senders that
// went quiet cannot shut a new one out, however many ports they used.
Peer* FindPeer(int socketId, const std::string& host, int port, bool* made) {
  *made = false;
  for (auto& p : g_reliable.peers)
    if (p->socketId == socketId && p->port == port && p->host == host) return p.get();
  if (g_reliable.peers.size() >= kRelyMaxPeers) {
    size_t quietest = 0;
    for (size_t i = 1; i < g_reliable.peers.size(); ++i)
      if (g_reliable.peers[i]->lastHeard < g_reliable.peers[quietest]->lastHeard) quietest = i;
    Peer* gone = g_reliable.peers[quietest].get();
    DebugConsole->Output("RELY: too many senders, forgetting %s:%d\n", gone->host.c_str(), gone->port);
    if (!gone->unacknowledged.empty()) FlushAcks(gone);
    ForgetHeld(gone);
    g_reliable.peers.erase(g_reliable.peers.begin() + long(quietest));
  }
  g_reliable.peers.push_back(std::make_unique<Peer>());
  Peer* p = g_reliable.peers.back().get();
  p->host = host;
  p->port = port;
  p->socketId = socketId;
  p->created = p->lastAck = p->lastHeard = Now();
  *made = true;
  return p;
}

void FlushAcks(Peer* p) {
  for (size_t at = 0; at < p->unacknowledged.size(); at += kAcksPerDatagram) {
    const size_t count = std::min(kAcksPerDatagram, p->unacknowledged.size() - at);
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count; ++i) WriteU32(&bytes[i * 4], p->unacknowledged[at + i]);
    SendReliable(p->socketId, p->host.c_str(), p->port, kAck, bytes.data(), int(bytes.size()));
  }
  p->unacknowledged.clear();
  p->lastAck = Now();
}

// Hands over, in order, whatever the sender's numbers now allow.
void Drain(vxSocket* socket, Peer* p) {
  for (auto it = p->held.begin(); it != p->held.end() && it->first == p->expected; it = p->held.begin()) {
    Held h = std::move(it->second);
    p->held.erase(it);
    p->heldBytes -= int64_t(h.payload.size());
    g_reliable.heldBytes -= int64_t(h.payload.size());
    ++p->expected;
    if (h.data) socket->DeliverPacket(int(h.payload.size()), h.payload.data(), true);
    if (socket->disposed) return;
  }
  p->gapSince = p->held.empty() ? 0 : (p->gapSince ? p->gapSince : Now());
}

}  // namespace

int Rely_Send(int socketId, const char* host, int port, int buffer, int size) {
  IBuffer* b = Buffer_Lookup(buffer);
  if (!b || size < 0 || size > b->size) return -1;
  const int r = SendReliable(socketId, host, port, kData, b->data, size);
  if (r > kHead) return r - kHead;
  return r >= 0 ? -4 : r;
}

void Rely_Receive(vxSocket* socket, const uint8_t* d, int n) {
  const std::string host = socket->addressText;
  const int port = socket->port;
  if (n < 8 || (n < kHead && (d[4] == kData || d[4] == kAck))) return;
  if (ReadU32(d) != Crc32_Calc(d + 4, size_t(n - 4))) {
    DebugConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host.c_str(), port);
    return;
  }
  const uint8_t type = d[4];
  if (type == kPlain) {
    socket->DeliverPacket(n - 8, d + 8, true);
    return;
  }
  if (type != kData && type != kAck) {
    DebugConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", host.c_str(), port);
    return;
  }
  const uint32_t seq = ReadU32(d + 8);
  bool made = false;
  Peer* p = FindPeer(socket->id, host, port, &made);
  const int64_t now = Now();
  p->lastHeard = now;
  // A sender first heard with a number past the window is one this side forgot (made
  // room for, or quiet too long): its count goes on from there, or nothing it sends
  // would ever be taken again.
  if (made && seq > kRelyWindow + 1) p->expected = seq;
  // A first number once the sender could no longer be resending its own first datagram:
  // the sender started over (a new run on the same address), so its count does too.
  if (seq == 1 && p->expected > 1 && now - p->created > kPendingLife) {
    p->expected = 1;
    ForgetHeld(p);
    p->created = now;
  }
  const int32_t ahead = int32_t(seq - p->expected);
  const int64_t bytes = type == kData ? int64_t(n - kHead) : 0;
  // Past the window, or more than this sender or all of them may hold: dropped without an
  // acknowledgement, so it comes again once the gap before it has filled. The datagram
  // owed next always passes: it is handed over at once.
  if (ahead > 0 && (uint32_t(ahead) > kRelyWindow || p->heldBytes + bytes > kRelyPeerHeldBytes ||
                    g_reliable.heldBytes + bytes > kRelyTotalHeldBytes)) {
    DebugConsole->Output("RELY: packet %u from %s:%d is too far ahead, dropped\n", seq, host.c_str(), port);
    return;
  }
  // Acknowledged even when it is a duplicate: its sender resends it because our
  // acknowledgement was lost.
  p->unacknowledged.push_back(seq);
  if (ahead < 0 || p->held.count(seq)) {
    DebugConsole->Output("Already received packet %d from %s:%d\n", int(seq), host.c_str(), port);
    return;
  }
  if (type == kAck)
    for (int at = kHead; at + 4 <= n; at += 4) Acknowledge(ReadU32(d + at), socket->id, host, port);
  Held& h = p->held[seq];
  h.data = type == kData;
  if (h.data) h.payload.assign(d + kHead, d + n);
  p->heldBytes += bytes;
  g_reliable.heldBytes += bytes;
  Drain(socket, p);
}

void Rely_Service() {
  const int64_t now = Now();
  for (size_t i = 0; i < g_reliable.peers.size();) {
    Peer* p = g_reliable.peers[i].get();
    SocketSlot* slot = SocketTable_Slot(p->socketId);
    vxSocket* socket = slot && slot->used ? slot->socket : nullptr;
    if (now - p->lastAck > kAckInterval && !p->unacknowledged.empty()) FlushAcks(p);
    if (socket && !p->held.empty() && p->gapSince && now - p->gapSince > kGapLife) {
      p->expected = p->held.begin()->first;
      p->gapSince = 0;
      Drain(socket, p);
    }
    if (now - p->lastHeard > kPeerLife && p->unacknowledged.empty()) {
      ForgetHeld(p);
      g_reliable.peers.erase(g_reliable.peers.begin() + long(i));
      continue;
    }
    ++i;
  }
  // Overdue datagrams go out again and to the back of the list; expired or unsendable
  // ones are dropped.
  std::vector<Pending> again;
  size_t i = 0;
  for (; i < g_reliable.pending.size() && now - g_reliable.pending[i].sent > kResendAfter; ++i) {
    Pending e = g_reliable.pending[i];
    IBuffer* b = Buffer_Lookup(e.buffer);
    const int r = b && now - e.first <= kPendingLife ? Network_SendUDP(e.socketId, e.host.c_str(), e.port, e.buffer, b->usedSize, false) : -1;
    if (r >= 0) {
      e.sent = now;
      again.push_back(e);
    } else {
      Buffer_FreeSlot(e.buffer);
    }
  }
  g_reliable.pending.erase(g_reliable.pending.begin(), g_reliable.pending.begin() + long(i));
  g_reliable.pending.insert(g_reliable.pending.end(), again.begin(), again.end());
}

void Rely_Reset() {
  for (const Pending& e : g_reliable.pending) Buffer_FreeSlot(e.buffer);
  g_reliable.pending.clear();
  g_reliable.peers.clear();
  g_reliable.destinations.clear();
  g_reliable.heldBytes = 0;
}

void Rely_ForgetSocket(int socketId) {
  for (size_t i = 0; i < g_reliable.pending.size();) {
    if (g_reliable.pending[i].socketId == socketId) {
      Buffer_FreeSlot(g_reliable.pending[i].buffer);
      g_reliable.pending.erase(g_reliable.pending.begin() + long(i));
    } else {
      ++i;
    }
  }
  for (size_t i = 0; i < g_reliable.peers.size();) {
    if (g_reliable.peers[i]->socketId == socketId) {
      ForgetHeld(g_reliable.peers[i].get());
      g_reliable.peers.erase(g_reliable.peers.begin() + long(i));
    } else {
      ++i;
    }
  }
  for (size_t i = 0; i < g_reliable.destinations.size();) {
    if (g_reliable.destinations[i].socketId == socketId) g_reliable.destinations.erase(g_reliable.destinations.begin() + long(i));
    else ++i;
  }
}

int64_t Rely_HeldBytes() { return g_reliable.heldBytes; }
