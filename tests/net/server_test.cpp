// Servers against test peers on 127.0.0.1, polled the way the frame's networking stage
// polls them: the greeting and the handshake check, refusal when full, raw servers, the
// WebSocket upgrade, and what the networking event's map says afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "files/buffer_table.h"
#include "net/net.h"
#include "net/net_internal.h"
#include "net/net_test_helpers.h"
#include "support/net_peer.h"
#include "support/websocket_accept.h"

namespace {

using nettest::EventReal;
using nettest::PollUntil;

using nettest::kAnswer;
using nettest::kGreetingBytes;
using nettest::kReply;
using nettest::U32;

// Each test starts with an empty socket table and default settings, because both are global and a
// test may change them, as the non-blocking connect test does. The tests advance the server by
// calling Network_Poll on their own thread, so a peer hears nothing unless something polls while
// it waits. What the network reported is read back from the last networking event's map, where the
// tests meet type 1 for a connect, 2 for a disconnect, 3 for data and 4 for the outcome of a
// non-blocking connect.
class ServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    SocketTable_Clear();
    g_NetSettings = NetSettings();
  }
  void TearDown() override { SocketTable_DestroyAll(); }

  // A server in a table slot on a free port; its slot id.
  int OpenServer(int kind, int maxClients, bool raw) {
    // The chosen port is left in the fixture's `port`, which the tests then connect to. A second
    // call overwrites it.
    const int id = SocketTable_Alloc();
    vxServer* server = new vxServer(raw);
    // A port that was free when picked can be taken before Open binds it, so a failed Open is
    // tried again on another port.
    for (int tries = 0; tries < 5; ++tries) {
      port = testsupport::FreePort(kind == kSocketUdp);
      if (server->Open(kind, port, maxClients, false) == 0) break;
    }
    SocketTable_Slot(id)->server = server;
    server->SetId(id);
    return id;
  }
  vxServer* Server(int id) { return SocketTable_Slot(id)->server; }

  // Polls while a peer waits for bytes.
  std::string PollAndReceive(testsupport::TcpPeer& peer, size_t n) {
    std::string got;
    // Gives up after 200 rounds and returns what has come so far, so a timeout shows as a short
    // string in the caller's comparison. Each round asks only for the bytes still wanted, so
    // anything beyond `n` is left for the next call.
    for (int i = 0; i < 200 && got.size() < n; ++i) {
      Network_Poll();
      got += peer.Receive(n - got.size(), 10);
    }
    return got;
  }

  int port = 0;
};

TEST_F(ServerTest, AClientIsGreetedCheckedAndReportedOnlyAfterAGoodAnswer) {
  struct Case {
    const char* name;
    std::string answer;
    bool accepted;
  };
  // The second case shows that bytes behind a complete answer do not spoil it. The last two fail
  // for different reasons: one has enough words but the wrong values, the other ends after two
  // bytes.
  const Case cases[] = {
      {"the answer", kAnswer, true},
      {"the answer with data behind it", kAnswer + "trailing", true},
      {"wrong check words", U32(1) + U32(2) + U32(16) + "....", false},
      {"too short", "TW", false},
  };
  for (const Case& c : cases) {
    const int id = OpenServer(kSocketTcp, 4, false);
    testsupport::TcpPeer peer;
    ASSERT_TRUE(peer.Connect(port, 2000)) << c.name;
    EXPECT_EQ(PollAndReceive(peer, kGreetingSize), kGreetingBytes) << c.name;
    EXPECT_EQ(Server(id)->clientCount, 1) << c.name;
    // The map keeps its values between events, so a refused login is checked by the type staying
    // what it was, not by it being empty.
    const double eventsBefore = EventReal("type");
    peer.Send(c.answer);
    if (c.accepted) {
      EXPECT_EQ(PollAndReceive(peer, 12), kReply) << c.name;
      EXPECT_EQ(EventReal("type"), 1) << c.name;
      EXPECT_EQ(EventReal("id"), id) << c.name;
      // The slot id is kept because the disconnect event has to name the same socket, and by then
      // the slot itself is already free.
      const int client = int(EventReal("socket"));
      ASSERT_NE(SocketTable_Slot(client), nullptr);
      EXPECT_TRUE(SocketTable_Slot(client)->serverOwned) << c.name;
      // Leaving after the handshake is reported with the same id.
      peer.Close();
      EXPECT_TRUE(PollUntil([&] { return EventReal("type") == 2; })) << c.name;
      EXPECT_EQ(EventReal("socket"), client) << c.name;
      EXPECT_FALSE(SocketTable_Slot(client)->used) << c.name;
    } else {
      // There is no event to wait for here, so the client count falling back to 0 is the sign that
      // the answer was judged and refused.
      EXPECT_TRUE(PollUntil([&] { return Server(id)->clientCount == 0; })) << c.name;
      EXPECT_TRUE(peer.WaitClosed(2000)) << c.name;
      EXPECT_EQ(EventReal("type"), eventsBefore) << c.name << ": no event for a refused login";
    }
    SocketTable_Destroy(id);
    Network_Poll();
  }
}

