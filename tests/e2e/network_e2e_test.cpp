// Networking through the plain runner on 127.0.0.1: a TCP server and a client of the same
// game handshake and exchange framed packets, a WebSocket client talks to a test server,
// a datagram claiming 4 GB is dropped, and reliable UDP gets 1,000 packets through a relay
// that loses a fifth of them, in order. Game code sees it all as Other event 68.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bytecode_game.h"
#include "core/variables.h"
#include "datafile/chunk_objt.h"
#include "files/digest.h"
#include "shell/builtin_variables.h"
#include "support/net_peer.h"
#include "support/websocket_accept.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

// Copies the value's bytes in the machine's own order. The tests build both datagram headers and
// expected buffer contents from it, so it has to agree with how the game stores a 32-bit number.
std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The builtin variable async_load's id.
int AsyncLoad() {
  // The builtin table is set up in the test process on the first call only, and later calls reuse
  // the id. The bytecode text needs the number itself because `Field` writes it into the push
  // instruction.
  static const int id = [] {
    Variable_BuiltIn_Init();
    return Variable_BuiltIn_Find("async_load");
  }();
  return id;
}
// Pushes async_load[? key].
std::string Field(const std::string& key) {
  // Arguments are pushed last to first, so the key goes before the map. The value found is left on
  // the stack for the caller to show, compare or pass on.
  return S(key) + "    push.v self.#" + std::to_string(AsyncLoad()) + "\n    call.i ds_map_find_value 2\n";
}
// Runs `body` when async_load[? "type"] is `type`.
std::string WhenType(int type, const std::string& body) {
  // The label comes from the type alone, for example "not3", so one event's code can hold only one
  // `WhenType` per type. A second one would define the same label twice.
  const std::string label = "not" + std::to_string(type);
  return Field("type") + "    push.i.i " + std::to_string(type) + "\n    set.i.v eq\n    bf " + label + "\n" + body + label + ":\n";
}

// One object with a Create, a Step and an Other 68 event, in one room.
struct NetGame {
  // Call `Events` first, then `Run` once: `Events` fills the object record that `Run` adds to the
  // data file, and a second `Run` would add the variables, object and room again.
  BytecodeGame g;
  datafile::ObjectRecord o;

  NetGame() { o.name = "o_net"; }
  void Events(const std::string& create, const std::string& step, const std::string& networking) {
    // Slot 0 is zeroed ahead of the test's own Create code. The tests keep their values in slots 1
    // and up.
    o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_net_Create_0", Store(I(0), 0) + create)});
    o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_net_Step_0", step)});
    o.events.push_back({datafile::kEvOther, 68, g.Code("gml_Object_o_net_Other_68", networking)});
  }
  e2e::RunResult Run(int timeoutMs = 60000) {
    g.w.setVariableCounts(0, 8, 0);
    // Declares self.0 to self.7. The loop bound must match the count given to `setVariableCounts`,
    // and a test needing a ninth slot has to raise both.
    for (int i = 0; i < 8; ++i) g.w.addVariable("v" + std::to_string(i), -1, i);
    g.AddRoomWith(datafile::AddObject(g.w, o));
    return g.Run(timeoutMs);
  }
};

// self.<slot> += 1
std::string Increment(int slot) {
  return Self(slot) + "    push.i.i 1\n    add.i.v\n    pop.v.v self." + std::to_string(slot) + "\n";
}
// while (self.<slot> < limit) { body; self.<slot> += 1 }
std::string Loop(int slot, const std::string& limit, const std::string& body, const std::string& name) {
  // The limit is code that pushes a variable value, and it runs again before every pass, so a
  // limit of 0 skips the body altogether. `name` makes the two labels and must be unique within
  // the event's code.
  return name + ":\n" + Self(slot) + limit + "    set.v.v lt\n    bf " + name + "_end\n" + body + Increment(slot) + "    b " + name + "\n" +
         name + "_end:\n";
}
// The tests end with 0 when the expected traffic has arrived. The fallback in their Step events
// uses 9, so a stalled exchange shows in the exit code.
std::string EndGame(int code) { return Drop(CallWith("game_end", {I(code)})); }

