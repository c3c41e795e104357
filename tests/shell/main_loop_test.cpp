/*
 * Drives the frame loop with a virtual clock and a table of fake services, then checks the order
 * of calls, the sleeps and the timing results. The fakes read g_World when they are called, so a
 * test can change an answer between setup and RunFrame. They and the clock append to the log
 * behind g_Log, and comparing that log is how order is proven. The fixture installs services and
 * clock before it initialises the timing and enters the loop, then clears the log so that it holds
 * only what the test itself causes. The game clock tests install a clock of their own.
 */
#include "shell/main_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/os.h"
#include "shell/main_thread.h"
#include "shell/run_loop.h"

namespace {

// Points at the running fixture's log_ and is null outside a fixture test, where Log drops the
// entry.
std::vector<std::string>* g_Log = nullptr;
void Log(const std::string& what) {
  if (g_Log) g_Log->push_back(what);
}

// A virtual clock that also notes every sleep in the frame's log.
class LoggingClock : public os::VirtualClock {
public:
  // The base call is what moves virtual time: a frame's sleeps of 15666, 750 and 250 add up to the
  // 16666 microseconds the tests expect to pass.
  void SleepMicros(int64_t us) override {
    Log("sleep " + std::to_string(us));
    VirtualClock::SleepMicros(us);
  }
};

// What the fake subsystems answer, set per test.
struct World {
  bool version2 = false;
  bool hasRoom = true;
  int roomSpeed = 60;
  bool sleepTiming = true;
  int refresh = 60;
  bool vsync = false;
  // Stays -1 until the loop sets an interval, so a test can tell "not set" from a real value.
  int syncInterval = -1;
  int quitAfterPumps = -1;  // the pump reports a quit on this call; -1 never
  int pumps = 0;
  int roomAfterStages = kRoomNone;  // what the stages request
} g_World;

// The lambdas capture nothing, so whatever they answer or record goes through the globals g_World
// and g_Log.
FrameServices MakeServices() {
  FrameServices s = FrameServices_Default();
  s.tempStringReset = [] {};
  s.profilerFrameStart = [] {};
  s.profilerFrameEnd = [] {};
  s.profilerOn = [] { return false; };
  s.profilerOwnMicros = []() -> int64_t { return 0; };
  s.memoryFrameBegin = [] {};
  s.isVersion2 = [] { return g_World.version2; };
  // The speed is written even when the answer is "no room"; the case {false, 0, 60, 16666} relies
  // on this to show that the written 0 is not used.
  s.roomSpeed = [](int& speed) {
    speed = g_World.roomSpeed;
    return g_World.hasRoom;
  };
  s.displaySleepTiming = [] { return g_World.sleepTiming; };
  s.refreshRate = [] { return g_World.refresh; };
  s.vsync = [] { return g_World.vsync; };
  s.setSyncInterval = [](int n) { g_World.syncInterval = n; };
  s.overlayBeginTimer = [](const char* name, uint32_t) { Log(std::string("begin ") + name); };
  s.overlayEndTimer = [] { Log("end timer"); };
  s.soundTick = [] { Log("sound"); };
  s.debuggerPaused = [] { return false; };
  s.tickResetCountdown = [] { Log("display countdown"); };
  s.startFrame = [] { Log("start frame"); };
  s.doAFrame = [] {
    Log("stages");
    // Made from inside the stages, so the request is new when the loop decides what follows the
    // frame.
    if (g_World.roomAfterStages != kRoomNone) g_RunState.roomRequest = g_World.roomAfterStages;
  };
  s.ioFrameEnd = [] { Log("input end"); };
  s.endFrame = [](bool pending) { Log(pending ? "end frame, room change" : "end frame"); };
  s.roomSwitch = [](int room) { Log("room switch " + std::to_string(room)); };
  s.gameEnd = [](bool events) { Log("game end"); };
  s.gamepadsAnnounce = [] { Log("gamepads"); };
  s.debuggerReset = [] { Log("debugger reset"); };
  s.gameStartInner = [] { Log("game start"); };
  s.ioClear = [] { Log("input clear"); };
  s.loadQueuedGame = [] { Log("load game"); };
  s.tickDebugger = [](int64_t) { Log("debugger"); };
  // The count goes up before the comparison, so quitAfterPumps = 1 reports a quit on the first
  // call. The count starts at 0 and climbs, so it does not meet -1.
  s.pumpMessages = [] { return ++g_World.pumps == g_World.quitAfterPumps; };
  return s;
}

class MainLoopTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_World = World{};
    services_ = MakeServices();
    MainLoop_SetServices(&services_);
    os::SetClock(&clock_);
    g_Log = &log_;
    // MessagePump does its work only on the main thread, so the thread running the test has to be
    // named as that one.
    Run_SetMainThread();
    g_RunState.running = true;
    g_RunState.gameChange = PendingGameChange{};
    g_RunState.roomRequest = kRoomNone;
    g_FrameTiming = FrameTiming{};
    g_GameClock = GameClock{};
    Timing_Init();
    MainLoop_Enter();
    // Counting starts again after the loop is entered, so quitAfterPumps refers to the test's own
    // pumps.
    g_World.pumps = 0;
    log_.clear();
  }
  // The globals point at members of the fixture, so they are cleared before those members are
  // destroyed.
  void TearDown() override {
    MainLoop_SetServices(nullptr);
    os::SetClock(nullptr);
    g_Log = nullptr;
    g_RunState.running = false;
  }
  FrameServices services_;
  LoggingClock clock_;
  std::vector<std::string> log_;
};

