/*
 * Checks CStream by writing values, then looking at its raw bytes, its position and what reads
 * give back. Reads and writes share one position, so a test that reads its own output must first
 * move back with SetPosition, while loading from hex text already leaves the position at 0. Later
 * tests cover block growth, copies that share memory, zlib inflation and the scramble pair.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "core/stream.h"

namespace {

std::string Hex(const CStream& s) {
  char* text = nullptr;
  s.ToHexString(&text);
  // A null text becomes a visible marker, so a stream with no text form can't pass for one with
  // empty text.
  std::string out = text ? text : "<null>";
  String_Free(text);
  return out;
}

TEST(StreamText, WriteStringGivesLengthThenBytes) {
  CStream s;
  s.WriteString("abc");
  // The length 3 is a little-endian 32-bit value, 03 00 00 00, and no terminator follows the
  // letters.
  EXPECT_EQ(Hex(s), "03000000616263");
}

TEST(StreamText, EmptyAndNullTextsWriteOnlyTheLength) {
  for (const char* text : {"", static_cast<const char*>(nullptr)}) {
    CStream s;
    s.WriteString(text);
    EXPECT_EQ(Hex(s), "00000000");
    s.SetPosition(0);
    // Starts as a non-null junk pointer, so the null check below proves that ReadString set it.
    char* back = reinterpret_cast<char*>(1);
    EXPECT_EQ(s.ReadString(&back), 0);
    EXPECT_EQ(back, nullptr);
  }
}

TEST(StreamText, NoTextFormAtPositionZeroWhateverTheCapacity) {
  CStream s(16);
  EXPECT_EQ(Hex(s), "<null>");
}

TEST(StreamText, HexParsing) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"aB3f", {0xAB, 0x3F}},         // mixed case
      {"A1Z2C3", {0xA1}},             // the first pair that is not hex ends it
      {"ABC", {0xAB}},                // an odd last digit is ignored
      {"G0", {}},
      {"00FF7f", {0x00, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    CStream s(4);
    s.SetFromHexString(c.text);
    // The block is resized to exactly the parsed bytes, whatever the starting capacity of 4. This
    // must hold before the loop indexes the buffer.
    ASSERT_EQ(s.GetCapacity(), int(c.bytes.size())) << c.text;
    EXPECT_EQ(s.GetPosition(), 0);
    for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(s.GetBuffer()[i], c.bytes[i]) << c.text;
  }
  CStream keep;
  keep.WriteInt32(7);
  keep.SetFromHexString("");  // an empty text changes nothing
  EXPECT_EQ(keep.GetPosition(), 4);
}

TEST(StreamText, RoundTripOfTypedValues) {
  CStream s;
  s.WriteInt32(-2);
  s.WriteInt64(0x123456789ALL);
  s.WriteDouble(1.5);
  s.WriteString("hi");
  char* text = nullptr;
  s.ToHexString(&text);
  CStream r;
  r.SetFromHexString(text);
  String_Free(text);
  EXPECT_EQ(r.ReadInt32(), -2);
  EXPECT_EQ(r.ReadInt64(), 0x123456789ALL);
  EXPECT_EQ(r.ReadDouble(), 1.5);
  char* str = nullptr;
  EXPECT_EQ(r.ReadString(&str), 2);
  EXPECT_STREQ(str, "hi");
  String_Free(str);
}

TEST(StreamReads, EndGivesZeroAndKeepsThePosition) {
  CStream s;
  s.WriteInt32(5);
  EXPECT_EQ(s.ReadInt32(), 0);
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(s.ReadDouble(), 0.0);
  s.SetPosition(1);
  char buf[10];
  // Three of the four bytes remain after position 1, so a request for 10 is cut to 3 and the next
  // read finds nothing.
  EXPECT_EQ(s.Read(buf, 10), 3);
  EXPECT_EQ(s.Read(buf, 10), 0);
  EXPECT_EQ(s.Read(nullptr, 10), 0);
}

TEST(StreamReads, ValueCutShortNeverReadsPastTheBlock) {
  CStream s;
  s.SetFromHexString("0102");  // two bytes where four are read
  // The two missing high bytes count as zero, and the position stops at the end of the block.
  EXPECT_EQ(s.ReadInt32(), 0x0201);
  EXPECT_EQ(s.GetPosition(), 2);
}

TEST(StreamReads, StringLengthBeyondTheBytesIsCut) {
  CStream s;
  s.SetFromHexString("FFFFFF7F6162");  // claims 2 GB, holds two bytes
  char* str = nullptr;
  EXPECT_EQ(s.ReadString(&str), 2);
  EXPECT_STREQ(str, "ab");
  String_Free(str);
}

TEST(StreamGrowth, DoublesOrTakesWhatIsNeeded) {
  CStream a(4);
  uint8_t five[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(a.Write(five, 5), 5);
  // Five bytes don't fit in 4, and doubling to 8 is enough. Below, 20 bytes exceed the doubled
  // size, so the capacity becomes exactly 20.
  EXPECT_EQ(a.GetCapacity(), 8);
  CStream b(4);
  uint8_t twenty[20] = {};
  EXPECT_EQ(b.Write(twenty, 20), 20);
  EXPECT_EQ(b.GetCapacity(), 20);
  EXPECT_EQ(b.Write(twenty, 0), 0);
  EXPECT_EQ(b.Write(nullptr, 3), 0);
}

TEST(StreamCopy, ViewAndCopy) {
  CStream src;
  for (int i = 0; i < 8; ++i) src.WriteInt32(i);
  src.SetPosition(4);
  CStream view;
  // With true, the view points into the source's own block instead of copying it, so that block
  // must outlive the view. The source still advances, from 4 to 12.
  EXPECT_EQ(view.CopyFrom(&src, 8, true), 8);
  EXPECT_TRUE(view.IsExternal());
  EXPECT_EQ(view.GetBuffer(), src.GetBuffer() + 4);
  EXPECT_EQ(src.GetPosition(), 12);
  CStream all;
  // A count of 0 takes the whole source from its start, although its position is 12.
  EXPECT_EQ(all.CopyFrom(&src, 0, false), 32);
  EXPECT_EQ(src.GetPosition(), 32);
  CStream tail;
  src.SetPosition(28);
  EXPECT_EQ(tail.CopyFrom(&src, 100, false), 4);  // only what remains
}

TEST(StreamZlib, DecompressesALengthPrefixedBlock) {
  std::string plain;
  for (int i = 0; i < 50000; ++i) plain.push_back(char('a' + i % 7));
  // Only an upper bound for the packed size; compress() replaces n with the real size, which is
  // what gets written.
  uLongf n = compressBound(plain.size());
  std::vector<uint8_t> packed(n);
  ASSERT_EQ(compress(packed.data(), &n, reinterpret_cast<const Bytef*>(plain.data()), plain.size()), Z_OK);
  CStream src;
  src.WriteInt32(int32_t(n));
  src.Write(packed.data(), int64_t(n));
  src.SetPosition(0);
  CStream* out = ZDecompressStream(&src);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->GetCapacity() >= int(plain.size()), true);
  // The capacity may exceed the inflated data, so the comparison uses the known length.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out->GetBuffer()), plain.size()), plain);
  EXPECT_EQ(out->GetPosition(), 0);
  // The caller owns the returned stream.
  delete out;

  CStream bad;
  bad.WriteInt32(4);
  // The length is valid but the payload begins 78 56, and zlib requires that pair, read as
  // big-endian 0x7856, to be a multiple of 31.
  bad.WriteInt32(0x12345678);
  bad.SetPosition(0);
  EXPECT_EQ(ZDecompressStream(&bad), nullptr);
}

TEST(StreamZlib, InputLongerThanOneRead) {
  // Bytes that do not compress: the packed form spans several 16 KB reads.
  std::string plain;
  uint32_t x = 12345;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1103515245u + 12345u;
    // Takes the top byte because the low bits of such a generator repeat quickly and would
    // compress.
    plain.push_back(char(x >> 24));
  }
  uLongf n = compressBound(plain.size());
  std::vector<uint8_t> packed(n);
  ASSERT_EQ(compress(packed.data(), &n, reinterpret_cast<const Bytef*>(plain.data()), plain.size()), Z_OK);
  ASSERT_GT(n, 3u * 16384u);
  CStream whole;
  whole.Write(packed.data(), int64_t(n));
  whole.SetPosition(0);
  CStream out;
  // Unlike ZDecompressStream, this takes no length prefix and returns 0 on success.
  EXPECT_EQ(ZInflateStream(&whole, &out), 0);
  ASSERT_EQ(out.GetPosition(), int(plain.size()));
  EXPECT_EQ(memcmp(out.GetBuffer(), plain.data(), plain.size()), 0);
  CStream truncated;
  // Half the input ends before the zlib end marker, so inflation must report an error.
  truncated.Write(packed.data(), int64_t(n / 2));
  truncated.SetPosition(0);
  CStream partial;
  EXPECT_NE(ZInflateStream(&truncated, &partial), 0);
}

TEST(StreamScramble, DescrambleUndoesScramble) {
  CStream s;
  for (int i = 0; i < 256; ++i) {
    uint8_t b = uint8_t(i);
    s.Write(&b, 1);
  }
  s.Scramble(1234, 0, 0);
  int moved = 0;
  // Byte i started as i, so each mismatch is a changed byte; some may keep their value by chance.
  for (int i = 0; i < 256; ++i) moved += s.GetBuffer()[i] != i;
  EXPECT_GT(moved, 100);
  s.Descramble(1234, 0, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(s.GetBuffer()[i], i);
}

}  // namespace
