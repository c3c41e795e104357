// The network_* builtins as game code calls them: ids and their errors, and a client and
// a server of one game that handshake (plain TCP and WebSocket, blocking and not) and then
// exchange framed packets both ways.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "net/net.h"
#include "net/net_internal.h"
#include "net/net_test_helpers.h"
#include "support/builtin_call.h"
#include "support/net_peer.h"

namespace {

using nettest::EventReal;
using nettest::PollUntil;

RValue Real(double v) {
  RValue r;
  RValue_MakeReal(&r, v);
  return r;
}
RValue Text(const char* t) {
  RValue r;
  RValue_MakeString(&r, t);
  return r;
}
// The list comes in by value, and both the result and the list's own values are freed here, so
// callers can build arguments inline with Real and Text and free nothing. The number is read
// before its RValue is freed.
double Call(const char* name, std::vector<RValue> args) {
  RValue r = testsupport::CallBuiltin(name, args);
  const double v = RValue_ToReal(&r);
  RValue_Free(&r);
  for (RValue& a : args) RValue_Free(&a);
  return v;
}
// A builtin without a result of its own.
void Do(const char* name, std::vector<RValue> args) {
  RValue r = testsupport::CallBuiltin(name, args);
  RValue_Free(&r);
  for (RValue& a : args) RValue_Free(&a);
}
// The text is copied into the string before the result is freed, because the pointer belongs to
// the result. A null text comes back as "", the same as an empty one.
std::string CallText(const char* name, std::vector<RValue> args) {
  RValue r = testsupport::CallBuiltin(name, args);
  const char* t = RValue_GetCString(&r);
  std::string s = t ? t : "";
  RValue_Free(&r);
  for (RValue& a : args) RValue_Free(&a);
  return s;
}

class NetworkBuiltins : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    int32_t id = -1;
    // Registers the builtins only when the lookup does not find them; the id it fills in is not
    // used.
    if (!Function_Find("network_create_socket", &id)) InitNetworkingFunctions();
  }
  // Each test starts from an empty table, default settings and no error text. The id checks below
  // count on slot 0 being the first one handed out.
  void SetUp() override {
    SocketTable_Clear();
    g_NetSettings = NetSettings();
    Error_ResetState();
    g_Error.headless = true;
  }
  void TearDown() override {
    SocketTable_DestroyAll();
    Error_ResetState();
  }
  std::string LastError() const { return Error_LastText() ? Error_LastText() : ""; }
};

TEST_F(NetworkBuiltins, CreatorsRefuseWhatCannotBeMadeWithTheirErrors) {
  struct Case {
    const char* builtin;
    std::vector<double> args;
    const char* error;
  };
  // Arguments are kept as plain numbers. The client limits are probed just outside their range: 0
  // is one too few and 1015 one too many, while 1014 is accepted in the next test.
  const Case cases[] = {
      {"network_create_socket", {2}, "Error: Bluetooth not yet implemented"},
      {"network_create_server", {0, 0, 1015}, "Maximum number of clients for server must be less than 1014 on this platform"},
      {"network_create_server", {0, 0, 0}, "Maximum number of clients for server cannot be less than 1"},
      {"network_set_config", {9, 0}, "network_set_config : unknown parameter"},
      {"network_connect", {700, 0, 0}, "Illegal socket index"},
  };
  for (const Case& c : cases) {
    // Without a reset for each case, the text left by the previous case could be taken for this
    // one's.
    Error_ResetState();
    g_Error.headless = true;
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    // The table holds only numbers, so the address argument of network_connect is swapped for text
    // here.
    if (std::string(c.builtin) == "network_connect") args[1] = Text("127.0.0.1");
    const double r = Call(c.builtin, args);
    // For network_connect only the error text is checked, not the result.
    if (std::string(c.builtin) != "network_connect") {
      EXPECT_EQ(r, -1) << c.builtin;
    }
    EXPECT_NE(LastError().find(c.error), std::string::npos) << c.builtin << ": " << LastError();
  }
  // Nothing was taken.
  EXPECT_EQ(SocketTable_Alloc(), 0);
}

