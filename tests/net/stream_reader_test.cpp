// Cutting a received byte stream back into messages: framed packets through the packet
// splitter and WebSocket frames through the frame reader, with reads that split them
// anywhere and peers that claim more than the size limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net.h"
#include "net/net_internal.h"

namespace {

// Uses the network code's own WriteU32, so the test words have the byte order that code writes.
std::string U32(uint32_t v) {
  std::string s(4, '\0');
  WriteU32(reinterpret_cast<uint8_t*>(&s[0]), v);
  return s;
}
// A 12-byte head of three words (magic, 12, payload size), then the payload. "first" becomes 17
// bytes.
std::string Framed(const std::string& payload) { return U32(kPacketMagic) + U32(12) + U32(uint32_t(payload.size())) + payload; }

// Runs each read through `next` (the packet splitter or the WebSocket frame reader) until
// it has nothing more; what it handed over, in order.
using NextFn = bool (vxSocket::*)(const uint8_t**, const uint8_t**, const uint8_t**, int*);
// A packet cut by the end of one read is finished from the next, so what is left over has to live
// in `s`, and all reads of a case go through the same socket. Cursor and end are passed by
// address, so `next` can move both. Each piece is copied out before the next call, as it is only a
// pointer into memory the test does not own.
std::vector<std::string> Collect(vxSocket& s, NextFn next, const std::vector<std::string>& reads) {
  std::vector<std::string> out;
  for (std::string read : reads) {
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(read.data());
    const uint8_t* end = cursor + read.size();
    const uint8_t* piece = nullptr;
    int length = 0;
    while ((s.*next)(&cursor, &end, &piece, &length)) out.emplace_back(reinterpret_cast<const char*>(piece), size_t(length));
  }
  return out;
}
std::vector<std::string> Split(vxSocket& s, const std::vector<std::string>& reads) { return Collect(s, &vxSocket::NextPacket, reads); }
std::vector<std::string> Messages(vxSocket& s, const std::vector<std::string>& reads) { return Collect(s, &vxSocket::ReadMessage, reads); }

// Shared by both readers: `packets` is what should be handed over, whole packets for the splitter
// and bare messages for WebSocket.
struct SplitCase {
  const char* name;
  std::vector<std::string> reads;
  std::vector<std::string> packets;
};

// Packets come out with their 12-byte head still on, as the expected values show.
TEST(PacketSplitter, HandsOverWholePacketsWhateverTheReads) {
  const std::string a = Framed("first"), b = Framed(std::string(300, 'b')), empty = Framed("");
  // `b` is 312 bytes, so "split in three" reads 12, 100 and then 200 bytes with `a` behind them.
  // The 12-byte head alone is enough to start waiting for the rest. With only 5 bytes there is no
  // size to go by, so both parts of `a` pass through as raw data.
  const SplitCase cases[] = {
      {"two packets in one read", {a + b}, {a, b}},
      {"split after the head", {b.substr(0, 20), b.substr(20)}, {b}},
      {"split in three", {b.substr(0, 12), b.substr(12, 100), b.substr(112) + a}, {b, a}},
      {"head split before 12 bytes goes raw", {a.substr(0, 5), a.substr(5)}, {a.substr(0, 5), a.substr(5)}},
      {"raw bytes as they came", {"hello"}, {"hello"}},
      {"zero payload", {empty}, {empty}},
      {"a second word other than 12 is raw", {U32(kPacketMagic) + U32(13) + U32(1) + "x"}, {U32(kPacketMagic) + U32(13) + U32(1) + "x"}},
  };
  for (const SplitCase& c : cases) {
    vxSocket s(kSocketTcp);
    EXPECT_EQ(Split(s, c.reads), c.packets) << c.name;
    EXPECT_FALSE(s.overflowed) << c.name;
  }
}

TEST(PacketSplitter, AClaimPastTheLimitCutsTheConnectionWithoutWaitingForIt) {
  vxSocket s(kSocketTcp);
  // 4 GB claimed: nothing is kept for it, the reader is told to close.
  EXPECT_TRUE(Split(s, {U32(kPacketMagic) + U32(12) + U32(0xFFFFFFFFu) + "abc"}).empty());
  EXPECT_TRUE(s.overflowed);
  EXPECT_EQ(s.packetReassembly.used, 0);

  // The limit counts the payload without the head: 100 passes although the packet is 112 bytes
  // long, and 101 is cut.
  Network_SetMaxMessageSize(100);
  vxSocket t(kSocketTcp);
  EXPECT_EQ(Split(t, {Framed(std::string(100, 'x'))}).size(), 1u);
  EXPECT_FALSE(t.overflowed);
  EXPECT_TRUE(Split(t, {Framed(std::string(101, 'x'))}).empty());
  EXPECT_TRUE(t.overflowed);
  // The limit is global and would reach later tests. Setting 0 brings back the default of 16 MB,
  // checked on the next line.
  Network_SetMaxMessageSize(0);
  EXPECT_EQ(Network_MaxMessageSize(), int64_t(16) << 20);
}

// ---- WebSocket frames --------------------------------------------------------------------------
std::string Frame(int opcode, const std::string& payload, bool fin = true, bool masked = false, uint64_t claimed = ~0ull) {
  // `claimed` replaces the length written in the header without changing the payload, so a frame
  // can promise more than it carries. All ones means the true size.
  std::string f;
  f += char((fin ? 0x80 : 0) | opcode);
  const uint64_t n = claimed != ~0ull ? claimed : payload.size();
  const char mask = masked ? char(0x80) : 0;
  // Up to 125 the length sits in the second byte. From there 126 announces two more bytes and 127
  // eight, high byte first: 300 is written as 126, 0x01, 0x2C.
  if (n <= 125) {
    f += char(mask | char(n));
  } else if (n < 65536) {
    f += char(mask | 126);
    f += char(n >> 8);
    f += char(n);
  } else {
    f += char(mask | 127);
    for (int shift = 56; shift >= 0; shift -= 8) f += char(n >> shift);
  }
  std::string body = payload;
  if (masked) {
    const char key[4] = {0x11, 0x22, 0x33, 0x44};
    f.append(key, 4);
    // Byte i is XORed with key byte i mod 4. XOR with the same key undoes itself, so the reader
    // gets the payload back by repeating it.
    for (size_t i = 0; i < body.size(); ++i) body[i] ^= key[i & 3];
  }
  return f + body;
}

TEST(WebSocketReader, JoinsFragmentsSkipsControlFramesAndWaitsForSplitFrames) {
  const std::string big(70000, 'q');
  // "Split inside its length" cuts after the third byte, between 0x01 and 0x2C of the length 300,
  // so the reader must wait before it knows the size. A close or an unknown opcode drops what
  // follows in the same read but does not count as an overflow.
  const SplitCase cases[] = {
      {"text and binary", {Frame(1, "hello") + Frame(2, "\x01\x02")}, {"hello", "\x01\x02"}},
      {"masked frame unmasked", {Frame(2, "secret", true, true)}, {"secret"}},
      {"three fragments joined", {Frame(2, "ab", false) + Frame(0, "cd", false) + Frame(0, "ef")}, {"abcdef"}},
      {"fragments across reads", {Frame(1, "ab", false), Frame(0, "cd")}, {"abcd"}},
      {"ping between data frames", {Frame(2, "one") + Frame(9, "pp") + Frame(2, "two")}, {"one", "two"}},
      {"pong skipped", {Frame(10, "") + Frame(2, "x")}, {"x"}},
      {"frame split inside its length", {Frame(2, std::string(300, 'z')).substr(0, 3), Frame(2, std::string(300, 'z')).substr(3)}, {std::string(300, 'z')}},
      {"64-bit length", {Frame(2, big).substr(0, 1000), Frame(2, big).substr(1000)}, {big}},
      {"close ends the read", {Frame(8, "\x03\xe8") + Frame(2, "lost")}, {}},
      {"unknown opcode drops the rest", {Frame(5, "?") + Frame(2, "lost")}, {}},
  };
  for (const SplitCase& c : cases) {
    vxSocket s(kSocketWebSocket);
    EXPECT_EQ(Messages(s, c.reads), c.packets) << c.name;
    EXPECT_FALSE(s.overflowed) << c.name;
  }
}

TEST(WebSocketReader, LengthsAndMessagesPastTheLimitCutTheConnection) {
  {
    vxSocket s(kSocketWebSocket);
    // A 64-bit length of 2^62 with four bytes behind it: nothing is allocated or kept.
    EXPECT_TRUE(Messages(s, {Frame(2, "abcd", true, false, uint64_t(1) << 62)}).empty());
    EXPECT_TRUE(s.overflowed);
    EXPECT_TRUE(s.wsMessage.empty());
  }
  Network_SetMaxMessageSize(10);
  {
    vxSocket s(kSocketWebSocket);
    // Neither fragment is over the limit, at 6 and 5 bytes, but joined they make 11 against 10.
    // The check has to cover the whole message, not single frames.
    EXPECT_TRUE(Messages(s, {Frame(2, "012345", false) + Frame(0, "6789x")}).empty());
    EXPECT_TRUE(s.overflowed);
  }
  Network_SetMaxMessageSize(0);
}

TEST(WebSocketReader, AServerSideClientAwaitingItsUpgradeReadsPlainBytes) {
  vxSocket s(kSocketWebSocket);
  // In this state the HTTP request must come through unparsed. Read as a frame, its first byte 'G'
  // (0x47) would give opcode 7, which is not a data frame.
  s.clientState = kClientAwaitUpgrade;
  EXPECT_EQ(Messages(s, {"GET / HTTP/1.1\r\n\r\n"}), std::vector<std::string>{"GET / HTTP/1.1\r\n\r\n"});
}

}  // namespace
