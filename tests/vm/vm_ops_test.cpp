// The operation families: arithmetic by operand-type pair, comparisons and conversions,
// dup and rotations, and the errors they raise.
#include <cmath>
#include <cstring>

#include "vm_fixture.h"

namespace {

// One row of a number table: assembly run by RunText and the number it must leave. The loops
// compare with EXPECT_EQ, so an expected value must be exactly what the unit returns; there is no
// tolerance.
struct NumberCase {
  const char* what;
  const char* text;
  // Bool results are read from the same field, so a true comparison is written as 1.0.
  double expected;
};

// One row whose unit must leave a string; the text is compared by content, not by pointer.
struct TextCase {
  const char* what;
  const char* text;
  const char* expected;
};

// One row whose unit must raise an error while it runs; the message is what ErrorCapture is asked
// for.
struct ErrorCase {
  const char* what;
  const char* text;
  const char* message;
};

}  // namespace

// In a two-operand mnemonic the first type letter is the top item, the right operand, and the
// second is the item below it, the left operand. So push.d 7, push.i.i 2, div.i.d computes 7 / 2 =
// 3.5.
TEST_F(VMTest, ArithmeticByOperandPair) {
  // The expected values separate similar rules. rem gives a whole quotient, not a remainder: 7.9
  // and 2.2 become 7 and 2, and 7 / 2 gives 3. The doubles 6.9 and 3.2 become 6 and 3, and 6 & 3
  // is 2. -2147483648 / -1 does not fit an int, and plain C++ leaves it undefined, so the wrapped
  // result needs its own handling. -8 >> 1 is -4, or 0xFFFFFFFC; with the top bit cleared it is
  // 0x7FFFFFFC, 2147483644.
  const NumberCase cases[] = {
      {"add.i.i wraps", "push.i 2147483647\npush.i.i 1\nadd.i.i\nconv.i.v\nret.v", -2147483648.0},
      {"div.i.i truncates", "push.i.i 7\npush.i.i 2\ndiv.i.i\nconv.i.v\nret.v", 3.0},
      {"div with a double", "push.d 7\npush.i.i 2\ndiv.i.d\nconv.d.v\nret.v", 3.5},
      {"the one overflowing quotient wraps", "push.i -2147483648\npush.i.i -1\ndiv.i.i\nconv.i.v\nret.v",
       -2147483648.0},
      {"rem truncates both first", "push.d 7.9\npush.d 2.2\nrem.d.d\nconv.d.v\nret.v", 3.0},
      {"mod keeps the left sign", "push.i.i -7\npush.i.i 3\nmod.i.i\nconv.i.v\nret.v", -1.0},
      {"and of doubles in 64 bits", "push.d 6.9\npush.d 3.2\nand.d.d\nconv.d.v\nret.v", 2.0},
      {"or of bools and doubles", "push.d 4\npush.b true\nor.b.d\nconv.d.v\nret.v", 5.0},
      {"shr is arithmetic", "push.i.i -8\npush.i.i 1\nshr.i.i\nconv.i.v\nret.v", -4.0},
      {"shr with bit 15 clears the top bit", "push.i.i -8\npush.i.i 1\n.word 0x14228000\nconv.i.v\nret.v",
       2147483644.0},
      {"shl.i.i counts modulo 32", "push.i.i 1\npush.i.i 33\nshl.i.i\nconv.i.v\nret.v", 2.0},
      {"shl in 64 bits past 63 gives 0", "push.l 1\npush.i.i 64\nshl.i.l\nconv.l.d\nconv.d.v\nret.v", 0.0},
      {"int64 sum", "push.l 4294967296\npush.i.i 1\nadd.i.l\nconv.l.d\nconv.d.v\nret.v", 4294967297.0},
      {"neg of a double", "push.d 1.5\nneg.d.d\nconv.d.v\nret.v", -1.5},
      {"not of an int", "push.i.i 0\nnot.i.i\nconv.i.v\nret.v", -1.0},
      {"value operands give value results", "push.i.i 2\nconv.i.v\npush.i.i 3\nconv.i.v\nmul.v.v\nret.v", 6.0},
      {"sub in script mode", "push.i.i 9\nconv.i.v\npush.s \"4\"\nconv.s.v\nsub.v.v 1\nret.v", 5.0},
  };
  for (const NumberCase& c : cases) {
    // RunText releases the previous unit and loads a fresh file, so rows do not depend on each
    // other. If loading fails, it records the failure and returns an unset value, and the loop
    // goes on.
    RValue r = RunText(c.text);
    EXPECT_EQ(Real(r), c.expected) << c.what;
  }
}

