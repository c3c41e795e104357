// Reliable UDP: what a reliable socket hands to game code for the datagrams it receives
// (checked, deduplicated, in its sender's order), and how held datagrams are resent and
// finally given up, on a virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "net/net.h"
#include "net/net_internal.h"
#include "platform/os.h"
#include "net/net_test_helpers.h"
#include "support/net_peer.h"

namespace {

std::string U32(uint32_t v) {
  std::string s(4, '\0');
  WriteU32(reinterpret_cast<uint8_t*>(&s[0]), v);
  return s;
}

std::string Datagram(uint8_t type, uint32_t seq, const std::string& payload, bool damaged = false) {
  // A plain datagram (type 0) has no sequence number: its payload starts at offset 8.
  std::string d = U32(0) + char(type) + std::string(3, '\0') + (type == 0 ? "" : U32(seq)) + payload;
  const uint32_t crc = Crc32_Calc(d.data() + 4, d.size() - 4) ^ (damaged ? 1u : 0u);
  return U32(crc) + d.substr(4);
}

// The size the last networking event reported; -1 when none ran since the last call.
int LastDeliveredSize() {
  const double size = nettest::EventReal("size");
  if (Network_CurrentEventMap >= 0) DsMap_Clear(Network_CurrentEventMap);
  return size == -999 ? -1 : int(size);
}

class ReliableTest : public ::testing::Test {
protected:
  void SetUp() override {
    SocketTable_Clear();
    Rely_Reset();
    id = SocketTable_Alloc();
    socket = new vxSocket(kSocketUdp);
    socket->id = id;
    socket->reliable = true;
    socket->AllocReceiveBuffer(65536);
    SocketTable_Slot(id)->socket = socket;
    socket->addressText = "127.0.0.1";
    socket->port = 4000;
  }
  void TearDown() override {
    SocketTable_DestroyAll();
    os::SetClock(nullptr);
  }
  void Receive(const std::string& d) { Rely_Receive(socket, reinterpret_cast<const uint8_t*>(d.data()), int(d.size())); }

  int id = -1;
  vxSocket* socket = nullptr;
};

TEST_F(ReliableTest, PayloadsReachGameCodeOnceInTheirSendersOrder) {
  struct Step {
    std::string datagram;
    int lastSize;  // what the last event reported, -1 for no event
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"in order", {{Datagram(1, 1, "a"), 1}, {Datagram(1, 2, "bb"), 2}}},
      {"a gap is held until it fills", {{Datagram(1, 2, "bb"), -1}, {Datagram(1, 3, "ccc"), -1}, {Datagram(1, 1, "a"), 3}}},
      {"a duplicate is dropped", {{Datagram(1, 1, "a"), 1}, {Datagram(1, 1, "a"), -1}, {Datagram(1, 2, "bb"), 2}}},
      {"a held duplicate is dropped", {{Datagram(1, 2, "bb"), -1}, {Datagram(1, 2, "bb"), -1}, {Datagram(1, 1, "a"), 2}}},
      {"an acknowledgement fills its number", {{Datagram(1, 2, "bb"), -1}, {Datagram(2, 1, U32(77)), 2}}},
      {"a damaged datagram is dropped", {{Datagram(1, 1, "a", true), -1}, {Datagram(1, 1, "a"), 1}}},
      {"plain ones pass at once", {{Datagram(1, 2, "bb"), -1}, {Datagram(0, 0, "dddd"), 4}}},
      {"short or unknown ones are dropped", {{Datagram(1, 1, "").substr(0, 10), -1}, {Datagram(7, 1, "x"), -1}}},
  };
  for (const Case& c : cases) {
    Rely_Reset();
    LastDeliveredSize();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      Receive(c.steps[i].datagram);
      EXPECT_EQ(LastDeliveredSize(), c.steps[i].lastSize) << c.name << ", datagram " << i;
    }
  }
}

