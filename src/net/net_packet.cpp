// Packet framing and the receive paths: the 12-byte head in front of every framed packet,
// the stream splitter with its reassembly buffer, datagrams, and the delivery of a packet
// to game code as a data event.
#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "net/net.h"
#include "net/net_internal.h"

// ---- ReassemblyBuffer ---------------------------------------------------------------------------
void ReassemblyBuffer::Prepend(const uint8_t* bytes, int n, const uint8_t** out, int* length) {
  // With nothing held, the caller's own bytes are handed back uncopied. NextPacket relies on this:
  // after its first call joins old and new bytes, later calls pass pointers into this very block
  // and must come through here.
  if (used == 0) {
    *out = bytes;
    *length = n;
    return;
  }
  // The joined bytes stay valid only until the block is next changed, so a caller finishes with
  // them before it keeps or prepends again.
  if (data.size() < size_t(used) + size_t(n)) data.resize(size_t(used) + size_t(n));
  if (n > 0) std::memmove(data.data() + used, bytes, size_t(n));
  *out = data.data();
  *length = used + n;
  // The block now counts as handed out. Whatever the caller can't use yet is lost unless it goes
  // back through Keep.
  used = 0;
}

void ReassemblyBuffer::Keep(const uint8_t* bytes, int n) {
  if (n <= 0) {
    used = 0;
    return;
  }
  // The rest to keep often lies in this same block, where Prepend put it. It then slides to the
  // front, and the ranges may overlap: with 30 bytes joined and 20 used, the 10 at offset 20 move
  // to offset 0.
  const bool inside = !data.empty() && bytes >= data.data() && bytes < data.data() + data.size();
  if (inside) {
    if (bytes != data.data()) std::memmove(data.data(), bytes, size_t(n));
  } else {
    if (data.size() < size_t(n)) data.resize(size_t(n));
    std::memcpy(data.data(), bytes, size_t(n));
  }
  used = n;
}

// ---- what all sockets keep of unfinished packets ----------------------------------------------
namespace {
int64_t g_heldTotal = 0;  // main thread only
// A block this large that holds nothing any more is given back rather than kept.
constexpr size_t kKeepEmptyBlock = 64 * 1024;

// Swapping with a fresh vector frees the memory, which clear() would not do.
void TrimEmpty(std::vector<uint8_t>* block, bool empty) {
  if (empty && block->capacity() > kKeepEmptyBlock) std::vector<uint8_t>().swap(*block);
}
}  // namespace

int64_t Network_HeldBytes() { return g_heldTotal; }
// Room for a few of the largest messages at once, however many peers share it.
int64_t Network_MaxHeldBytes() { return 4 * Network_MaxMessageSize(); }

// An accepted client still in its handshake gets the small limit, so it can't make this side hold
// a full-sized message before it has finished.
int64_t vxSocket::MessageLimit() const {
  return accepted && ClientState_Unfinished(clientState) ? int64_t(kMaxHandshakeBytes) : Network_MaxMessageSize();
}

// Brings the shared total in line with what this socket's three buffers occupy, counted by
// capacity rather than by bytes in use. Only a socket that grew since its last call can be cut
// off: one going from 100000 to 40000 bytes lowers the total by 60000 and passes, even if the
// total is still over the bound.
bool vxSocket::SettleHeld() {
  TrimEmpty(&packetReassembly.data, packetReassembly.used == 0);
  TrimEmpty(&wsReassembly.data, wsReassembly.used == 0);
  TrimEmpty(&wsMessage, wsMessageUsed == 0);
  const int64_t now = int64_t(packetReassembly.data.capacity() + wsReassembly.data.capacity() + wsMessage.capacity());
  const bool grew = now > heldBytes;
  g_heldTotal += now - heldBytes;
  heldBytes = now;
  if (!grew || g_heldTotal <= Network_MaxHeldBytes()) return true;
  DebugConsole->Output("Socket(%d): unfinished messages of all peers are over the limit, closing.\n", id);
  packetReassembly = ReassemblyBuffer();
  wsReassembly = ReassemblyBuffer();
  std::vector<uint8_t>().swap(wsMessage);
  wsMessageUsed = 0;
  // heldBytes already equals the new figure, so this takes out the socket's whole share.
  g_heldTotal -= heldBytes;
  heldBytes = 0;
  overflowed = true;
  return false;
}

