// Servers and clients against peers that misbehave, on 127.0.0.1: connections reset before
// they are greeted, handshakes that come in pieces or never end, peers that go silent, and
// what a released server or socket leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/instance.h"
#include "core/rvalue.h"
#include "net/debugger.h"
#include "net/net.h"
#include "net/net_internal.h"
#include "net/net_test_helpers.h"
#include "platform/os.h"
#include "support/net_peer.h"
#include "support/websocket_accept.h"
#include "vm/vm_services.h"

namespace {

using nettest::EventReal;
using nettest::PollUntil;

using nettest::kAnswer;
using nettest::kGreetingBytes;
using nettest::kReply;
using nettest::U32;
const std::string kKey = "dGhlIHNhbXBsZSBub25jZQ==";
const std::string kUpgradeRequest =
    "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + kKey + "\r\n\r\n";

// An unmasked binary frame, as a server sends it.
std::string ServerFrame(const std::string& payload) { return std::string("\x82", 1) + char(payload.size()) + payload; }

// A clock that moves on by `step` every time it is read: waits measured on it end after a
// fixed number of reads, however busy the machine is.
class TickingClock : public os::Clock {
public:
  explicit TickingClock(int64_t step) : step_(step) {}
  int64_t NowMicros() override { return now_ += step_; }
  void SleepMicros(int64_t us) override { now_ += us; }
  int64_t now() const { return now_; }

private:
  int64_t now_ = 1'000'000;
  int64_t step_;
};

class HostilePeersTest : public ::testing::Test {
protected:
  void SetUp() override {
    SocketTable_Clear();
    g_NetSettings = NetSettings();
  }
  void TearDown() override {
    SocketTable_DestroyAll();
    Network_Poll();
    os::SetClock(nullptr);
    VM_SetServices(VMServices_Default());
    Debugger_Close();
  }

  int OpenServer(int kind, int maxClients, bool raw) {
    const int id = SocketTable_Alloc();
    vxServer* server = new vxServer(raw);
    for (int tries = 0; tries < 5; ++tries) {
      port = testsupport::FreePort(kind == kSocketUdp);
      if (server->Open(kind, port, maxClients, false) == 0) break;
    }
    SocketTable_Slot(id)->server = server;
    server->SetId(id);
    return id;
  }
  vxServer* Server(int id) { return SocketTable_Slot(id)->server; }

  // A client socket in a table slot, as network_create_socket makes it.
  int NewClientSocket(int kind) {
    const int id = SocketTable_Alloc();
    vxSocket* s = new vxSocket(kind);
    s->id = id;
    s->AllocReceiveBuffer(65536);
    SocketTable_Slot(id)->socket = s;
    return id;
  }
  vxSocket* Socket(int id) { return SocketTable_Slot(id)->socket; }

  std::string PollAndReceive(testsupport::TcpPeer& peer, size_t n) {
    std::string got;
    for (int i = 0; i < 200 && got.size() < n; ++i) {
      Network_Poll();
      got += peer.Receive(n - got.size(), 10);
    }
    return got;
  }