TEST_F(ServerTest, AFullServerSaysByeToTheNextClientAndKeepsTheFirst) {
  const int id = OpenServer(kSocketTcp, 1, false);
  testsupport::TcpPeer first, second;
  ASSERT_TRUE(first.Connect(port, 2000));
  EXPECT_EQ(PollAndReceive(first, kGreetingSize), kGreetingBytes);
  // The handshake has to be finished before the second client connects. A client still in its
  // handshake does not take the only place, and the second would then be greeted.
  first.Send(kAnswer);
  EXPECT_EQ(PollAndReceive(first, 12), kReply);
  ASSERT_TRUE(second.Connect(port, 2000));
  // The refusal comes in place of the greeting, before the second client has sent anything.
  EXPECT_EQ(PollAndReceive(second, 6), "TW:BYE");
  EXPECT_TRUE(second.WaitClosed(2000));
  EXPECT_EQ(Server(id)->clientCount, 1);
  // The first is still served.
  EXPECT_FALSE(first.WaitClosed(50));
}

// Only clients past their handshake fill a server: one still waiting to answer its
// greeting does not keep the place from a client that answers.
TEST_F(ServerTest, AClientStillInItsHandshakeDoesNotFillTheServer) {
  struct Case {
    const char* name;
    int kind;
  };
  const Case cases[] = {{"tcp", kSocketTcp}, {"websocket", kSocketWebSocket}};
  for (const Case& c : cases) {
    // The WebSocket server is raw: its clients are past their handshake once upgraded.
    const int id = OpenServer(c.kind, 1, c.kind == kSocketWebSocket);
    testsupport::TcpPeer silent, good;
    ASSERT_TRUE(silent.Connect(port, 2000)) << c.name;
    // Waiting for each accept in turn makes sure the silent client came first and is the one
    // overtaken. The count reaches 2 on a server for 1 because clientCount includes clients still
    // in their handshake.
    ASSERT_TRUE(PollUntil([&] { return Server(id)->clientCount == 1; })) << c.name;
    ASSERT_TRUE(good.Connect(port, 2000)) << c.name;
    ASSERT_TRUE(PollUntil([&] { return Server(id)->clientCount == 2; })) << c.name << ": the second was refused";
    const std::string request =
        "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    if (c.kind == kSocketTcp) {
      EXPECT_EQ(PollAndReceive(good, kGreetingSize), kGreetingBytes) << c.name;
      good.Send(kAnswer);
      EXPECT_EQ(PollAndReceive(good, 12), kReply) << c.name;
    } else {
      good.Send(request);
      // The status line's first 12 bytes are enough to show the upgrade went through. The rest of
      // the response is left unread.
      EXPECT_EQ(PollAndReceive(good, 12), "HTTP/1.1 101") << c.name;
    }
    EXPECT_EQ(EventReal("type"), 1) << c.name;
    // The late one finds the server full now: told no, without an event.
    const double socketBefore = EventReal("socket");
    std::string told;
    if (c.kind == kSocketTcp) {
      // The greeting was sent when the client was accepted and is still unread, so it is taken off
      // first to keep it out of `told`.
      EXPECT_EQ(PollAndReceive(silent, kGreetingSize), kGreetingBytes) << c.name;
      silent.Send(kAnswer);
    } else {
      silent.Send(request);
    }
    // 300 is more than either server sends here, so the length never ends the loop and it runs
    // through its rounds. Over WebSocket the refusal follows the upgrade response, which is why it
    // is searched for and not compared whole. Its frame starts with 0x82, a final binary frame,
    // and 0x06, the length of TW:BYE.
    told = PollAndReceive(silent, 300);
    // Past the upgrade, in a frame of its own.
    EXPECT_NE(told.find(c.kind == kSocketTcp ? std::string("TW:BYE") : std::string("\x82\x06TW:BYE", 8)), std::string::npos) << c.name;
    EXPECT_TRUE(silent.WaitClosed(2000)) << c.name;
    EXPECT_EQ(EventReal("socket"), socketBefore) << c.name;
    EXPECT_EQ(Server(id)->clientCount, 1) << c.name;
    SocketTable_Destroy(id);
    Network_Poll();
  }
}

