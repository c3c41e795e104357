// A game server under a bounded stream of hostile clients on 127.0.0.1 (resets before and
// after the greeting, garbage, half answers, silence), with a good client served between
// every batch; afterwards its descriptors and heap are back where they started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "net/net.h"
#include "net/net_internal.h"
#include "net/net_test_helpers.h"
#include "platform/os.h"
#include "support/net_peer.h"

namespace {

using nettest::kAnswer;
using nettest::kGreetingBytes;
using nettest::kReply;
using nettest::U32;

constexpr int kPeers = 1000;
constexpr int kBatch = 40;  // alive at once, under the server's 64
constexpr int kGroup = 4;   // connected at once, under the listen queue's 5

class ServerSoak : public ::testing::Test {
protected:
  void SetUp() override {
    SocketTable_Clear();
    g_NetSettings = NetSettings();
    id = SocketTable_Alloc();
    server = new vxServer(false);
    for (int tries = 0; tries < 5; ++tries) {
      port = testsupport::FreePort(false);
      if (server->Open(kSocketTcp, port, 64, false) == 0) break;
    }
    SocketTable_Slot(id)->server = server;
    server->SetId(id);
  }
  void TearDown() override {
    SocketTable_DestroyAll();
    Network_Poll();
  }

  std::string PollAndReceive(testsupport::TcpPeer& peer, size_t n) {
    std::string got;
    for (int i = 0; i < 500 && got.size() < n; ++i) {
      Network_Poll();
      got += peer.Receive(n - got.size(), 10);
    }
    return got;
  }

  // One good client: greeted, answered, connected, gone. False when it was not served.
  bool ServeGoodClient() {
    testsupport::TcpPeer good;
    if (!good.Connect(port, 5000)) return false;
    if (PollAndReceive(good, kGreetingSize) != kGreetingBytes) return false;
    good.Send(kAnswer);
    if (PollAndReceive(good, 12) != kReply) return false;
    good.Close();
    return nettest::PollUntil([&] { return nettest::EventReal("type") == 2; });
  }

  int id = -1;
  int port = 0;
  vxServer* server = nullptr;
};

TEST_F(ServerSoak, AThousandHostileClientsLeaveTheServerServingAndNothingBehind) {
  ASSERT_TRUE(ServeGoodClient());  // the event map and the first buffers exist from here on
  const int descriptorsBefore = testsupport::OpenDescriptors();
  const uint64_t heapBefore = os::HeapInUse();
  const auto start = std::chrono::steady_clock::now();
  uint32_t state = 12345;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  int served = 0, peers = 0, batches = 0;
  while (peers < kPeers) {
    std::vector<testsupport::TcpPeer> hostile(kBatch);
    // In groups the listen queue holds, each acted on before the server accepts it.
    for (int at = 0; at < kBatch && peers < kPeers; at += kGroup) {
      for (int i = at; i < at + kGroup; ++i) ASSERT_TRUE(hostile[size_t(i)].Connect(port, 5000));
      for (int i = at; i < at + kGroup; ++i, ++peers) {
        testsupport::TcpPeer& p = hostile[size_t(i)];
        switch (next() % 5) {
          case 0: p.Reset(); break;                                            // gone before its greeting
          case 1: p.Send(std::string(1 + next() % 600, char(next()))); break;  // garbage
          case 2: p.Send(kAnswer.substr(0, 1 + next() % 15)); break;           // half an answer
          case 3: p.Send(U32(kPacketMagic) + U32(12) + U32(next())); break;    // a framed claim
          default: break;                                                      // silence
        }
      }
      for (int i = 0; i < 2 * kGroup; ++i) Network_Poll();
    }
    for (size_t i = 1; i < hostile.size(); i += 2) hostile[i].Reset();
    served += ServeGoodClient();
    ++batches;
    // The rest close on leaving the batch, some still in their handshake.
    hostile.clear();
    ASSERT_TRUE(nettest::PollUntil([&] { return server->clientCount == 0; }));
  }
  ASSERT_TRUE(nettest::PollUntil([&] { return server->clientCount == 0; }));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int descriptorsAfter = testsupport::OpenDescriptors();
  const uint64_t heapAfter = os::HeapInUse();
  std::printf("soak: %d hostile peers, %d good clients served, %.1f s; descriptors %d -> %d; heap %llu -> %llu bytes\n",
              peers, served, seconds, descriptorsBefore, descriptorsAfter, (unsigned long long)heapBefore,
              (unsigned long long)heapAfter);
  EXPECT_EQ(served, batches);
  EXPECT_EQ(descriptorsAfter, descriptorsBefore);
  // The heap may differ by what the allocator keeps for itself, not by anything per peer.
  EXPECT_LT(heapAfter, heapBefore + 256 * 1024);
  int slots = 0;
  for (int i = 0; i < kSocketTableSize; ++i) slots += SocketTable_Slot(i)->used;
  EXPECT_EQ(slots, 1);
}

}  // namespace