  int port = 0;
};

TEST_F(HostilePeersTest, ClientsResetBeforeTheirGreetingLeaveNothingBehind) {
  const int id = OpenServer(kSocketTcp, 4, false);
  const int descriptors = testsupport::OpenDescriptors();
  // Rounds of clients that connect and reset before the server has accepted them: each
  // greeting send fails. Twenty of them would fill a server of four many times over.
  for (int round = 0; round < 5; ++round) {
    std::vector<testsupport::TcpPeer> peers(4);
    for (auto& p : peers) ASSERT_TRUE(p.Connect(port, 2000));
    for (auto& p : peers) p.Reset();
    for (int i = 0; i < 20; ++i) Network_Poll();
  }
  ASSERT_TRUE(PollUntil([&] { return Server(id)->clientCount == 0; }));
  // A good client is still greeted and served.
  testsupport::TcpPeer good;
  ASSERT_TRUE(good.Connect(port, 2000));
  EXPECT_EQ(PollAndReceive(good, kGreetingSize), kGreetingBytes);
  good.Send(kAnswer);
  EXPECT_EQ(PollAndReceive(good, 12), kReply);
  EXPECT_EQ(EventReal("type"), 1);
  good.Close();
  ASSERT_TRUE(PollUntil([&] { return Server(id)->clientCount == 0; }));
  EXPECT_EQ(testsupport::OpenDescriptors(), descriptors);
  int slots = 0;
  for (int i = 0; i < kSocketTableSize; ++i) slots += SocketTable_Slot(i)->used;
  EXPECT_EQ(slots, 1) << "only the server's own slot";
}

TEST_F(HostilePeersTest, AHandshakeInPiecesIsReadWhole) {
  struct Case {
    const char* name;
    int kind;
    std::string message;     // what the client sends, cut at `cuts`
    std::vector<size_t> cuts;
  };
  const Case cases[] = {
      {"the answer, one byte first", kSocketTcp, kAnswer, {1}},
      {"the answer in three", kSocketTcp, kAnswer, {5, 11}},
      {"the answer, its last bytes alone", kSocketTcp, kAnswer, {12}},
      {"an upgrade request", kSocketWebSocket, kUpgradeRequest, {20}},
      {"an upgrade request, its blank line cut", kSocketWebSocket, kUpgradeRequest, {kUpgradeRequest.size() - 1}},
  };
  for (const Case& c : cases) {
    const int id = OpenServer(c.kind, 4, false);
    testsupport::TcpPeer peer;
    ASSERT_TRUE(peer.Connect(port, 2000)) << c.name;
    if (c.kind == kSocketTcp) ASSERT_EQ(PollAndReceive(peer, kGreetingSize), kGreetingBytes) << c.name;
    else ASSERT_TRUE(PollUntil([&] { return Server(id)->clientCount == 1; })) << c.name;
    size_t at = 0;
    for (size_t cut : c.cuts) {
      peer.Send(c.message.substr(at, cut - at));
      at = cut;
      // Each piece is read on its own before the next is sent.
      for (int i = 0; i < 20; ++i) Network_Poll();
      ASSERT_EQ(Server(id)->clientCount, 1) << c.name << ": dropped after " << cut << " bytes";
    }
    peer.Send(c.message.substr(at));
    if (c.kind == kSocketTcp) {
      EXPECT_EQ(PollAndReceive(peer, 12), kReply) << c.name;
      EXPECT_EQ(EventReal("type"), 1) << c.name;
    } else {
      const std::string response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                                   testsupport::WebSocketAccept(kKey) + "\r\n\r\n";
      EXPECT_EQ(PollAndReceive(peer, response.size()), response) << c.name;
      EXPECT_EQ(PollAndReceive(peer, 2 + kGreetingSize), ServerFrame(kGreetingBytes)) << c.name;
    }
    SocketTable_Destroy(id);
    Network_Poll();
  }
}

TEST_F(HostilePeersTest, AHandshakeThatNeverCompletesIsDroppedWhenItsSizeOrTimeRunsOut) {
  os::VirtualClock clock;
  os::SetClock(&clock);
  g_NetSettings.connectTimeoutMs = 2000;
  struct Case {
    const char* name;
    int kind;
    std::string sent;
    int64_t wait;  // virtual microseconds before the last poll
  };
  const Case cases[] = {
      {"half an answer, then silence", kSocketTcp, kAnswer.substr(0, 6), 2'100'000},
      {"nothing at all", kSocketTcp, "", 2'100'000},
      {"a request head that never ends", kSocketWebSocket, "GET / HTTP/1.1\r\n" + std::string(kMaxHandshakeBytes, 'x'), 0},
      {"a framed packet as an answer", kSocketTcp, U32(kPacketMagic) + U32(12) + U32(1 << 24), 0},
  };
  for (const Case& c : cases) {
    const int id = OpenServer(c.kind, 4, false);
    testsupport::TcpPeer peer;
    ASSERT_TRUE(peer.Connect(port, 2000)) << c.name;
    ASSERT_TRUE(PollUntil([&] { return Server(id)->clientCount == 1; })) << c.name;
    if (!c.sent.empty()) peer.Send(c.sent);
    for (int i = 0; i < 20; ++i) Network_Poll();
    if (c.wait) {
      EXPECT_EQ(Server(id)->clientCount, 1) << c.name << ": within its time";
      clock.Advance(c.wait);
    }
    EXPECT_TRUE(PollUntil([&] { return Server(id)->clientCount == 0; })) << c.name;
    EXPECT_TRUE(peer.WaitClosed(2000)) << c.name;
    SocketTable_Destroy(id);
    Network_Poll();
  }
}

// A game server of 64 clients that as many silent peers connected to first: those never
// finishing their handshake neither lock a good client out nor stay for the connect
// time-out.
TEST_F(HostilePeersTest, SilentPeersInTheirHandshakeNeitherLockAServerNorStay) {
  os::VirtualClock clock;
  os::SetClock(&clock);
  struct Case {
    const char* name;
    int kind;
    std::string sent;  // what each silent peer sends before falling silent
  };
  const Case cases[] = {
      {"tcp, greeted and never answering", kSocketTcp, ""},
      {"tcp, half an answer", kSocketTcp, kAnswer.substr(0, 5)},
      {"websocket, an upgrade head that never ends", kSocketWebSocket, "GET / HTTP/1.1\r\nUpgrade: websocket\r\n"},
  };
  for (const Case& c : cases) {
    const int id = OpenServer(c.kind, 64, false);
    std::vector<testsupport::TcpPeer> silent(kMaxUnfinishedClients + 16);
    for (auto& p : silent) {
      ASSERT_TRUE(p.Connect(port, 2000)) << c.name;
      if (!c.sent.empty()) p.Send(c.sent);
      Network_Poll();
    }
    ASSERT_TRUE(PollUntil([&] { return Server(id)->clientCount == kMaxUnfinishedClients; })) << c.name;
    // The oldest made room for the newest; a good client now is served.
    testsupport::TcpPeer good;
    ASSERT_TRUE(good.Connect(port, 2000)) << c.name;
    if (c.kind == kSocketTcp) {
      ASSERT_EQ(PollAndReceive(good, kGreetingSize), kGreetingBytes) << c.name;
    } else {
      good.Send(kUpgradeRequest);
      ASSERT_NE(PollAndReceive(good, 12), "TW:BYE") << c.name;
      good.ReceiveUntil("\r\n\r\n", 2000);
      ASSERT_EQ(PollAndReceive(good, 2 + kGreetingSize), ServerFrame(kGreetingBytes)) << c.name;
    }
    if (c.kind == kSocketTcp) {
      good.Send(kAnswer);
    } else {
      // Masked, as a client sends it.
      std::string frame = std::string("\x82", 1) + char(0x80 | 16) + std::string(4, '\0') + kAnswer;
      good.Send(frame);
    }
    ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 1; })) << c.name;
    EXPECT_EQ(Server(id)->FinishedCount(), 1) << c.name;
    // The silent ones are dropped after the handshake budget, well before the 50 s
    // connect time-out; the good one stays.
    EXPECT_EQ(g_NetSettings.connectTimeoutMs, 50000);
    clock.Advance(int64_t(kHandshakeBudgetMs) * 1000 + 100'000);
    EXPECT_TRUE(PollUntil([&] { return Server(id)->clientCount == 1; })) << c.name;
    EXPECT_FALSE(good.WaitClosed(10)) << c.name;
    if (Network_CurrentEventMap >= 0) DsMap_Clear(Network_CurrentEventMap);
    SocketTable_Destroy(id);
    Network_Poll();
  }
}

