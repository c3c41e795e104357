// Pre-decode (fast paths, checks), the old-format rewrite, listings and line tables.
#include "gamedata/bytecode_format.h"
#include "vm_fixture.h"

namespace {

// A buffer over words written here (no data file needed).
struct WordBlock {
  std::vector<uint32_t> words;
  VMBuffer buffer;
  explicit WordBlock(std::vector<uint32_t> w) : words(std::move(w)) {
    buffer.size = static_cast<int32_t>(words.size() * 4);
    buffer.code = reinterpret_cast<const uint8_t*>(words.data());
  }
  ~WordBlock() {
    VM_ReleaseDecode(&buffer);
    buffer.code = nullptr;
  }
  VMHandler Handler(int i) const { return static_cast<const VMDecoded*>(buffer.handlers)[i].handler; }
};

}  // namespace

TEST_F(VMTest, PreDecodeChoosesFastPathsOnlyWhereTheirConditionHolds) {
  // Every instruction is on the path from the entry, each finding the items it takes.
  WordBlock b({
      0x840f0001,              // pushi.e 1
      0x07520000,              // conv.i.v: DoConvIntToVar
      0x840f0000,              // pushi.e 0 (the target the local fast path skips)
      0x4555fff9, 0x800186a0,  // pop.v.v to local (-7) with a reference: DoPopLocal
      0x840f0001,              // pushi.e 1
      0x07520100,              // conv.i.v with a mode (a bool): the generic DoConv
      0x4525fff9, 0xa00186a0,  // pop.v.i to local, no stack target: the generic Pop
      0xd9020000, 0x00000000,  // call.i builtin 0: DoCallBuiltin
      0x9e050000,              // popz.v
      0xd9020000, 100000,      // call.i script: DoCallScript
      0x9e050000,
      0xd9020000, 499999,      // call.i script_execute: DoCall
      0x9e050000,
      0xd9020000, 500000,      // call.i of an extension function: DoCall
      0x9e050000,
      0xff4f0000,              // a break word: no operand
      0x9d000000,              // exit
  });
  std::string error;
  ASSERT_TRUE(VM_PreDecode(&b.buffer, &error)) << error;
  EXPECT_EQ(b.Handler(1), &DoConvIntToVar);
  EXPECT_EQ(b.Handler(3), &DoPopLocal);
  EXPECT_EQ(b.Handler(5), &DoConv);
  EXPECT_EQ(b.Handler(6), &Pop);
  EXPECT_EQ(b.Handler(7), &DoCallBuiltin);
  EXPECT_EQ(b.Handler(9), &DoCallScript);
  EXPECT_EQ(b.Handler(11), &DoCall);
  EXPECT_EQ(b.Handler(13), &DoCall);
  EXPECT_EQ(b.Handler(15), &DoPopNull);
  const int32_t* map = static_cast<const int32_t*>(b.buffer.offsetMap);
  EXPECT_EQ(map[21], 15) << "the break word is 4 bytes long";
  EXPECT_EQ(map[22], 16);
}

TEST_F(VMTest, CodeNoPathReachesStopsTheRunIfEverEntered) {
  // The verifier judges only what a path from the entry runs: the rest gets a handler
  // that stops the run, whatever its instruction.
  WordBlock b({
      0xb6000002,  // b exit
      0x9e050000,  // popz.v on an empty stack
      0x9d000000,  // exit
  });
  std::string error;
  ASSERT_TRUE(VM_PreDecode(&b.buffer, &error)) << error;
  EXPECT_NE(b.Handler(1), &DoPopNull);
  VMExec vm;
  vm.currentOffset = 4;
  VMExec* saved = g_VM.current;
  g_VM.current = &vm;
  ErrorCapture errors;
  uint8_t item[16] = {};
  EXPECT_EQ(b.Handler(1)(0x9e050000, item, nullptr, &vm), item) << "nothing moves";
  g_VM.current = saved;
  EXPECT_TRUE(errors.One("bytecode damaged at offset 4: reached code no path from the entry runs"));
  EXPECT_TRUE(vm.stopped);
}