// Number pairs run direct handlers; values that are not plain numbers (bools, texts,
// other kinds) still take the general path and give what it gives.
TEST_F(VMTest, TypedPairsGiveTheGeneralResults) {
  // Mixed pairs are given in both orders because subtraction shows a swapped operand: 10 below 3
  // gives 7, 3 below 10 gives -7. 65536 * 65536 is 2^32, whose low 32 bits are 0.
  const NumberCase cases[] = {
      {"add.v.v of numbers", "push.d 2.5\nconv.d.v\npush.i.i 3\nconv.i.v\nadd.v.v\nret.v", 5.5},
      {"sub.i.v", "push.d 10\nconv.d.v\npush.i.i 3\nsub.i.v\nret.v", 7.0},
      {"sub.v.i keeps the order", "push.i.i 3\npush.d 10\nconv.d.v\nsub.v.i\nret.v", -7.0},
      {"mul.d.v", "push.d 2\nconv.d.v\npush.d 4\nmul.d.v\nret.v", 8.0},
      {"div.v.d", "push.d 9\npush.d 2\nconv.d.v\ndiv.v.d\nret.v", 4.5},
      {"sub.d.d", "push.d 1\npush.d 0.25\nsub.d.d\nconv.d.v\nret.v", 0.75},
      {"mul.i.i wraps", "push.i 65536\npush.i 65536\nmul.i.i\nconv.i.v\nret.v", 0.0},
      {"sub.i.i wraps", "push.i -2147483648\npush.i.i 1\nsub.i.i\nconv.i.v\nret.v", 2147483647.0},
      {"a bool value takes the general path", "push.b true\nconv.b.v\npush.i.i 1\nadd.i.v\nret.v", 2.0},
      {"a text value takes the general path", "push.s \"4\"\nconv.s.v\npush.i.i 3\nsub.i.v\nret.v", 1.0},
      {"set.i.v lt", "push.d 1\nconv.d.v\npush.i.i 2\nset.i.v lt\nconv.b.v\nret.v", 1.0},
      {"set.v.i ge", "push.i.i 2\npush.d 1\nconv.d.v\nset.v.i ge\nconv.b.v\nret.v", 1.0},
      {"set.v.v eq within epsilon", "push.d 1\nconv.d.v\npush.d 1.000001\nconv.d.v\nset.v.v eq\nconv.b.v\nret.v", 1.0},
      {"set.d.v gt", "push.d 1\nconv.d.v\npush.d 2\nset.d.v gt\nconv.b.v\nret.v", 0.0},
      {"set.v.d ne", "push.d 1\npush.d 2\nconv.d.v\nset.v.d ne\nconv.b.v\nret.v", 1.0},
      {"set.i.i le", "push.i.i 3\npush.i.i 3\nset.i.i le\nconv.b.v\nret.v", 1.0},
      {"text values compare as texts", "push.s \"b\"\nconv.s.v\npush.s \"a\"\nconv.s.v\nset.v.v gt\nconv.b.v\nret.v",
       1.0},
      {"nan is unequal to itself", "push.d nan\nconv.d.v\npush.d nan\nconv.d.v\nset.v.v ne\nconv.b.v\nret.v", 1.0},
  };
  // Taken before the first row, so the check after the loop covers the whole table.
  const int32_t before = VMStr_LiveCount();
  for (const NumberCase& c : cases) {
    RValue r = RunText(c.text);
    // Kind is chosen by searching the assembly for "set.": those rows end in conv.b.v and ret.v
    // and must return a bool, the others a number. A new row that uses a comparison but returns a
    // number would need another rule here.
    const bool comparison = std::strstr(c.text, "set.") != nullptr;
    // Real reads the number field whatever the kind, so a bool 1 and a number 1 would look alike
    // without this check.
    EXPECT_EQ(r.Kind(), comparison ? VALUE_BOOL : VALUE_NUMBER) << c.what;
    EXPECT_EQ(Real(r), c.expected) << c.what;
  }
  EXPECT_EQ(VMStr_LiveCount(), before) << "string items leaked";
  // Created after the loop, so it covers only the run below.
  ErrorCapture errors;
  RunText("push.s \"x\"\nconv.s.v\npush.i.i 1\nadd.i.v\nret.v");
  EXPECT_TRUE(errors.One("DoAdd :: Execution Error")) << "a text left of + an int is refused as before";
}

