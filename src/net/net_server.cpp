// vxServer: listening, accepting or refusing clients, reading them and noticing when they
// leave, without blocking the frame; datagram servers receive on their own socket.
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/console.h"
#include "net/debug_internal.h"
#include "net/net_internal.h"
#include "platform/os.h"

vxServer::vxServer(bool raw) : receive(65536), raw(raw) {
  if (!g_NetSettings.started) Socket_Startup();
}

vxServer::~vxServer() { Release(); }

void vxServer::Release() {
  CloseClients();
  delete listening;
  listening = nullptr;
  active.clear();
  receive.clear();
}

void vxServer::CloseClients() {
  const std::vector<vxSocket*> clients = active;
  active.clear();
  if (listening) active.push_back(listening);
  for (vxSocket* c : clients) {
    if (c == listening) continue;
    --clientCount;
    c->server = nullptr;
    if (SocketSlot* slot = SocketTable_Slot(c->id); slot && slot->used && slot->socket == c) {
      // Game code holds it under its id: it stays there as an ordinary socket.
      slot->serverOwned = false;
      continue;
    }
    // Only this server held it (a debugger's client): it goes with the server.
    c->Close();
    c->clientState = kClientClosed;
    Network_Dispose(c);
  }
}

void vxServer::SetId(int newId) {
  id = newId;
  if (listening) listening->id = newId;
}

bool vxServer::Holds(const vxSocket* client) const {
  return std::find(active.begin(), active.end(), client) != active.end();
}

bool vxServer::RemoveClient(vxSocket* client) {
  auto it = std::find(active.begin(), active.end(), client);
  if (it == active.end()) return false;
  active.erase(it);
  --clientCount;
  return true;
}

int vxServer::Open(int newKind, int newPort, int max, bool link) {
  maxClients = max;
  kind = newKind;
  if (kind < 0 || kind > 6 || kind == kSocketBluetooth) return -1;
  delete listening;
  listening = new vxSocket(kind);
  listening->linkFlag = link;
  listening->OpenForServer();
  if (listening->handle == netos::kInvalidHandle) {
    DebugConsole->Output("Error: Can't open main server socket\n");
    delete listening;
    listening = nullptr;
    return -1;
  }
  int r = listening->Bind(newPort);
  if (r != 0) {
    DebugConsole->Output("cannot bind port ");
    delete listening;
    listening = nullptr;
    return r;
  }
  if (SocketKind_IsStream(kind)) {
    r = listening->Listen(kListenBacklog);
    if (r != 0) {
      DebugConsole->Output("cannot listen on selected port");
      delete listening;
      listening = nullptr;
      return r;
    }
  }
  // Port 0 asks the system for a free one; the socket then tells which.
  port = newPort != 0 ? newPort : netos::LocalPort(listening->handle);
  listening->port = port;
  active.clear();
  active.push_back(listening);
  return 0;
}

void vxServer::Poll() {
  if (!listening) return;
  if (SocketKind_IsStream(kind)) StreamPoll();
  else DatagramPoll();
}

namespace {

// The readable ones of a set of sockets, polled once with no wait.
std::vector<vxSocket*> Readable(const std::vector<vxSocket*>& sockets) {
  std::vector<int> handles;
  std::vector<vxSocket*> with;
  for (vxSocket* s : sockets)
    if (s->handle != netos::kInvalidHandle) {
      handles.push_back(s->handle);
      with.push_back(s);
    }
  std::unique_ptr<bool[]> ready(new bool[handles.size() + 1]);
  const int n = netos::PollReadable(handles.data(), ready.get(), int(handles.size()), 0);
  std::vector<vxSocket*> out;
  if (n < 0) Socket_ReportError();
  if (n <= 0) return out;
  for (size_t i = 0; i < with.size(); ++i)
    if (ready[i]) out.push_back(with[i]);
  return out;
}

}  // namespace