TEST_F(MainLoopTest, ThousandFramesRunAtSixtyOnTheVirtualClock) {
  const std::vector<std::string> oneFrame = {
      "begin TimingWait", "sleep 15666", "sleep 750",  "sleep 250", "end timer", "sound",
      "display countdown", "start frame", "stages",    "input end", "end frame", "debugger"};
  int64_t start = clock_.NowMicros();
  for (int frame = 0; frame < 1000; ++frame) {
    log_.clear();
    ASSERT_EQ(RunFrame(), 60);
    // The sleep stops the 1 ms margin short of the 16666 us period, the second 250 us
    // short; the rest is spun.
    ASSERT_EQ(log_, oneFrame) << "frame " << frame;
  }
  EXPECT_EQ(clock_.NowMicros() - start, 1000 * 16666);
  // Sixty periods of 16666 us take 999960 us, 40 short of a second, so a one-second count can hold
  // 60 or 61 frames.
  EXPECT_GE(g_FrameTiming.fps, 60);
  EXPECT_LE(g_FrameTiming.fps, 61);
}

TEST_F(MainLoopTest, TimeSpentInTheFrameIsNotWaitedAgain) {
  // The loop was given the address of services_, so a row changed after setup takes effect in the
  // next frame.
  services_.doAFrame = [] { os::GetClock().SleepMicros(12000); };
  // This frame spends the 12000 us in its stages; the next frame's wait is the one that gets
  // shorter.
  RunFrame();
  log_.clear();
  RunFrame();
  // 16666 - 12000 is waited: the timer sleeps to the margin, then after a pump to the
  // spun tail, and the spin the remainder (on this stalled clock, slept once it is seen
  // stalled).
  EXPECT_EQ(log_.front(), "begin TimingWait");
  EXPECT_EQ(log_[1], "sleep 3666");
  EXPECT_EQ(log_[2], "sleep 750");
  EXPECT_EQ(log_[3], "sleep 250");
  EXPECT_EQ(g_FrameTiming.wait, 4666);
}

// "-sleepmargin" still sets how far short of the deadline the first timer sleep stops;
// the margin is slept again after the window's messages are taken, all but the last
// 250 microseconds, which are spun (slept here, where the clock stands still).
TEST_F(MainLoopTest, SleepMarginSetsWhereTheTimerSleepStops) {
  struct Case { int margin; int64_t wait; std::vector<std::string> sleeps; };
  // With margin 10 the first sleep is 16666 - 10000 = 6666, then 10000 - 250 = 9750, then the tail
  // of 250. Margin 0 sleeps the whole wait at once. A wait of 800 is already inside the 1 ms
  // margin, so it starts at 800 - 250 = 550, and 200 is shorter than the tail, so only the tail is
  // left.
  const Case cases[] = {
      {10, 16666, {"sleep 6666", "sleep 9750", "sleep 250"}},
      {0, 16666, {"sleep 16666"}},
      {1, 800, {"sleep 550", "sleep 250"}},
      {1, 200, {"sleep 200"}},
  };
  for (const Case& c : cases) {
    g_FrameTiming.sleepMargin = c.margin;
    log_.clear();
    Timing_Wait(c.wait);
    EXPECT_EQ(log_, c.sleeps) << "margin " << c.margin;
  }
}

