// The writer's assembler: encodings of the listing's own syntax, labels and errors.
#include <gtest/gtest.h>

#include <cstring>

#include "datafile/assembler.h"
#include "vm/vm.h"

namespace {

// Assembles with fixed lookups: "hello" is string 7 and other strings 8, "show" is function 12 and
// other names answer -1, meaning unknown. A failure gives an empty vector, and the message is
// passed on only if asked for.
std::vector<uint32_t> Words(const std::string& text, std::string* error = nullptr) {
  datafile::Assembler a;
  a.strings = [](const std::string& s) { return s == "hello" ? 7 : 8; };
  a.functions = [](const std::string& n) { return n == "show" ? 12 : -1; };
  std::vector<uint8_t> code;
  std::string e;
  if (!a.Assemble(text, &code, &e)) {
    if (error) *error = e;
    return {};
  }
  std::vector<uint32_t> words(code.size() / 4);
  std::memcpy(words.data(), code.data(), words.size() * 4);
  return words;
}

}  // namespace

TEST(VMAssembler, EncodesTheListingSyntax) {
  struct Case {
    const char* text;
    std::vector<uint32_t> words;
  } cases[] = {
      {"push.i.i 5", {0x84020005}},
      {"push.i 70000", {0xc0020000, 70000}},
      {"push.l 1", {0xc0030000, 1, 0}},
      {"push.l.v local.2", {0xc1050000 | 0xfff9, 0xa0000000 | 100002}},
      {"push.v self.3[]", {0xc005ffff, 0x20000000 | 100003}},
      {"push.v stack.1", {0xc0050000, 0x80000000 | 100001}},
      {"pop.v.v global.0", {0x4555fffb, 0xa0000000 | 100000}},
      {"push.s \"hello\"", {0xc0060000, 7}},
      {"add.i.v", {0x0c520000}},
      {"add.v.v 1", {0x0c550100}},
      {"set.d.d ge", {0x15000500}},
      {"conv.i.v", {0x07520000}},
      {"call.i show 2", {0xd9020002, 12}},
      {"call.i 100004 0", {0xd9020000, 100004}},
      {"ret.v", {0x9c050000}},
      {"popenv exit", {0xbbf00000}},
      {"dup.v 0x0112", {0x86050112}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Words(c.text, &error), c.words) << c.text << " " << error;
  }
}

TEST(VMAssembler, BranchesCountWordsFromTheBranch) {
  std::vector<uint32_t> w = Words("top:\n push.d 1.5\n bt top\n b end\n push.i.i 1\nend: exit.i\n");
  // push.d takes three words, so bt is word 3 and b word 4. From 3 back to top at 0 is -3, cut to
  // 23 bits; from 4 to end at 6 is 2.
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(w[3], 0xb7000000u | (0x7fffffu & static_cast<uint32_t>(-3)));
  EXPECT_EQ(w[4], 0xb6000002u);
}

TEST(VMAssembler, ListingsShowWhatWasAssembled) {
  std::vector<uint32_t> w = Words("mul.s.i\npush.i.i -3\npopz.v\n");
  // Three one-word instructions make 12 bytes, and the last argument is a byte offset: 0, 4 and 8.
  const uint8_t* code = reinterpret_cast<const uint8_t*>(w.data());
  EXPECT_NE(VM_DisassembleLine("t", code, 12, 0).find("mul.s.i"), std::string::npos);
  EXPECT_NE(VM_DisassembleLine("t", code, 12, 4).find("push.i.i"), std::string::npos);
  EXPECT_NE(VM_DisassembleLine("t", code, 12, 8).find("popz.v"), std::string::npos);
}

TEST(VMAssembler, ReportsTheFirstBadLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"push.i.i 5\nfrob.i\n", "line 2: unknown instruction"},
      {"b nowhere\n", "unknown label: nowhere"},
      {"push.i.i 40000\n", "16-bit"},
      {"call.i missing 0\n", "unknown function"},
      {"push.v self\n", "<target>.<slot>"},
      {"x:\nx:\n", "label defined twice"},
      {"push.s \"open\n", "unterminated string"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(Words(c.text, &error).empty()) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
  }
}

TEST(VMAssembler, UnresolvedNamesBecomeReferencesForTheLoader) {
  // No lookups are set here, so each named call is left for the loader.
  datafile::Assembler a;
  std::vector<uint8_t> code;
  std::vector<datafile::FunctionReference> refs;
  std::string error;
  ASSERT_TRUE(a.Assemble("push.i.i 1\ncall.i draw_text 3\ncall.i 7 0\ncall.i draw_text 0\n", &code, &error, &refs))
      << error;
  // The numeric call.i 7 needs no reference, and a repeated name gets one for each call. Offsets
  // are in bytes: push.i.i takes 4 and each call 8, which puts the calls at 4, 12 and 20.
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].name, "draw_text");
  EXPECT_EQ(refs[0].instructionOffset, 4u);
  EXPECT_EQ(refs[1].instructionOffset, 20u);
  EXPECT_FALSE(a.Assemble("call.i draw_text 3\n", &code, &error)) << "without a list a name must resolve";
}
