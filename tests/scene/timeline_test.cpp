// Timelines: moments kept in time order, the lookups the timeline stage uses, the table and
// the TMLN chunk, moments run on an instance by the stage; and alarms counting down.
#include <gtest/gtest.h>

#include <string>

#include "collision_fixture.h"
#include "datafile/chunk_tmln.h"
#include "scene/timeline.h"

namespace collisiontest {
namespace {

using V = std::vector<std::string>;

// Flattens the timeline so that one comparison checks both the number of moments and their order.
std::vector<int32_t> Times(const CTimeLine& t) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < t.GetCount(); ++i) out.push_back(t.GetTime(i));
  return out;
}

TEST(TimelineTest, ScriptMomentsKeepTimeOrderAndReplace) {
  CTimeLine t;
  t.AddScript(30, 3);
  t.AddScript(10, 1);
  t.AddScript(20, 2);
  EXPECT_EQ((std::vector<int32_t>{10, 20, 30}), Times(t));
  // Time 20 is taken, so the moment keeps index 1 and only its script goes from 2 to 7.
  t.AddScript(20, 7);
  EXPECT_EQ(3, t.GetCount());
  EXPECT_EQ(7, t.GetScript(1));
  EXPECT_EQ(nullptr, t.GetEvent(1));
  t.ClearMoment(15);  // no such moment
  t.ClearMoment(10);
  EXPECT_EQ((std::vector<int32_t>{20, 30}), Times(t));
  // Two moments are left, so index 9 and index -1 are both out of range: the time then reads 0 and
  // the script -1.
  EXPECT_EQ(0, t.GetTime(9));
  EXPECT_EQ(-1, t.GetScript(-1));
}

TEST(TimelineTest, Lookups) {
  CTimeLine t;
  // With no moments the forward lookup answers the count, 0, and the backward one -1.
  EXPECT_EQ(0, t.FindFirstAtOrAfter(5));
  EXPECT_EQ(-1, t.FindLastAtOrBefore(5));
  for (int32_t time : {10, 20, 30}) t.AddScript(time, 0);
  struct Case {
    double x;
    int32_t first, last;
  } cases[] = {{15.5, 1, 0}, {31, 3, 2}, {5, 0, -1}, {20, 1, 1}, {30, 2, 2}};
  // 15.5 lies between 10 and 20, so the first at or after is index 1 and the last at or before is
  // index 0. Past the end, 31 gives 3, the count; before the start, 5 gives -1. An exact hit gives
  // the same index both ways.
  for (const Case& c : cases) {
    EXPECT_EQ(c.first, t.FindFirstAtOrAfter(c.x)) << c.x;
    EXPECT_EQ(c.last, t.FindLastAtOrBefore(c.x)) << c.x;
  }
  EXPECT_EQ(2, t.FindByTime(30));
  EXPECT_EQ(-1, t.FindByTime(25));
}

V g_moments;
// Reads g_Event while the moment runs, so the recorded text shows the event type and number the
// stage had set.
void MomentHandler(CInstance* self, CInstance*) {
  g_moments.push_back(std::to_string(g_Event.type) + ":" + std::to_string(g_Event.number) + " #" +
                      std::to_string(self->id));
}

class TimelineTableTest : public CollisionGameTest {
protected:
  void SetUp() override {
    CollisionGameTest::SetUp();
    // The timeline table is global, so it is emptied before and after each test; otherwise indices
    // would not start at 0.
    TimeLines_Free();
    g_moments.clear();
  }
  void TearDown() override {
    CollisionGameTest::TearDown();
    TimeLines_Free();
  }
};

TEST_F(TimelineTableTest, ChunkMomentsRunOnTheInstanceAtTheirSteps) {
  eventtest::Game g;
  g.Object(Obj("o_actor", -1));
  datafile::TimelineRecord t;
  t.name = "tl_intro";
  t.moments = {{0, g.Code("tl_0", MomentHandler)}, {2, g.Code("tl_2", MomentHandler)}};
  // The empty slot takes index 0, which puts tl_intro at 1 and makes the count 2 while only one
  // timeline exists.
  datafile::AddEmptyTimelineSlot(g.writer);
  datafile::AddTimeline(g.writer, t);
  TimeLines_RegisterChunkLoader();
  ASSERT_EQ("", Load(g));

  EXPECT_EQ(2, TimeLine_Count());
  EXPECT_EQ(1, TimeLine_CountExisting());
  EXPECT_FALSE(TimeLine_Exists(0));
  EXPECT_STREQ("<undefined>", TimeLine_Name(0));
  EXPECT_STREQ("<undefined>", TimeLine_Name(5));
  EXPECT_EQ(1, TimeLine_FindByName("tl_intro"));
  ASSERT_EQ(2, TimeLine_Find(1)->GetCount());
  EXPECT_EQ(2, TimeLine_Find(1)->GetTime(1));

  CInstance* i = Make(0);
  i->PathTimeline()->timelineIndex = 1;
  i->instanceFlags |= INSTANCE_TIMELINE_RUNNING;
  const std::string id = " #" + std::to_string(i->id);
  // Four stages pass steps 0 and 2 once each, so two moments are recorded, each with its step as
  // the event number.
  for (int step = 0; step < 4; ++step) TimelineEvents();
  EXPECT_EQ((V{"100000:0" + id, "100000:2" + id}), g_moments);
}

TEST_F(TimelineTableTest, RunTimeTimelines) {
  const int32_t a = TimeLine_Add();
  const int32_t b = TimeLine_Add();
  EXPECT_STREQ("__newtimeline1", TimeLine_Name(b));
  TimeLine_Find(b)->AddScript(5, 0);
  // Deleting index 0 closes the gap: b's timeline moves from 1 to 0, so a now finds its single
  // moment and b finds nothing.
  EXPECT_TRUE(TimeLine_Delete(a));
  EXPECT_FALSE(TimeLine_Delete(a + 5));
  EXPECT_EQ(1, TimeLine_Count());  // b moved down to a's index
  EXPECT_EQ(1, TimeLine_Find(a)->GetCount());
  EXPECT_EQ(1, Timeline_MomentCount(a));
  EXPECT_EQ(-1, Timeline_MomentCount(b));
}

TEST_F(TimelineTableTest, AlarmSetToOneFiresAtTheNextAlarmStage) {
  eventtest::Game g;
  g.Object("o_timer", {{EVENT_ALARM, 0}, {EVENT_ALARM, 3}});
  ASSERT_EQ("", Load(g));
  CInstance* i = Make(0);
  i->SetAlarm(0, 1);
  i->SetAlarm(3, 2);
  // Discards whatever was recorded up to here, so the later checks see alarm events alone.
  Take();
  const std::string id = " #" + std::to_string(i->id);
  HandleAlarm();
  EXPECT_EQ((V{"o_timer.Alarm0" + id}), Take());
  // A fired alarm reads 0 and stays quiet. Alarm 3, set to 2, fires one stage later, and the third
  // stage records nothing.
  EXPECT_EQ(0, i->GetAlarm(0));
  HandleAlarm();
  EXPECT_EQ((V{"o_timer.Alarm3" + id}), Take());
  HandleAlarm();
  EXPECT_TRUE(Take().empty());
}

}  // namespace
}  // namespace collisiontest
