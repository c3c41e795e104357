// Hashes, CRC-32 and the random generator against known values.
#include <gtest/gtest.h>

#include <cstring>

#include "core/hash.h"
#include "core/random.h"

TEST(Hash, MurmurHash3KnownValues) {
  // The lengths exercise both parts of the hash, which reads 4-byte blocks and then the bytes left
  // over: "abcd" is one block with no rest, "abc" only a rest of 3, and the 13 characters of
  // "Hello, world!" are three blocks and 1 byte.
  struct Case {
    const char* text;
    uint32_t seed;
    uint32_t want;
  } cases[] = {
      {"", 0, 0},
      {"", 1, 0x514E28B7u},
      {"", 0xffffffffu, 0x81F16F39u},
      {"a", 0x9747b28cu, 0x7FA09EA6u},
      {"abc", 0, 0xB3DD93FAu},
      {"abcd", 0, 0x43ED676Au},
      {"aaaa", 0x9747b28cu, 0x5A97808Au},
      {"Hello, world!", 0x9747b28cu, 0x24884CBAu},
      {"The quick brown fox jumps over the lazy dog", 0x9747b28cu, 0x2FA826CDu},
  };
  for (const Case& c : cases) EXPECT_EQ(Hash_Bytes(c.text, std::strlen(c.text), c.seed), c.want) << c.text;
  // The same value as "abcd" with seed 0 in the table, so String_Hash uses that seed.
  EXPECT_EQ(String_Hash("abcd"), 0x43ED676Au);
  EXPECT_EQ(String_Hash(""), 0u);
}

TEST(Hash, EqualityAndIntegerHash) {
  EXPECT_TRUE(String_Equal("name", "name"));
  EXPECT_FALSE(String_Equal("name", "names"));
  EXPECT_FALSE(String_Equal("name", nullptr));
  EXPECT_EQ(Hash_Int(0), 1u);
  EXPECT_EQ(Hash_Int(1), 2654435762u);
  // The hash is n * 2654435761 + 1 modulo 2^32. For -1 the product wraps to 1640531535, and adding
  // 1 gives 1640531536.
  EXPECT_EQ(Hash_Int(-1), uint32_t(0u - 2654435761u + 1u));
}

TEST(Crc32, IsTheComplementOfTheCommonCrc) {
  EXPECT_EQ(Crc32_Calc("abc", 3), 0xCADBBE3Du);
  // The usual final inversion is left out, so inverting the result gives the well-known check
  // value. For the same reason no input at all yields the starting value 0xFFFFFFFF.
  EXPECT_EQ(~Crc32_Calc("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32_CalcString("abc"), 0xCADBBE3Du);
  EXPECT_EQ(Crc32_CalcString(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32_Calc("", 0), 0xFFFFFFFFu);
}

TEST(Random, SeedingIsReproducible) {
  Random_SetSeed(12345);
  uint32_t first[8];
  for (uint32_t& v : first) v = Random_Next();
  EXPECT_EQ(Random_SetSeed(12345), 12345u);
  for (uint32_t v : first) EXPECT_EQ(Random_Next(), v);
  // Still the seed that was set, although numbers have been drawn since.
  EXPECT_EQ(Random_GetSeed(), 12345u);
  // The two tempering masks differ only in bit 2, which (d << 5) never sets: the old
  // version draws the same sequence.
  Random_SetOldVersion(true);
  Random_SetSeed(12345);
  for (uint32_t v : first) EXPECT_EQ(Random_Next(), v);
  Random_SetOldVersion(false);
}

TEST(Random, RangesHoldForNegativeAndRealBounds) {
  Random_SetSeed(0);
  for (int i = 0; i < 1000; ++i) {
    // A negative bound counts by its size: -5 gives 0 to 4, as 5 does.
    EXPECT_LT(Random_Int(-5), 5u);
    EXPECT_LT(Random_Int(5), 5u);
    double r = Random_Real(2.0);
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 2.0);
  }
  EXPECT_EQ(Random_Int(0), 0u);
}

TEST(Random, FirstOutputsAfterSeedZero) {
  // Seed 0: state word 0 is 2531011 >> 16 = 38. The outputs follow from the WELL512
  // steps; computed here independently of the implementation's loop.
  uint32_t st[16];
  uint32_t x = 0;
  for (uint32_t& w : st) {
    // The shifted value, not the full product, feeds the next word. The shift is signed: a
    // negative intermediate fills the upper bits with ones and the mask clears only the top one,
    // so an unsigned shift would give other words.
    x = uint32_t(int32_t(x * 214013u + 2531011u) >> 16) & 0x7FFFFFFFu;
    w = x;
  }
  EXPECT_EQ(st[0], 38u);
  uint32_t index = 0;
  auto next = [&] {
    uint32_t a = st[index], c = st[(index + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    uint32_t s = st[(index + 9) & 15];
    s ^= s >> 11;
    uint32_t d = b ^ s;
    st[index] = d;
    // Steps one word back around the ring of 16, from 0 to 15. `d` must be stored in the old slot
    // first; the output goes into the new one.
    index = (index + 15) & 15;
    uint32_t f = st[index];
    st[index] = f ^ b ^ s ^ (f << 2) ^ (b << 18) ^ (s << 28) ^ ((d << 5) & 0xDA442D24u);
    return st[index];
  };
  Random_SetSeed(0);
  // 40 draws go round the 16 words more than twice, so words the generator wrote itself are read
  // back too.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(Random_Next(), next()) << i;
}