TEST_F(NetworkBuiltins, IdsAreTableSlotsUntilTheTableIsFull) {
  EXPECT_EQ(Call("network_create_socket", {Real(0)}), 0);
  EXPECT_EQ(Call("network_create_server", {Real(0), Real(0), Real(1014)}), 1);
  EXPECT_EQ(Call("network_create_socket", {Real(1)}), 2);
  // Frees slot 0 while 1 and 2 stay in use, so the next socket must get 0 again rather than 3.
  Do("network_destroy", {Real(0)});
  Do("network_destroy", {Real(5000)});  // nothing
  EXPECT_EQ(Call("network_create_socket", {Real(0)}), 0);
  // Takes the remaining slots straight from the table, with no sockets behind them, until it
  // answers with a negative id.
  while (SocketTable_Alloc() >= 0) {
  }
  EXPECT_EQ(Call("network_create_socket", {Real(0)}), -1);
  EXPECT_NE(LastError().find("Cannot allocate any more sockets"), std::string::npos);
  EXPECT_EQ(Call("network_create_server", {Real(0), Real(0), Real(4)}), -1);
  // The server's message spells "anymore" as one word and the socket's does not, so this match
  // cannot come from the error before it.
  EXPECT_NE(LastError().find("Cannot allocate anymore sockets"), std::string::npos);
}

TEST_F(NetworkBuiltins, ResolveAndSendsCheckTheirArguments) {
  EXPECT_EQ(CallText("network_resolve", {Text("localhost")}), "127.0.0.1");
  EXPECT_EQ(CallText("network_resolve", {Text("10.1.2.3")}), "10.1.2.3");
  EXPECT_EQ(CallText("network_resolve", {Text("no such host.invalid")}), "");
  const double socket = Call("network_create_socket", {Real(1)});
  const int buffer = Buffer_Create(8, 0, 1);
  // A size past the buffer, a missing buffer or socket: -1 and nothing sent.
  EXPECT_EQ(Call("network_send_udp", {Real(socket), Text("127.0.0.1"), Real(9), Real(buffer), Real(9)}), -1);
  EXPECT_EQ(Call("network_send_udp", {Real(socket), Text("127.0.0.1"), Real(9), Real(buffer + 1), Real(4)}), -1);
  EXPECT_EQ(Call("network_send_packet", {Real(77), Real(buffer), Real(4)}), -1);
  testsupport::UdpPeer peer;
  // The result counts the bytes sent, header included: 12 bytes of packet header and 8 of payload
  // make 20. The raw variant below sends the 8 alone.
  EXPECT_EQ(Call("network_send_udp", {Real(socket), Text("127.0.0.1"), Real(peer.port()), Real(buffer), Real(8)}), 20);
  EXPECT_EQ(Call("network_send_udp_raw", {Real(socket), Text("127.0.0.1"), Real(peer.port()), Real(buffer), Real(8)}), 8);
  std::string got;
  ASSERT_TRUE(peer.Receive(&got, nullptr, 2000));
  EXPECT_EQ(got.size(), 20u);
  ASSERT_TRUE(peer.Receive(&got, nullptr, 2000));
  EXPECT_EQ(got.size(), 8u);
  Buffer_FreeSlot(buffer);
}