// The wait is 1000000 / rate cut to whole microseconds, so 30 gives 33333. Speeds of 0 and -5 are
// raised to 1, and without a room the rate is 60.
struct RateCase {
  bool hasRoom;
  int speed;
  int rate;
  int64_t wait;
};
class MainLoopRate : public MainLoopTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(MainLoopRate, RoomSpeedSetsTheRateAndWait) {
  const RateCase c = GetParam();
  g_World.hasRoom = c.hasRoom;
  g_World.roomSpeed = c.speed;
  EXPECT_EQ(RunFrame(), c.rate);
  EXPECT_EQ(g_FrameTiming.targetRate, c.rate);
  EXPECT_EQ(g_FrameTiming.wait, c.wait);
}

INSTANTIATE_TEST_SUITE_P(Speeds, MainLoopRate,
                         ::testing::Values(RateCase{true, 30, 30, 33333}, RateCase{true, 0, 1, 1000000},
                                           RateCase{true, -5, 1, 1000000}, RateCase{false, 0, 60, 16666},
                                           RateCase{true, 1000, 1000, 1000}));

// `sleeps` says whether a timed wait remains, `sync` which interval is set. 60 / 30 is a whole 2,
// so the present does the waiting with interval 2. 60 / 45 is not whole, so the loop sleeps with
// interval 1. 240 / 48 is a whole 5 and still sleeps, so a whole ratio alone is not enough.
struct VsyncCase {
  int refresh;
  int speed;
  bool sleeps;
  int sync;
};
class MainLoopVsync : public MainLoopTest, public ::testing::WithParamInterface<VsyncCase> {};

TEST_P(MainLoopVsync, WholeBlankRatiosLeaveTheWaitToThePresent) {
  const VsyncCase c = GetParam();
  // With sleep timing on, the loop would wait by timer, as the other tests do; it is turned off to
  // bring the vertical-blank choice into play.
  g_World.sleepTiming = false;
  g_World.refresh = c.refresh;
  g_World.roomSpeed = c.speed;
  g_World.vsync = true;
  RunFrame();
  EXPECT_EQ(g_FrameTiming.wait > 0, c.sleeps);
  EXPECT_EQ(g_World.syncInterval, c.sync);
}

INSTANTIATE_TEST_SUITE_P(Displays, MainLoopVsync,
                         ::testing::Values(VsyncCase{60, 30, false, 2}, VsyncCase{60, 60, false, 1},
                                           VsyncCase{60, 45, true, 1}, VsyncCase{240, 48, true, 1},
                                           VsyncCase{144, 60, true, 1}, VsyncCase{120, 60, false, 2}));

TEST_F(MainLoopTest, QuitDuringTheWaitEndsTheFrameBeforeItsStages) {
  // The first pump falls inside the timed wait, so the quit arrives before the stages. The frame
  // still returns its rate; the stop shows in g_RunState.
  g_World.quitAfterPumps = 1;
  EXPECT_EQ(RunFrame(), 60);
  EXPECT_FALSE(g_RunState.running);
  EXPECT_TRUE(g_RunState.quitReceived);
  for (const std::string& entry : log_) EXPECT_NE(entry, "stages");
}

struct RequestCase {
  int request;
  bool keepsRunning;
  std::vector<std::string> after;  // what follows "end frame"
};
class MainLoopRequest : public MainLoopTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(MainLoopRequest, RoomRequestIsActedOnAfterTheFrame) {
  const RequestCase c = GetParam();
  g_World.roomAfterStages = c.request;
  RunFrame();
  // The fake endFrame logs this text only when told of a pending change, so finding it proves that
  // the request was seen as the frame ended.
  auto endFrame = std::find(log_.begin(), log_.end(), "end frame, room change");
  ASSERT_NE(endFrame, log_.end());
  std::vector<std::string> after(endFrame + 1, log_.end());
  EXPECT_EQ(after, c.after);
  EXPECT_EQ(g_RunState.running, c.keepsRunning);
}

// Ending or stopping the run leaves nothing after the frame, not even the debugger tick. The
// requests that keep running do their work first and finish with that tick.
INSTANTIATE_TEST_SUITE_P(
    Requests, MainLoopRequest,
    ::testing::Values(RequestCase{3, true, {"room switch 3", "debugger"}}, RequestCase{kRoomEndGame, false, {}},
                      RequestCase{kRoomStopRun, false, {}},
                      RequestCase{kRoomRestartGame, true, {"game end", "gamepads", "debugger reset", "game start", "debugger"}},
                      RequestCase{kRoomLoadGame, true, {"input clear", "load game", "debugger"}}));

