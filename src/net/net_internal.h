// The networking layer's own types: one vxSocket per connection over one platform handle,
// the vxServer that listens and serves clients, the packet framing, the handshake,
// WebSocket, the socket table behind the builtins' ids, the networking event and
// reliable UDP. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net_os.h"

class vxServer;

enum SocketKind : int32_t { kSocketTcp = 0, kSocketUdp = 1, kSocketBluetooth = 2, kSocketWebSocket = 6 };
inline bool SocketKind_IsStream(int kind) { return kind == 0 || kind == 3 || kind == 6; }
inline bool SocketKind_IsDatagram(int kind) { return kind == 1 || kind == 4 || kind == 5; }

// Server-side client states.
// A debugger link client sends its token after the handshake answer (kClientAwaitToken).
enum ClientState : int32_t { kClientNew = 0, kClientAwaitAnswer = 1, kClientConnected = 2, kClientClosed = 3, kClientAwaitUpgrade = 4, kClientAwaitToken = 5 };
// A server's client that has not finished its handshake (greeting, upgrade or token).
inline bool ClientState_Unfinished(int state) {
  return state == kClientAwaitAnswer || state == kClientAwaitToken || state == kClientAwaitUpgrade;
}
// Client-side handshake states.
enum HandshakeState : int32_t { kHandshakeStart = 0, kHandshakeAwaitGreeting = 1, kHandshakeAwaitReply = 3, kHandshakeAwaitUpgrade = 4 };

constexpr uint32_t kPacketMagic = 0xdeadc0de;
constexpr uint32_t kDebugMagic = 0xbe11c0de;
constexpr int kPacketHeaderSize = 12;
// The 12-byte little-endian head of every framed packet.
struct PacketHeader {
  uint32_t magic = kPacketMagic;
  uint32_t headerSize = kPacketHeaderSize;
  uint32_t payloadSize = 0;
};

// The handshake's messages.
constexpr char kGreeting[] = "TW:Anvil-Connect";  // sent NUL-padded to kGreetingSize bytes
constexpr int kGreetingSize = 18;
constexpr char kRefusal[] = "TW:BYE";              // 6 bytes, no terminator
constexpr uint32_t kCheckA = 0x776e7843, kCheckB = 0x6b686e44, kCheckC = 0x53796c52, kCheckD = 0x216b4f74;
// The most a peer may send of a handshake (an HTTP upgrade head, a debugger's token packet)
// before it is complete; more, or a handshake not done within the connect time-out, ends
// the connection.
constexpr int kMaxHandshakeBytes = 16384;
// A server's client must finish its handshake within this (or the connect time-out when
// that is shorter): a runner answers its greeting at once, and a slower peer only holds
// the place of one that would.
constexpr int kHandshakeBudgetMs = 5000;
// At most this many of a server's clients may be in their handshake at once; one more
// pushes out the one that has waited longest. They are counted apart from the finished
// clients, which alone fill a server up to its maximum.
constexpr int kMaxUnfinishedClients = 64;
// Connections a server takes from its listen queue in one poll, and the queue's length:
// a burst of connects is served within a frame or two, not one a frame.
constexpr int kAcceptsPerPoll = 64;
constexpr int kListenBacklog = 128;
// Datagrams one socket or datagram server reads in one poll; what a flood sends beyond
// that waits for the next frame (or is dropped by the system), so frames keep running.
constexpr int kDatagramsPerPoll = 256;
// The most one stream read takes from the system in one poll: bytes beyond wait there,
// and the receive buffer stays this size whatever a peer sends.
constexpr int kStreamReadPerPoll = 256 * 1024;

inline uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Bytes of an incomplete packet or WebSocket frame kept between two reads.
struct ReassemblyBuffer {
  std::vector<uint8_t> data;
  int used = 0;
  // The kept bytes followed by the incoming ones (or the incoming ones alone when nothing
  // is kept); the buffer counts as empty again while the caller works on the result.
  void Prepend(const uint8_t* bytes, int n, const uint8_t** out, int* length);
  // Remembers the n bytes left after the last whole packet (they may lie inside the buffer).
  void Keep(const uint8_t* bytes, int n);
};

