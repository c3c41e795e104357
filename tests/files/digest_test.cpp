/*
 * Checks MD5, SHA-1 and Base64 against standard vectors and checks that their different call forms
 * agree. The one-call hex helpers are first held to known digests, then serve as the reference for
 * hashing in pieces through a context. A context carries running state, so it is initialised
 * before input and finished before its hex is read. The Base64 tests encode, ask for the decoded
 * length, then decode into buffers whose size the caller passes in.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/digest.h"

namespace {

// Digests are lowercase hex and compared as text, so a change of letter case would fail.
struct DigestCase {
  const char* input;
  const char* md5;
  const char* sha1;
};

// RFC 1321 appendix A.5 and FIPS 180-1 / RFC 3174 test vectors.
const DigestCase kDigestCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
};

TEST(Digest, MatchesStandardVectors) {
  for (const auto& c : kDigestCases) {
    EXPECT_EQ(MD5_HexOf(c.input, strlen(c.input)), c.md5) << c.input;
    EXPECT_EQ(SHA1_HexOf(c.input, strlen(c.input)), c.sha1) << c.input;
  }
}

// 1,000,000 bytes are exactly 15,625 blocks of 64, so the padding has to fill one further block of
// its own.
TEST(Digest, MillionAsAcrossManyBlocks) {
  std::string a(1000000, 'a');
  EXPECT_EQ(SHA1_HexOf(a.data(), a.size()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(MD5_HexOf(a.data(), a.size()), "7707d6ae4e027c70eea2a935c2296f21");
}

// The 300 bytes include zeros (i = 0 and i = 256), so the input must be taken by length, not as a
// C string.
TEST(Digest, PiecewiseInputEqualsOneCall) {
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(char(i * 7));
  // Piece sizes straddle the 64-byte block and the 56-byte padding boundary.
  for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
    MD5Context m;
    SHA1Context s;
    MD5_Init(&m);
    SHA1_Reset(&s);
    for (size_t at = 0; at < text.size(); at += piece) {
      // The last piece may be shorter: with 200, the pieces are 200 and 100 bytes.
      size_t n = std::min(piece, text.size() - at);
      MD5_Update(&m, text.data() + at, n);
      SHA1_Input(&s, text.data() + at, n);
    }
    MD5_Final(&m);
    ASSERT_TRUE(SHA1_Result(&s));
    EXPECT_EQ(MD5_Hex(m), MD5_HexOf(text.data(), text.size())) << piece;
    EXPECT_EQ(SHA1_Hex(s), SHA1_HexOf(text.data(), text.size())) << piece;
  }
}

// Asking for the result twice must not pad or hash again, while input after the result makes the
// next request fail.
TEST(Digest, Sha1ResultIsFinalAndLaterInputCorrupts) {
  SHA1Context s;
  SHA1_Reset(&s);
  SHA1_Input(&s, "abc", 3);
  ASSERT_TRUE(SHA1_Result(&s));
  std::string first = SHA1_Hex(s);
  ASSERT_TRUE(SHA1_Result(&s));
  EXPECT_EQ(SHA1_Hex(s), first);
  SHA1_Input(&s, "d", 1);
  EXPECT_FALSE(SHA1_Result(&s));
}

// RFC 4648 section 10.
TEST(Base64, EncodesStandardVectors) {
  const char* cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                            {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                            {"foobar", "Zm9vYmFy"}};
  for (auto& c : cases) {
    EXPECT_EQ(Base64_Encode(c[0], strlen(c[0])), c[1]);
    // Room for the longest case: eight characters and the terminator that the text comparison
    // needs.
    char raw[16];
    Base64_Encode(c[0], int(strlen(c[0])), raw);
    EXPECT_STREQ(raw, c[1]);
  }
}

TEST(Base64, DecodesPaddedAndUnpaddedAlike) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
  for (size_t len : {1u, 2u, 3u, 4u, 5u, 100u, 256u}) {
    std::string enc = Base64_Encode(bytes.data(), len);
    // Without padding, find gives npos and substr keeps the whole text, as for length 3.
    std::string bare = enc.substr(0, enc.find('='));
    for (const std::string& text : {enc, bare}) {
      int n = Base64_DecodedLength(text.c_str());
      ASSERT_EQ(n, int(len)) << text;
      std::string out(size_t(n), '\0');
      EXPECT_EQ(Base64_Decode(text.c_str(), n, out.data(), false), n);
      EXPECT_EQ(out, bytes.substr(0, len));
    }
  }
}

TEST(Base64, DecodingStopsAtForeignCharacter) {
  // "Zm9v" + "Y!..." : the group with the foreign third character yields one byte.
  unsigned char out[16] = {};
  // "Zm9v" gives "foo" and "Ym" gives "b", four bytes in all; "hcg" after the foreign character
  // adds nothing.
  int n = Base64_Decode("Zm9vYm!hcg", sizeof out, out, false);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "foob");
}

TEST(Base64, DecodeHonoursCapacityAndTerminator) {
  char out[4];
  memset(out, 'x', sizeof out);
  // With the terminator asked for, it takes one of the four bytes, leaving three for data; without
  // it, output stops inside the second group.
  EXPECT_EQ(Base64_Decode("Zm9vYmFy", 4, out, true), 3);
  EXPECT_EQ(std::string(out), "foo");
  memset(out, 'x', sizeof out);
  EXPECT_EQ(Base64_Decode("Zm9vYmFy", 4, out, false), 4);
  EXPECT_EQ(std::string(out, 4), "foob");
}

// Three bytes per four characters, rounded down, padding not counted: "Zm9vYm==" has six, giving
// 4.
TEST(Base64, DecodedLengthTable) {
  struct { const char* text; int length; } cases[] = {
      {"", -3}, {"Z", 0}, {"Zm", 1}, {"Zg==", 1}, {"Zm8=", 2}, {"Zm9v", 3}, {"Zm9vYm==", 4},
      {"Zm9vYmFy", 6},
  };
  for (auto& c : cases) EXPECT_EQ(Base64_DecodedLength(c.text), c.length) << c.text;
}

}  // namespace
