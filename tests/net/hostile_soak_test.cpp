// One game with a TCP server, a WebSocket server and a reliable UDP socket open at once,
// its networking stage polled at a frame's pace, while a thousand hostile peers of every
// kind come from other threads: silent clients in their handshake, upgrade heads that
// never end, unfinished messages before and after the handshake, a datagram flood from
// two senders and many one-datagram reliable senders. Good clients keep being served, the
// frames keep coming, and afterwards the heap is back within a few MB.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/hash.h"
#include "net/net.h"
#include "net/net_internal.h"
#include "net/net_test_helpers.h"
#include "platform/os.h"
#include "support/net_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

using nettest::kAnswer;
using nettest::kGreetingBytes;
using nettest::kReply;
using nettest::U32;
const std::string kUpgradeRequest =
    "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

// A masked client frame (zero key) with a 64-bit length.
std::string ClientFrame(uint8_t first, uint64_t length, const std::string& payload) {
  std::string h{char(first), char(0x80 | 127)};
  for (int shift = 56; shift >= 0; shift -= 8) h += char(length >> shift);
  return h + std::string(4, '\0') + payload;
}

// A reliable datagram: checksum, type, sequence number, payload.
std::string Reliable(uint8_t type, uint32_t seq, const std::string& payload) {
  std::string d = U32(0) + char(type) + std::string(3, '\0') + (type == 0 ? "" : U32(seq)) + payload;
  return U32(Crc32_Calc(d.data() + 4, d.size() - 4)) + d.substr(4);
}

double MillisSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Ports {
  int tcp = 0, ws = 0, udp = 0;
};

