// The socket table behind the network_* builtins' ids, the networking event (Other 68,
// run at once with its details in async_load's map), the frame's networking stage and the
// network_* family.
#include <cstring>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "net/net.h"
#include "net/net_internal.h"
#include "scene/async_events.h"

namespace {

// The socket table's state, main thread only: one instance.
struct SocketTableState {
  // The array index is the id that scripts hold, so an entry must not move while it is in use.
  SocketSlot table[kSocketTableSize];         // by socket id
  int64_t maxMessage = int64_t(16) << 20;     // the largest message a socket takes, bytes
  int busy = 0;  // polls and events in progress: deletions wait for the outermost to end
  std::vector<vxSocket*> deadSockets;         // disposed while busy: deleted when it ends
  std::vector<vxServer*> deadServers;         // likewise
};
SocketTableState g_sockets;

}  // namespace

// Guards nest: an event run inside a poll raises the count to 2, and only the end of the poll
// brings it back to 0 and frees what was disposed meanwhile.
NetworkBusy::NetworkBusy() { ++g_sockets.busy; }
NetworkBusy::~NetworkBusy() {
  if (--g_sockets.busy > 0) return;
  std::vector<vxSocket*> sockets;
  std::vector<vxServer*> servers;
  // The lists are swapped into locals first, so the loops below walk vectors that no destructor
  // can reach or grow.
  sockets.swap(g_sockets.deadSockets);
  servers.swap(g_sockets.deadServers);
  for (vxSocket* s : sockets) delete s;
  for (vxServer* s : servers) delete s;
}

namespace {
using Busy = NetworkBusy;
}  // namespace

int64_t Network_MaxMessageSize() { return g_sockets.maxMessage; }
void Network_SetMaxMessageSize(int64_t bytes) { g_sockets.maxMessage = bytes > 0 ? bytes : int64_t(16) << 20; }

// Takes ownership: the caller must not use the pointer afterwards. With nothing in progress the
// socket is deleted at once; otherwise it is closed and flagged now and its memory stays valid for
// callers further up the stack.
void Network_Dispose(vxSocket* socket) {
  if (!socket) return;
  if (g_sockets.busy == 0) {
    delete socket;
    return;
  }
  socket->Close();
  socket->disposed = true;
  g_sockets.deadSockets.push_back(socket);
}

void Network_Dispose(vxServer* server) {
  if (!server) return;
  if (g_sockets.busy == 0) {
    delete server;
    return;
  }
  // The server may be inside its own Poll when an event disposes of it, so its sockets are shut
  // here while the object itself waits in deadServers.
  if (server->listening) {
    server->listening->Close();
    server->listening->disposed = true;
  }
  server->CloseClients();
  server->active.clear();
  g_sockets.deadServers.push_back(server);
}

// ---- the socket table ----------------------------------------------------------------------------
SocketSlot* SocketTable_Slot(int id) { return id >= 0 && id < kSocketTableSize ? &g_sockets.table[id] : nullptr; }

// Overwrites the slots without closing or deleting what they point to, so it suits only a table
// that owns nothing; SocketTable_DestroyAll is the one that frees.
void SocketTable_Clear() {
  for (SocketSlot& s : g_sockets.table) s = SocketSlot();
}

// Takes the lowest free slot, so a released id is soon handed out again. The slot comes back
// marked used but with no socket or server, and the caller must fill it or give it back. Returns
// -1 when the table is full.
int SocketTable_Alloc() {
  for (int i = 0; i < kSocketTableSize; ++i)
    if (!g_sockets.table[i].used) {
      g_sockets.table[i] = SocketSlot();
      g_sockets.table[i].used = true;
      return i;
    }
  return -1;
}

// Finds the slot by pointer, empties it and returns its id, or -1 if no slot holds the socket. The
// argument must not be null: a server's slot has a null socket and would match.
int SocketTable_Release(vxSocket* socket) {
  for (int i = 0; i < kSocketTableSize; ++i) {
    SocketSlot& s = g_sockets.table[i];
    if (s.used && s.socket == socket) {
      Network_Dispose(s.socket);
      Network_Dispose(s.server);
      s = SocketSlot();
      Rely_ForgetSocket(i);
      return i;
    }
  }
  return -1;
}