void vxServer::StreamPoll() {
  ExpireHandshakes();
  if (!listening) return;
  const std::vector<vxSocket*> scratch = Readable(active);
  for (vxSocket* s : scratch) {
    // An event run during this walk may have removed or destroyed it.
    if (!listening || !Holds(s) || s->disposed) continue;
    if (s == listening) {
      // Every connection waiting in the queue, up to a bound, so that a burst of silent
      // ones does not keep a good client in the queue for a frame each.
      for (int i = 0; i < kAcceptsPerPoll && listening && !listening->disposed; ++i) {
        if (i > 0 && netos::WaitReadable(listening->handle, 0) <= 0) break;
        AcceptClient();
      }
    } else if (!s->ReadStream(this)) {
      if (Holds(s)) Disconnect(s);
    }
  }
}

// A link client without the right token (or a second debugger): told no, and cut off by
// the poll that read it.
void vxServer::RefuseLink(vxSocket* client) {
  DebugConsole->Output("Debugger client refused: %s\n", client->addressText.c_str());
  client->Send(kRefusal, 6);
  client->clientState = kClientClosed;
  client->overflowed = true;
}

void vxServer::Refuse(vxSocket* client) {
  client->ReadPeerAddress();
  DebugConsole->Output("Client Refused: %s\n", client->addressText.c_str());
  if (client->Send(kRefusal, 6) < 6) DebugConsole->Output("send error");
  client->Close();
  delete client;
}

void vxServer::DropClient(vxSocket* client) {
  RemoveClient(client);
  client->Close();
  client->clientState = kClientClosed;
  client->handshakeBytes.clear();
  if (SocketTable_Release(client) < 0) Network_Dispose(client);
}

int vxServer::UnfinishedCount() const {
  int n = 0;
  for (const vxSocket* c : active)
    if (c != listening && ClientState_Unfinished(c->clientState)) ++n;
  return n;
}

void vxServer::MakeRoomForHandshake() {
  vxSocket* oldest = nullptr;
  int waiting = 0;
  for (vxSocket* c : active)
    if (c != listening && ClientState_Unfinished(c->clientState) && !c->disposed) {
      ++waiting;
      if (!oldest || c->acceptedAt < oldest->acceptedAt) oldest = c;
    }
  if (waiting < kMaxUnfinishedClients || !oldest) return;
  DebugConsole->Output("Client(%d): too many handshakes waiting, dropped the oldest: %s\n", oldest->id, oldest->addressText.c_str());
  DropClient(oldest);
}

bool vxServer::RefuseWhenFull(vxSocket* client) {
  // It counts itself among the finished ones already.
  if (FinishedCount() <= maxClients) return false;
  DebugConsole->Output("Client Refused: %s\n", client->addressText.c_str());
  // Past the upgrade a WebSocket client reads frames only.
  const int sent = client->IsWebSocketFramed() ? client->SendFrame(kRefusal, 6, false) : client->Send(kRefusal, 6);
  if (sent < 6) DebugConsole->Output("send error");
  client->handshakeBytes.clear();
  DropClient(client);
  return true;
}

void vxServer::ExpireHandshakes() {
  const int64_t now = os::NowMicros();
  const int64_t limit = int64_t(std::min(g_NetSettings.connectTimeoutMs, kHandshakeBudgetMs)) * 1000;
  std::vector<vxSocket*> late;
  for (vxSocket* c : active)
    if (c != listening && ClientState_Unfinished(c->clientState) && !c->disposed && now - c->acceptedAt > limit) late.push_back(c);
  for (vxSocket* c : late) {
    if (!Holds(c)) continue;
    DebugConsole->Output("Client(%d): handshake not done in time, dropped: %s\n", c->id, c->addressText.c_str());
    DropClient(c);
  }
}