TEST(NetworkE2E, ATcpClientHandshakesWithAServerAndItsPacketsArriveWholeAndInOrder) {
  NetGame game;
  const int port = testsupport::FreePort(false);
  // self.1 server, self.2 client, self.3 buffer, self.4 data events, self.5 loop index
  const std::string create = Store(CallWith("network_create_server", {I(0), I(port), I(4)}), 1) +
                             Store(CallWith("network_create_socket", {I(0)}), 2) + Show(S("connect")) +
                             Show(CallWith("network_connect", {Self(2), S("127.0.0.1"), I(port)})) +
                             Store(CallWith("buffer_create", {I(4000), I(0), I(1)}), 3) + Store(I(0), 5) +
                             Loop(5, I(1000), Drop(CallWith("buffer_write", {Self(3), I(5), Self(5)})), "fill") +
                             Store(I(0), 4) + Show(CallWith("network_send_packet", {Self(2), Self(3), I(4000)})) +
                             Show(CallWith("network_send_packet", {Self(2), Self(3), I(8)}));
  // The second data event destroys the client socket, which makes the server report a type 2
  // event, and only that event ends the game with 0. The run therefore passes only if both packets
  // and the disconnect were seen.
  const std::string networking =
      WhenType(1, Show(S("client connected")) + Show(Field("socket")) + Show(Field("ip"))) +
      WhenType(3, Show(S("data")) + Show(Field("size")) +
                      Show(CallWith("buffer_md5", {Field("buffer"), I(0), Field("size")})) + Increment(4) + Self(4) +
                      "    push.i.i 2\n    set.i.v eq\n    bf wait\n" + Drop(CallWith("network_destroy", {Self(2)})) + "wait:\n") +
      WhenType(2, Show(S("client left")) + Show(Field("socket")) + EndGame(0));
  game.Events(create, EndAfterFrames(600, 9), networking);
  const e2e::RunResult r = game.Run();
  // In the expected lines "client connected" stands before the 0 returned by `network_connect`, so
  // the event has to run while that call is still in progress. The send results are payload plus
  // 12 bytes of framing: 4000 gives 4012 and 8 gives 20.
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string all, first8;
  // Rebuilds the 4000 bytes the game wrote, 1000 numbers of 4 bytes each. The second packet is the
  // first 8 of them, the numbers 0 and 1.
  for (uint32_t i = 0; i < 1000; ++i) all += U32(i);
  first8 = all.substr(0, 8);
  // The server's client has slot 2 (the server took 0, the game's client 1).
  EXPECT_TRUE(LinesInOrder(r.output, {"connect", "client connected", "2", "127.0.0.1", "0", "4012", "20", "data", "4000",
                                      MD5_HexOf(all.data(), all.size()), "data", "8", MD5_HexOf(first8.data(), 8),
                                      "client left", "2"}))
      << r.output;
}