// Two local senders flood a datagram socket and a datagram server with small datagrams:
// each poll (each frame's networking stage) hands over a bounded number and returns, so
// frames go on while the flood lasts.
TEST_F(HostilePeersTest, ADatagramFloodIsReadABoundedAmountAFrame) {
  struct Case {
    const char* name;
    bool server;
    bool reliable;
  };
  const Case cases[] = {{"socket", false, false}, {"reliable socket", false, true}, {"server", true, false}};
  for (const Case& c : cases) {
    int id = -1;
    if (c.server) {
      id = OpenServer(kSocketUdp, 4, false);
    } else {
      id = NewClientSocket(kSocketUdp);
      Socket(id)->CreateHandle();
      netos::SetNonBlocking(Socket(id)->handle, true);
      port = testsupport::FreePort(true);
      ASSERT_EQ(Socket(id)->Bind(port), 0) << c.name;
      Socket(id)->reliable = c.reliable;
    }
    constexpr int kPerSender = 30000;
    std::atomic<int> running{2};
    auto flood = [&](uint32_t seqBase) {
      testsupport::UdpPeer sender;
      for (int i = 0; i < kPerSender; ++i) {
        // A reliable socket drops these for their checksum: reading them is the cost.
        sender.SendTo(port, U32(seqBase + uint32_t(i)) + "flood!!!");
      }
      --running;
    };
    std::thread a(flood, 0), b(flood, 1u << 30);
    int polls = 0, most = 0, total = 0;
    while (running > 0 || polls < 3) {
      const uint64_t before = g_Stage.counter;
      Network_Poll();
      const int events = int(g_Stage.counter - before);
      most = std::max(most, events);
      total += events;
      ++polls;
    }
    a.join();
    b.join();
    for (int i = 0; i < 50; ++i) Network_Poll();
    EXPECT_LE(most, kDatagramsPerPoll) << c.name;
    EXPECT_GT(polls, 2) << c.name;
    if (!c.reliable) EXPECT_GT(total, 0) << c.name;
    SocketTable_Destroy(id);
    Network_Poll();
  }
}