TEST_F(ReliableTest, ASenderThatStartsOverIsHeardAgain) {
  os::VirtualClock clock;
  os::SetClock(&clock);
  Receive(Datagram(1, 1, "a"));
  Receive(Datagram(1, 2, "bb"));
  LastDeliveredSize();
  // Within the time its first datagram could still be resent, number 1 is a duplicate.
  clock.Advance(10'000'000);
  Receive(Datagram(1, 1, "a"));
  EXPECT_EQ(LastDeliveredSize(), -1);
  // Later it can only be a new run of the sender.
  clock.Advance(25'000'000);
  Receive(Datagram(1, 1, "xyz"));
  EXPECT_EQ(LastDeliveredSize(), 3);
  Receive(Datagram(1, 2, "wxyz"));
  EXPECT_EQ(LastDeliveredSize(), 4);
}

TEST_F(ReliableTest, DatagramsAreResentUntilAcknowledgedAndGivenUpAtLast) {
  os::VirtualClock clock;
  os::SetClock(&clock);
  testsupport::UdpPeer peer;
  socket->CreateHandle();
  const int buffer = Buffer_Create(3, 0, 1);
  std::memcpy(Buffer_Lookup(buffer)->data, "abc", 3);
  EXPECT_EQ(Rely_Send(id, "127.0.0.1", peer.port(), buffer, 3), 3);
  std::string got;
  ASSERT_TRUE(peer.Receive(&got, nullptr, 2000));
  EXPECT_EQ(got, Datagram(1, 1, "abc"));

  // Not yet due; then resent every 3 s.
  clock.Advance(2'000'000);
  Rely_Service();
  EXPECT_FALSE(peer.Receive(&got, nullptr, 50));
  clock.Advance(1'100'000);
  Rely_Service();
  ASSERT_TRUE(peer.Receive(&got, nullptr, 2000));
  EXPECT_EQ(got, Datagram(1, 1, "abc"));

  // Acknowledged: no more resends. A second one is given up after 30 s of silence.
  socket->addressText = "127.0.0.1";
  socket->port = peer.port();
  Receive(Datagram(2, 1, U32(1)));
  EXPECT_EQ(Rely_Send(id, "127.0.0.1", peer.port(), buffer, 3), 3);
  ASSERT_TRUE(peer.Receive(&got, nullptr, 2000));
  EXPECT_EQ(got, Datagram(1, 2, "abc"));
  int resends = 0;
  for (int s = 0; s < 40; ++s) {
    clock.Advance(1'000'000);
    Rely_Service();
    while (peer.Receive(&got, nullptr, 20))
      if (got == Datagram(1, 2, "abc")) ++resends;
  }
  // Polled every second, "more than 3 s" comes at 4, 8 ... 28 s; at 32 s it is past 30 s.
  EXPECT_EQ(resends, 7);
  Buffer_FreeSlot(buffer);
}

}  // namespace