TEST(NetworkE2E, AWebSocketClientGetsTextAndBinaryFramesAndAnswersPings) {
  NetGame game;
  testsupport::TcpPeer listener;
  int port = 0;
  // Another process can take the port between `FreePort` and `Listen`, so a failed listen resets
  // it to 0 and tries again, five times at most.
  for (int tries = 0; tries < 5 && !port; ++tries) {
    port = testsupport::FreePort(false);
    if (!listener.Listen(port)) port = 0;
  }
  // This must come before the thread starts: a fatal assertion returns from the test, and
  // destroying a thread that is still joinable terminates the process.
  ASSERT_NE(port, 0);
  std::string request, pong, echo;
  // The thread writes `request`, `pong` and `echo` by reference without a lock, so the test may
  // read them only after the join. If no client comes within 20 s they stay empty and the checks
  // below fail.
  std::thread server([&] {
    testsupport::TcpPeer c;
    if (!listener.Accept(&c, 20000)) return;
    request = c.ReceiveUntil("\r\n\r\n", 10000);
    // The header name with its colon and space is 19 characters long, and the key after it is 24
    // characters of base64.
    const size_t at = request.find("Sec-WebSocket-Key: ");
    const std::string key = at == std::string::npos ? "" : request.substr(at + 19, 24);
    c.Send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           testsupport::WebSocketAccept(key) + "\r\n\r\n");
    // After the pause all five frames leave in a single send, so the client has to find the frame
    // boundaries itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Text, a ping, binary in two fragments, then the last message.
    c.Send(std::string("\x81\x05hello", 7) + std::string("\x89\x02pp", 4) + std::string("\x02\x02\x01\x02", 4) +
           std::string("\x80\x02\x03\x00", 4) + std::string("\x82\x03" "end", 5));
    // The pong: masked, opcode 10, our payload.
    const std::string head = c.Receive(6, 10000);
    // A short client frame starts with 2 header bytes and a 4-byte mask, hence 6. The low 7 bits
    // of the second byte are the payload length, and XOR with the mask restores the payload. Only
    // the 2 header bytes are kept with it, since the mask differs from run to run.
    if (head.size() == 6) {
      std::string body = c.Receive(uint8_t(head[1]) & 0x7F, 10000);
      for (size_t i = 0; i < body.size(); ++i) body[i] ^= head[2 + i % 4];
      pong = head.substr(0, 2) + body;
    }
    // Frames are read in the order they arrive, so the pong has to come before the echo, which the
    // game sends only on its third data event.
    const std::string echoHead = c.Receive(6, 10000);
    if (echoHead.size() == 6) {
      std::string body = c.Receive(uint8_t(echoHead[1]) & 0x7F, 10000);
      for (size_t i = 0; i < body.size(); ++i) body[i] ^= echoHead[2 + i % 4];
      echo = echoHead.substr(0, 2) + body;
    }
    c.WaitClosed(10000);
  });
  // self.2 socket, self.4 data events
  const std::string create = Store(I(0), 4) + Store(CallWith("network_create_socket", {I(6)}), 2) +
                             Show(CallWith("network_connect_raw", {Self(2), S("127.0.0.1"), I(port)}));
  // The three data events are "hello", the two fragments joined to 4 bytes, and "end". The ping
  // must not raise one, or the count would reach 3 too early and the wrong payload would be
  // echoed.
  const std::string networking =
      WhenType(3, Show(Field("size")) + Show(CallWith("buffer_md5", {Field("buffer"), I(0), Field("size")})) + Increment(4) + Self(4) +
                      "    push.i.i 3\n    set.i.v eq\n    bf wait\n" +
                      Show(CallWith("network_send_raw", {Self(2), Field("buffer"), Field("size")})) + EndGame(0) + "wait:\n");
  game.Events(create, EndAfterFrames(600, 9), networking);
  const e2e::RunResult r = game.Run();
  // Joined before any assertion can leave the test, and before the strings the thread filled are
  // read.
  server.join();
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(request.rfind("GET / HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Upgrade: websocket\r\n"), std::string::npos);
  EXPECT_NE(request.find("Sec-WebSocket-Version: 13\r\n"), std::string::npos);
  // The length is given explicitly because the last byte is zero. In the lines expected below, the
  // final 9 is the echo's size on the wire: 2 header bytes, 4 of mask and 3 of payload.
  const std::string binary("\x01\x02\x03\x00", 4);
  EXPECT_TRUE(LinesInOrder(r.output, {"0", "5", MD5_HexOf("hello", 5), "4", MD5_HexOf(binary.data(), 4), "3",
                                      MD5_HexOf("end", 3), "9"}))
      << r.output;
  // 0x8a is a final frame with opcode 10, and 0x82 is the mask bit plus a length of 2. In the
  // echo, 0x82 is a final binary frame and 0x83 the mask bit plus 3.
  EXPECT_EQ(pong, std::string("\x8a\x82pp", 4));
  EXPECT_EQ(echo, std::string("\x82\x83" "end", 5));
}

