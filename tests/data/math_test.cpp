/*
 * Checks the math builtins by calling them by name with script values, and then their C++ entry
 * points directly. Most results go through one table compared for exact equality; signed zeros,
 * NaNs, result kinds and error reports need checks of their own and have separate tests. Two
 * pieces of state outlive a call: the error state, which several tests reset between cases so that
 * a message belongs to the call just made, and the comparison epsilon, which the test that changes
 * it puts back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "data/math_core.h"

namespace {

using namespace mathtest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kPiWidened = 3.1415927410125732;  // the float nearest pi, as a double

// One call and its expected result, with real arguments throughout. The comparison is by ==, so a
// row can't express a NaN result or tell -0 from 0.
struct Case {
  const char* name;
  std::vector<double> args;
  double expected;
};

class MathBuiltins : public BuiltinTest {};

// Exact results: single-precision builtins must match bit for bit.
TEST_F(MathBuiltins, GiveTheDocumentedResults) {
  // Halves round to the even neighbour (2.5 to 2, 3.5 to 4), and NaN, infinity and 1e300 round to
  // 0. The y axis points down, so a target at y = 1 lies at 270 degrees. Angle differences fall in
  // -180 up to but not including 180, hence -180 for both half turns. An even count gives the
  // upper middle as median: 1, 2, 4, 5 gives 4. With crossed bounds clamp lets the upper one win:
  // 5 between 10 and 0 gives 0.
  const Case cases[] = {
      {"round", {2.5}, 2},
      {"round", {3.5}, 4},
      {"round", {-2.5}, -2},
      {"round", {1.5}, 2},
      {"round", {kNaN}, 0},
      {"round", {1e300}, 0},
      {"round", {-kInf}, 0},
      {"sign", {kNaN}, -1},
      {"sign", {-3}, -1},
      {"sign", {2}, 1},
      {"abs", {-3}, 3},
      {"floor", {-1.5}, -2},
      {"ceil", {1.2}, 2},
      {"frac", {-2.5}, -0.5},
      {"sqr", {3}, 9},
      {"sqrt", {16}, 4},
      {"exp", {0}, 1},
      {"ln", {1}, 0},
      {"log10", {1000}, 3},
      {"log2", {8}, 3},
      {"logn", {2, 8}, 3},
      {"power", {2, 10}, 1024},
      {"degtorad", {180}, kPiWidened},
      {"radtodeg", {kPiWidened}, 180},
      {"sin", {0.000001}, 0},
      {"cos", {static_cast<double>(static_cast<float>(M_PI / 2))}, 0},
      {"dcos", {90}, 0},
      {"dsin", {90}, 1},
      {"arctan2", {0, -1}, kPiWidened},
      {"darctan2", {1, 1}, 45},
      {"darcsin", {1}, 90},
      {"arccos", {1.00000001}, 0},  // rounds to the float 1.0: in range
      {"point_direction", {0, 0, 0, 1}, 270},
      {"point_direction", {0, 0, 0, -1}, 90},
      {"point_direction", {0, 0, 0, 0}, 0},
      {"point_direction", {0, 0, -1, 0}, 180},
      {"point_direction", {0, 0, 1, -1}, 45},
      {"point_distance", {0, 0, 3, 4}, 5},
      {"point_distance_3d", {0, 0, 0, 1, 2, 2}, 3},
      {"lengthdir_x", {3, 0}, 3},
      {"lengthdir_y", {5, 90}, -5},
      {"lengthdir_x", {100, 45}, 70.71067810058594},
      {"angle_difference", {10, 350}, 20},
      {"angle_difference", {350, 10}, -20},
      {"angle_difference", {180, 0}, -180},
      {"angle_difference", {0, 180}, -180},
      {"median", {5, 1, 4, 2}, 4},
      {"median", {3, 1, 2}, 2},
      {"median", {}, 0},
      {"mean", {}, 0},
      {"mean", {1, 2, 3, 4}, 2.5},
      {"clamp", {5, 10, 0}, 0},
      {"clamp", {-1, 0, 10}, 0},
      {"clamp", {5, 0, 10}, 5},
      {"lerp", {10, 20, 0.25}, 12.5},
      {"dot_product", {1, 2, 3, 4}, 11},
      {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
      {"dot_product_normalised", {1, 0, 0, 1}, 0},
      {"dot_product_normalized", {2, 0, 5, 0}, 1},
      {"dot_product_3d_normalised", {0, 0, 3, 0, 0, -1}, -1},
      {"min", {}, 0},
      {"max", {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(CallReal(c.name, args), c.expected) << c.name << " #args " << c.args.size();
  }
  // Out-of-range and NaN rows above must pass silently as well, so the check covers the whole
  // table.
  EXPECT_FALSE(ErrorShown()) << LastError();
}

TEST_F(MathBuiltins, SignedZerosAndNaNsComeOutRight) {
  EXPECT_TRUE(std::signbit(CallReal("point_direction", {Real(0), Real(0), Real(1), Real(0)})));
  // Since -0 == 0, the sign bit is tested apart from the value checked on the next line.
  EXPECT_TRUE(std::signbit(CallReal("lengthdir_x", {Real(10), Real(90)})));
  EXPECT_EQ(CallReal("lengthdir_x", {Real(10), Real(90)}), 0.0);
  EXPECT_FALSE(std::signbit(CallReal("round", {Real(-0.5)})));
  EXPECT_EQ(CallReal("sign", {Real(-0.0)}), 0.0);
  EXPECT_TRUE(std::signbit(CallReal("sqrt", {Real(-0.0)})));
  EXPECT_TRUE(std::isnan(CallReal("clamp", {Real(kNaN), Real(0), Real(1)})));
  EXPECT_TRUE(std::isnan(CallReal("median", {Real(kNaN), Real(kNaN), Real(kNaN)})));
  // Sorted with NaN at the end the values are 1, 3, NaN, and the middle one is 3.
  EXPECT_EQ(CallReal("median", {Real(3), Real(kNaN), Real(1)}), 3);  // NaN orders last
  EXPECT_TRUE(std::isinf(CallReal("ln", {Real(0)})));
  EXPECT_FALSE(ErrorShown()) << LastError();
}

TEST_F(MathBuiltins, SqrtOfNegativeReportsAndGoesOn) {
  for (double x : {-1.0, kNaN}) {
    // Without the reset, the second round could pass on the message left by the first.
    Error_ResetState();
    EXPECT_EQ(CallReal("sqrt", {Real(x)}), 0.0);
    EXPECT_NE(LastError().find("Cannot apply sqrt to negative number."), std::string::npos) << x;
  }
  EXPECT_EQ(FatalCount(), 0);  // non-fatal
}

TEST_F(MathBuiltins, InverseTrigOutOfRangeReportsItsOwnName) {
  // The degree forms report under the radian names. The range test is made on the float: 1.0000001
  // rounds to the next float above 1 and is refused, while the 1.00000001 in the table above
  // rounds to 1.0 and passes. NaN counts as out of range.
  struct Range { const char* name; double x; const char* message; } cases[] = {
      {"arcsin", 2, "Error in function arcsin()."},
      {"darcsin", -1.5, "Error in function arcsin()."},
      {"arccos", 1.0000001, "Error in function arccos()."},
      {"darccos", kNaN, "Error in function arccos()."},
  };
  for (const Range& c : cases) {
    Error_ResetState();
    EXPECT_EQ(CallReal(c.name, {Real(c.x)}), 0.0) << c.name;
    EXPECT_NE(LastError().find(c.message), std::string::npos) << c.name;
  }
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(MathBuiltins, MinMaxReturnTheWinningArgumentWithItsKind) {
  // Equal values keep the earliest: max(2, 7, "7") is the real 7, max(2, "7", 7) the string.
  RValue r = Call("max", {Real(2), Real(7), Text("7")});
  EXPECT_EQ(r.Kind(), VALUE_NUMBER);
  EXPECT_EQ(r.real, 7);
  RValue_Free(&r);
  EXPECT_EQ(CallText("max", {Real(2), Text("7"), Real(7)}), "7");
  // The text "1" and the real 1 compare equal as numbers, so the earlier text is returned, still
  // as a text.
  EXPECT_EQ(CallText("min", {Real(3), Text("1"), Real(1)}), "1");
  EXPECT_EQ(CallText("min3", {Text("5"), Real(6), Real(7)}), "5");
  // The winner keeps its int32 kind and is not widened to a real, which a check by value alone
  // would not show.
  r = Call("max3", {Int32(4), Real(1), Real(2)});
  EXPECT_EQ(r.Kind(), VALUE_INT32);
  EXPECT_EQ(r.v32, 4);
  RValue_Free(&r);
  // A NaN never wins and is never replaced when it comes first.
  EXPECT_EQ(CallReal("max", {Real(1), Real(kNaN), Real(0)}), 1);
  EXPECT_TRUE(std::isnan(CallReal("min", {Real(kNaN), Real(-5)})));
  EXPECT_EQ(FatalCount(), 0);
}

TEST_F(MathBuiltins, WrongArgumentKindIsFatalAndNamesTheGetter) {
  // A fatal report does not end the test: the call still returns, with 0.
  EXPECT_EQ(CallReal("abs", {Text("abc")}), 0);
  EXPECT_EQ(FatalCount(), 1);
  EXPECT_NE(LastError().find("abs argument 1 incorrect type (string) expecting a Number (VXGR)"),
            std::string::npos)
      << LastError();
  Error_ResetState();  // a shown fatal error silences later ones until reset
  CallReal("dsin", {Undefined()});
  // The getter in brackets differs between builtins: abs reports VXGR, dsin VXGF.
  EXPECT_NE(LastError().find("(VXGF)"), std::string::npos) << LastError();
  // A string led by a digit is read as a number.
  EXPECT_EQ(CallReal("abs", {Text("-4")}), 0);  // "-" is not a digit: refused
  EXPECT_EQ(CallReal("sqr", {Text("3")}), 9);
}

TEST_F(MathBuiltins, MissingArgumentsAreReportedNotReadPastTheArray) {
  // The two absent bounds are treated as undefined values, so the report is the one for a wrong
  // kind.
  EXPECT_EQ(CallReal("clamp", {Real(5)}), 0.0);
  EXPECT_GE(FatalCount(), 1);
  EXPECT_NE(LastError().find("incorrect type (undefined)"), std::string::npos) << LastError();
}

TEST_F(MathBuiltins, EpsilonAcceptsOnlyZeroToOneAndLeavesTheResult) {
  // The epsilon is a global; left at 0.5 it would loosen comparisons in tests that run later.
  const double saved = MathEpsilon;
  EXPECT_EQ(CallReal("math_get_epsilon", {}), kMathEpsilonDefault);
  // The accepted range is 0 up to but not including 1. Values outside it, and NaN, leave the
  // epsilon as it was without a report.
  RValue r = Call("math_set_epsilon", {Real(1)});
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);  // untouched
  Call("math_set_epsilon", {Real(-0.1)});
  Call("math_set_epsilon", {Real(kNaN)});
  EXPECT_EQ(CallReal("math_get_epsilon", {}), kMathEpsilonDefault);
  Call("math_set_epsilon", {Real(0)});
  // Zero is accepted but stored as 1e-11, so the tolerance does not vanish.
  EXPECT_EQ(CallReal("math_get_epsilon", {}), 1e-11);
  Call("math_set_epsilon", {Real(0.5)});
  EXPECT_EQ(MathEpsilon, 0.5);
  MathEpsilon = saved;
}

// The expected numbers repeat rows of the table above, so an entry point and its builtin can't
// drift apart unnoticed.
TEST(MathEntryPoints, MatchTheirBuiltins) {
  EXPECT_EQ(Math_LengthDirY(5.0f, 90.0f), -5.0f);
  EXPECT_EQ(Math_LengthDirX(100.0f, 45.0f), 70.71067810058594f);
  EXPECT_EQ(Math_PointDirection(0, 0, 0, 1), 270.0f);
  EXPECT_EQ(Math_PointDirection(0, 0, 1, -1), 45.0f);
  // Half of the float pi is not quite a right angle, so the plain cosine would be a tiny nonzero
  // number; results this close to zero become exactly 0.
  EXPECT_EQ(Math_Cos(static_cast<double>(kPiF) / 2), 0.0);  // snapped
  EXPECT_EQ(Math_Cos(0.5), std::cos(0.5));                  // double precision otherwise
  EXPECT_EQ(Math_DegToRad(180), kPiWidened);
  EXPECT_EQ(Math_Sign(kNaN), -1);
  EXPECT_EQ(Math_Abs(-2.5), 2.5);
}

TEST(MathEntryPoints, MaxMinCopyTheWinnerEvenIntoOneOfTheValues) {
  RValue a = Text("3");
  RValue b = Real(9);
  RValue c = Real(1);
  RValue* values[] = {&a, &b, &c};
  RValue result;
  Math_Max(&result, 3, values);
  EXPECT_EQ(result.Kind(), VALUE_NUMBER);
  EXPECT_EQ(result.real, 9);
  // The result is the first value itself (x = min(x, ...)).
  Math_Min(&a, 3, values);
  // The first value was the text "3" and the winner is the third, 1. The function has to finish
  // comparing before it overwrites the result, since that is also one of its inputs.
  EXPECT_EQ(a.Kind(), VALUE_NUMBER);
  EXPECT_EQ(a.real, 1);
  // With a count of 0 the result is 0, whatever it held before.
  Math_Max(&result, 0, values);
  EXPECT_EQ(result.real, 0);
  RValue_Free(&a);
  RValue_Free(&b);
  RValue_Free(&c);
}

}  // namespace