class vxSocket {
public:
  explicit vxSocket(int kind);
  vxSocket(int handle, int kind, bool withReceiveBuffer);
  ~vxSocket();
  vxSocket(const vxSocket&) = delete;
  vxSocket& operator=(const vxSocket&) = delete;

  void Release();
  void Close();
  int CreateHandle();
  void AllocReceiveBuffer(int size) { receive.assign(size_t(size), 0); }

  // ---- connecting ----
  int Connect(const char* host, int port);
  int ConnectWithHandshake(const char* host, int port, bool wanted);
  void ServiceConnect();

  // ---- servers ----
  int OpenForServer();
  int Bind(int port);
  int Listen(int backlog);
  int Accept();
  int ReadPeerAddress();

  // ---- options ----
  int SetTimeouts(int receiveMs, int sendMs);
  int SetHardClose();
  int BytesAvailable();

  // ---- byte-level sends and receives ----
  int Send(const void* bytes, int n);
  int Recv(void* buffer, int n);
  int RecvFrom(void* buffer, int n, std::string* host, int* port);
  int SendTo(const char* host, int port, const void* bytes, int n);
  int SendBroadcast(int port, const void* bytes, int n);

  // ---- packets ----
  int SendPacket(const void* payload, int n);
  int SendDatagram(const char* host, int port, const void* payload, int n, bool withHeader);
  bool ReadStream(vxServer* server);
  int ReadAvailable(int max);
  bool NextPacket(const uint8_t** cursor, const uint8_t** end, const uint8_t** packet, int* length);
  void ReadDatagrams();
  // Whether a datagram waits, an empty one included (that one reports no bytes ready, and
  // left unread it would stay in front of every later one).
  bool DatagramWaiting();
  // The largest message or packet this socket may be sent now: a server's client still in
  // its handshake may send no more than a handshake, before any of it is gathered.
  int64_t MessageLimit() const;
  // Brings this socket's share of the bytes kept for unfinished packets and messages up
  // to date (releasing large blocks that hold nothing any more); false, with the kept
  // bytes freed and the socket marked overflowed, when all sockets together keep more
  // than allowed.
  bool SettleHeld();
  // One packet to game code; `datagram`: a framed head claiming more than the bytes
  // present drops the packet (a stream waits for the rest instead).
  void DeliverPacket(int length, const uint8_t* bytes, bool datagram = false);

  // ---- handshake ----
  int HandshakeStep();
  bool CheckGreeting(int timeoutMs, const uint8_t* bytes, int length);
  bool CheckReply(int timeoutMs);
  // Waits up to timeoutMs (0: one attempt) for `count` bytes, or for one whole WebSocket
  // message on a framed socket, however many reads they take; the number obtained (count,
  // the message's length, or 0 when they did not all come).
  int ReadSync(int timeoutMs, int count, const uint8_t** out);
  // Whether the peer closed its end (readable with nothing to read).
  bool PeerClosed();
  // The answer or reply: a WebSocket frame on kind-6 connections, else a plain send.
  int SendHandshakeMessage(const void* bytes, int n);

  // ---- WebSocket ----
  int SendUpgradeRequest();
  int ReadUpgradeResponse(int timeoutMs, bool wanted);
  // Reads what is ready of the upgrade response into handshakeBytes: 1 when its head is
  // complete, 0 while it is not, -1 when it cannot be one (another start, too long, closed).
  int GatherUpgradeResponse();
  // The upgrade response gathered whole: 0 failed (closed), 1 upgraded, 2 greeting answered.
  int FinishUpgradeResponse(bool wanted);
  int SendFrame(const void* payload, int n, bool withHeader, int opcode = 2);
  bool ReadMessage(const uint8_t** cursor, const uint8_t** end, const uint8_t** message, int* length);
  bool IsWebSocketFramed() const;