TEST_F(NetworkBuiltins, AClientAndAServerOfOneGameHandshakeAndExchangePackets) {
  struct Case {
    const char* name;
    int kind;
    bool nonBlocking;
  };
  const Case cases[] = {
      {"TCP, blocking", kSocketTcp, false},
      {"TCP, non-blocking", kSocketTcp, true},
      {"WebSocket, blocking", kSocketWebSocket, false},
      {"WebSocket, non-blocking", kSocketWebSocket, true},
  };
  for (const Case& c : cases) {
    SocketTable_DestroyAll();
    g_NetSettings.nonBlocking = c.nonBlocking;
    int port = 0;
    double server = -1;
    // A port that was free when picked can be taken before the server opens it, so each retry
    // picks a new one.
    for (int tries = 0; tries < 5 && server < 0; ++tries) {
      port = testsupport::FreePort(false);
      server = Call("network_create_server", {Real(c.kind), Real(port), Real(4)});
    }
    ASSERT_GE(server, 0) << c.name;
    const double client = Call("network_create_socket", {Real(c.kind)});
    // Non-blocking, 0 does not yet mean connected: the outcome arrives later as an event of type
    // 4.
    EXPECT_EQ(Call("network_connect", {Real(client), Text("127.0.0.1"), Real(port)}), 0) << c.name;
    if (c.nonBlocking) {
      ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 4; })) << c.name;
      EXPECT_EQ(EventReal("succeeded"), 1) << c.name;
      ASSERT_TRUE(PollUntil([&] { return SocketTable_Slot(int(client) + 1)->used; })) << c.name;
    } else {
      // The server answered inside network_connect: its connect event came then.
      EXPECT_EQ(EventReal("type"), 1) << c.name;
    }
    // The table was emptied for this case, so the accepted connection takes the slot right after
    // the client's: server 0, client 1, accepted 2.
    const int accepted = int(client) + 1;
    // The server's side finishes its handshake only while the networking stage is polled, so
    // packets wait until it counts the client as connected.
    ASSERT_TRUE(PollUntil([&] { return SocketTable_Slot(accepted)->socket && SocketTable_Slot(accepted)->socket->clientState == kClientConnected; }))
        << c.name;

    const int buffer = Buffer_Create(300, 0, 1);
    for (int i = 0; i < 300; ++i) Buffer_Lookup(buffer)->data[i] = uint8_t(i);
    Call("network_send_packet", {Real(client), Real(buffer), Real(300)});
    ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 3; })) << c.name;
    EXPECT_EQ(EventReal("id"), accepted) << c.name;
    EXPECT_EQ(EventReal("size"), 300) << c.name;
    Call("network_send_packet", {Real(accepted), Real(buffer), Real(7)});
    // The map may still hold the first packet's event, also of type 3. Checking the id as well
    // tells the answer to the client from that one.
    ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 3 && EventReal("id") == client; })) << c.name;
    EXPECT_EQ(EventReal("size"), 7) << c.name;
    Buffer_FreeSlot(buffer);

    Do("network_destroy", {Real(client)});
    // The server side notices the closed connection while polling and reports it as type 2, with
    // the accepted slot under "socket".
    ASSERT_TRUE(PollUntil([&] { return EventReal("type") == 2; })) << c.name;
    EXPECT_EQ(EventReal("socket"), accepted) << c.name;
  }
}

TEST_F(NetworkBuiltins, ABlockingHandshakeWithAPeerThatNeverGreetsFails) {
  testsupport::TcpPeer listener;
  int port = 0;
  for (int tries = 0; tries < 5 && !port; ++tries) {
    port = testsupport::FreePort(false);
    // Port 0 marks a failed listen and keeps the loop trying.
    if (!listener.Listen(port)) port = 0;
  }
  const double client = Call("network_create_socket", {Real(0)});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Call("network_connect", {Real(client), Text("127.0.0.1"), Real(port)}), -1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The lower bound shows that the call really waited for a greeting instead of failing at once;
  // the upper one, that the wait ends.
  EXPECT_GE(seconds, 4.9);
  EXPECT_LT(seconds, 8);
  // A raw connect needs no greeting.
  EXPECT_EQ(Call("network_connect_raw", {Real(client), Text("127.0.0.1"), Real(port)}), 0);
}

}  // namespace
