// The kit's script semantics: truth, comparison within the epsilon, mod, text, joins,
// copy-on-write arrays and the script argument guard.
#include <gtest/gtest.h>

#include "core/error_capture.h"
#include "kit/value.h"

namespace {

using namespace kit;

TEST(KitValue, TruthIsAboveOneHalf) {
  EXPECT_FALSE(truthy(0.5));
  EXPECT_TRUE(truthy(0.500001));
  EXPECT_FALSE(truthy(-1.0));
  EXPECT_FALSE(truthy(Value(0.5)));
  EXPECT_TRUE(Value(true).Truthy());
  EXPECT_EQ(Value(true).Real(), 1.0);  // a truth is the number 1
}

TEST(KitValue, NumbersCompareWithinTheMathEpsilon) {
  struct Case {
    double a, b;
    int expected;
  } cases[] = {
      {0.1 + 0.2, 0.3, 0}, {1.0, 1.000009, 0}, {1.0, 1.00002, -1}, {2.0, 1.99998, 1}, {-0.0, 0.0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(cmp(Value(c.a), Value(c.b)), c.expected) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(eq(Value("abc"), Value("abc")));
  EXPECT_TRUE(lt(Value("abc"), Value("abd")));
  EXPECT_TRUE(ge(Value(3), 2.99999));
}

TEST(KitValue, ModKeepsTheDividendsSignAndRefusesZero) {
  EXPECT_EQ(mod(7, 3), 1.0);
  EXPECT_EQ(mod(-7, 3), -1.0);
  EXPECT_EQ(mod(7, -3), 1.0);
  EXPECT_EQ(mod(Value(-7.5), Value(2)).Real(), -1.5);
  ErrorCapture errors;
  mod(1, 0);
  EXPECT_TRUE(errors.One("unable to mod by 0"));
}

TEST(KitValue, TextJoinsAndTheOperatorsFollowTheRuntimesKinds) {
  EXPECT_EQ(text(Value(3)), "3");
  EXPECT_EQ(text(Value(2.5)), "2.50");
  EXPECT_EQ(text(Value()), "undefined");
  EXPECT_STREQ(join("Level ", 3, ": ", Value("Ponzo")).Text(), "Level 3: Ponzo");
  EXPECT_STREQ((Value("ab") + Value("cd")).Text(), "abcd");
  EXPECT_EQ((Value(2) + Value(3)).Real(), 5.0);
  EXPECT_EQ((Value(7) / Value(2)).Real(), 3.5);
  ErrorCapture errors;
  Value wrong = Value(1) + Value("x");
  EXPECT_TRUE(errors.One("unable to convert string \"x\" to number"));
}

TEST(KitValue, ArraysCopyOnWriteAndGrowInTwoDimensions) {
  Value a = array_of(1, "two", 3);
  ASSERT_TRUE(a.IsArray());
  EXPECT_EQ(a.Length(), 3);
  Value b = a;             // shares the array
  b.Elem(0) = 9;           // the write copies it first
  EXPECT_EQ(a.At(0).Real(), 1.0);
  EXPECT_EQ(b.At(0).Real(), 9.0);
  EXPECT_STREQ(a.At(1).Text(), "two");
  b.Elem(2, 4) = 5;        // a new row; the skipped elements read as 0
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(b.At(2, 4).Real(), 5.0);
  EXPECT_EQ(b.At(2, 1).Real(), 0.0);
  EXPECT_EQ(a.Height(), 1);
  Value c;
  c.Elem(3) = -1;          // writing an element makes an undefined value an array
  EXPECT_EQ(c.Length(), 4);
  ErrorCapture errors;
  a.At(7);
  EXPECT_TRUE(errors.One("index out of bounds"));
}

TEST(KitValue, ScriptArgumentsAreGuarded) {
  Value first = 10, second = "x";
  RValue* values[] = {&first, &second};
  Args arg(2, values);
  EXPECT_EQ(arg.Count(), 2);
  EXPECT_TRUE(arg.Has(1));
  EXPECT_FALSE(arg.Has(2));
  EXPECT_EQ(arg.Real(0), 10.0);
  ErrorCapture errors;
  // Where the error does not end the game, argument 0 stands in.
  EXPECT_EQ(arg.Real(3), 10.0);
  EXPECT_TRUE(errors.One("referencing argument index out of range 3"));
  RValue result;
  EXPECT_EQ(ret(result, 4).real, 4.0);
  EXPECT_STREQ(RValue_GetCString(&ret(result, second)), "x");
  RValue_Free(&result);
}

}  // namespace
