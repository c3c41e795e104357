// Occurrence chains: FUNC and VARI references patch every place their bytecode uses the
// name, and a chain that leaves the bytecode fails the load instead of writing elsewhere.
#include <gtest/gtest.h>

#include <cstring>

#include "datafile_fixture.h"
#include "gamedata/code_chunks.h"

namespace {

using datafile::DataFileWriter;

void BuiltinNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Body offset of the first chunk with `tag`.
size_t FindChunk(const std::vector<uint8_t>& v, const char* tag) {
  for (size_t at = 8; at + 8 <= v.size();) {
    uint32_t size;
    std::memcpy(&size, &v[at + 4], 4);
    if (std::memcmp(&v[at], tag, 4) == 0) return at + 8;
    at += 8 + size;
  }
  return 0;
}

uint32_t U32At(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

class ChainTest : public DataFileTest {
protected:
  // Bytecode with two places using one name: operands at +4 and +12, the first holding
  // the distance (8) to the second.
  std::vector<uint8_t> Game(DataFileWriter& w) {
    w.addCode("gml_Script_a", {0, 0, 0, 0x45, 8, 0, 0, 0, 0, 0, 0, 0x45, 0, 0, 0, 0xA0});
    return w.build();
  }
  uint32_t BytecodeOffset(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(Load(bytes), "");
    CodeEntryInfo e;
    EXPECT_TRUE(Code_Entry(0, &e));
    return e.bytecodeOffset;
  }
};

TEST_F(ChainTest, FunctionChainIsPatchedWithTheBuiltinIndex) {
  Function_AddExtra("first_builtin", BuiltinNothing, 0);
  Function_AddExtra("used_builtin", BuiltinNothing, 0);
  DataFileWriter w;
  w.addFunction("used_builtin");
  std::vector<uint8_t> bytes = Game(w);
  uint32_t code = BytecodeOffset(bytes);
  size_t func = FindChunk(bytes, "FUNC");
  PutU32(bytes, func + 4 + 4, 2);     // occurrences
  PutU32(bytes, func + 4 + 8, code);  // first place
  ASSERT_EQ(Load(bytes), "");
  ASSERT_TRUE(GameData_SecondPass()) << GameData_LastError();
  const uint8_t* patched = GameData_Image().data + code;
  int32_t used = -1;
  ASSERT_TRUE(Function_Find("used_builtin", &used));
  EXPECT_EQ(U32At(patched + 4), uint32_t(used));
  EXPECT_EQ(U32At(patched + 12), uint32_t(used));
}

TEST_F(ChainTest, VariableChainKeepsTheTopBitsOfEachOperand) {
  DataFileWriter w;
  w.setVariableCounts(1, 2, 0);
  w.addVariable("hp", -1, 0);
  w.addVariable("pad", -1, 1);  // the chunk must be 32 bytes or more to be read
  std::vector<uint8_t> bytes = Game(w);
  uint32_t code = BytecodeOffset(bytes);
  size_t vari = FindChunk(bytes, "VARI");
  PutU32(bytes, vari + 12 + 12, 2);
  PutU32(bytes, vari + 12 + 16, code);
  ASSERT_EQ(Load(bytes), "");
  const uint8_t* patched = GameData_Image().data + code;
  EXPECT_EQ(U32At(patched + 4), 100000u);                // instance slot 0
  EXPECT_EQ(U32At(patched + 12), 0xA0000000u | 100000u);  // top bits of the operand kept
}

TEST_F(ChainTest, ChainLeavingTheFileFailsTheLoad) {
  Function_AddExtra("used_builtin", BuiltinNothing, 0);
  DataFileWriter w;
  w.addFunction("used_builtin");
  std::vector<uint8_t> bytes = Game(w);
  uint32_t code = BytecodeOffset(bytes);
  size_t func = FindChunk(bytes, "FUNC");
  struct Case {
    uint32_t count, first;
  };
  // Past the end, far outside, a looping count, and inside the file but outside any
  // bytecode (the header: a patch there could rewrite names the runner reads later).
  for (Case c : {Case{2, static_cast<uint32_t>(bytes.size() - 2)}, Case{1, 0xfffffff0u},
                 Case{0x7fffffff, code}, Case{1, 16}}) {
    std::vector<uint8_t> bad = bytes;
    PutU32(bad, func + 4 + 4, c.count);
    PutU32(bad, func + 4 + 8, c.first);
    ASSERT_EQ(Load(bad), "");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GameData_SecondPass());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("FUNC chunk is damaged"),
              std::string::npos);
  }
}

}  // namespace

namespace {

class VariTest : public DataFileTest {};

TEST_F(VariTest, SlotsMustLieInsideTheTablesTheHeadSizes) {
  struct Case {
    const char* what;
    uint32_t globals, instances;
    int32_t type, id;
    bool loads;
  };
  const Case cases[] = {
      {"instance slot inside", 0, 3, -1, 2, true},
      {"instance count 0 means 2", 0, 0, -1, 1, true},
      {"instance slot past the table", 0, 0, -1, 2, false},
      {"global slot inside", 2, 1, -5, 1, true},
      {"global slot past the table", 2, 1, -5, 2, false},
      {"negative slot", 2, 1, -1, -3, false},
      {"lookup without a slot", 0, 1, -1, -6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileWriter w;
    w.setVariableCounts(c.globals, c.instances, 0);
    w.addVariable("v", c.type, c.id);
    testing::internal::CaptureStdout();
    std::string error = Load(w.build());
    std::string out = testing::internal::GetCapturedStdout();
    if (c.loads) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(error, "Failed to load the game");
      EXPECT_NE(out.find("VARI chunk is damaged: variable slot outside its table"), std::string::npos);
    }
  }
}

TEST_F(VariTest, BodyShorterThan32BytesIsIgnored) {
  DataFileWriter w;
  w.addRawChunk("VARI", std::vector<uint8_t>(31, 0xff));
  EXPECT_EQ(Load(w.build()), "");
}

}  // namespace