  int handle = netos::kInvalidHandle;
  int broadcastHandle = netos::kInvalidHandle;
  int kind = 0;
  int clientState = kClientNew;
  bool linkFlag = false;
  bool connectPending = false;
  bool handshakeAfterConnect = false;
  bool handshakeWanted = false;
  bool handshakeInProgress = false;
  bool reliable = false;
  // Set when the peer claimed more than the largest message allowed: the connection is
  // closed by whoever reads it.
  bool overflowed = false;
  // Bytes of this socket's reassembly and message blocks counted in the total of all.
  int64_t heldBytes = 0;
  // Destroyed while an event was running: closed, and deleted once the stage is over.
  bool disposed = false;
  int handshakeState = kHandshakeStart;
  uint64_t handshakeStart = 0;
  uint64_t connectStart = 0;
  std::vector<uint8_t> receive;   // empty: none
  std::vector<uint8_t> sendScratch;
  std::vector<uint8_t> packetCopy;
  ReassemblyBuffer packetReassembly;
  ReassemblyBuffer wsReassembly;
  std::vector<uint8_t> wsMessage;
  int wsMessageUsed = 0;
  // Bytes of a handshake message that came in more than one read, gathered until whole.
  std::vector<uint8_t> handshakeBytes;
  // When a server accepted it (microseconds): its handshake must be done within the
  // connect time-out.
  int64_t acceptedAt = 0;
  int id = -1;
  std::string addressText;
  int port = 0;
  int otherPort = 0;
  int receiveTimeout = 120;
  int sendTimeout = 120;
  vxServer* server = nullptr;
  // Accepted by a server: the server end of its connection (its frames are not masked),
  // also after the server itself is gone.
  bool accepted = false;
};

// A listening socket with up to 1,024 watched clients, polled once a frame.
class vxServer {
public:
  explicit vxServer(bool raw);
  ~vxServer();
  vxServer(const vxServer&) = delete;
  vxServer& operator=(const vxServer&) = delete;

  int Open(int kind, int port, int maxClients, bool link);
  void Poll();
  void OnClientData(vxSocket* client, const uint8_t* bytes, int length);
  bool RemoveClient(vxSocket* client);
  bool Holds(const vxSocket* client) const;
  void SetId(int id);
  void Release();
  // Lets go of the clients: one game code holds under an id stays in its slot as an
  // ordinary socket; one only this server held (a debugger's) is closed and freed.
  void CloseClients();
  // Answers a WebSocket client's upgrade request (its first packet).
  void AcceptUpgrade(vxSocket* client, const uint8_t* bytes, int length);
  // The clients still in their handshake, and those past it.
  int UnfinishedCount() const;
  int FinishedCount() const { return clientCount - UnfinishedCount(); }

  vxSocket* listening = nullptr;
  std::vector<vxSocket*> active;  // the listening socket and the clients, in slot order
  std::vector<uint8_t> receive;
  int id = -1;
  bool raw = false;
  int kind = 0;
  int maxClients = 1014;
  int clientCount = 0;
  int port = 0;

private:
  void StreamPoll();
  void DatagramPoll();
  void AcceptClient();
  void Refuse(vxSocket* client);
  // A client that finished its handshake while the finished ones fill the server: told
  // no and dropped, without an event. True when it was.
  bool RefuseWhenFull(vxSocket* client);
  // Makes room for one more client in its handshake by dropping the one that has waited
  // longest, when as many wait as allowed.
  void MakeRoomForHandshake();
  void RefuseLink(vxSocket* client);
  void Disconnect(vxSocket* client);
  // A client dropped without an event (failed greeting, handshake or upgrade): out of the
  // active set and the count, closed, its slot (or, for a link client, the record) freed.
  void DropClient(vxSocket* client);
  // Drops the clients whose handshake is not done within the connect time-out.
  void ExpireHandshakes();
  // The server side of the handshake answer and of the debugger's token, gathered over as
  // many reads as they take.
  void OnAnswer(vxSocket* client, const uint8_t* bytes, int length);
  void OnToken(vxSocket* client, const uint8_t* bytes, int length);
};