// Peers that send parts of messages and never the rest: one still in its handshake may
// make the server keep no more than a handshake's bytes, and peers past it together no
// more than the bound for all of them.
TEST_F(HostilePeersTest, UnfinishedMessagesAreBoundedPerHandshakeAndInTotal) {
  Network_SetMaxMessageSize(1 << 20);
  const uint64_t heapBefore = os::HeapInUse();
  // WebSocket peers past the upgrade but not the greeting, each with a fragmented message
  // (or one frame) of 200 KB that never ends.
  {
    const int id = OpenServer(kSocketWebSocket, 64, false);
    std::vector<testsupport::TcpPeer> peers(10);
    for (size_t i = 0; i < peers.size(); ++i) {
      testsupport::TcpPeer& p = peers[i];
      ASSERT_TRUE(p.Connect(port, 2000));
      p.Send(kUpgradeRequest);
      ASSERT_EQ(PollAndReceive(p, 12), "HTTP/1.1 101");
      p.ReceiveUntil("\r\n\r\n", 2000);
      ASSERT_EQ(PollAndReceive(p, 2 + kGreetingSize), ServerFrame(kGreetingBytes));
      // A masked frame head (a zero key) with a 64-bit length.
      auto head = [](uint8_t first, uint64_t length) {
        std::string h{char(first), char(0x80 | 127)};
        for (int shift = 56; shift >= 0; shift -= 8) h += char(length >> shift);
        return h + std::string(4, '\0');
      };
      const std::string piece(8 * 1024, 'f');
      if (i % 2) {
        // Fragments of 8 KB, binary then continuations, none with FIN, 200 KB in all.
        for (int f = 0; f < 25; ++f) {
          p.Send(head(f == 0 ? 0x02 : 0x00, piece.size()) + piece);
          Network_Poll();
        }
      } else {
        // One frame claiming 1 MiB, of which 200 KB come.
        p.Send(head(0x82, 1 << 20));
        for (int f = 0; f < 25; ++f) {
          p.Send(piece);
          Network_Poll();
        }
      }
    }
    for (auto& p : peers) EXPECT_TRUE(p.WaitClosed(2000)) << "a peer in its handshake was kept";
    EXPECT_LE(Network_HeldBytes(), 64 * 1024);
    SocketTable_Destroy(id);
    Network_Poll();
  }
  // Plain TCP peers past the handshake, each with 900 KB of a framed packet of 1 MiB:
  // 18 MB in all, were they all kept.
  {
    const int id = OpenServer(kSocketTcp, 64, false);
    std::vector<testsupport::TcpPeer> peers(20);
    int64_t mostHeld = 0;
    for (testsupport::TcpPeer& p : peers) {
      ASSERT_TRUE(p.Connect(port, 2000));
      ASSERT_EQ(PollAndReceive(p, kGreetingSize), kGreetingBytes);
      p.Send(kAnswer);
      ASSERT_EQ(PollAndReceive(p, 12), kReply);
      p.Send(U32(kPacketMagic) + U32(12) + U32(1 << 20));
      const std::string part(900 * 1024, 'p');
      for (size_t at = 0; at < part.size(); at += 64 * 1024) {
        p.Send(part.substr(at, 64 * 1024));
        for (int k = 0; k < 3; ++k) Network_Poll();
        mostHeld = std::max(mostHeld, Network_HeldBytes());
      }
    }
    for (int k = 0; k < 20; ++k) Network_Poll();
    EXPECT_LE(mostHeld, Network_MaxHeldBytes());
    int closed = 0;
    for (auto& p : peers) closed += p.WaitClosed(20);
    EXPECT_GT(closed, 0) << "no peer was cut off";
    EXPECT_LT(closed, 20) << "the first peers fit in the bound";
    // Held blocks plus each client's receive buffer, not a megabyte for every peer.
    const uint64_t heapDuring = os::HeapInUse();
    EXPECT_LT(heapDuring, heapBefore + uint64_t(Network_MaxHeldBytes()) + (4u << 20));
    SocketTable_Destroy(id);
    Network_Poll();
  }
  // A destroyed server's clients stay as sockets of their own until they go too.
  SocketTable_DestroyAll();
  Network_Poll();
  EXPECT_EQ(Network_HeldBytes(), 0);
  Network_SetMaxMessageSize(0);
}