TEST_F(VMTest, StringResults) {
  // In mul.s.i the string is on top and the count below it. The row that joins twice guards the
  // constant: "ab" + "c" is "abc", and adding "ab" again gives "abcab". Had the first join altered
  // a shared constant, the second push could bring "abc" and the result would be "abcabc".
  const TextCase cases[] = {
      {"3 times a string repeats it", "push.i.i 3\npush.s \"ab\"\nmul.s.i\nconv.s.v\nret.v", "ababab"},
      {"a count of 0 gives the empty string", "push.i.i 0\npush.s \"ab\"\nmul.s.i\nconv.s.v\nret.v", ""},
      {"add.s.s joins left then right", "push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nconv.s.v\nret.v", "abcd"},
      {"add.s.s with an empty left side", "push.s \"\"\npush.s \"cd\"\nadd.s.s\nconv.s.v\nret.v", "cd"},
      {"add.s.s with an empty right side", "push.s \"ab\"\npush.s \"\"\nadd.s.s\nconv.s.v\nret.v", "ab"},
      {"add.s.s of two empty texts", "push.s \"\"\npush.s \"\"\nadd.s.s\nconv.s.v\nret.v", ""},
      {"a joined text joins again, the constant unchanged",
       "push.s \"ab\"\npush.s \"c\"\nadd.s.s\npush.s \"ab\"\nadd.s.s\nconv.s.v\nret.v", "abcab"},
      {"add.v.v of texts joins them", "push.s \"gl\"\nconv.s.v\npush.s \"im\"\nconv.s.v\nadd.v.v\nret.v", "glim"},
      {"an empty text value joins, then a text item",
       "push.s \"a\"\nconv.s.v\npush.s \"\"\nconv.s.v\nadd.v.v\npush.s \"b\"\nadd.s.v\nret.v", "ab"},
      {"script-mode add of a number and a string", "push.i.i 1\nconv.i.v\npush.s \"2\"\nconv.s.v\nadd.v.v 1\nret.v",
       "12"},
      {"conv.b.s", "push.b true\nconv.b.s\nconv.s.v\nret.v", "true"},
      {"conv.d.s", "push.d 0.5\nconv.d.s\nconv.s.v\nret.v", "0.5"},
      {"conv.i.s", "push.i.i -12\nconv.i.s\nconv.s.v\nret.v", "-12"},
  };
  const int32_t before = VMStr_LiveCount();
  for (const TextCase& c : cases) {
    RValue r = RunText(c.text);
    // Text turns a null C string into "", so the rows expecting an empty text need the kind
    // checked as well.
    EXPECT_EQ(r.Kind(), VALUE_STRING) << c.what;
    EXPECT_EQ(Text(r), c.expected) << c.what;
    // RunText hands the string result over unfreed, so each row gives it back before the count is
    // compared.
    RValue_Free(&r);
  }
  EXPECT_EQ(VMStr_LiveCount(), before) << "string items leaked";
}

TEST_F(VMTest, ComparisonsAndConversions) {
  // 0.1 + 0.2 differs from 0.3 in its last bits, so equality needs a tolerance; infinity needs
  // more than that, as inf - inf is NaN and fails a difference test. Two rows have failing
  // counterparts in OperationErrors: "abc" against 0 is merely unequal under eq but an error under
  // lt, and undefined converts to false but not to a double.
  const NumberCase cases[] = {
      {"0.1 + 0.2 equals 0.3", "push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nset.d.d eq\nconv.b.v\nret.v", 1.0},
      {"infinity equals infinity", "push.d inf\npush.d inf\nset.d.d eq\nconv.b.v\nret.v", 1.0},
      {"a is less than b", "push.s \"a\"\npush.s \"b\"\nset.s.s lt\nconv.b.v\nret.v", 1.0},
      {"a text that is no number is not equal", "push.s \"abc\"\npush.i.i 0\nset.i.s eq\nconv.b.v\nret.v", 0.0},
      {"ne of unequal ints", "push.i.i 1\npush.i.i 2\nset.i.i ne\nconv.b.v\nret.v", 1.0},
      {"strict equality in script mode", "push.i.i 3\nconv.i.v\npush.d 3\nconv.d.v\nset.v.v 14\nconv.b.v\nret.v", 1.0},
      {"conv.l.i keeps the low 32 bits", "push.l 0x100000001\nconv.l.i\nconv.i.v\nret.v", 1.0},
      {"conv.f.d", "push.f 1.5\nconv.f.d\nconv.d.v\nret.v", 1.5},
      {"conv.d.i truncates", "push.d -2.7\nconv.d.i\nconv.i.v\nret.v", -2.0},
      {"conv.s.d parses", "push.s \"2.25\"\nconv.s.d\nconv.d.v\nret.v", 2.25},
      {"conv.v.b of undefined is false", "call.i vm_undefined 0\nconv.v.b\nconv.b.v\nret.v", 0.0},
  };
  for (const NumberCase& c : cases) {
    RValue r = RunText(c.text);
    EXPECT_EQ(Real(r), c.expected) << c.what;
  }
}