void SocketTable_Destroy(int id) {
  SocketSlot* slot = SocketTable_Slot(id);
  if (!slot || !slot->used) return;
  // Marked free before anything is torn down, so the scans below pass over this slot and a
  // repeated call for the same id returns at once.
  slot->used = false;
  slot->serverOwned = false;
  if (vxServer* server = slot->server) {
    // Its clients stay in their slots as ordinary sockets, read by the frame's poll.
    for (SocketSlot& other : g_sockets.table)
      if (other.used && other.serverOwned && other.socket && server->RemoveClient(other.socket)) {
        // RemoveClient has just confirmed that this socket belonged to the dying server. Both
        // links are cut before the server is disposed of, or the socket would keep a dangling
        // pointer and Network_Poll would go on skipping it.
        other.serverOwned = false;
        other.socket->server = nullptr;
      }
    Network_Dispose(server);
  }
  if (vxSocket* socket = slot->socket) {
    // The socket may be a client some server accepted; it has to leave that server's list before
    // its memory can go.
    for (SocketSlot& other : g_sockets.table)
      if (other.used && other.server) other.server->RemoveClient(socket);
    // Closing and setting the state come before Network_Dispose, which may delete the object
    // immediately.
    socket->Close();
    socket->clientState = kClientClosed;
    Network_Dispose(socket);
  }
  slot->socket = nullptr;
  slot->server = nullptr;
  // What reliable UDP kept for this id goes with it: a socket that takes the id later
  // starts its own counts.
  Rely_ForgetSocket(id);
}

// A server's clients become ordinary sockets when it goes. With a server in slot 2 and its client
// in slot 5, the client is destroyed when the loop reaches 5.
void SocketTable_DestroyAll() {
  for (int i = 0; i < kSocketTableSize; ++i)
    if (g_sockets.table[i].used) SocketTable_Destroy(i);
  Rely_Reset();
}

// ---- the frame's networking stage ----------------------------------------------------------------
void Network_PollServers() {
  // A script run from a server's poll may destroy sockets or servers; the guard keeps those
  // objects allocated until the loop has finished.
  Busy busy;
  for (SocketSlot& s : g_sockets.table)
    if (s.used && s.server) s.server->Poll();
}

void Network_Poll() {
  Busy busy;
  for (int i = 0; i < kSocketTableSize; ++i) {
    // A reference to the slot, not a copy, so changes made by event code during this pass are seen
    // by the checks below.
    SocketSlot& s = g_sockets.table[i];
    if (!s.used) continue;
    if (s.socket) s.socket->ServiceConnect();
    // Tested again because finishing a connect can run an event whose script destroys this very
    // socket.
    if (!s.used) continue;
    if (s.server) {
      s.server->Poll();
      continue;
    }
    vxSocket* socket = s.socket;
    // Sockets owned by a server are read by that server's Poll, and those still connecting or
    // shaking hands are not ready for ordinary reads.
    if (!socket || socket->receive.empty() || s.serverOwned || socket->connectPending || socket->handshakeInProgress) continue;
    if (SocketKind_IsStream(socket->kind)) {
      // A failed read alone does not close the socket here; it is closed only if it also
      // overflowed.
      if (!socket->ReadStream(nullptr) && socket->overflowed) socket->Close();
    } else if (SocketKind_IsDatagram(socket->kind)) {
      socket->ReadDatagrams();
    }
  }
  // Runs while the guard is still held, so sockets dropped by the timers are also freed only at
  // the end of the stage.
  Rely_Service();
}

// ---- the networking event -------------------------------------------------------------------------
namespace {

int EventMap() {
  // One map serves all networking events and is emptied before each. A script can destroy it, so
  // the stored id is looked up first and a new map made if it is gone.
  if (Network_CurrentEventMap < 0 || !DsMap_Get(Network_CurrentEventMap)) Network_CurrentEventMap = int32_t(DsMap_Create());
  else DsMap_Clear(Network_CurrentEventMap);
  return Network_CurrentEventMap;
}

void RunEvent() {
  Busy busy;
  // The previous map id is put back afterwards, so an event started from inside another async
  // event does not leave async_load pointing at the networking map.
  const int32_t saved = AsyncEvent_CurrentMap;
  AsyncEvent_CurrentMap = Network_CurrentEventMap;
  DispatchAsyncEvent(68);
  AsyncEvent_CurrentMap = saved;
}

// The address text and port the data and connect-result events report for a slot.
void SlotAddress(int id, std::string* ip, int* port) {
  SocketSlot* s = SocketTable_Slot(id);
  // A socket's own address comes first, then that of a server's listening socket; an unused or
  // invalid id reports an empty address and port 0.
  const vxSocket* from = !s || !s->used ? nullptr : s->socket ? s->socket : s->server ? s->server->listening : nullptr;
  *ip = from ? from->addressText : std::string();
  *port = from ? from->port : 0;
}

}  // namespace

