// ds_priority: extremes with the storage-order tie-break, removal moving the last pair,
// value lookups, empty answers, growth and copies.
#include "data/ds_types.h"
#include "ds_fixture.h"

namespace dstest {
namespace {

// Operations run by script name through the fixture helpers; the table is read directly only for
// storage order and capacity.
class DsPriorityTest : public DsTest {
protected:
  // Truncates the script handle to a table slot without checking range or null, so pass only the
  // index of a live queue.
  static CDS_Priority* At(double index) {
    int32_t count = 0;
    return DsPriority_GetTable(&count)[int32_t(index)];
  }
  // Joins the values in slot order with no separator, so one-letter values keep the result
  // unambiguous.
  static std::string Storage(double index) {
    std::string order;
    CDS_Priority* p = At(index);
    for (int32_t i = 0; i < p->Size(); ++i) order += RValue_GetCString(p->ValueAt(i));
    return order;
  }
  // B and C share the top priority 5, so the maximum depends on the tie-break; A alone holds the
  // minimum.
  double Abcd() {
    const double p = Num("ds_priority_create", {});
    Run("ds_priority_add", {Real(p), Text("A"), Real(1)});
    Run("ds_priority_add", {Real(p), Text("B"), Real(5)});
    Run("ds_priority_add", {Real(p), Text("C"), Real(5)});
    Run("ds_priority_add", {Real(p), Text("D"), Real(3)});
    return p;
  }
};

TEST_F(DsPriorityTest, DeleteMaxMovesTheLastPairIntoItsPlace) {
  const double p = Abcd();
  EXPECT_EQ(Str("ds_priority_find_max", {Real(p)}), "B");
  EXPECT_EQ(Str("ds_priority_delete_max", {Real(p)}), "B");
  // B leaves slot 1 and the last pair, D, fills it: ABCD becomes ADC, not ACD.
  EXPECT_EQ(Storage(p), "ADC");
  EXPECT_EQ(Str("ds_priority_find_max", {Real(p)}), "C");
  EXPECT_EQ(Str("ds_priority_find_min", {Real(p)}), "A");
  Run("ds_priority_delete_value", {Real(p), Text("A")});
  EXPECT_EQ(Storage(p), "CD");
  // Deleting an absent value must change nothing and, by the check at the end, raise no error.
  Run("ds_priority_delete_value", {Real(p), Text("nope")});
  EXPECT_EQ(Storage(p), "CD");
  EXPECT_EQ(Str("ds_priority_delete_min", {Real(p)}), "D");
  EXPECT_EQ(Num("ds_priority_size", {Real(p)}), 1.0);
  EXPECT_FALSE(ErrorShown());
}

TEST_F(DsPriorityTest, PrioritiesWithinThePrecisionTieToTheFirstStored) {
  const double p = Num("ds_priority_create", {});
  Run("ds_priority_add", {Real(p), Text("first"), Real(1)});
  // The gap of 0.000000001 counts as equal, so the first stored pair is both maximum and minimum.
  Run("ds_priority_add", {Real(p), Text("second"), Real(1.000000001)});
  EXPECT_EQ(Str("ds_priority_find_max", {Real(p)}), "first");
  EXPECT_EQ(Str("ds_priority_find_min", {Real(p)}), "first");
  // A numeric text orders as the number it holds.
  Run("ds_priority_add", {Real(p), Text("ten"), Text("10")});
  // Compared as text, "10" would sort below "9"; ten winning shows a numeric comparison.
  Run("ds_priority_add", {Real(p), Text("nine"), Real(9)});
  EXPECT_EQ(Str("ds_priority_find_max", {Real(p)}), "ten");
}

TEST_F(DsPriorityTest, ValueLookupsActOnTheFirstPair) {
  const double p = Num("ds_priority_create", {});
  Run("ds_priority_add", {Real(p), Text("v"), Real(1)});
  Run("ds_priority_add", {Real(p), Text("v"), Real(2)});
  // The pairs go from 1, 2 to 9, 2. Had the second one changed, the lookup below would return 1.
  Run("ds_priority_change_priority", {Real(p), Text("v"), Real(9)});
  EXPECT_EQ(Num("ds_priority_find_priority", {Real(p), Text("v")}), 9.0);
  EXPECT_EQ(Num("ds_priority_size", {Real(p)}), 2.0);
  EXPECT_TRUE(IsUndefined("ds_priority_find_priority", {Real(p), Text("w")}));
}

TEST_F(DsPriorityTest, EmptyAnswersAndGrowth) {
  const double p = Num("ds_priority_create", {});
  EXPECT_TRUE(IsUndefined("ds_priority_find_max", {Real(p)}));
  EXPECT_EQ(Num("ds_priority_delete_max", {Real(p)}), 0.0);
  EXPECT_EQ(Num("ds_priority_empty", {Real(p)}), 1.0);
  // Sixteen pairs fill the capacity exactly; the seventeenth doubles it to 32.
  for (int i = 0; i < 16; ++i) Run("ds_priority_add", {Real(p), Real(i), Real(i)});
  EXPECT_EQ(At(p)->Capacity(), 16);
  Run("ds_priority_add", {Real(p), Real(16), Real(16)});
  EXPECT_EQ(At(p)->Capacity(), 32);
  EXPECT_EQ(Num("ds_priority_find_max", {Real(p)}), 16.0);
}

TEST_F(DsPriorityTest, CopyIsIndependent) {
  const double p = Abcd();
  const double q = Num("ds_priority_create", {});
  Run("ds_priority_copy", {Real(q), Real(p)});
  // Copying a queue onto itself must keep its contents; clearing the destination before reading
  // would lose them.
  Run("ds_priority_copy", {Real(q), Real(q)});
  // Emptying the source afterwards shows that q holds its own pairs.
  Run("ds_priority_clear", {Real(p)});
  EXPECT_EQ(Storage(q), "ABCD");
  EXPECT_EQ(Str("ds_priority_delete_max", {Real(q)}), "B");
  Run("ds_priority_add", {Real(p + 5), Text("x"), Real(1)});
  EXPECT_TRUE(ReportedMissing());
}

}  // namespace
}  // namespace dstest
