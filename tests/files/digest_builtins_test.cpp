// The digest builtins of text and files called by name as game code calls them.
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "files/digest_builtins.h"
#include "support/builtin_call.h"

namespace {

RValue Str(const char* s) {
  RValue v;
  RValue_MakeString(&v, s);
  return v;
}

// Calls with the values, releases them, and answers the text result.
std::string Text(const char* name, std::vector<RValue> args) {
  RValue r = testsupport::CallBuiltin(name, args);
  for (RValue& a : args) RValue_Free(&a);
  EXPECT_EQ(r.Kind(), uint32_t(VALUE_STRING)) << name;
  std::string s = r.Kind() == VALUE_STRING && r.str ? std::string(r.str->text, size_t(r.str->length)) : "";
  RValue_Free(&r);
  return s;
}

class DigestBuiltinTest : public ::testing::Test {
protected:
  void SetUp() override {
    static bool bound = false;
    if (!bound) Digest_RegisterBuiltins();
    bound = true;
  }
};

TEST_F(DigestBuiltinTest, HashesAndBase64OfTextFollowTheStandards) {
  EXPECT_EQ(Text("md5_string_utf8", {Str("")}), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Text("sha1_string_utf8", {Str("")}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Text("sha1_string_utf8", {Str("abc")}), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Two bytes a letter, the second 0: the UTF-16LE form of "ab".
  EXPECT_EQ(Text("md5_string_unicode", {Str("ab")}), "aa3a791e273bce9cf4a2a7caa9028b36");
  EXPECT_EQ(Text("base64_encode", {Str("Glimmerfold")}), "R2xpbW1lcmZvbGQ=");
  EXPECT_EQ(Text("base64_decode", {Str("R2xpbW1lcmZvbGQ=")}), "Glimmerfold");
  EXPECT_EQ(Text("md5_file", {Str("no such file.txt")}), "");
}

}  // namespace
