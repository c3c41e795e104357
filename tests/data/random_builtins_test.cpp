// The random builtins: reproducible sequences from a set seed, the inclusive and
// exclusive ends of each range, choose, and the seed builtins.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/random.h"
#include "data/random_builtins.h"
#include "misc_families.h"

using namespace mathtest;

namespace {

// The generator's seed and version flag are process-wide and outlive a test, so this fixture puts
// both back after each one. The two static helpers draw through the builtins by name: one keeps
// the order of the draws, the other only which values came up.
class RandomBuiltins : public misctest::MiscTest {
protected:
  void TearDown() override {
    Random_SetSeed(0);
    Random_SetOldVersion(false);
    MiscTest::TearDown();
  }

  // Draws of every builtin kind after seeding, as one list.
  static std::vector<double> Sequence(double seed) {
    // Eight rounds of five builtins give 40 values. Mixing the kinds makes the order matter: if
    // one builtin took a different number of steps from the generator, the values after it would
    // shift.
    Call("random_set_seed", {Real(seed)});
    std::vector<double> out;
    for (int i = 0; i < 8; ++i) {
      out.push_back(CallReal("random", {Real(100)}));
      out.push_back(CallReal("irandom", {Real(1000)}));
      out.push_back(CallReal("irandom_range", {Real(-50), Real(50)}));
      out.push_back(CallReal("random_range", {Real(2), Real(3)}));
      out.push_back(CallReal("choose", {Real(1), Real(2), Real(3), Real(4)}));
    }
    return out;
  }

