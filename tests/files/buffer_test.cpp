/*
 * Checks the byte buffers, from single typed values to compression, digests, files and the
 * builtins that reach a buffer by index. Many tests build a buffer from size, kind and alignment,
 * write to it, then compare data, position and usedSize, often after seeking back to 0 and
 * reading. The kinds differ at the end of their storage: a fixed or fast buffer refuses, a grow
 * buffer enlarges itself and a wrap buffer goes on at offset 0. Blocks from Compress, Decompress
 * and CopyRange are released with Files_Free, strings from ReadString with String_Free. Tests of
 * the builtins and the table share one global set of buffer slots.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "files/digest.h"
#include "platform/os.h"
#include "files/loadsave.h"
#include "files/files_memory.h"
#include "support/test_support.h"
#include "builtin_call.h"

namespace {

using filestest::Val;

// Writes one number at the buffer's position and returns the result code, so a test can expect
// either BUFFER_OK or a particular refusal.
int W(IBuffer& b, int type, double value) {
  Val v(value);
  return b.Write(type, &v);
}

TEST(Buffer, AlignmentRule) {
  // The rows fit one rule: take the request modulo 512, round up to a power of two and use at
  // least 1. So 100 gives 128, 600 leaves 88 and gives 128, and 512 or 1024 leave 0 and give 1.
  struct { int requested, used; } cases[] = {
      {0, 1}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {256, 256}, {300, 512}, {512, 1}, {600, 128}, {1024, 1}};
  for (auto& c : cases) EXPECT_EQ(Buffer_AlignmentFor(c.requested), c.used) << c.requested;
}

TEST(Buffer, GrowBufferDoublesAndCountsUsedBytes) {
  Buffer_Standard b(1, buffer_grow, 1);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(W(b, buffer_u8, i), BUFFER_OK);
  // Ten single bytes take the size through 1, 2, 4, 8 and 16, while usedSize counts only the ten
  // written.
  EXPECT_EQ(b.size, 16);
  EXPECT_EQ(b.usedSize, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b.data[i], i);
}

TEST(Buffer, GrowBufferOfSizeZeroTakesValues) {
  // Doubling zero stays at zero, so growth must also take the needed size into account. The two
  // values need 4 + 1 = 5 bytes.
  Buffer_Standard b(0, buffer_grow, 1);
  ASSERT_EQ(W(b, buffer_u32, 7), BUFFER_OK);
  ASSERT_EQ(W(b, buffer_u8, 1), BUFFER_OK);
  EXPECT_GE(b.size, 5);
  EXPECT_EQ(b.usedSize, 5);
}

TEST(Buffer, FixedBufferRefusesPastTheEnd) {
  Buffer_Standard b(4, buffer_fixed, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(W(b, buffer_u8, i), BUFFER_OK);
  EXPECT_EQ(W(b, buffer_u8, 9), BUFFER_END);
  Buffer_Standard c(4, buffer_fixed, 1);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(c.WriteArray(buffer_u8, bytes, 4), BUFFER_OK);
  // WriteArray takes bytes only; a wider type is refused even where a single value of it could be
  // written.
  EXPECT_EQ(c.WriteArray(buffer_u16, bytes, 1), BUFFER_BYTES_ONLY);
  // A value that does not fit whole writes nothing.
  Buffer_Standard d(6, buffer_fixed, 1);
  // From offset 4 of 6 only two bytes are left for a four-byte value. It must not be split, and
  // position and usedSize stay as they were.
  d.Seek(buffer_seek_start, 4);
  EXPECT_EQ(W(d, buffer_u32, 0x01020304), BUFFER_END);
  EXPECT_EQ(d.usedSize, 0);
  EXPECT_EQ(d.position, 4);
}

TEST(Buffer, AlignedWriteSkipsTheGap) {
  Buffer_Standard b(16, buffer_fixed, 4);
  // Fills the storage with a pattern so that the skipped bytes can be told from written zeros.
  memset(b.data, 0xAA, 16);
  W(b, buffer_u8, 1);
  W(b, buffer_u32, 0x11223344);
  // The byte ends at position 1, the four-byte value moves up to offset 4 and ends at 8. It is
  // stored with its lowest byte first.
  EXPECT_EQ(b.position, 8);
  EXPECT_EQ(b.data[4], 0x44);
  EXPECT_EQ(b.data[7], 0x11);
  EXPECT_EQ(b.data[1], 0xAA);  // the gap is not written
  b.Seek(buffer_seek_start, 0);
  Val out;
  // Reading applies the same alignment as writing: after the byte at 0 the next read skips to
  // offset 4, so values come back only in the order and types they were written.
  b.Read(buffer_u8, &out);
  EXPECT_EQ(b.Read(buffer_u32, &out), BUFFER_OK);
  EXPECT_EQ(RValue_ToInt64(&out), 0x11223344);
}

TEST(Buffer, WrapBufferKeepsStreamAlignment) {
  Buffer_Standard b(6, buffer_wrap, 4);
  W(b, buffer_u32, 0x04030201);
  W(b, buffer_u32, 0x08070605);
  // The second value runs over the end: offsets 4, 5, 0, 1.
  EXPECT_EQ(b.data[4], 0x05);
  EXPECT_EQ(b.data[5], 0x06);
  EXPECT_EQ(b.data[0], 0x07);
  EXPECT_EQ(b.data[1], 0x08);
  // Alignment counts from the start of the stream and not of the storage. One lap of 6 bytes
  // leaves a remainder of 6 % 4 = 2, which wrapOffset carries into the next alignment.
  EXPECT_EQ(b.wrapOffset, 2);
  EXPECT_EQ(b.position, 2);
  W(b, buffer_u8, 0x99);  // 6 + 2 is aligned in stream terms
  EXPECT_EQ(b.data[2], 0x99);
  EXPECT_EQ(b.usedSize, 6);  // every byte up to the end was written
}

TEST(Buffer, ReadBackKindsAndValues) {
  Buffer_Standard b(64, buffer_grow, 1);
  // The u32 value is the largest one, which does not fit a signed 32-bit result; that is why it
  // has to come back as a 64-bit integer below.
  Val t(1.0), big(4294967295.0), neg(-2.0), str("hi"), d(2.5);
  b.Write(buffer_bool, &t);
  b.Write(buffer_u32, &big);
  b.Write(buffer_s16, &neg);
  b.Write(buffer_string, &str);
  b.Write(buffer_f64, &d);
  b.Seek(buffer_seek_start, 0);
  Val out;
  b.Read(buffer_bool, &out);
  EXPECT_EQ((&out)->Kind(), VALUE_INT32);
  EXPECT_EQ((&out)->v32, 1);
  b.Read(buffer_u32, &out);
  EXPECT_EQ((&out)->Kind(), VALUE_INT64);
  EXPECT_EQ((&out)->v64, 4294967295LL);
  b.Read(buffer_s16, &out);
  EXPECT_EQ((&out)->v32, -2);
  b.Read(buffer_string, &out);
  EXPECT_STREQ(RValue_GetCString(&out), "hi");
  b.Read(buffer_f64, &out);
  EXPECT_EQ((&out)->Kind(), VALUE_NUMBER);
  EXPECT_EQ((&out)->real, 2.5);
}

TEST(Buffer, StringWithoutTerminatorReadsToTheEnd) {
  Buffer_Standard b(4, buffer_fixed, 1);
  memcpy(b.data, "abcd", 4);
  Val out;
  EXPECT_EQ(b.Read(buffer_string, &out), BUFFER_OK);
  EXPECT_STREQ(RValue_GetCString(&out), "abcd");
  // The position moves on by the text and a terminator, 4 + 1 = 5, although no terminator was
  // there. It now lies past the end, so the next read fails and puts -3 into the result.
  EXPECT_EQ(b.position, 5);
  EXPECT_EQ(b.Read(buffer_u8, &out), BUFFER_BAD_TYPE_OR_OUTSIDE);
  EXPECT_EQ((&out)->real, -3.0);
}

TEST(Buffer, HalfFloatConversion) {
  // 65504 is the largest finite half, and from 65520 on values round to infinity. Numbers too
  // small for a half become a zero that keeps its sign. The last two rows are the smallest
  // subnormal and the smallest normal value.
  struct { float value; uint16_t half; } cases[] = {
      {1.0f, 0x3c00}, {-2.0f, 0xc000}, {65504.0f, 0x7bff}, {70000.0f, 0x7c00}, {65520.0f, 0x7c00},
      {1e-10f, 0x0000}, {-1e-10f, 0x8000}, {5.9604645e-8f, 0x0001}, {6.1035156e-5f, 0x0400},
  };
  for (auto& c : cases) {
    uint32_t bits;
    memcpy(&bits, &c.value, 4);
    EXPECT_EQ(Half_FromFloat(bits), c.half) << c.value;
  }
  // Half to float is exact, subnormals included.
  for (uint16_t h : {0x3c00, 0x7bff, 0x0001, 0x03ff, 0x8400, 0x7c00}) {
    EXPECT_EQ(Half_FromFloat(Half_ToFloat(h)), h) << h;
  }
  uint32_t nan = Half_ToFloat(0x7e01);
  // A NaN is checked by its form, all exponent bits set and a mantissa that is not zero, since its
  // payload need not survive.
  EXPECT_EQ(nan & 0x7f800000u, 0x7f800000u);
  EXPECT_NE(nan & 0x7fffffu, 0u);
  Buffer_Standard b(2, buffer_fixed, 1);
  W(b, buffer_f16, 1.0);
  EXPECT_EQ(b.data[0] | (b.data[1] << 8), 0x3c00);
}

TEST(Buffer, SeekRules) {
  Buffer_Standard b(8, buffer_fixed, 1);
  EXPECT_EQ(b.Seek(buffer_seek_end, 0), 8);
  // An offset from the end counts backwards: 8 - 3 = 5.
  EXPECT_EQ(b.Seek(buffer_seek_end, 3), 5);
  EXPECT_EQ(b.Seek(buffer_seek_start, -5), 0);
  // A fixed buffer lets the position go past its end, and only the next write or read fails. Going
  // below the start is clamped to 0 instead.
  EXPECT_EQ(b.Seek(buffer_seek_relative, 20), 20);
  EXPECT_EQ(W(b, buffer_u8, 1), BUFFER_END);
  Val out;
  EXPECT_EQ(b.Read(buffer_u8, &out), BUFFER_BAD_TYPE_OR_OUTSIDE);
  EXPECT_EQ((&out)->real, -3.0);
  // An unknown seek base leaves the position where it was, at 20.
  EXPECT_EQ(b.Seek(7, 3), 20);
  Buffer_Standard w(6, buffer_wrap, 1);
  EXPECT_EQ(w.Seek(buffer_seek_relative, -1), 5);
  // The position was 5, and 5 + 13 = 18 is exactly three laps of 6, so it folds to 0.
  EXPECT_EQ(w.Seek(buffer_seek_relative, 13), 0);
}

TEST(Buffer, PeekAndPokeAtTheEdges) {
  Buffer_Standard fixed(6, buffer_fixed, 1);
  Buffer_Standard wrap(6, buffer_wrap, 1);
  // Sets the storage directly, so usedSize stays 0 and the checks below can tell whether a poke
  // changed it.
  for (int i = 0; i < 6; ++i) fixed.data[i] = wrap.data[i] = uint8_t(i + 1);
  Val out(42.0);
  fixed.Peek(5, buffer_u32, &out);
  EXPECT_EQ((&out)->real, 42.0);  // untouched
  wrap.Peek(5, buffer_u32, &out);
  EXPECT_EQ((&out)->Kind(), VALUE_INT64);
  // The four bytes come from offsets 5, 0, 1 and 2, which hold 6, 1, 2 and 3, lowest byte first.
  EXPECT_EQ((&out)->v64, 0x03020106);
  Val v(0x0A0B);
  fixed.Poke(5, buffer_u16, &v);
  EXPECT_EQ(fixed.data[5], 6);  // did not fit: nothing written
  EXPECT_EQ(fixed.usedSize, 0);
  wrap.Poke(5, buffer_u16, &v);
  EXPECT_EQ(wrap.data[5], 0x0B);
  EXPECT_EQ(wrap.data[0], 0x0A);
  // Peek and poke work at the given offset and leave the position alone.
  EXPECT_EQ(wrap.position, 0);
}

TEST(Buffer, FillPlacesAlignedValuesAndZeroesGaps) {
  Buffer_Standard b(10, buffer_fixed, 4);
  memset(b.data, 0xEE, 10);
  Val v(0x7F);
  // Two-byte values start at 0, 4 and 8, and the last one just fits, as 8 + 2 = 10. Unlike an
  // aligned write, which leaves the gap as it was, a fill sets the bytes between the values to
  // zero.
  b.Fill(0, -1, buffer_u16, &v, -1, true);
  const uint8_t want[10] = {0x7F, 0, 0, 0, 0x7F, 0, 0, 0, 0x7F, 0};
  EXPECT_EQ(memcmp(b.data, want, 10), 0);
  EXPECT_EQ(b.usedSize, 10);
  EXPECT_EQ(b.position, 0);
}

TEST(Buffer, EmptyRangesOfWholeBufferServices) {
  Buffer_Standard b(0, buffer_grow, 1);
  // The results start at 7 to show which services write one. Base64 and SHA1 give a text even for
  // no bytes at all, while MD5 leaves the result untouched.
  Val out(7.0);
  b.Base64Encode(&out, 0, -1);
  EXPECT_STREQ(RValue_GetCString(&out), "");
  Val md5(7.0);
  b.MD5(&md5, 0, -1);
  EXPECT_EQ((&md5)->real, 7.0);  // a buffer of size 0 has no MD5
  Val sha(7.0);
  b.SHA1(&sha, 0, -1);
  EXPECT_STREQ(RValue_GetCString(&sha), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Buffer, DigestsCoverTheWholeSizeAndWrap) {
  Buffer_Standard b(3, buffer_fixed, 1);
  memcpy(b.data, "abc", 3);  // never written through the buffer: used size stays 0
  Val sha;
  b.SHA1(&sha, 0, -1);
  EXPECT_STREQ(RValue_GetCString(&sha), "a9993e364706816aba3e25717850c26c9cd0d89d");
  Buffer_Standard w(3, buffer_wrap, 1);
  memcpy(w.data, "cab", 3);
  Val md5;
  // Six bytes from offset 1 of "cab" run over the end twice: offsets 1, 2, 0, 1, 2, 0.
  w.MD5(&md5, 1, 6);  // "abcabc"
  EXPECT_EQ(std::string(RValue_GetCString(&md5)), MD5_HexOf("abcabc", 6));
}

TEST(Buffer, Base64RoundTripThroughBuffers) {
  Buffer_Standard b(0, buffer_grow, 1);
  const uint8_t bytes[5] = {0, 1, 2, 250, 255};
  b.WriteArray(buffer_u8, bytes, 5);
  Val text;
  b.Base64Encode(&text, 0, -1);
  EXPECT_STREQ(RValue_GetCString(&text), "AAEC+v8=");
  Buffer_Standard back;
  // Decoding into a default-made buffer gives it the size of the decoded data, here 5. An empty
  // text is reported as a failure.
  ASSERT_TRUE(back.Base64Decode(RValue_GetCString(&text), 0, -1));
  EXPECT_EQ(back.size, 5);
  EXPECT_EQ(back.usedSize, 5);
  EXPECT_EQ(memcmp(back.data, bytes, 5), 0);
  EXPECT_FALSE(back.Base64Decode("", 0, -1));
}

TEST(Buffer, CompressAndDecompress) {
  Buffer_Standard b(0, buffer_grow, 1);
  std::string text(5000, 'z');
  text += "tail";
  b.WriteBytes(text.data(), 1, int(text.size()));
  int packedSize = 0;
  uint8_t* packed = b.Compress(0, -1, &packedSize);
  ASSERT_NE(packed, nullptr);
  EXPECT_LT(packedSize, 200);
  Buffer_Standard z(packed, packedSize, buffer_fixed, 1, true);
  // Nothing was written through z, so usedSize is set by hand to cover the packed bytes.
  z.usedSize = packedSize;
  int outSize = 0;
  uint8_t* out = z.Decompress(&outSize);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(outSize)), text);
  Files_Free(out);
  // A single byte: the classic size estimate alone would be too small for zlib.
  Buffer_Standard one(0, buffer_grow, 1);
  const uint8_t x = 0x5A;
  one.WriteArray(buffer_u8, &x, 1);
  int n = 0;
  uint8_t* p = one.Compress(0, -1, &n);
  ASSERT_NE(p, nullptr);
  Files_Free(p);
}

TEST(Buffer, DecompressingGarbageYieldsNothing) {
  Buffer_Standard b(0, buffer_grow, 1);
  b.WriteBytes("not a zlib stream", 1, 17);
  // Starts at 99 to prove that a failed call also sets the size to 0.
  int n = 99;
  EXPECT_EQ(b.Decompress(&n), nullptr);
  EXPECT_EQ(n, 0);
  // A valid stream cut short is refused too.
  std::string text(1000, 'q');
  uLongf cap = compressBound(uLong(text.size()));
  std::string packed(cap, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &cap, reinterpret_cast<const Bytef*>(text.data()), text.size());
  Buffer_Standard cut(0, buffer_grow, 1);
  // After compress, cap holds the real packed length, so half of it cuts the stream in the middle.
  cut.WriteBytes(packed.data(), 1, int(cap / 2));
  EXPECT_EQ(cut.Decompress(&n), nullptr);
}

TEST(Buffer, CopyFromMemoryGrowsAndWraps) {
  const uint8_t src[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  Buffer_Standard grow;
  EXPECT_TRUE(grow.LoadFromMemory(src, 10, 0, -1, 0));
  EXPECT_EQ(grow.size, 10);
  EXPECT_EQ(grow.usedSize, 10);
  EXPECT_EQ(grow.position, 0);
  Buffer_Standard wrap(4, buffer_wrap, 1);
  EXPECT_EQ(Buffer_CopyFromMemory(&wrap, src, 10, 4, 6, 2, false, true, false), 0);
  // 4..9 into offsets 2,3,0,1,2,3: the last writes win.
  const uint8_t want[4] = {6, 7, 8, 9};
  EXPECT_EQ(memcmp(wrap.data, want, 4), 0);
  Buffer_Standard fixed(4, buffer_fixed, 1);
  // The result is the offset after the last byte copied. From offset 2 just two of the ten bytes
  // fit, giving 4; from offset 4 nothing fits, giving -1. The wrapped copy above ends at 2 + 6 =
  // 8, which folds to 0.
  EXPECT_EQ(Buffer_CopyFromMemory(&fixed, src, 10, 0, 10, 2, false, false, false), 4);
  EXPECT_EQ(fixed.data[3], 1);
  EXPECT_EQ(Buffer_CopyFromMemory(&fixed, src, 10, 0, 10, 4, false, false, false), -1);
  uint8_t plain[3] = {};
  // Here the source wraps: two bytes from offset 9 of ten are src[9] and then src[0].
  EXPECT_EQ(Memory_CopyWrapped(plain, 3, src, 10, 9, 2, 0, false, true), 2);
  EXPECT_EQ(plain[0], 9);
  EXPECT_EQ(plain[1], 0);
}

TEST(Buffer, CopyBetweenBuffers) {
  Buffer_Standard src(4, buffer_fixed, 1);
  memcpy(src.data, "wxyz", 4);
  Buffer_Standard dst(0, buffer_grow, 1);
  src.Copy(1, 3, &dst, 2);
  // The target grows to what the copy needs, 2 + 3 = 5.
  EXPECT_EQ(dst.size, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst.data) + 2, 3), "xyz");
}

TEST(Buffer, FastBufferTakesBytesOnly) {
  Buffer_Fast b(3, buffer_fast, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(W(b, buffer_u8, 10 + i), BUFFER_OK);
  EXPECT_EQ(b.position, 3);
  // Every written byte counts as used, so saving keeps the last one too.
  EXPECT_EQ(b.usedSize, 3);
  EXPECT_EQ(W(b, buffer_u8, 1), BUFFER_END);
  // The buffer is full as well, yet the answer is about the type, so the type is checked before
  // the room.
  EXPECT_EQ(W(b, buffer_u16, 1), BUFFER_BYTES_ONLY);
  b.Seek(buffer_seek_start, 0);
  Val out;
  EXPECT_EQ(b.Read(buffer_u8, &out), BUFFER_OK);
  // A fast buffer gives the byte back as a plain number, where a standard buffer returned 32-bit
  // and 64-bit integers in the tests above.
  EXPECT_EQ((&out)->Kind(), VALUE_NUMBER);
  EXPECT_EQ((&out)->real, 10.0);
}

TEST(Buffer, ResizeKeepsContentAndClampsPosition) {
  Buffer_Standard b(8, buffer_fixed, 1);
  for (int i = 0; i < 8; ++i) W(b, buffer_u8, i + 1);
  b.Resize(4);
  EXPECT_EQ(b.size, 4);
  // The position was 8, outside the new size, and goes back to 0 and not to the new end.
  EXPECT_EQ(b.position, 0);
  EXPECT_EQ(b.usedSize, 4);
  EXPECT_EQ(b.data[3], 4);
  b.Resize(6);
  // Bytes gained by growing again are zero; the old values 5 and 6 do not come back.
  EXPECT_EQ(b.data[5], 0);
}

TEST(Buffer, ReadAndWriteBytes) {
  Buffer_Standard fixed(4, buffer_fixed, 1);
  // Raw writes take what fits and return the number of bytes, unlike typed values, which are
  // written whole or not at all.
  EXPECT_EQ(fixed.WriteBytes("abcdef", 1, 6), 4);
  EXPECT_EQ(fixed.WriteBytes("z", 1, 1), 0);
  fixed.Seek(buffer_seek_start, 2);
  char out[8] = {};
  // Asks for 2 * 4 = 8 bytes where two are left. The result counts bytes and not items, so it is
  // 2.
  EXPECT_EQ(fixed.ReadBytes(out, 2, 4), 2);
  EXPECT_STREQ(out, "cd");
  Buffer_Standard wrap(4, buffer_wrap, 1);
  wrap.Seek(buffer_seek_start, 3);
  EXPECT_EQ(wrap.WriteBytes("123", 1, 3), 3);
  // "1" lands at offset 3, "2" and "3" at 0 and 1, and offset 2 keeps its zero. The literal is
  // split because "\01" would be read as a single octal escape.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap.data), 4), std::string("23\0" "1", 4));
}

TEST(Buffer, RawWritesToAGrowBufferDoubleItsSize) {
  // Records are written a few bytes at a time: each growth must leave room for more.
  Buffer_Standard b(4, buffer_grow, 1);
  EXPECT_EQ(b.WriteBytes("abcde", 1, 5), 5);
  // Five bytes double the size from 4 to 8 and do not just make it 5, so "f" then fits without
  // another growth.
  EXPECT_EQ(b.size, 8);
  EXPECT_EQ(b.WriteBytes("f", 1, 1), 1);
  EXPECT_EQ(b.size, 8);
  EXPECT_EQ(b.usedSize, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), 6), "abcdef");
  EXPECT_EQ(b.WriteBytes("0123456789", 1, 10), 10);
  EXPECT_EQ(b.size, 16);
  EXPECT_EQ(b.usedSize, 16);
}

TEST(Buffer, WrapBufferLapsFoldInOneStep) {
  // Each lap round a wrap buffer moves the alignment base on by its size; any number of laps
  // at once must land where lap-by-lap stepping does.
  struct { int size, alignment, start, offset; } cases[] = {
      {6, 4, 0, 13}, {6, 4, 5, -1}, {6, 4, 2, -13}, {5, 8, 1, 1000003}, {7, 4, 3, -1000001}, {1, 2, 0, 5},
  };
  for (const auto& c : cases) {
    Buffer_Standard b(c.size, buffer_wrap, c.alignment);
    b.Seek(buffer_seek_start, c.start);
    int64_t p = int64_t(c.start) + c.offset;
    // Works out the expected base one lap at a time. For size 6, alignment 4 and offset 13 the
    // position goes 13, 7, 1, and the base goes 0, 2, 0.
    int want = 0;
    // Going back takes the size off the base; adding the alignment first keeps the remainder from
    // turning negative.
    for (; p < 0; p += c.size) want = (want - c.size % c.alignment + c.alignment) % c.alignment;
    for (; p >= c.size; p -= c.size) want = (want + c.size) % c.alignment;
    EXPECT_EQ(b.Seek(buffer_seek_relative, c.offset), int(p)) << c.size << " " << c.offset;
    EXPECT_EQ(b.wrapOffset, want) << c.size << " " << c.offset;
  }
  // A position left past the end by an absolute seek folds when the next value aligns.
  Buffer_Standard w(6, buffer_wrap, 4);
  w.Seek(buffer_seek_start, 13);  // aligns up to 16: two laps and offset 4
  ASSERT_EQ(W(w, buffer_u8, 0x77), BUFFER_OK);
  EXPECT_EQ(w.data[4], 0x77);
  EXPECT_EQ(w.position, 5);
  EXPECT_EQ(w.wrapOffset, 0);
}

TEST(Buffer, WrappedCopyOfARangeTakesAtMostTheBuffer) {
  Buffer_Standard w(3, buffer_wrap, 1);
  memcpy(w.data, "xyz", 3);
  uint8_t* block = nullptr;
  int n = 0;
  ASSERT_TRUE(w.CopyRange(&block, &n, 1, 1000, true));
  // 1000 bytes were asked for, but a wrapped range is cut to one lap, so no byte is returned
  // twice.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 3), "yzx");
  Files_Free(block);
}

TEST(Buffer, DecompressGrowsItsOutputAcrossManySteps) {
  // A megabyte from a stream of about a kilobyte: the output starts at 8 KB and grows.
  std::string text(1 << 20, '\0');
  // Puts a letter at the start of each 4096-byte block of zeros, so a block lost or moved while
  // the output grows shows in the comparison.
  for (size_t i = 0; i < text.size(); i += 4096) text[i] = char('a' + (i / 4096) % 26);
  uLongf cap = compressBound(uLong(text.size()));
  std::string packed(cap, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &cap,
                     reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
  Buffer_Standard z(0, buffer_grow, 1);
  z.WriteBytes(packed.data(), 1, int(cap));
  int n = 0;
  uint8_t* out = z.Decompress(&n);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(n, int(text.size()));
  EXPECT_EQ(memcmp(out, text.data(), text.size()), 0);
  Files_Free(out);
}

TEST(Buffer, StringHelpers) {
  Buffer_Standard b(0, buffer_grow, 1);
  b.WriteString("hello");
  b.WriteString(nullptr);
  b.Seek(buffer_seek_start, 0);
  char* s = b.ReadString();
  EXPECT_STREQ(s, "hello");
  String_Free(s);
  s = b.ReadString();
  // A null string is stored as a marker text of its own, so it does not read back as an empty
  // string.
  EXPECT_STREQ(s, "\x04");
  String_Free(s);
}

// ---- files ---------------------------------------------------------------------------------

class BufferFiles : public ::testing::Test {
protected:
  // Only the game folder is created; the save folder is left to the code under test. Making the
  // game folder current keeps relative names away from the folder the tests were started in.
  void SetUp() override {
    LoadSave_Reset();
    LoadSave_SetSaveDirectory(dir.path() + "/save");
    LoadSave_SetGameDataPath(dir.path() + "/game/data.win");
    os::MakeDirs(dir.path() + "/game");
    oldCwd = os::CurrentDir();
    os::SetCurrentDir(dir.path() + "/game");
  }
  void TearDown() override {
    // Must come before the fixture's members are destroyed, so that the current folder is not
    // inside the temporary one when it goes.
    os::SetCurrentDir(oldCwd);
    LoadSave_Reset();
  }
  testsupport::TempDir dir;
  std::string oldCwd;
};

TEST_F(BufferFiles, SaveAndLoad) {
  Buffer_Standard b(0, buffer_grow, 1);
  b.WriteBytes("0123456789", 1, 10);
  // The name is relative and lands in the save folder, where neither "save" nor "sub" exists yet,
  // so saving has to create both. The load below finds the file by the same name.
  ASSERT_TRUE(b.Save("sub/ten.bin", 0, -1));
  EXPECT_EQ(testsupport::ReadFile(dir.path() + "/save/sub/ten.bin"), "0123456789");
  Buffer_Standard in;
  ASSERT_TRUE(in.Load("sub/ten.bin", 0, -1, 0));
  EXPECT_EQ(in.size, 10);
  EXPECT_EQ(in.usedSize, 10);
  EXPECT_EQ(in.position, 0);
  EXPECT_FALSE(in.Load("https://example.com/sub/ten.bin", 0, -1, 0));
  EXPECT_FALSE(in.Load("missing.bin", 0, -1, 0));
  // Neither failed load touched the buffer: it still holds the ten bytes loaded before.
  EXPECT_EQ(in.size, 10);
  Buffer_Standard empty(0, buffer_grow, 1);
  ASSERT_TRUE(empty.Save("empty.bin", 0, -1));
  EXPECT_EQ(testsupport::ReadFile(dir.path() + "/save/empty.bin"), "");
}

// ---- builtins ------------------------------------------------------------------------------

using filestest::Call;

TEST(BufferBuiltins, DigestsOfABufferIndex) {
  int index = Buffer_Create(3, buffer_fixed, 1);
  IBuffer* b = Buffer_Lookup(index);
  ASSERT_NE(b, nullptr);
  memcpy(b->data, "abc", 3);
  // Offset 0 with length -1 covers the whole buffer, although usedSize was never raised by the
  // memcpy.
  Val i(index), zero(0.0), all(-1.0);
  RValue sha = Call("buffer_sha1", {&i, &zero, &all});
  EXPECT_STREQ(RValue_GetCString(&sha), "a9993e364706816aba3e25717850c26c9cd0d89d");
  RValue md5 = Call("buffer_md5", {&i, &zero, &all});
  EXPECT_STREQ(RValue_GetCString(&md5), "900150983cd24fb0d6963f7d28e17f72");
  RValue_Free(&sha);
  RValue_Free(&md5);
  Val text("YWJj");
  RValue decoded = Call("buffer_base64_decode", {&text});
  // Decoding creates a new buffer and returns its index, so the test has a second slot to free at
  // the end.
  IBuffer* d = Buffer_Lookup(int(RValue_ToReal(&decoded)));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d->data), size_t(d->size)), "abc");
  Val di(RValue_ToReal(&decoded));
  RValue enc = Call("buffer_base64_encode", {&di, &zero, &all});
  EXPECT_STREQ(RValue_GetCString(&enc), "YWJj");
  RValue_Free(&enc);
  Buffer_FreeSlot(index);
  Buffer_FreeSlot(int(RValue_ToReal(&decoded)));
}

TEST(BufferBuiltins, IllegalIndexIsFatalAndLeavesTheResult) {
  // Empties the table so that index 5 is sure to name no buffer.
  Buffer_FreeAll();
  Error_ResetState();
  int before = filestest::FatalCount();
  Val i(5.0), zero(0.0), all(-1.0);
  RValue r = Call("buffer_sha1", {&i, &zero, &all});
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(filestest::FatalCount(), before + 1);
  EXPECT_NE(std::string(Error_LastText()).find("Illegal Buffer Index 5"), std::string::npos);
  Error_ResetState();
}

TEST(BufferTable, ReusesSlotsAndGrowsByDoubling) {
  Buffer_FreeAll();
  int a = Buffer_Create(1, buffer_grow, 1);
  int b = Buffer_Create(1, buffer_grow, 1);
  int c = Buffer_Create(1, buffer_grow, 1);
  EXPECT_EQ(b, a + 1);
  Buffer_FreeSlot(b);
  // The freed slot is given out again before the table grows, so an index kept after its buffer
  // was freed can come to name another buffer, here even one of another kind.
  EXPECT_EQ(Buffer_Create(1, buffer_fast, 1), b);
  EXPECT_EQ(Buffer_Lookup(-1), nullptr);
  EXPECT_EQ(Buffer_Lookup(1000), nullptr);
  EXPECT_EQ(Buffer_CountLive(), 3);
  Buffer_FreeSlot(c);
  Buffer_FreeAll();
  EXPECT_EQ(Buffer_CountLive(), 0);
}

}  // namespace

namespace {

TEST(BufferValueIO, ValuesRoundTripThroughABuffer) {
  Buffer_Standard b(0, buffer_grow, 1);
  BufferValueIO io(&b);
  io.WriteInt32(-7);
  io.WriteReal(2.25);
  io.WriteInt64(1LL << 40);
  io.WriteString("text");
  io.WriteString(nullptr);
  b.Seek(buffer_seek_start, 0);
  // The bytes left are counted up to the size of the buffer and not up to usedSize, so running out
  // does not mark the end of the written values.
  EXPECT_EQ(io.BytesLeft(), size_t(b.size));
  int32_t i = 0;
  double d = 0;
  int64_t l = 0;
  const char* t = nullptr;
  // The stream carries no types, so the reads must follow the order of the writes exactly.
  ASSERT_TRUE(io.ReadInt32(&i));
  ASSERT_TRUE(io.ReadReal(&d));
  ASSERT_TRUE(io.ReadInt64(&l));
  ASSERT_TRUE(io.ReadString(&t));
  EXPECT_EQ(i, -7);
  EXPECT_EQ(d, 2.25);
  EXPECT_EQ(l, 1LL << 40);
  EXPECT_STREQ(t, "text");
  ASSERT_TRUE(io.ReadString(&t));
  EXPECT_STREQ(t, "\x04");
  // Leaves two bytes, fewer than the four an int32 needs, so the read must report failure.
  b.Seek(buffer_seek_end, 2);
  EXPECT_EQ(io.BytesLeft(), 2u);
  EXPECT_FALSE(io.ReadInt32(&i));  // ran out
}

}  // namespace