void Network_DispatchConnectEvent(int serverId, int clientId, int port, int otherPort, const std::string& ip, bool connected) {
  const int map = EventMap();
  // Type 1 is a connection and 2 a disconnection. Here "id" is the server and "socket" the client,
  // whereas the connect-result event puts the same id under both.
  DsMap_InsertReal(map, "type", connected ? 1 : 2);
  DsMap_InsertReal(map, "id", serverId);
  DsMap_InsertReal(map, "socket", clientId);
  DsMap_InsertReal(map, "port", port);
  DsMap_InsertReal(map, "other_port", otherPort);
  DsMap_InsertString(map, "ip", ip.c_str());
  RunEvent();
}

void Network_DispatchDataEvent(int socketId, int buffer, int size) {
  std::string ip;
  int port = 0;
  // The address is copied out before the event runs, since the script may destroy the socket.
  SlotAddress(socketId, &ip, &port);
  const int map = EventMap();
  DsMap_InsertReal(map, "type", 3);
  DsMap_InsertReal(map, "id", socketId);
  DsMap_InsertReal(map, "buffer", buffer);
  DsMap_InsertReal(map, "size", size);
  DsMap_InsertString(map, "ip", ip.c_str());
  DsMap_InsertReal(map, "port", port);
  RunEvent();
}

void Network_DispatchConnectResultEvent(int socketId, bool succeeded) {
  std::string ip;
  int port = 0;
  SlotAddress(socketId, &ip, &port);
  const int map = EventMap();
  DsMap_InsertReal(map, "type", 4);
  DsMap_InsertReal(map, "socket", socketId);
  DsMap_InsertReal(map, "id", socketId);
  DsMap_InsertReal(map, "succeeded", succeeded ? 1 : 0);
  DsMap_InsertString(map, "ip", ip.c_str());
  DsMap_InsertReal(map, "port", port);
  RunEvent();
}

// ---- the builtins ---------------------------------------------------------------------------------
namespace {

// The socket a send goes through: the slot's socket, or its server's listening socket.
vxSocket* SendTarget(int id) {
  SocketSlot* s = SocketTable_Slot(id);
  if (!s || !s->used) return nullptr;
  if (s->socket) return s->socket;
  return s->server ? s->server->listening : nullptr;
}

// The buffer's bytes for a send of `size`; null when the buffer is gone or too small.
const uint8_t* SendBytes(int buffer, int size) {
  IBuffer* b = Buffer_Lookup(buffer);
  // A size of 0 passes, while 10 bytes from an 8-byte buffer are refused. The pointer returned
  // leads into the buffer itself, not to a copy, so it must be used before the buffer can change.
  if (!b || size < 0 || size > b->size) return nullptr;
  return b->data;
}

int CreateSocket(int kind, bool ext, int port) {
  if (!g_NetSettings.started) Socket_Startup();
  if (kind == kSocketBluetooth) {
    Error_Report("Error: Bluetooth not yet implemented", false);
    return -1;
  }
  if (kind < 0 || kind > 6) return -1;
  const int id = SocketTable_Alloc();
  if (id < 0) {
    Error_Report("Cannot allocate any more sockets", false);
    return -1;
  }
  vxSocket* socket = new vxSocket(kind);
  g_sockets.table[id].socket = socket;
  socket->id = id;
  // Network_Poll skips any socket whose receive buffer is empty, so without this the socket would
  // never be read by it.
  socket->AllocReceiveBuffer(65536);
  if (ext) {
    socket->CreateHandle();
    if (socket->handle != netos::kInvalidHandle && SocketKind_IsDatagram(kind)) netos::SetNonBlocking(socket->handle, true);
    // Kind 3 is neither bound nor required to have a handle at this point. For the other kinds a
    // missing handle or a failed bind destroys the slot and returns -1.
    if (kind != 3 && (socket->handle == netos::kInvalidHandle || socket->Bind(port) != 0)) {
      SocketTable_Destroy(id);
      return -1;
    }
    socket->port = port;
  } else if (SocketKind_IsDatagram(kind)) {
    // A plain datagram socket gets its handle now but is not bound; a plain stream socket is left
    // without one here.
    socket->CreateHandle();
    if (socket->handle != netos::kInvalidHandle) netos::SetNonBlocking(socket->handle, true);
  }
  return id;
}

int CreateServer(int kind, int port, int max, bool raw) {
  if (!g_NetSettings.started) Socket_Startup();
  // The accepted range is 1 to kMaxServerClients, both ends included; anything else is reported
  // and returns -1 before a slot is taken.
  if (max > kMaxServerClients) {
    char text[128];
    std::snprintf(text, sizeof text, "Maximum number of clients for server must be less than %d on this platform", kMaxServerClients);
    Error_Report(text, false);
    return -1;
  }
  if (max < 1) {
    Error_Report("Maximum number of clients for server cannot be less than 1", false);
    return -1;
  }
  if (kind == kSocketBluetooth) Error_Report("Error: Bluetooth not yet implemented", false);
  const int id = SocketTable_Alloc();
  if (id < 0) {
    Error_Report("Cannot allocate anymore sockets", false);
    return -1;
  }
  vxServer* server = new vxServer(raw);
  // The slot is reserved but still has no server while Open runs, so a failure needs only a direct
  // delete and a slot reset. The polls see a server only once it is open.
  if (server->Open(kind, port, max, false) != 0) {
    delete server;
    g_sockets.table[id] = SocketSlot();
    return -1;
  }
  g_sockets.table[id].server = server;
  server->SetId(id);
  return id;
}

vxSocket* ConnectTarget(int id) {
  SocketSlot* s = SocketTable_Slot(id);
  // A server's slot is refused as well, because it has no socket of its own; SendTarget would fall
  // back to the listening socket.
  if (!s || !s->used || !s->socket) {
    Error_Report("Illegal socket index", false);
    return nullptr;
  }
  return s->socket;
}

BUILTIN(F_NetworkCreateSocket) { RValue_MakeReal(&result, CreateSocket(VXGI32(arg, 0), false, 0)); }
BUILTIN(F_NetworkCreateSocketExt) { RValue_MakeReal(&result, CreateSocket(VXGI32(arg, 0), true, VXGI32(arg, 1))); }
BUILTIN(F_NetworkCreateServer) { RValue_MakeReal(&result, CreateServer(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), false)); }
BUILTIN(F_NetworkCreateServerRaw) { RValue_MakeReal(&result, CreateServer(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), true)); }