TEST_F(HostilePeersTest, TheDebuggerTakesItsAnswerAndTokenInPieces) {
  ASSERT_TRUE(Debugger_Open(0));
  const std::string token = Debugger_Token();
  const std::string login = kAnswer + U32(kPacketMagic) + U32(12) + U32(uint32_t(token.size())) + token;
  testsupport::TcpPeer peer;
  ASSERT_TRUE(peer.Connect(Debugger_Port(), 2000));
  std::string greeting;
  for (int i = 0; i < 200 && greeting.size() < size_t(kGreetingSize); ++i) {
    Debugger_Tick();
    greeting += peer.Receive(kGreetingSize - greeting.size(), 10);
  }
  ASSERT_EQ(greeting, kGreetingBytes);
  // Cut inside the answer, inside the token's head and inside the token.
  size_t at = 0;
  for (size_t cut : {size_t(7), size_t(20), size_t(40)}) {
    peer.Send(login.substr(at, cut - at));
    at = cut;
    for (int i = 0; i < 20; ++i) Debugger_Tick();
  }
  peer.Send(login.substr(at));
  std::string reply;
  for (int i = 0; i < 200 && reply.size() < 12; ++i) {
    Debugger_Tick();
    reply += peer.Receive(12 - reply.size(), 10);
  }
  EXPECT_EQ(reply, kReply);
  EXPECT_TRUE(Debugger_IsConnected());
  // Closing the link closes its client too.
  Debugger_Close();
  EXPECT_TRUE(peer.WaitClosed(2000));
}

TEST_F(HostilePeersTest, AReleasedServerClosesTheClientsOnlyItHeld) {
  const int descriptors = testsupport::OpenDescriptors();
  auto* server = new vxServer(false);
  port = testsupport::FreePort(false);
  ASSERT_EQ(server->Open(kSocketTcp, port, 4, true), 0);
  testsupport::TcpPeer peer;
  ASSERT_TRUE(peer.Connect(port, 2000));
  std::string greeting;
  for (int i = 0; i < 200 && greeting.empty(); ++i) {
    server->Poll();
    greeting = peer.Receive(kGreetingSize, 10);
  }
  ASSERT_FALSE(greeting.empty());
  Network_Dispose(server);
  EXPECT_TRUE(peer.WaitClosed(2000));
  peer.Close();
  EXPECT_EQ(testsupport::OpenDescriptors(), descriptors);
}