// ---- sending ------------------------------------------------------------------------------------
namespace {
// The third word counts the payload alone, without the head.
void WriteHeader(uint8_t* p, uint32_t payload) {
  WriteU32(p, kPacketMagic);
  WriteU32(p + 4, kPacketHeaderSize);
  WriteU32(p + 8, payload);
}
}  // namespace

// Head and payload go out in a single Send, and the result counts both: 5 payload bytes make 17.
int vxSocket::SendPacket(const void* payload, int n) {
  if (Socket_NetworkDebug()) {
    DebugConsole->Output("WRI : ");
    Socket_HexDump(static_cast<const uint8_t*>(payload), n);
  }
  sendScratch.resize(size_t(n) + kPacketHeaderSize);
  WriteHeader(sendScratch.data(), uint32_t(n));
  if (n > 0) std::memcpy(sendScratch.data() + kPacketHeaderSize, payload, size_t(n));
  return Send(sendScratch.data(), n + kPacketHeaderSize);
}

int vxSocket::SendDatagram(const char* host, int port, const void* payload, int n, bool withHeader) {
  const int head = withHeader ? kPacketHeaderSize : 0;
  sendScratch.resize(size_t(n) + size_t(head));
  if (withHeader) WriteHeader(sendScratch.data(), uint32_t(n));
  if (n > 0) std::memcpy(sendScratch.data() + head, payload, size_t(n));
  const int r = SendTo(host, port, sendScratch.data(), n + head);
  return r < 0 ? r : n + head;
}

// ---- receiving ----------------------------------------------------------------------------------
int vxSocket::ReadAvailable(int max) {
  if (receive.empty()) return 0;
  size_t at = 0;
  for (;;) {
    int ready = BytesAvailable();
    if (ready <= 0) break;
    // The buffer grows for what this read takes, not for all the system holds.
    if (max > 0 && ready > max) ready = max;
    const size_t free = receive.size() - at;
    // Example: with 65536 bytes of buffer, 60000 filled and 10000 ready, 5536 are free, so it
    // grows by 4464 + 16384 to 86384.
    if (size_t(ready) > free) receive.resize(receive.size() + (size_t(ready) - free) + 16384);
    const size_t room = receive.size() - at;
    const size_t want = max > 0 && size_t(max) < room ? size_t(max) : room;
    const int got = Recv(receive.data() + at, int(want));
    if (got <= 0) break;
    at += size_t(got);
    if (got == max) break;
  }
  return int(at);
}

bool vxSocket::ReadStream(vxServer* owner) {
  // The server calls this for sockets polled as readable; readable with no bytes means the peer
  // has closed, and false makes the server disconnect it.
  const int ready = BytesAvailable();
  if (ready <= 0) return false;
  const int n = ReadAvailable(std::min(ready, kStreamReadPerPoll));
  if (n <= 0) return false;
  const uint8_t* cursor = receive.data();
  const uint8_t* end = cursor + n;
  const uint8_t* message = nullptr;
  int messageLength = 0;
  // Each message is split into packets by the inner loop. Handlers run in between and may dispose
  // of the socket, so both loops check for that before touching its buffers again.
  while (!disposed && !overflowed && ReadMessage(&cursor, &end, &message, &messageLength)) {
    const uint8_t* mc = message;
    const uint8_t* me = message + messageLength;
    const uint8_t* packet = nullptr;
    int length = 0;
    while (!disposed && NextPacket(&mc, &me, &packet, &length)) {
      if (owner) owner->OnClientData(this, packet, length);
      else DeliverPacket(length, packet);
    }
  }
  // A peer that claimed an oversized message, or whose unfinished one takes what all
  // peers may keep past its bound, is cut off: the caller closes the connection.
  if (!disposed && !overflowed) SettleHeld();
  return !overflowed;
}