// With no greeting or handshake, the connect event comes without the peer sending a byte. Its `id`
// is the server's slot and its `port` the server's own port, unlike a datagram's, which is the
// sender's.
TEST_F(ServerTest, ARawServerReportsAtAcceptAndHandsBytesOverAsTheyCame) {
  const int id = OpenServer(kSocketTcp, 4, true);
  testsupport::TcpPeer peer;
  ASSERT_TRUE(peer.Connect(port, 2000));
  ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 1; }));
  EXPECT_EQ(EventReal("id"), id);
  EXPECT_EQ(EventReal("port"), port);
  peer.Send("hello");
  ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 3; }));
  EXPECT_EQ(EventReal("size"), 5);
  // The event's buffer lives only while the event runs.
  EXPECT_EQ(Buffer_Lookup(int(EventReal("buffer"))), nullptr);
}

// While the server lives, events about its clients carry the server's id. Once it is destroyed the
// client's slot stays in use, is no longer server-owned, and its data event carries the client's
// own id.
TEST_F(ServerTest, DestroyingAServerLeavesItsClientsUsableUnderTheirIds) {
  const int id = OpenServer(kSocketTcp, 4, true);
  testsupport::TcpPeer peer;
  ASSERT_TRUE(peer.Connect(port, 2000));
  ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 1; }));
  const int client = int(EventReal("socket"));
  SocketTable_Destroy(id);
  ASSERT_TRUE(SocketTable_Slot(client)->used);
  EXPECT_FALSE(SocketTable_Slot(client)->serverOwned);
  peer.Send("still here");
  ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 3; }));
  EXPECT_EQ(EventReal("id"), client);
  EXPECT_EQ(EventReal("size"), 10);
}

// On a stream a read of zero bytes means the peer has closed, but on a datagram socket it is a
// valid empty packet. Both a UDP server and a plain UDP socket have to tell the two apart.
TEST_F(ServerTest, AnEmptyDatagramArrivesAsAnEmptyPacketAndDoesNotHoldUpTheNext) {
  for (bool server : {true, false}) {
    // The second pass starts from an empty table, so the server of the first cannot take part in
    // it.
    SocketTable_DestroyAll();
    int id = -1;
    if (server) {
      id = OpenServer(kSocketUdp, 4, false);
    } else {
      id = SocketTable_Alloc();
      vxSocket* s = new vxSocket(kSocketUdp);
      SocketTable_Slot(id)->socket = s;
      s->id = id;
      s->AllocReceiveBuffer(65536);
      s->CreateHandle();
      port = testsupport::FreePort(true);
      ASSERT_EQ(s->Bind(port), 0);
      // Non-blocking, so that a receive with nothing waiting returns at once and does not stall
      // the poll.
      netos::SetNonBlocking(s->handle, true);
    }
    testsupport::UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(port, ""));
    // The size is part of the condition because the map may still hold type 3 with size 3 from the
    // pass before. The wait for "abc" needs it too: the type is already 3 and only the size going
    // from 0 to 3 shows the arrival.
    ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 3 && EventReal("size") == 0; })) << server;
    EXPECT_EQ(EventReal("id"), id);
    EXPECT_EQ(EventReal("port"), peer.port()) << "a datagram's port is its sender's";
    ASSERT_TRUE(peer.SendTo(port, "abc"));
    EXPECT_TRUE(PollUntil([&] { return EventReal("type") == 3 && EventReal("size") == 3; })) << server;
  }
}