TEST_F(VMTest, PreDecodeRefusesMalformedBlocks) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    const char* reason;
  } cases[] = {
      {"branch past the end", {0xb6000005}, "branch target"},
      {"branch before the start", {0x9e020000, 0xb67ffffd}, "branch target"},
      {"branch into an operand", {0xc0000000, 0, 0, 0xb67ffffe}, "branch target"},
      {"operand past the end", {0xc0000000, 0}, "past the end"},
      {"string index outside the table", {0xc0060000, 1000}, "string index"},
      {"call of an unknown builtin", {0xd9020000, 99999}, "unknown builtin"},
      {"call.i without its id", {0x99020000}, "function id"},
  };
  for (const Case& c : cases) {
    WordBlock b(c.words);
    std::string error;
    EXPECT_FALSE(VM_PreDecode(&b.buffer, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(b.buffer.handlers, nullptr) << c.what;
  }
}

TEST_F(VMTest, ARefusedBlockNeverRuns) {
  ErrorCapture errors;
  RValue r = RunText("call.i vm_count 0\npopz.v\n.word 0xb6000040\n");
  EXPECT_EQ(r.Kind(), VALUE_UNSET);
  EXPECT_TRUE(errors.One("branch target is not an instruction"));
  extern int VMTest_Calls();
  EXPECT_EQ(VMTest_Calls(), 0);
  EXPECT_EQ(Unit(0)->code->handlers, nullptr);
}

TEST_F(VMTest, RunningABlockTwiceDecodesItOnce) {
  ASSERT_TRUE(Load({{"gml_Object_o_Create_0", "push.i.i 1\nconv.i.v\nret.v\n"}}));
  RValue r;
  RValue_MakeUnset(&r);
  VM_ExecuteCode(Unit(0), nullptr, nullptr, &r);
  void* handlers = Unit(0)->code->handlers;
  ASSERT_NE(handlers, nullptr);
  VM_ExecuteCode(Unit(0), nullptr, nullptr, &r);
  EXPECT_EQ(Unit(0)->code->handlers, handlers);
  EXPECT_EQ(Real(r), 1.0);
}

TEST_F(VMTest, OldFormatOpcodesAreRewritten) {
  std::vector<uint32_t> words = {
      0x13220000,  // old slot 19 (a comparison): set, kind 3
      0x41550000,  // old slot 1 with an operand: pop; the operand is skipped
      0x0c220000,  // the operand word: would be rewritten if not skipped
      0x0c220000,  // old slot 12: xor (0x10)
      0x9f000000,  // old slot 31: break keeps its high bits
  };
  ASSERT_TRUE(Bytecode_RemapOldFormat(reinterpret_cast<uint8_t*>(words.data()), static_cast<int32_t>(words.size() * 4)));
  EXPECT_EQ(words[0], 0x15220300u);
  EXPECT_EQ(words[1], 0x45550000u);
  EXPECT_EQ(words[2], 0x0c220000u);
  EXPECT_EQ(words[3], 0x10220000u);
  EXPECT_EQ(words[4], 0x9f000000u);
}

TEST_F(VMTest, ListingLines) {
  const uint32_t pushI = 0x84020005;
  std::string line = VM_DisassembleLine("test", reinterpret_cast<const uint8_t*>(&pushI), 4, 0);
  ASSERT_GT(line.size(), 11u);
  EXPECT_EQ(line.substr(0, 1), "[");
  EXPECT_EQ(line.substr(11), "00000000 : 05000284                 push.i.i  ");

  int32_t sum = -1;
  ASSERT_TRUE(Function_Find("vm_sum", &sum));
  const uint32_t code[] = {0x9e020000, 0x9e020000, 0xb6000003, 0xd9020001, uint32_t(sum)};
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(code);
  line = VM_DisassembleLine("test", bytes, sizeof code, 8);
  EXPECT_NE(line.find("b         0x00000014"), std::string::npos) << line;
  line = VM_DisassembleLine("test", bytes, sizeof code, 12);
  EXPECT_NE(line.find("call.i    vm_sum"), std::string::npos) << line;

  const uint32_t call[] = {0xd9020002, 100003};
  line = VM_DisassembleLine("test", reinterpret_cast<const uint8_t*>(call), sizeof call, 0);
  EXPECT_NE(line.find("call.i    100003"), std::string::npos) << line;
}

TEST_F(VMTest, LineTablesAndSourceLines) {
  const VMLineEntry entries[] = {{0, 0}, {8, 10}, {16, 20}};
  VMBuffer table;
  table.size = sizeof entries;
  table.code = reinterpret_cast<const uint8_t*>(entries);
  EXPECT_EQ(VM_FindLineEntry(&table, 12), &entries[1]);
  EXPECT_EQ(VM_FindLineEntry(&table, 100), &entries[2]);
  EXPECT_EQ(VM_FindLineEntry(nullptr, 0), nullptr);
  const VMLineEntry late[] = {{8, 0}};
  VMBuffer lateTable;
  lateTable.size = sizeof late;
  lateTable.code = reinterpret_cast<const uint8_t*>(late);
  EXPECT_EQ(VM_FindLineEntry(&lateTable, 4), nullptr);
  table.code = nullptr;
  lateTable.code = nullptr;

  const char* plain = "first\nsecond\nthird";
  const VMLineEntry third{0, 13};
  EXPECT_EQ(VM_LineFromDirective(&third, plain, nullptr), 3);
  const VMLineEntry second{0, 8};
  EXPECT_EQ(VM_GetSourceLine(&second, plain), "second");
  EXPECT_EQ(VM_GetSourceLine(nullptr, plain), "<unknown source line>");
  EXPECT_EQ(VM_LineFromDirective(nullptr, plain, nullptr), -1);

  const char* combined = "x\n#line scr_move 10\ny\nz";
  const VMLineEntry inScript{0, 21};
  std::string name;
  EXPECT_EQ(VM_LineFromDirective(&inScript, combined, &name), 9);
  EXPECT_EQ(name, "scr_move");
}