BUILTIN(F_NetworkConnect) {
  RValue_MakeReal(&result, 0);
  if (!g_NetSettings.started) Socket_Startup();
  if (argc != 3) {
    Error_Report("Illegal argument count", false);
    return;
  }
  if (vxSocket* s = ConnectTarget(VXGI32(arg, 0))) RValue_MakeReal(&result, s->ConnectWithHandshake(VXGS(arg, 1), VXGI32(arg, 2), true));
}

BUILTIN(F_NetworkConnectRaw) {
  RValue_MakeReal(&result, 0);
  if (!g_NetSettings.started) Socket_Startup();
  vxSocket* s = ConnectTarget(VXGI32(arg, 0));
  if (!s) return;
  const char* host = VXGS(arg, 1);
  const int port = VXGI32(arg, 2);
  // A WebSocket needs its protocol handshake even for a raw connect, so it takes the handshake
  // path with the last argument false; other kinds connect directly.
  RValue_MakeReal(&result, s->kind == kSocketWebSocket ? s->ConnectWithHandshake(host, port, false) : s->Connect(host, port));
}

int SendStream(int id, int buffer, int size, bool withHeader) {
  vxSocket* s = SendTarget(id);
  const uint8_t* bytes = s ? SendBytes(buffer, size) : nullptr;
  if (!bytes) return -1;
  // WebSocket data always travels in frames, so the header choice is passed on to SendFrame
  // instead of selecting between SendPacket and Send.
  if (s->kind == kSocketWebSocket) return s->SendFrame(bytes, size, withHeader);
  return withHeader ? s->SendPacket(bytes, size) : s->Send(bytes, size);
}

BUILTIN(F_NetworkSendPacket) { RValue_MakeReal(&result, SendStream(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), true)); }
BUILTIN(F_NetworkSendRaw) { RValue_MakeReal(&result, SendStream(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), false)); }

BUILTIN(F_NetworkSendBroadcast) {
  RValue_MakeReal(&result, -1);
  if (!g_NetSettings.started) Socket_Startup();
  const int size = VXGI32(arg, 3);
  const uint8_t* bytes = SendBytes(VXGI32(arg, 2), size);
  if (!bytes) {
    Error_Report("Illegal Buffer ID", false);
    return;
  }
  if (vxSocket* s = SendTarget(VXGI32(arg, 0))) {
    const int r = s->SendBroadcast(VXGI32(arg, 1), bytes, size);
    // Success reports the size asked for, not the value SendBroadcast returned: with size 12, any
    // result of 0 or more becomes 12. A negative result passes through.
    RValue_MakeReal(&result, r >= 0 ? size : r);
  }
}