TEST_F(ServerTest, ServersAndDatagramSocketsServeIpv6AndIpv4PeersAlike) {
  testsupport::UdpPeer probe(true);
  if (!probe.ok()) GTEST_SKIP() << "no IPv6 loopback here";
  const int id = OpenServer(kSocketTcp, 4, true);
  for (bool v6 : {true, false}) {
    testsupport::TcpPeer peer;
    ASSERT_TRUE(peer.Connect(port, 2000, v6)) << v6;
    ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 1; })) << v6;
    EXPECT_EQ(nettest::EventText("ip"), v6 ? "::1" : "127.0.0.1");
    peer.Close();
    // Waiting for the disconnect moves the type off 1, so the next pass cannot mistake this peer's
    // connect event for its own.
    ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 2; })) << v6;
  }
  SocketTable_Destroy(id);

  // A datagram socket answers an IPv6 sender at its address.
  const int udp = SocketTable_Alloc();
  vxSocket* s = new vxSocket(kSocketUdp);
  SocketTable_Slot(udp)->socket = s;
  s->id = udp;
  s->AllocReceiveBuffer(65536);
  s->CreateHandle();
  const int udpPort = testsupport::FreePort(true);
  ASSERT_EQ(s->Bind(udpPort), 0);
  netos::SetNonBlocking(s->handle, true);
  ASSERT_TRUE(probe.SendTo(udpPort, "ping"));
  ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 3 && EventReal("id") == udp; }));
  // Receiving leaves the sender's address in the socket, in the text form that SendDatagram takes.
  EXPECT_EQ(s->addressText, "::1");
  EXPECT_EQ(s->SendDatagram("::1", probe.port(), "pong", 4, false), 4);
  EXPECT_EQ(s->SendDatagram("127.0.0.1", probe.port(), "v4", 2, false), 2);  // mapped, though nobody listens there
  std::string got;
  ASSERT_TRUE(probe.Receive(&got, nullptr, 2000));
  EXPECT_EQ(got, "pong");
}

TEST_F(ServerTest, AWebSocketServerUpgradesGoodRequestsAndRejectsOthers) {
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  struct Case {
    const char* name;
    std::string request;
    bool upgraded;
  };
  const Case cases[] = {
      {"a browser's request", "GET /chat HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Key: " + key + "\r\nSec-WebSocket-Version: 13\r\n\r\n", true},
      {"a lower-case header name", "GET / HTTP/1.1\r\nupgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key + "\r\n\r\n", false},
      {"no key", "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", false},
      {"not HTTP", "HELLO", false},
  };
  for (const Case& c : cases) {
    const int id = OpenServer(kSocketWebSocket, 4, false);
    testsupport::TcpPeer peer;
    ASSERT_TRUE(peer.Connect(port, 2000)) << c.name;
    // A WebSocket client gets no greeting on connecting, so the count is what shows it was
    // accepted.
    ASSERT_TRUE(PollUntil([&] { return Server(id)->clientCount == 1; })) << c.name;
    peer.Send(c.request);
    if (c.upgraded) {
      const std::string response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + testsupport::WebSocketAccept(key) + "\r\n\r\n";
      // Reading exactly the response's length leaves the frame behind it for the next read. That
      // frame's second byte, 0x12, is a length of 18 with the mask bit clear.
      EXPECT_EQ(PollAndReceive(peer, response.size()), response) << c.name;
      // Then the greeting, as one unmasked binary frame.
      EXPECT_EQ(PollAndReceive(peer, 2 + kGreetingSize), std::string("\x82\x12", 2) + kGreetingBytes) << c.name;
    } else {
      EXPECT_TRUE(PollUntil([&] { return Server(id)->clientCount == 0; })) << c.name;
      EXPECT_TRUE(peer.WaitClosed(2000)) << c.name;
    }
    SocketTable_Destroy(id);
    Network_Poll();
  }
}

// Connect returns 0 for both ports, even the closed one, since it only starts the attempt. The
// real result comes with event type 4, where `succeeded` is 1 or 0.
TEST_F(ServerTest, ANonBlockingConnectReportsItsOutcomeInALaterFrame) {
  g_NetSettings.nonBlocking = true;
  const int server = OpenServer(kSocketTcp, 4, true);
  struct Case {
    const char* name;
    int port;
    double succeeded;
  };
  const int closedPort = testsupport::FreePort(false);
  // Built after OpenServer, which is what sets `port`.
  const Case cases[] = {{"a listening port", port, 1}, {"a closed port", closedPort, 0}};
  for (const Case& c : cases) {
    const int id = SocketTable_Alloc();
    vxSocket* s = new vxSocket(kSocketTcp);
    s->id = id;
    s->AllocReceiveBuffer(65536);
    SocketTable_Slot(id)->socket = s;
    EXPECT_EQ(s->Connect("127.0.0.1", c.port), 0) << c.name;
    EXPECT_TRUE(s->connectPending) << c.name;
    // The raw server may report the same connection from its side as type 1, so both the type and
    // this socket's id are checked.
    ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 4 && EventReal("socket") == id; })) << c.name;
    EXPECT_EQ(EventReal("succeeded"), c.succeeded) << c.name;
    SocketTable_Destroy(id);
  }
  SocketTable_Destroy(server);
}

}  // namespace