  // The set of values a builtin gives over many draws.
  static std::set<double> Draws(const char* name, std::vector<double> args, int count = 400) {
    // No seed is set here, so callers may rely only on the set of values, not their order. With
    // four equally likely values, 400 draws miss one with a chance of about 4 * 0.75^400, which is
    // practically zero.
    std::set<double> seen;
    for (int i = 0; i < count; ++i) {
      std::vector<RValue> a;
      for (double d : args) a.push_back(Real(d));
      seen.insert(CallReal(name, a));
    }
    return seen;
  }
};

TEST_F(RandomBuiltins, SetSeedReplaysTheSameSequence) {
  const std::vector<double> first = Sequence(12345);
  // Reseeding in the middle of a running sequence must drop all earlier state, or the second list
  // would differ from the first.
  EXPECT_EQ(Sequence(12345), first);
  EXPECT_NE(Sequence(12346), first);
  EXPECT_EQ(FatalCount(), 0);
}

// The same seed gives the same numbers in every run and on every machine: the values
// a game's level layout was built from must not change under it.
TEST_F(RandomBuiltins, SeededDrawsAreFixedAcrossRuns) {
  Call("random_set_seed", {Real(42)});
  std::vector<double> got;
  for (int i = 0; i < 6; ++i) got.push_back(CallReal("irandom", {Real(1000)}));
  EXPECT_EQ(got, (std::vector<double>{839, 249, 873, 831, 297, 369}));
  Call("random_set_seed", {Real(0)});
  // A power of two as divisor makes the quotient exact in a double, about 0.91525, so plain
  // equality is enough.
  EXPECT_EQ(CallReal("random", {Real(1)}), 3930952382.0 / 4294967296.0);
}

TEST_F(RandomBuiltins, IntegerRangesIncludeBothEnds) {
  struct Case {
    const char* name;
    std::vector<double> args;
    std::set<double> expected;
  } cases[] = {
      {"irandom", {0}, {0}},
      {"irandom", {1}, {0, 1}},
      {"irandom", {-3}, {-3, -2, -1, 0}},
      {"irandom", {2.9}, {0, 1, 2}},  // truncated toward zero before the draw
      {"irandom_range", {5, 2}, {2, 3, 4, 5}},
      {"irandom_range", {2, 5}, {2, 3, 4, 5}},
      {"irandom_range", {-2, -2}, {-2}},
  };
  // A negative argument to irandom mirrors the range, so -3 gives -3 to 0, and irandom_range takes
  // its ends in either order. Comparing whole sets catches both a missing end and a value outside
  // the range.
  for (const Case& c : cases) {
    EXPECT_EQ(Draws(c.name, c.args), c.expected) << c.name << "(" << c.args[0] << ")";
  }
}

TEST_F(RandomBuiltins, RealRangesStayInsideTheirBounds) {
  for (double v : Draws("random_range", {5, 1})) {
    EXPECT_GE(v, 1.0);
    EXPECT_LT(v, 5.0);
  }
  // The open end is the argument itself, whatever its sign: random(-10) may give 0 but never -10.
  for (double v : Draws("random", {-10})) {
    EXPECT_GT(v, -10.0);
    EXPECT_LE(v, 0.0);
  }
  EXPECT_EQ(Draws("random_range", {3, 3}), std::set<double>{3});
  EXPECT_EQ(Draws("random", {0}), std::set<double>{0});
}

// The modulus itself is excluded, so -4 gives -3 to 0, whereas irandom(-3) includes its argument
// and covers the same four values.
TEST_F(RandomBuiltins, Int64DrawTakesTheSignOfItsModulus) {
  Random_SetSeed(7);
  std::set<int64_t> seen;
  for (int i = 0; i < 300; ++i) seen.insert(Random_Int64(-4));
  EXPECT_EQ(seen, (std::set<int64_t>{-3, -2, -1, 0}));
  // Far beyond 32 bits: both draws contribute.
  bool high = false;
  // A single 32-bit draw stays below 2^32 and could never pass 2^40. With a modulus of 2^62 a draw
  // falls at or below 2^40 only about once in four million, so 50 tries are ample.
  for (int i = 0; i < 50; ++i) high |= Random_Int64(INT64_C(1) << 62) > (INT64_C(1) << 40);
  EXPECT_TRUE(high);
}

TEST_F(RandomBuiltins, ChooseCopiesOneArgumentWithItsKind) {
  EXPECT_EQ(CallReal("choose", {}), 0.0);
  EXPECT_EQ(CallText("choose", {Text("only")}), "only");

  RValue array;
  RValue_MakeArray(&array);
  RValue three = Real(3);
  RefArray_SetElement(&array, &three, 0);
  RValue arg;
  RValue_Copy(&arg, &array);
  RValue r = Call("choose", {arg});
  ASSERT_EQ(r.Kind(), VALUE_ARRAY);
  EXPECT_EQ(r.arr, array.arr);  // the same array, shared
  // The two references left are the local array and the result; the one held by arg was given up
  // during the call.
  EXPECT_EQ(array.arr->refCount, 2);
  RValue_Free(&r);
  RValue_Free(&array);

  const std::set<double> seen = Draws("choose", {7, 8, 9});
  EXPECT_EQ(seen, (std::set<double>{7, 8, 9}));
}

TEST_F(RandomBuiltins, SeedBuiltinsReadBackTheSeed) {
  EXPECT_EQ(CallReal("random_set_seed", {Real(-1)}), 0.0);
  // The seed is kept as an unsigned 32-bit number, so -1 wraps to 2^32 - 1.
  EXPECT_EQ(CallReal("random_get_seed", {}), 4294967295.0);
  const double seed = CallReal("randomize", {});
  EXPECT_GE(seed, 0.0);
  EXPECT_EQ(CallReal("random_get_seed", {}), seed);
  const double again = CallReal("randomise", {});
  EXPECT_EQ(CallReal("random_get_seed", {}), again);
}

// The entry points the translated game code calls draw exactly as the builtins do.
TEST_F(RandomBuiltins, DirectEntryPointsMatchTheBuiltins) {
  Call("random_set_seed", {Real(5)});
  std::vector<double> builtin;
  for (int i = 0; i < 10; ++i) {
    builtin.push_back(CallReal("irandom", {Real(-3)}));
    builtin.push_back(CallReal("random_range", {Real(4), Real(1)}));
    builtin.push_back(CallReal("choose", {Real(10), Real(20), Real(30)}));
  }
  // The same seed and the same order of calls as above are required, since every draw moves the
  // one shared generator on.
  Random_SetSeed(5);
  RValue a = Real(10), b = Real(20), c = Real(30);
  RValue* values[] = {&a, &b, &c};
  std::vector<double> direct;
  for (int i = 0; i < 10; ++i) {
    direct.push_back(double(Math_IRandom(-3)));
    direct.push_back(Math_RandomRange(4, 1));
    RValue r = Real(0);
    Math_Choose(&r, 3, values);
    direct.push_back(r.real);
  }
  EXPECT_EQ(direct, builtin);
  // The output starts as a text, so this shows that a count of zero overwrites both the kind and
  // the value instead of leaving the old content.
  RValue none = Text("old");
  Math_Choose(&none, 0, values);
  EXPECT_EQ(none.kind, VALUE_NUMBER);
  EXPECT_EQ(none.real, 0.0);
}

TEST_F(RandomBuiltins, NonNumberArgumentIsFatal) {
  Call("random", {Text("abc")});
  EXPECT_EQ(FatalCount(), 1);
}

}  // namespace