TEST_F(MainLoopTest, PendingGameChangeStopsTheRun) {
  // RunFrame turns the flag into a kRoomStopRun request, which can still be read after the frame.
  g_RunState.gameChange.pending = true;
  RunFrame();
  EXPECT_FALSE(g_RunState.running);
  EXPECT_EQ(g_RunState.roomRequest, kRoomStopRun);
}

TEST_F(MainLoopTest, ClockGoingBackNeverMakesANegativeElapsedTime) {
  RunFrame();
  // Moving the stored times 5 s ahead looks the same to the loop as a clock set back. Elapsed time
  // is held at 0, so a full period is waited, and the counted second is moved back to start no
  // later than now.
  g_FrameTiming.lastFrameStart += 5'000'000;  // as if the clock had jumped back
  g_FrameTiming.secondStart += 5'000'000;
  RunFrame();
  EXPECT_EQ(g_FrameTiming.elapsed, 0);
  EXPECT_EQ(g_FrameTiming.wait, 16666);
  EXPECT_LE(g_FrameTiming.secondStart, Timing_Time());
}

TEST_F(MainLoopTest, VersionTwoGameFollowsItsGameClock) {
  g_World.version2 = true;
  g_GameClock.SetFPS(30);
  // The room speed still answers 60 here, so a rate of 30 can only come from g_GameClock.
  EXPECT_EQ(RunFrame(), 30);
  EXPECT_EQ(g_FrameTiming.wait, 33333);
  g_GameClock.SetFPS(0);  // real time: no wait at all
  RunFrame();
  EXPECT_EQ(g_FrameTiming.wait, 0);
}

TEST_F(MainLoopTest, WaitIsCutToThreeSeconds) {
  int64_t t0 = Timing_Time();
  // Timing_Wait returns the time at which the wait ended. Zero and negative waits return the
  // present time at once.
  int64_t end = Timing_Wait(3'500'000);
  EXPECT_EQ(end - t0, 3'000'000);
  EXPECT_EQ(Timing_Wait(0), Timing_Time());
  EXPECT_EQ(Timing_Wait(-10), Timing_Time());
}

TEST_F(MainLoopTest, PumpDoesNothingOffTheMainThread) {
  g_World.quitAfterPumps = 1;
  // Joining first means the count is read after the other thread has finished. That call uses up
  // no pump, so the one below is the first and reports the quit.
  std::thread([] { MessagePump(); }).join();
  EXPECT_EQ(g_World.pumps, 0);
  MessagePump();
  EXPECT_FALSE(g_RunState.running);
}

// ---- the game clock ---------------------------------------------------------------------------

TEST(GameClock, TargetAdvancesExactlyOnePeriodPerTick) {
  os::VirtualClock clock;
  os::SetClock(&clock);
  Timing_Init();
  GameClock gc;
  gc.SetFPS(60);
  // Each tick adds 1000000 / 60 = 16666 us however far the clock has moved, and a paused tick adds
  // nothing.
  clock.Advance(123456);  // real time does not matter with a target
  for (int i = 0; i < 3; ++i) gc.Tick();
  EXPECT_EQ(gc.accumulated, 3 * 16666);
  EXPECT_EQ(gc.lastFrameTime, 16666);
  gc.paused = true;
  gc.Tick();
  EXPECT_EQ(gc.accumulated, 3 * 16666);
  // The target itself is returned; working back from the period would give 1000000 / 16666,
  // slightly over 60.
  EXPECT_DOUBLE_EQ(gc.GetFPS(), 60);
  os::SetClock(nullptr);
}

TEST(GameClock, WithoutTargetFollowsRealTime) {
  os::VirtualClock clock;
  os::SetClock(&clock);
  Timing_Init();
  GameClock gc;
  gc.SetFPS(0);
  EXPECT_DOUBLE_EQ(gc.GetFPS(), 30);  // nothing measured yet
  // The first tick gives the second one a time to measure from: 25000 us between them makes
  // 1000000 / 25000 = 40.
  gc.Tick();
  clock.Advance(25000);
  gc.Tick();
  EXPECT_EQ(gc.lastFrameTime, 25000);
  EXPECT_DOUBLE_EQ(gc.GetFPS(), 40);
  os::SetClock(nullptr);
}

}  // namespace