// Cuts one packet off the front and moves the cursor past it. Both cursor and end may come back
// pointing into the reassembly block instead of the caller's buffer, so the caller must go on with
// the returned pair.
bool vxSocket::NextPacket(const uint8_t** cursor, const uint8_t** end, const uint8_t** packet, int* length) {
  const uint8_t* data = nullptr;
  int total = 0;
  packetReassembly.Prepend(*cursor, int(*end - *cursor), &data, &total);
  if (total <= 0) return false;
  // Stays -1 for raw data, which includes any piece shorter than a head.
  int64_t wanted = -1;
  if (total >= kPacketHeaderSize) {
    const uint32_t magic = ReadU32(data);
    const uint32_t second = ReadU32(data + 4);
    // The two forms count differently: a third word of 40 means 52 bytes in all here, but 40 in
    // all for the debug form. The sum is 64-bit because a claim of 4294967295 would wrap to 11 in
    // 32 bits and slip under the limit.
    if (magic == kPacketMagic && second == uint32_t(kPacketHeaderSize)) wanted = int64_t(kPacketHeaderSize) + ReadU32(data + 8);
    else if (magic == kDebugMagic && second == 44 && ReadU32(data + 8) >= uint32_t(kPacketHeaderSize)) wanted = ReadU32(data + 8);
  }
  // During the handshake the limit covers the head too; afterwards the head comes on top.
  const int64_t limit = MessageLimit() + (MessageLimit() == kMaxHandshakeBytes ? 0 : kPacketHeaderSize);
  if (wanted > limit) {
    DebugConsole->Output("Socket(%d): packet of %lld bytes is over the limit, closing.\n", id, (long long)wanted);
    overflowed = true;
    *cursor = *end;
    return false;
  }
  if (wanted >= 0) {
    if (total < wanted) {
      // The head is kept along with the rest, so the next call parses the packet again from its
      // start. Of 50 bytes holding a 17-byte packet and the start of a 40-byte one, the last 33
      // wait here.
      packetReassembly.Keep(data, total);
      *cursor = *end;
      return false;
    }
    *packet = data;
    *length = int(wanted);
    *cursor = data + wanted;
    *end = data + total;
    // wanted is at least 12 in both forms, so the cursor always advances and the caller's loop
    // ends.
    return true;
  }
  // Raw: whatever is left is one packet.
  *packet = data;
  *length = total;
  *cursor = *end = data + total;
  return true;
}

void vxSocket::ReadDatagrams() {
  for (int count = 0; count < kDatagramsPerPoll; ++count) {
    if (handle == netos::kInvalidHandle || disposed) return;
    const int ready = BytesAvailable();
    if (size_t(ready) > receive.size()) receive.resize(receive.size() + 32768);
    // An empty UDP datagram shows zero bytes available yet still has to be taken off the queue,
    // hence the second question.
    if (ready <= 0 && !DatagramWaiting()) return;
    std::string host;
    int from = 0;
    const int n = RecvFrom(receive.data(), int(receive.size()), &host, &from);
    if (n < 0 || (n == 0 && kind != kSocketUdp)) return;
    // Set before delivery, since Rely_Receive takes the sender's address and port from the socket.
    addressText = host;
    port = from;
    if (reliable) {
      Rely_Receive(this, receive.data(), n);
    } else {
      DeliverPacket(n, receive.data(), true);
    }
  }
}

bool vxSocket::DatagramWaiting() {
  return kind == kSocketUdp && handle != netos::kInvalidHandle && netos::WaitReadable(handle, 0) > 0;
}

void vxSocket::DeliverPacket(int length, const uint8_t* bytes, bool datagram) {
  if (!bytes) bytes = receive.data();
  if (Socket_NetworkDebug()) {
    DebugConsole->Output("RCV : ");
    Socket_HexDump(bytes, length);
  }
  if (packetCopy.size() < size_t(length)) packetCopy.resize(size_t(length));
  if (length > 0) std::memcpy(packetCopy.data(), bytes, size_t(length));
  const uint8_t* payload = packetCopy.data();
  int64_t size = length;
  if (length >= kPacketHeaderSize && ReadU32(payload) == kPacketMagic && ReadU32(payload + 4) == uint32_t(kPacketHeaderSize)) {
    // The claimed size decides what is delivered: a 30-byte datagram claiming 10 yields 10 bytes,
    // and the other 8 behind the head are ignored.
    size = ReadU32(payload + 8);
    payload += kPacketHeaderSize;
    if (size > length - kPacketHeaderSize) {
      // Only a datagram can get here: it claims more than it carries. Nothing is made for it.
      if (datagram) DebugConsole->Output("Socket(%d): datagram claims %lld bytes but carries %d, dropped.\n", id, (long long)size, length - kPacketHeaderSize);
      return;
    }
  }
  // The buffer lives only for the event and is freed right after the dispatch, so a handler that
  // needs the data later must copy it.
  const int buffer = Buffer_Create(int(size), 0, 1);
  IBuffer* b = Buffer_Lookup(buffer);
  if (!b) return;
  if (size > 0) std::memcpy(b->data, payload, size_t(size));
  b->usedSize = int(size);
  Network_DispatchDataEvent(id, buffer, int(size));
  Buffer_FreeSlot(buffer);
}
