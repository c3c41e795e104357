// libFuzzer entry for the network readers: the bytes a peer sends, cut into reads, go
// through the packet splitter, the WebSocket frame reader, a server's side of the
// handshake and upgrade, the client's reading of an upgrade response, reliable UDP and
// the delivery to game code. Nothing may fault, and once every socket is gone nothing
// may stay counted as kept for unfinished messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/net.h"
#include "net/net_internal.h"

namespace {

// The input after its first byte: reads of up to 65,535 bytes, each with a 2-byte length.
std::vector<std::vector<uint8_t>> Reads(const uint8_t* data, size_t size) {
  std::vector<std::vector<uint8_t>> reads;
  size_t at = 0;
  while (at + 2 <= size) {
    size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8;
    at += 2;
    if (n > size - at) n = size - at;
    reads.emplace_back(data + at, data + at + n);
    at += n;
  }
  return reads;
}

// One read as ReadStream takes it: messages, then packets, to the server or to game code.
// False once the socket is cut off or its server let it go.
bool Feed(vxSocket* s, vxServer* server, std::vector<uint8_t>& read) {
  const uint8_t* cursor = read.data();
  const uint8_t* end = cursor + read.size();
  const uint8_t* message = nullptr;
  int messageLength = 0;
  while (!s->overflowed && s->ReadMessage(&cursor, &end, &message, &messageLength)) {
    const uint8_t* mc = message;
    const uint8_t* me = message + messageLength;
    const uint8_t* packet = nullptr;
    int length = 0;
    while (s->NextPacket(&mc, &me, &packet, &length)) {
      if (!server) {
        s->DeliverPacket(length, packet);
        continue;
      }
      server->OnClientData(s, packet, length);
      if (!server->Holds(s) || s->disposed) return false;
    }
  }
  if (!s->overflowed) s->SettleHeld();
  return !s->overflowed;
}

void ClientStream(int kind, std::vector<std::vector<uint8_t>>& reads) {
  vxSocket s(kind);
  for (auto& r : reads)
    if (!Feed(&s, nullptr, r)) break;
}

void ServerStream(int kind, bool raw, int state, std::vector<std::vector<uint8_t>>& reads) {
  NetworkBusy busy;  // a dropped client is deleted when this ends, as in a poll
  vxServer server(raw);
  server.kind = kind;
  server.maxClients = 1;
  auto* client = new vxSocket(kind);
  client->accepted = true;
  client->server = &server;
  client->clientState = state;
  server.active.push_back(client);
  server.clientCount = 1;
  for (auto& r : reads)
    if (!Feed(client, &server, r)) break;
}

void UpgradeResponse(bool wanted, std::vector<std::vector<uint8_t>>& reads) {
  if (reads.empty()) return;
  vxSocket s(kSocketWebSocket);
  s.handshakeBytes = reads[0];
  s.FinishUpgradeResponse(wanted);
  for (size_t i = 1; i < reads.size(); ++i)
    if (!Feed(&s, nullptr, reads[i])) break;
}

void Datagrams(bool reliable, std::vector<std::vector<uint8_t>>& reads) {
  vxSocket s(kSocketUdp);
  s.addressText = "127.0.0.1";
  for (auto& r : reads) {
    s.port = 4000 + (r.empty() ? 0 : r[0] % 3);
    if (reliable) Rely_Receive(&s, r.data(), int(r.size()));
    else s.DeliverPacket(int(r.size()), r.data(), true);
  }
  Rely_Reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Small limits, so that inputs of fuzzing size reach them.
  Network_SetMaxMessageSize(4096);
  std::vector<std::vector<uint8_t>> reads = Reads(data + 1, size - 1);
  switch (data[0] % 10) {
    case 0: ClientStream(kSocketTcp, reads); break;
    case 1: ClientStream(kSocketWebSocket, reads); break;
    case 2: ServerStream(kSocketTcp, false, kClientAwaitAnswer, reads); break;
    case 3: ServerStream(kSocketTcp, false, kClientConnected, reads); break;
    case 4: ServerStream(kSocketWebSocket, false, kClientAwaitUpgrade, reads); break;
    case 5: ServerStream(kSocketWebSocket, true, kClientAwaitUpgrade, reads); break;
    case 6: ServerStream(kSocketWebSocket, false, kClientAwaitAnswer, reads); break;
    case 7: UpgradeResponse((data[0] / 10) % 2 == 0, reads); break;
    case 8: Datagrams(false, reads); break;
    default: Datagrams(true, reads); break;
  }
  Network_SetMaxMessageSize(0);
  if (Network_HeldBytes() != 0) std::abort();
  return 0;
}