// ---- settings shared by all sockets ----
// The socket layer's settings: one instance, g_NetSettings (net_socket.cpp), main thread only.
struct NetSettings {
  int connectTimeoutMs = 50000;  // how long a blocking connect may take, ms (network_set_config)
  bool nonBlocking = false;      // connects do not wait (network_set_config)
  bool started = false;          // the socket layer is started (Socket_Startup)
  int lastResult = 0;            // the last socket call's result code; 0: success
};
extern NetSettings g_NetSettings;
void Socket_Startup();
void Socket_ReportError();
void Socket_HexDump(const uint8_t* bytes, int n);
bool Socket_NetworkDebug();
std::string Socket_ResolveToText(const char* host);

// ---- the socket table and the networking event ----
constexpr int kSocketTableSize = 1024;
constexpr int kMaxServerClients = 1014;
struct SocketSlot {
  bool used = false;
  bool serverOwned = false;
  vxSocket* socket = nullptr;
  vxServer* server = nullptr;
};
SocketSlot* SocketTable_Slot(int id);  // null outside the table
void SocketTable_Clear();
int SocketTable_Alloc();
int SocketTable_Release(vxSocket* socket);
void SocketTable_Destroy(int id);
void Network_PollServers();
// While one lives (a poll, an event), sockets and servers that are let go are closed and
// marked disposed but deleted only when the outermost one ends.
struct NetworkBusy {
  NetworkBusy();
  ~NetworkBusy();
  NetworkBusy(const NetworkBusy&) = delete;
  NetworkBusy& operator=(const NetworkBusy&) = delete;
};
// Deletes now, or at the end of the running stage when an event or a poll may still hold it.
void Network_Dispose(vxSocket* socket);
void Network_Dispose(vxServer* server);

void Network_DispatchConnectEvent(int serverId, int clientId, int port, int otherPort, const std::string& ip, bool connected);
void Network_DispatchDataEvent(int socketId, int buffer, int size);
void Network_DispatchConnectResultEvent(int socketId, bool succeeded);
// -1 for a bad slot or buffer, else what the send gave.
int Network_SendUDP(int id, const char* host, int port, int buffer, int size, bool withHeader);

// What all sockets together keep of unfinished packets and messages (reassembly and
// WebSocket message blocks), and the most they may: a connection whose bytes would take
// the total past it is cut off.
int64_t Network_HeldBytes();
int64_t Network_MaxHeldBytes();

// ---- reliable UDP ----
int Rely_Send(int socketId, const char* host, int port, int buffer, int size);
// A datagram that arrived on a reliable socket (its sender in the socket's address text
// and port): checked, acknowledged later, and its payload delivered in the sender's order.
void Rely_Receive(vxSocket* socket, const uint8_t* d, int n);
void Rely_Service();
void Rely_Reset();
// Forgets what reliable UDP keeps for a socket id (its senders, held and unacknowledged
// datagrams, sequence counters): the socket is gone and its id may be reused.
void Rely_ForgetSocket(int socketId);
// Bytes of out-of-order payloads held for all senders (what the bounds below limit).
int64_t Rely_HeldBytes();
// What one sender may hold ahead of the next number it owes, and what all may hold.
constexpr uint32_t kRelyWindow = 512;                   // datagrams past the expected one
constexpr int64_t kRelyPeerHeldBytes = int64_t(2) << 20;
constexpr int64_t kRelyTotalHeldBytes = int64_t(16) << 20;
constexpr size_t kRelyMaxPeers = 1024;