// A WebSocket client against a test server that answers its upgrade in pieces.
TEST_F(HostilePeersTest, AWebSocketClientWaitsForTheWholeUpgradeHeadAndRefusesOneThatNeverEnds) {
  g_NetSettings.nonBlocking = true;
  g_NetSettings.connectTimeoutMs = 20000;
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    double succeeded;  // -1: still waiting after the pieces
  };
  const std::string head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
  const Case cases[] = {
      {"the head in two", {head.substr(0, 15), head.substr(15)}, 1},
      {"the head and a data frame in pieces", {head.substr(0, head.size() - 2), head.substr(head.size() - 2) + "\x82"}, 1},
      {"a head that never ends", {"HTTP/1.1 101 Switching Protocols\r\n", "X-Pad: " + std::string(kMaxHandshakeBytes, 'x')}, 0},
      {"a head that has not ended yet", {"HTTP/1.1 101 Switching Protocols\r\n"}, -1},
      {"another status", {"HTTP/1.1 403 Forbidden\r\n\r\n"}, 0},
  };
  for (const Case& c : cases) {
    testsupport::TcpPeer listener, server;
    const int serverPort = testsupport::FreePort(false);
    ASSERT_TRUE(listener.Listen(serverPort));
    const int id = NewClientSocket(kSocketWebSocket);
    ASSERT_EQ(Socket(id)->ConnectWithHandshake("127.0.0.1", serverPort, false), 0) << c.name;
    ASSERT_TRUE(listener.Accept(&server, 2000)) << c.name;
    std::string request;
    for (int i = 0; i < 200 && request.find("\r\n\r\n") == std::string::npos; ++i) {
      Network_Poll();
      request += server.ReceiveUntil("\r\n\r\n", 10);
    }
    EXPECT_NE(request.find("Upgrade: websocket"), std::string::npos) << c.name;
    for (const std::string& piece : c.pieces) {
      server.Send(piece);
      for (int i = 0; i < 20; ++i) Network_Poll();
    }
    if (c.succeeded < 0) {
      for (int i = 0; i < 20; ++i) Network_Poll();
      EXPECT_TRUE(Socket(id)->handshakeInProgress) << c.name;
    } else {
      ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 4 && EventReal("socket") == id; })) << c.name;
      EXPECT_EQ(EventReal("succeeded"), c.succeeded) << c.name;
    }
    SocketTable_Destroy(id);
    if (Network_CurrentEventMap >= 0) DsMap_Clear(Network_CurrentEventMap);
  }
}

// A blocking network_connect to a server of this kind that sends its handshake in pieces.
TEST_F(HostilePeersTest, ABlockingConnectReadsAGreetingAndReplyThatComeInPieces) {
  testsupport::TcpPeer listener;
  const int serverPort = testsupport::FreePort(false);
  ASSERT_TRUE(listener.Listen(serverPort));
  std::thread server([&] {
    testsupport::TcpPeer s;
    if (!listener.Accept(&s, 5000)) return;
    s.Send(kGreetingBytes.substr(0, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.Send(kGreetingBytes.substr(5));
    if (s.Receive(16, 5000).size() != 16) return;
    s.Send(kReply.substr(0, 7));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.Send(kReply.substr(7));
    s.WaitClosed(5000);
  });
  const int id = NewClientSocket(kSocketTcp);
  EXPECT_EQ(Socket(id)->ConnectWithHandshake("127.0.0.1", serverPort, true), 0);
  SocketTable_Destroy(id);
  server.join();
}

TEST_F(HostilePeersTest, ABlockingConnectToASilentServerWaitsNoLongerThanTheConnectTimeOut) {
  // A server that accepts and never speaks; the game asked for a 300 ms connect time-out.
  testsupport::TcpPeer listener;
  const int serverPort = testsupport::FreePort(false);
  ASSERT_TRUE(listener.Listen(serverPort));
  g_NetSettings.connectTimeoutMs = 300;
  static int pumped = 0;
  pumped = 0;
  VMServices services = VMServices_Default();
  services.messagePump = [] { ++pumped; };
  VM_SetServices(services);
  TickingClock clock(1000);
  os::SetClock(&clock);
  const int id = NewClientSocket(kSocketTcp);
  const int64_t start = clock.now();
  EXPECT_EQ(Socket(id)->ConnectWithHandshake("127.0.0.1", serverPort, true), -1);
  const int64_t waited = clock.now() - start;
  os::SetClock(nullptr);
  EXPECT_LT(waited, 1'000'000) << "the handshake waited past the connect time-out";
  EXPECT_GT(pumped, 0) << "the window was not kept answering";
  SocketTable_Destroy(id);
}

}  // namespace