TEST(NetworkE2E, ADatagramClaimingFourGigabytesIsDroppedAndTheNextOneArrives) {
  NetGame game;
  const int port = testsupport::FreePort(true);
  // Three good datagrams: at least two bad ones came between them.
  const std::string create = Store(I(0), 4) + Store(CallWith("network_create_socket_ext", {I(1), I(port)}), 2);
  const std::string networking =
      WhenType(3, Show(S("datagram")) + Show(Field("size")) + Show(CallWith("buffer_md5", {Field("buffer"), I(0), Field("size")})) +
                      Increment(4) + Self(4) + "    push.i.i 3\n    set.i.v eq\n    bf more\n" + EndGame(0) + "more:\n");
  game.Events(create, EndAfterFrames(600, 9), networking);
  std::atomic<bool> done{false};
  // The peer cannot tell when the game has opened its port, and datagrams sent before that are
  // lost, so it repeats the bad and good pair until told to stop.
  std::thread peer([&] {
    testsupport::UdpPeer p;
    // The claimed size follows as a third word, making a 12-byte header. Both kinds of datagram
    // carry 4 bytes after it, and only the good one says so.
    const std::string head = U32(0xdeadc0de) + U32(12);
    while (!done) {
      p.SendTo(port, head + U32(0xFFFFFFFFu) + "abcd");
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      p.SendTo(port, head + U32(4) + "wxyz");
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  const e2e::RunResult r = game.Run();
  // Has to be set before the join, as the peer's loop has no other way out.
  done = true;
  peer.join();
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(r.Contains("datagram claims 4294967295 bytes but carries 4, dropped.")) << r.output;
  const std::string good = MD5_HexOf("wxyz", 4);
  EXPECT_TRUE(LinesInOrder(r.output, {"datagram", "4", good, "datagram", "4", good, "datagram", "4", good})) << r.output;
}

TEST(NetworkE2E, ReliableUdpDeliversAThousandPacketsInOrderThroughALossyRelay) {
  NetGame game;
  const int portB = testsupport::FreePort(true);
  // The game sends to the relay's port for A, and the relay passes on to `portB` what it does not
  // drop.
  testsupport::LossyUdpRelay relay(portB, 0.2, 12345);
  // self.1 sender A, self.2 receiver B, self.3 buffer, self.4 sent, self.5 expected, self.6 loop
  const std::string create = Store(CallWith("network_create_socket_ext", {I(1), I(0)}), 1) +
                             Store(CallWith("network_create_socket_ext", {I(1), I(portB)}), 2) +
                             Drop(CallWith("network_set_config", {I(2), Self(1)})) +
                             Drop(CallWith("network_set_config", {I(2), Self(2)})) +
                             Store(CallWith("buffer_create", {I(4), I(0), I(1)}), 3) + Store(I(0), 4) + Store(I(0), 5);
  // 50 a frame until 1,000 are out.
  const std::string send = Drop(CallWith("buffer_poke", {Self(3), I(0), I(5), Self(4)})) +
                           Drop(CallWith("network_send_udp", {Self(1), S("127.0.0.1"), I(relay.portForA()), Self(3), I(4)})) +
                           Increment(4);
  // Slot 6 restarts each step, and the test on slot 4 stops the sending, so 1,000 packets take 20
  // steps of 50. Later steps only wait for deliveries, up to the fallback at 5400 frames.
  const std::string step = Store(I(0), 6) +
                           Loop(6, I(50), Self(4) + "    push.i 1000\n    conv.i.v\n    set.v.v lt\n    bf skip\n" + send + "skip:\n", "burst") +
                           EndAfterFrames(5400, 9);
  // Each packet carries its own number, compared with the count of those received so far. A
  // mismatch is printed but still counted, so the game can end with 0 after a wrong order; the
  // check on the output catches that. A packet that never arrives keeps the count below 1,000 and
  // leads to exit code 9.
  const std::string check = CallWith("buffer_peek", {Field("buffer"), I(0), I(5)}) + Self(5) + "    set.v.v eq\n    bt inorder\n" +
                            Show(S("out of order")) + Show(CallWith("buffer_peek", {Field("buffer"), I(0), I(5)})) + Show(Self(5)) +
                            "inorder:\n" + Increment(5) + Self(5) + "    push.i 1000\n    conv.i.v\n    set.v.v eq\n    bf more\n" +
                            Show(S("all 1000 arrived")) + EndGame(0) + "more:\n";
  game.Events(create, step, WhenType(3, check));
  const e2e::RunResult r = game.Run(120000);
  ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 4000);
  EXPECT_FALSE(r.Contains("out of order")) << r.output.substr(0, 4000);
  EXPECT_TRUE(r.Contains("all 1000 arrived"));
  // Shows that the relay really lost packets. A fifth of 1,000 is about 200, so 150 leaves room
  // for chance.
  EXPECT_GT(relay.dropped(), 150);
}

}  // namespace