// The hostile peers, each kind on its own thread; returns how many peers it made.
int SilentTcp(const Ports& p, int count) {
  std::vector<testsupport::TcpPeer> alive(100);
  for (int i = 0; i < count; ++i) {
    testsupport::TcpPeer& peer = alive[size_t(i) % alive.size()];
    peer.Connect(p.tcp, 3000);
    if (i % 3 == 1) peer.Send(kAnswer.substr(0, 1 + i % 15));  // half an answer
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return count;
}

int EndlessUpgradeHeads(const Ports& p, int count) {
  std::vector<testsupport::TcpPeer> alive(100);
  for (int i = 0; i < count; ++i) {
    testsupport::TcpPeer& peer = alive[size_t(i) % alive.size()];
    peer.Connect(p.ws, 3000);
    peer.Send("GET / HTTP/1.1\r\nUpgrade: websocket\r\nX-Pad: " + std::string(size_t(100 + i % 900), 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return count;
}

// Past the upgrade, never answering the greeting, sending a fragmented message that never
// ends (or a frame claiming a megabyte).
int UnfinishedWebSocketMessages(const Ports& p, int count) {
  std::vector<testsupport::TcpPeer> alive(40);
  const std::string piece(8 * 1024, 'w');
  for (int i = 0; i < count; ++i) {
    testsupport::TcpPeer& peer = alive[size_t(i) % alive.size()];
    if (!peer.Connect(p.ws, 3000) || !peer.Send(kUpgradeRequest)) continue;
    peer.ReceiveUntil("\r\n\r\n", 2000);
    if (i % 2) {
      for (int f = 0; f < 8 && peer.Send(ClientFrame(f == 0 ? 0x02 : 0x00, piece.size(), piece)); ++f) {
      }
    } else {
      peer.Send(ClientFrame(0x82, 1 << 20, piece + piece));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return count;
}

// Through the handshake, then a framed packet claiming 16 MiB of which 256 KB come.
int UnfinishedPackets(const Ports& p, int count) {
  std::vector<testsupport::TcpPeer> alive(30);
  const std::string part(256 * 1024, 'p');
  for (int i = 0; i < count; ++i) {
    testsupport::TcpPeer& peer = alive[size_t(i) % alive.size()];
    if (!peer.Connect(p.tcp, 3000)) continue;
    if (peer.Receive(kGreetingSize, 3000) != kGreetingBytes) continue;
    peer.Send(kAnswer);
    if (peer.Receive(12, 3000) != kReply) continue;
    peer.Send(U32(kPacketMagic) + U32(12) + U32(16u << 20) + part);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return count;
}

// Many source ports, one reliable datagram each.
int OneDatagramSenders(const Ports& p, int count, const std::string& datagram) {
  for (int i = 0; i < count; ++i) {
    testsupport::UdpPeer sender;
    sender.SendTo(p.udp, datagram);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return count;
}

// Two of these, about 20,000 datagrams a second each, for the given time.
int Flood(const Ports& p, int ms, const std::string& datagram, std::atomic<long>* sent) {
  testsupport::UdpPeer sender;
  const auto start = Clock::now();
  const auto end = start + std::chrono::milliseconds(ms);
  for (auto tick = start; tick < end; tick += std::chrono::microseconds(2500)) {
    for (int i = 0; i < 50; ++i) sender.SendTo(p.udp, datagram), ++*sent;
    std::this_thread::sleep_until(tick + std::chrono::microseconds(2500));
  }
  return 1;
}

// A good client of each server; the milliseconds it took to be served, -1 when it was not.
double GoodTcpClient(const Ports& p) {
  const auto start = Clock::now();
  testsupport::TcpPeer c;
  if (!c.Connect(p.tcp, 5000) || c.Receive(kGreetingSize, 5000) != kGreetingBytes) return -1;
  c.Send(kAnswer);
  if (c.Receive(12, 5000) != kReply) return -1;
  return MillisSince(start);
}

double GoodWebSocketClient(const Ports& p) {
  const auto start = Clock::now();
  testsupport::TcpPeer c;
  if (!c.Connect(p.ws, 5000) || !c.Send(kUpgradeRequest)) return -1;
  if (c.ReceiveUntil("\r\n\r\n", 5000).find("HTTP/1.1 101") != 0) return -1;
  const std::string greeting = c.Receive(2 + kGreetingSize, 5000);
  if (greeting.size() != size_t(2 + kGreetingSize) || greeting.substr(2) != kGreetingBytes) return -1;
  c.Send(std::string("\x82", 1) + char(0x80 | 16) + std::string(4, '\0') + kAnswer);
  const std::string reply = c.Receive(2 + 12, 5000);
  if (reply.size() != 14 || reply.substr(2) != kReply) return -1;
  return MillisSince(start);
}

// Served: its datagram acknowledged (acknowledgements go out a second after receipt). A
// flood makes the system drop datagrams, so it sends again until it is, every 100 ms.
double GoodReliableSender(const Ports& p, uint32_t n) {
  const auto start = Clock::now();
  testsupport::UdpPeer s;
  const std::string datagram = Reliable(1, 1, "good " + std::to_string(n));
  std::string got;
  while (MillisSince(start) < 8000) {
    s.SendTo(p.udp, datagram);
    if (s.Receive(&got, nullptr, 100) && got.size() >= 16 && got[4] == 2 && ReadU32(reinterpret_cast<const uint8_t*>(got.data()) + 12) == 1)
      return MillisSince(start);
  }
  return -1;
}

TEST(HostileSoak, AThousandHostilePeersOfEveryKindAgainstThreeServersOfOneGame) {
  SocketTable_Clear();
  g_NetSettings = NetSettings();
  Ports ports;
  auto openServer = [&](int kind) {
    const int id = SocketTable_Alloc();
    auto* server = new vxServer(false);
    int port = 0;
    for (int tries = 0; tries < 5; ++tries) {
      port = testsupport::FreePort(false);
      if (server->Open(kind, port, 64, false) == 0) break;
    }
    SocketTable_Slot(id)->server = server;
    server->SetId(id);
    return port;
  };
  ports.tcp = openServer(kSocketTcp);
  ports.ws = openServer(kSocketWebSocket);
  const int udpId = SocketTable_Alloc();
  {
    auto* s = new vxSocket(kSocketUdp);
    s->id = udpId;
    s->AllocReceiveBuffer(65536);
    s->CreateHandle();
    netos::SetNonBlocking(s->handle, true);
    ports.udp = testsupport::FreePort(true);
    ASSERT_EQ(s->Bind(ports.udp), 0);
    s->reliable = true;
    SocketTable_Slot(udpId)->socket = s;
  }
  const std::string oneDatagram = Reliable(1, 1, "hello");
  const std::string floodDatagram = Reliable(0, 0, "flood");

  // A frame's pace for the networking stage, on this thread, until `done`.
  double worstGap = 0;
  int frames = 0;
  int64_t peakHeld = 0;
  uint64_t peakHeap = 0;
  auto runFrames = [&](const std::function<bool()>& done) {
    auto last = Clock::now();
    while (!done()) {
      const auto now = Clock::now();
      worstGap = std::max(worstGap, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      Network_Poll();
      ++frames;
      peakHeld = std::max(peakHeld, Network_HeldBytes());
      peakHeap = std::max(peakHeap, os::HeapInUse());
      std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
    }
  };

  // Warm-up: one good client of each kind, so that what lives for the whole run exists.
  {
    std::atomic<bool> done{false};
    double a = 0, b = 0, c = 0;
    std::thread t([&] {
      a = GoodTcpClient(ports);
      b = GoodWebSocketClient(ports);
      c = GoodReliableSender(ports, 0);
      done = true;
    });
    runFrames([&] { return done.load(); });
    t.join();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
  }
  for (int i = 0; i < 30; ++i) Network_Poll();
  worstGap = 0;
  frames = 0;
  peakHeld = 0;
  const uint64_t heapBefore = os::HeapInUse();
  peakHeap = heapBefore;
  const int descriptorsBefore = testsupport::OpenDescriptors();

  std::atomic<int> hostileRunning{0}, peers{0};
  std::atomic<long> flooded{0};
  std::vector<std::thread> hostile;
  auto spawn = [&](std::function<int()> f) {
    ++hostileRunning;
    hostile.emplace_back([&, f] {
      peers += f();
      --hostileRunning;
    });
  };
  spawn([&] { return SilentTcp(ports, 250); });
  spawn([&] { return EndlessUpgradeHeads(ports, 250); });
  spawn([&] { return UnfinishedWebSocketMessages(ports, 100); });
  spawn([&] { return UnfinishedPackets(ports, 100); });
  spawn([&] { return OneDatagramSenders(ports, 298, oneDatagram); });
  spawn([&] { return Flood(ports, 4000, floodDatagram, &flooded); });
  spawn([&] { return Flood(ports, 4000, floodDatagram, &flooded); });

  // Good clients, one of each kind at a time, while the hostile ones come.
  std::vector<double> tcpTimes, wsTimes, relyTimes;
  std::atomic<bool> goodDone{false};
  std::thread good([&] {
    for (uint32_t n = 1; hostileRunning > 0; ++n) {
      tcpTimes.push_back(GoodTcpClient(ports));
      wsTimes.push_back(GoodWebSocketClient(ports));
      if (n % 4 == 1) relyTimes.push_back(GoodReliableSender(ports, n));
    }
    goodDone = true;
  });
  runFrames([&] { return goodDone.load(); });
  good.join();
  for (auto& t : hostile) t.join();

  // Everyone gone: what was made for them goes too.
  auto clientsLeft = [&] {
    int n = 0;
    for (int i = 0; i < kSocketTableSize; ++i)
      if (SocketSlot* s = SocketTable_Slot(i); s->used && s->server) n += s->server->clientCount;
    return n;
  };
  runFrames([&] { return clientsLeft() == 0 || frames > 100000; });
  const uint64_t heapAfter = os::HeapInUse();
  const int descriptorsAfter = testsupport::OpenDescriptors();

  auto worst = [](const std::vector<double>& v) {
    double w = 0;
    for (double t : v) w = t < 0 ? 1e9 : std::max(w, t);
    return w;
  };
  std::printf(
      "hostile soak: %d hostile peers (%ld flood datagrams); good clients served: tcp %zu (worst %.0f ms), websocket %zu (worst %.0f ms), "
      "reliable udp %zu (worst %.0f ms, acknowledgements wait 1 s); %d frames, worst frame gap %.1f ms; unfinished messages kept at most %lld "
      "bytes; heap %llu, at most %llu, after %llu bytes; descriptors %d -> %d\n",
      peers.load(), flooded.load(), tcpTimes.size(), worst(tcpTimes), wsTimes.size(), worst(wsTimes), relyTimes.size(), worst(relyTimes),
      frames, worstGap, (long long)peakHeld, (unsigned long long)heapBefore, (unsigned long long)peakHeap, (unsigned long long)heapAfter,
      descriptorsBefore, descriptorsAfter);
  EXPECT_GE(peers.load(), 1000);
  EXPECT_FALSE(tcpTimes.empty());
  // Served, each within a second, and no frame held up for long. The reliable sender's
  // acknowledgement waits its second, and the flood fills the socket's kernel queue, which
  // drops datagrams before the game can read them: its first copies may be lost there, so it
  // is held only to being let in within a few seconds, not shut out.
  EXPECT_LT(worst(tcpTimes), 1000);
  EXPECT_LT(worst(wsTimes), 1000);
  EXPECT_LT(worst(relyTimes), 5000);
  EXPECT_LT(worstGap, 500);
  EXPECT_LE(peakHeld, Network_MaxHeldBytes());
  EXPECT_EQ(clientsLeft(), 0);
  EXPECT_EQ(descriptorsAfter, descriptorsBefore);
  EXPECT_LT(heapAfter, heapBefore + (4u << 20));
  SocketTable_DestroyAll();
  Network_Poll();
  EXPECT_EQ(Network_HeldBytes(), 0);
}

}  // namespace