void vxServer::AcceptClient() {
  const int h = listening->Accept();
  if (h == netos::kInvalidHandle) return;  // nothing to serve: no record is made for it
  vxSocket* client = new vxSocket(h, kind, true);
  client->server = this;
  client->accepted = true;
  client->acceptedAt = os::NowMicros();
  netos::SetNonBlocking(h, true);
  netos::SetNoDelay(h, true);
  // Only clients past their handshake fill the server; those still in it are counted
  // apart, and the longest waiting of them makes room for a new one.
  if (FinishedCount() >= maxClients) {
    Refuse(client);
    return;
  }
  if (!raw || kind == kSocketWebSocket) MakeRoomForHandshake();
  int slot = -1;
  if (listening->linkFlag) {
    client->linkFlag = true;
  } else {
    slot = SocketTable_Alloc();
    if (slot < 0) {
      Refuse(client);
      return;
    }
    SocketSlot* s = SocketTable_Slot(slot);
    s->serverOwned = true;
    s->socket = client;
  }
  ++clientCount;
  active.push_back(client);
  client->ReadPeerAddress();
  DebugConsole->Output("Client(%d) Connected: %s\n", slot, client->addressText.c_str());
  client->port = listening->port;
  if (!raw && kind != kSocketWebSocket) {
    client->clientState = kClientAwaitAnswer;
    uint8_t greeting[kGreetingSize] = {};
    std::memcpy(greeting, kGreeting, sizeof kGreeting - 1);
    if (client->Send(greeting, kGreetingSize) < kGreetingSize) {
      // A peer gone before its greeting (a reset): nothing is kept for it, neither its
      // place in the count, its slot nor its descriptor.
      DebugConsole->Output("send error");
      DropClient(client);
      return;
    }
  }
  if (slot >= 0) client->id = slot;
  if (kind == kSocketWebSocket) {
    client->clientState = kClientAwaitUpgrade;
  } else if (raw) {
    client->clientState = kClientConnected;
    Network_DispatchConnectEvent(id, client->id, client->port, client->otherPort, client->addressText, true);
  }
}

void vxServer::Disconnect(vxSocket* client) {
  const int state = client->clientState;
  const int clientPort = client->port;
  const int clientOther = client->otherPort;
  const std::string address = client->addressText;
  DebugConsole->Output("Client(%d) Disconnected: %s\n", client->id, address.c_str());
  RemoveClient(client);
  client->Close();
  client->clientState = kClientClosed;
  const int slot = client->id;
  if (client->linkFlag && state == kClientConnected) Debug_ClientDisconnected();
  if (client->linkFlag && slot < 0) {
    Network_Dispose(client);
    return;
  }
  SocketTable_Release(client);
  if (state >= kClientConnected) Network_DispatchConnectEvent(id, slot, clientPort, clientOther, address, false);
}

void vxServer::DatagramPoll() {
  if (Readable(active).empty()) return;
  for (int count = 0; count < kDatagramsPerPoll; ++count) {
    if (!listening || listening->disposed) return;
    const int ready = listening->BytesAvailable();
    if (size_t(ready) > receive.size()) receive.resize(receive.size() + 32768);
    if (ready <= 0 && !listening->DatagramWaiting()) return;
    std::string host;
    int from = 0;
    const int n = listening->RecvFrom(receive.data(), int(receive.size()), &host, &from);
    if (n < 0) return;
    listening->addressText = host;
    listening->port = from;
    listening->otherPort = from;
    OnClientData(listening, receive.data(), n);
  }
}

void vxServer::OnClientData(vxSocket* client, const uint8_t* bytes, int length) {
  const bool datagram = SocketKind_IsDatagram(kind);
  switch (client->clientState) {
    case kClientAwaitUpgrade:
      AcceptUpgrade(client, bytes, length);
      return;
    case kClientAwaitAnswer:
      OnAnswer(client, bytes, length);
      return;
    case kClientAwaitToken:
      OnToken(client, bytes, length);
      return;
    case kClientConnected:
      if (client->linkFlag) {
        // Only debugger requests are served on the link; anything else is dropped.
        if (length >= kDebugRequestHead && ReadU32(bytes) == kDebugMagic && ReadU32(bytes + 4) == kDebugRequestSecond)
          ProcessDebugPacket(client, bytes, length);
        return;
      }
      client->DeliverPacket(length, bytes, datagram);
      return;
    default:
      if (datagram) client->DeliverPacket(length, bytes, true);
      return;
  }
}