BUILTIN(F_NetworkSendUdp) {
  RValue_MakeReal(&result, Network_SendUDP(VXGI32(arg, 0), VXGS(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4), true));
}
BUILTIN(F_NetworkSendUdpRaw) {
  RValue_MakeReal(&result, Network_SendUDP(VXGI32(arg, 0), VXGS(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4), false));
}

BUILTIN(F_NetworkResolve) {
  if (!g_NetSettings.started) Socket_Startup();
  RValue_MakeString(&result, Socket_ResolveToText(VXGS(arg, 0)).c_str());
}

BUILTIN(F_NetworkDestroy) { SocketTable_Destroy(VXGI32(arg, 0)); }

BUILTIN(F_NetworkSetTimeout) {
  RValue_MakeReal(&result, 0);
  if (vxSocket* s = SendTarget(VXGI32(arg, 0))) RValue_MakeReal(&result, s->SetTimeouts(VXGI32(arg, 1), VXGI32(arg, 2)));
}

BUILTIN(F_NetworkSetConfig) {
  RValue_MakeReal(&result, 0);
  const int option = VXGI32(arg, 0);
  // The second argument is a socket id only for options 2 to 4; for 0 and 1 it is the setting's
  // value, so the lookup waits until a case asks for it. A slot without a socket is ignored and
  // the result stays 0.
  auto slotSocket = [&]() -> vxSocket* {
    SocketSlot* s = SocketTable_Slot(VXGI32(arg, 1));
    return s && s->used ? s->socket : nullptr;
  };
  switch (option) {
    case 0: g_NetSettings.connectTimeoutMs = VXGI32(arg, 1); break;
    case 1: g_NetSettings.nonBlocking = VXGB(arg, 1); break;
    case 2:
      if (vxSocket* s = slotSocket()) s->reliable = true;
      break;
    case 3:
      if (vxSocket* s = slotSocket()) s->reliable = false;
      break;
    case 4:
      if (vxSocket* s = slotSocket()) RValue_MakeReal(&result, s->SetHardClose());
      break;
    default:
      Error_Report("network_set_config : unknown parameter", false);
      RValue_MakeReal(&result, -1);
  }
}

}  // namespace

int Network_SendUDP(int id, const char* host, int port, int buffer, int size, bool withHeader) {
  SocketSlot* slot = SocketTable_Slot(id);
  const uint8_t* bytes = SendBytes(buffer, size);
  if (!slot || !slot->used || !bytes) return -1;
  // Only sends with a header take the reliable path, so a raw send bypasses it even on a socket
  // marked reliable. The buffer was already checked above, so a bad id or size returns -1 on
  // either path.
  if (withHeader && slot->socket && slot->socket->reliable) return Rely_Send(id, host, port, buffer, size);
  vxSocket* s = SendTarget(id);
  if (!s) return -1;
  return s->SendDatagram(host, port, bytes, size, withHeader);
}

void InitNetworkingFunctions() {
  // The table is emptied before any builtin is registered. The number closing each registration
  // must cover the highest argument its handler reads: the broadcast handler reads arguments 0 to
  // 3 and is registered with 4.
  SocketTable_Clear();
  Function_Add("network_create_socket", F_NetworkCreateSocket, 1);
  Function_Add("network_create_socket_ext", F_NetworkCreateSocketExt, 2);
  Function_Add("network_create_server", F_NetworkCreateServer, 3);
  Function_Add("network_create_server_raw", F_NetworkCreateServerRaw, 3);
  Function_Add("network_connect", F_NetworkConnect, 3);
  Function_Add("network_connect_raw", F_NetworkConnectRaw, 3);
  Function_Add("network_send_packet", F_NetworkSendPacket, 3);
  Function_Add("network_send_raw", F_NetworkSendRaw, 3);
  Function_Add("network_send_broadcast", F_NetworkSendBroadcast, 4);
  Function_Add("network_send_udp", F_NetworkSendUdp, 5);
  Function_Add("network_send_udp_raw", F_NetworkSendUdpRaw, 5);
  Function_Add("network_resolve", F_NetworkResolve, 1);
  Function_Add("network_destroy", F_NetworkDestroy, 1);
  Function_Add("network_set_timeout", F_NetworkSetTimeout, 3);
  Function_Add("network_set_config", F_NetworkSetConfig, 2);
}