namespace {

class ReliableBoundsTest : public ReliableTest {
protected:
  // Datagrams from the sender at `port`, numbered first..last, each `size` payload bytes.
  int ReceiveRun(int fromPort, uint32_t first, uint32_t last, size_t size) {
    socket->port = fromPort;
    int delivered = 0;
    const std::string payload(size, 'p');
    for (uint32_t seq = first; seq <= last; ++seq) {
      LastDeliveredSize();
      Receive(Datagram(1, seq, payload));
      if (LastDeliveredSize() >= 0) ++delivered;
    }
    return delivered;
  }
};

TEST_F(ReliableBoundsTest, WhatOneSenderHoldsAheadIsBoundedInDatagramsAndBytes) {
  struct Case {
    const char* name;
    uint32_t last;  // sends 2..last, never 1
    size_t size;
    int64_t heldAtMost;
  };
  const Case cases[] = {
      {"many small ones", kRelyWindow + 300, 10, int64_t(kRelyWindow) * 10},
      {"large ones", 200, 60000, kRelyPeerHeldBytes},
  };
  for (const Case& c : cases) {
    Rely_Reset();
    EXPECT_EQ(ReceiveRun(5000, 2, c.last, c.size), 0) << c.name;
    EXPECT_LE(Rely_HeldBytes(), c.heldAtMost) << c.name;
    EXPECT_GT(Rely_HeldBytes(), 0) << c.name;
    // Number 1 arrives: it and everything held behind it are handed over.
    const int held = int(Rely_HeldBytes() / int64_t(c.size));
    EXPECT_EQ(ReceiveRun(5000, 1, 1, c.size), 1) << c.name;
    EXPECT_EQ(Rely_HeldBytes(), 0) << c.name;
    // What was dropped comes again from its sender and is taken now, each at once: the
    // next number owed is the one after those held.
    EXPECT_EQ(ReceiveRun(5000, uint32_t(held) + 2, uint32_t(held) + 4, c.size), 3) << c.name;
  }
}

TEST_F(ReliableBoundsTest, AllSendersTogetherHoldNoMoreThanTheTotalAndInOrderOnesStillPass) {
  // Senders on many ports each fill their own allowance, never sending number 1.
  const int senders = int(kRelyTotalHeldBytes / kRelyPeerHeldBytes) + 4;
  for (int s = 0; s < senders; ++s) ReceiveRun(6000 + s, 2, 60, 60000);
  EXPECT_LE(Rely_HeldBytes(), kRelyTotalHeldBytes);
  EXPECT_GT(Rely_HeldBytes(), kRelyTotalHeldBytes - kRelyPeerHeldBytes);
  // A sender whose datagrams come in order is not held back by the others.
  EXPECT_EQ(ReceiveRun(7000, 1, 20, 60000), 20);
}

// A table of senders filled by ports that each sent once and went quiet: a new sender is
// still heard, and one that was forgotten to make room (or for its silence) is heard
// again from the number it has reached.
TEST_F(ReliableBoundsTest, SendersThatWentQuietShutNoSenderOut) {
  os::VirtualClock clock;
  os::SetClock(&clock);
  for (int s = 0; s < int(kRelyMaxPeers); ++s) {
    clock.Advance(1000);
    ASSERT_EQ(ReceiveRun(10000 + s, 1, 1, 4), 1) << "sender " << s;
  }
  clock.Advance(1000);
  EXPECT_EQ(ReceiveRun(30000, 1, 3, 4), 3) << "a new sender with the table full";
  // The quietest (the first) made room; it comes back far along its count.
  clock.Advance(1000);
  EXPECT_EQ(ReceiveRun(10000, kRelyWindow + 100, kRelyWindow + 102, 4), 3) << "a sender forgotten to make room";
  // One quiet past the time senders are kept is heard again too.
  Rely_Reset();
  EXPECT_EQ(ReceiveRun(31000, 1, 2, 4), 2);
  clock.Advance(61'000'000);
  Rely_Service();
  clock.Advance(2'000'000);
  Rely_Service();
  EXPECT_EQ(ReceiveRun(31000, 2000, 2001, 4), 2) << "a sender forgotten for its silence";
}

TEST_F(ReliableBoundsTest, ADestroyedSocketTakesItsReliableStateWithIt) {
  os::VirtualClock clock;
  os::SetClock(&clock);
  testsupport::UdpPeer peer;
  socket->CreateHandle();
  ReceiveRun(5000, 2, 10, 1000);
  const int buffer = Buffer_Create(3, 0, 1);
  std::memcpy(Buffer_Lookup(buffer)->data, "abc", 3);
  EXPECT_EQ(Rely_Send(id, "127.0.0.1", peer.port(), buffer, 3), 3);
  std::string got;
  ASSERT_TRUE(peer.Receive(&got, nullptr, 2000));
  EXPECT_EQ(got, Datagram(1, 1, "abc"));

  SocketTable_Destroy(id);
  EXPECT_EQ(Rely_HeldBytes(), 0);
  // Nothing is resent for the socket that is gone.
  clock.Advance(4'000'000);
  Rely_Service();
  EXPECT_FALSE(peer.Receive(&got, nullptr, 100));

  // A new reliable socket in the same slot starts its own count at 1.
  const int again = SocketTable_Alloc();
  ASSERT_EQ(again, id);
  auto* fresh = new vxSocket(kSocketUdp);
  fresh->id = again;
  fresh->reliable = true;
  fresh->AllocReceiveBuffer(65536);
  fresh->CreateHandle();
  SocketTable_Slot(again)->socket = fresh;
  socket = fresh;
  EXPECT_EQ(Rely_Send(again, "127.0.0.1", peer.port(), buffer, 3), 3);
  ASSERT_TRUE(peer.Receive(&got, nullptr, 2000));
  EXPECT_EQ(got, Datagram(1, 1, "abc"));
  Buffer_FreeSlot(buffer);
}

}  // namespace