namespace {

// The bytes of a handshake message so far: these alone while nothing is gathered, else
// appended to what is.
void Gathered(vxSocket* client, const uint8_t** bytes, int* length) {
  if (client->handshakeBytes.empty()) return;
  client->handshakeBytes.insert(client->handshakeBytes.end(), *bytes, *bytes + *length);
  *bytes = client->handshakeBytes.data();
  *length = int(client->handshakeBytes.size());
}

// Keeps the bytes of an incomplete handshake message for the next read.
void KeepGathering(vxSocket* client, const uint8_t* bytes, int length) {
  if (client->handshakeBytes.empty()) client->handshakeBytes.assign(bytes, bytes + length);
}

void SendReply(vxSocket* client) {
  uint8_t reply[12];
  WriteU32(reply, kCheckC);
  WriteU32(reply + 4, kCheckD);
  WriteU32(reply + 8, 12);
  client->SendHandshakeMessage(reply, 12);
}

}  // namespace

void vxServer::OnAnswer(vxSocket* client, const uint8_t* bytes, int length) {
  Gathered(client, &bytes, &length);
  uint8_t answer[12];
  WriteU32(answer, kCheckA);
  WriteU32(answer + 4, kCheckB);
  WriteU32(answer + 8, 16);
  // The answer is read whole, all 16 bytes, however many reads it takes.
  constexpr int need = 16;
  const bool matches = std::memcmp(bytes, answer, size_t(std::min(length, 12))) == 0;
  if (matches && length < need) {
    KeepGathering(client, bytes, length);
    return;
  }
  if (!matches) {
    client->handshakeBytes.clear();
    if (client->linkFlag) {
      RefuseLink(client);
    } else {
      DebugConsole->Output("ERROR: login failed\n");
      DropClient(client);
    }
    return;
  }
  if (client->linkFlag) {
    // The debugger proves itself with the token first: what followed the answer in the
    // same read is the start of its token packet.
    const std::vector<uint8_t> rest(bytes + 16, bytes + length);
    client->handshakeBytes.clear();
    client->clientState = kClientAwaitToken;
    client->packetReassembly.Keep(rest.data(), int(rest.size()));
    return;
  }
  client->handshakeBytes.clear();
  // Past its handshake it takes a finished client's place; there may be none left.
  client->clientState = kClientConnected;
  if (RefuseWhenFull(client)) return;
  SendReply(client);
  Network_DispatchConnectEvent(id, client->id, client->port, client->otherPort, client->addressText, true);
}

void vxServer::OnToken(vxSocket* client, const uint8_t* bytes, int length) {
  Gathered(client, &bytes, &length);
  // The token comes framed: {0xdeadc0de, 12, n} and its n bytes.
  uint8_t head[8];
  WriteU32(head, kPacketMagic);
  WriteU32(head + 4, kPacketHeaderSize);
  const bool framed = std::memcmp(bytes, head, size_t(std::min(length, 8))) == 0;
  const int64_t size = length >= kPacketHeaderSize ? int64_t(ReadU32(bytes + 8)) : 0;
  if (!framed || size > kMaxHandshakeBytes) {
    client->handshakeBytes.clear();
    RefuseLink(client);
    return;
  }
  if (length < kPacketHeaderSize || length < kPacketHeaderSize + size) {
    KeepGathering(client, bytes, length);
    return;
  }
  const bool good = Debug_CheckToken(bytes + kPacketHeaderSize, int(size));
  const std::vector<uint8_t> rest(bytes + kPacketHeaderSize + size, bytes + length);
  client->handshakeBytes.clear();
  if (!good) {
    RefuseLink(client);
    return;
  }
  SendReply(client);
  client->clientState = kClientConnected;
  Debug_ClientConnected();
  // Requests sent right behind the token are read as the next packets.
  if (!rest.empty()) client->packetReassembly.Keep(rest.data(), int(rest.size()));
}
