// Timelines edited by game code.
#include "scene/timeline.h"
#include "support/resource_fixture.h"

namespace {

using restest::Num;

// Hands back the result slot untouched. The test below only stores script indices and compares
// them, so neither script has to do anything.
RValue& SilentScript(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

// Two scripts a timeline's moments can name.
class ResourceTimelines : public restest::ResourceTest {
protected:
  // Both scripts are registered before LoadGame, and their indices are kept for the moments to
  // name.
  void SetUp() override {
    ResourceTest::SetUp();
    silent = Script("scr_silent", SilentScript);
    sum = Script("scr_sum", SilentScript);
    LoadGame();
  }
  int silent = -1, sum = -1;
};

TEST_F(ResourceTimelines, TimelineMomentsStaySortedAndUnique) {
  const double t = CallReal("timeline_add");
  EXPECT_EQ(CallText("timeline_get_name", {Num(t)}), "__newtimeline" + std::to_string(int(t)));
  EXPECT_EQ(CallReal("timeline_size", {Num(t)}), 0);
  EXPECT_EQ(CallReal("timeline_max_moment", {Num(t)}), 0);
  for (double step : {10.0, 5.0, 20.0}) Call("timeline_moment_add_script", {Num(t), Num(step), Num(silent)});
  // Step 10 already has a moment, so this replaces its script. Four adds leave three moments at 5,
  // 10 and 20, with sum at index 1.
  Call("timeline_moment_add_script", {Num(t), Num(10), Num(sum)});
  const CTimeLine* tl = TimeLine_Find(int32_t(t));
  ASSERT_EQ(tl->GetCount(), 3);
  EXPECT_EQ(tl->GetTime(0), 5);
  EXPECT_EQ(tl->GetTime(1), 10);
  EXPECT_EQ(tl->GetScript(1), sum);
  EXPECT_EQ(tl->GetTime(2), 20);
  EXPECT_EQ(CallReal("timeline_max_moment", {Num(t)}), 20);
  Call("timeline_moment_clear", {Num(t), Num(7)});  // no moment there
  Call("timeline_moment_clear", {Num(t), Num(5)});
  EXPECT_EQ(CallReal("timeline_size", {Num(t)}), 2);
  Call("timeline_clear", {Num(t)});
  EXPECT_EQ(CallReal("timeline_size", {Num(t)}), 0);
  // An index with no timeline answers -1, which keeps it apart from an existing but empty
  // timeline, whose size is 0.
  EXPECT_EQ(CallReal("timeline_size", {Num(t + 1)}), -1);
  EXPECT_EQ(CallReal("timeline_delete", {Num(t)}), 1);
  // The second delete finds nothing, answers 0 and reports the error checked next.
  EXPECT_EQ(CallReal("timeline_delete", {Num(t)}), 0);
  EXPECT_EQ(errors.Last(), "Trying to delete non-existing timeline.");
}

}  // namespace