TEST_F(VMTest, OperationErrors) {
  // The rem row divides by 0.5, which truncates to 0 and so counts as zero. In the DoAdd row
  // undefined was pushed first and lies second from the top, and its message carries 2; conv has a
  // single operand and its message carries 1.
  const ErrorCase cases[] = {
      {"integer division by zero", "push.i.i 1\npush.i.i 0\ndiv.i.i\nconv.i.v\nret.v", "DoDiv :: Divide by zero"},
      {"mod by zero", "push.i.i 1\npush.i.i 0\nmod.i.i\nconv.i.v\nret.v", "DoMod :: Divide by zero"},
      {"rem by less than one", "push.d 4\npush.d 0.5\nrem.d.d\nconv.d.v\nret.v", "DoRem :: Divide by zero"},
      {"a number on the right of a string", "push.s \"x\"\npush.d 1\nadd.d.s\nconv.d.v\nret.v",
       "DoAdd :: Execution Error"},
      {"ordering a text that is no number", "push.s \"abc\"\npush.i.i 0\nset.i.s lt\nconv.b.v\nret.v",
       "unable to convert string \"abc\" to float"},
      {"conv.v.d of undefined", "call.i vm_undefined 0\nconv.v.d\nconv.d.v\nret.v",
       "DoConv :1: illegal undefined/null use"},
      {"arithmetic on undefined", "call.i vm_undefined 0\npush.i.i 1\nadd.i.v\nret.v", "DoAdd :2: undefined value"},
      {"popz of an unset value", "push.v unset.#0\npopz.v\nexit.i", "DoPopNull : Could not find variable"},
      {"pop to all is refused", "push.i.i 1\nconv.i.v\npop.v.v all.0\nexit.i", "Variable references invalid object (-3)"},
  };
  for (const ErrorCase& c : cases) {
    // Taken anew for each row, so a leak is reported against the row that caused it.
    const int32_t strings = VMStr_LiveCount();
    // Scoped to one row, so an error from one row cannot satisfy the next.
    ErrorCapture errors;
    RunText(c.text);
    EXPECT_TRUE(errors.One(c.message)) << c.what;
    EXPECT_EQ(VMStr_LiveCount(), strings) << c.what << ": a stopped run keeps no string items";
  }
}

TEST_F(VMTest, DupCopiesAndSwaps) {
  // Each expected value fails if the wrong item moves. For dup.i 0x8002, copying the 3 would end
  // in 3 and copying the 2 in 4, not 5. For dup.v 0x0112 the order 3 1 2 gives 1 - 2 = -1, then 3
  // - -1 = 4; left unswapped, 2 - 3 = -1 and 1 - -1 = 2. For pop.e an unswapped pair would give 7.
  const NumberCase cases[] = {
      // dup 0 copies one item: 5 + 5.
      {"dup.i 0", "push.i.i 5\ndup.i 0\nadd.i.i\nconv.i.v\nret.v", 10.0},
      // 0x8002 pushes the item two deeper: 1 2 3 -> 1 2 3 1; (3 - 1) = 2 then + 2 + 1 = 5.
      {"dup.i 0x8002", "push.i.i 1\npush.i.i 2\npush.i.i 3\ndup.i 0x8002\nsub.i.i\nadd.i.i\nadd.i.i\nconv.i.v\nret.v",
       5.0},
      // Swap mode a = 2, b = 1: 1 2 3 (3 on top) -> 3 1 2 (2 on top); 1 - 2 ... reads 1 under 2.
      {"dup.v 0x0112", "push.i.i 1\nconv.i.v\npush.i.i 2\nconv.i.v\npush.i.i 3\nconv.i.v\ndup.v 0x0112\n"
                       "sub.v.v\nsub.v.v\nret.v",
       4.0},
      // Rotation pop.e: the top int swaps with the int below it: 10 3 -> 3 10, 3 - 10.
      {"pop.e swaps", "push.i.i 10\npush.i.i 3\n.word 0x452f0001\nsub.i.i\nconv.i.v\nret.v", -7.0},
  };
  for (const NumberCase& c : cases) {
    RValue r = RunText(c.text);
    EXPECT_EQ(Real(r), c.expected) << c.what;
  }
}
