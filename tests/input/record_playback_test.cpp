// "-record" writes one 5,086-byte frame per game frame; "-playback" reads them back in
// place of the live input.
#include <string>
#include <vector>

#include "event_fixture.h"
#include "input/input_events.h"
#include "shell/frame_stages.h"
#include "support/test_support.h"

namespace input_test {
namespace {

constexpr int kA = 'A', kB = 'B';

class RecordTest : public EventTest {
protected:
  void SetUp() override {
    EventTest::SetUp();
    savedRun_ = g_RunState;
  }
  void TearDown() override {
    g_RunState = savedRun_;
    // A played-back frame may have set any device: the next test starts from nothing.
    for (int d = 0; d < IO_MOUSE_DEVICES; ++d) IO_ClearDevice(d);
    EventTest::TearDown();
  }
  // Starts input as the runner does after parsing this command line.
  void Start(const std::vector<std::string>& args) {
    IO_End();
    std::vector<std::string> tokens{"runner"};
    tokens.insert(tokens.end(), args.begin(), args.end());
    ParseCommandLine(tokens);
    IO_Init();
  }
  // One whole frame of the runner (its input step and its keyboard and mouse stages
  // among the others); what was performed.
  std::vector<Performed> RunFrame() {
    DoAFrame();
    return Take();
  }

  testsupport::TempDir dir_;
  RunState savedRun_;
};


TEST_F(RecordTest, ARecordingPlaysBackToTheSameEventsInTheSameFrames) {
  MakeInstance(MakeObject({{EVENT_KEYBOARD, 0}, {EVENT_KEYBOARD, kA}, {EVENT_KEYPRESS, kB}, {EVENT_KEYRELEASE, kA},
                           {EVENT_MOUSE, EV_GLOBAL_PRESS}, {EVENT_MOUSE, EV_GLOBAL_RELEASE},
                           {EVENT_MOUSE, EV_MOUSE_WHEEL_DOWN}}),
               1, 300, 300);
  const std::string file = dir_.file("input.rec");
  constexpr int kFrames = 8;

  Start({"-record", file});
  ASSERT_TRUE(IO_IsRecording());
  std::vector<std::vector<Performed>> recorded;
  std::vector<std::string> strings;
  for (int f = 0; f < kFrames; ++f) {
    switch (f) {
      case 1: Key(kScanA, true); break;
      case 2: Text("hi"); break;
      case 3: Key(kScanA, false); Tap(kScanB); break;
      case 4: Button(1, true); Button(3, true); break;
      case 5: Button(1, false); Wheel(-1); break;
      case 6: Button(3, false); break;
      default: break;
    }
    recorded.push_back(RunFrame());
    strings.emplace_back(IO_GetKeyboardString());
  }
  IO_End();
  EXPECT_EQ(testsupport::ReadFile(file).size(), size_t(kFrames) * IO_RECORD_FRAME_SIZE);

  Start({"-playback", file});
  ASSERT_TRUE(IO_IsPlayingBack());
  for (int f = 0; f < kFrames; ++f) {
    // Live input is not consulted while a recording plays.
    if (f == 2) Tap(kScanB);
    EXPECT_EQ(RunFrame(), recorded[f]) << "frame " << f;
    EXPECT_EQ(IO_GetKeyboardString(), strings[f]) << "frame " << f;
  }
  // The recording did hold what was played.
  EXPECT_EQ(recorded[0], (std::vector<Performed>{{1, EVENT_KEYBOARD, 0}}));
  EXPECT_EQ(recorded[3], (std::vector<Performed>{{1, EVENT_KEYRELEASE, kA}, {1, EVENT_KEYPRESS, kB}}));  // by key code
  EXPECT_EQ(recorded[4], (std::vector<Performed>{{1, EVENT_KEYBOARD, 0}, {1, EVENT_MOUSE, EV_GLOBAL_PRESS},
                                                 {1, EVENT_MOUSE, EV_GLOBAL_PRESS}}));
  EXPECT_EQ(recorded[5], (std::vector<Performed>{{1, EVENT_KEYBOARD, 0}, {1, EVENT_MOUSE, EV_GLOBAL_RELEASE},
                                                 {1, EVENT_MOUSE, EV_MOUSE_WHEEL_DOWN}}));
  EXPECT_EQ(strings[7], "hi");
}

TEST_F(RecordTest, TheFrameLayoutIsTheFilesFormat) {
  const std::string file = dir_.file("layout.rec");
  Start({"-record", file});
  Key(kScanA, true);
  Wheel(1);
  IO_OnChar('Q');
  Frame();
  Key(kScanA, false);
  IO_End();
  const std::string bytes = testsupport::ReadFile(file);
  ASSERT_EQ(bytes.size(), size_t(IO_RECORD_FRAME_SIZE));
  EXPECT_EQ(bytes[0], 'Q');                 // last char
  EXPECT_EQ(bytes[4], 'Q');                 // keyboard string
  EXPECT_EQ(bytes[4104], char(kA));         // last key
  EXPECT_EQ(bytes[4108], char(kA));         // key
  EXPECT_EQ(bytes[4112 + kA], 1);           // held
  EXPECT_EQ(bytes[4368 + kA], 0);           // released
  EXPECT_EQ(bytes[4624 + kA], 1);           // pressed
  EXPECT_EQ(bytes[5050], 1);                // wheel up, device 0
}

TEST_F(RecordTest, AtTheEndOfTheFileAndOnACutOffFrameTheStateStaysAsItWas) {
  const std::string file = dir_.file("cut.rec");
  Start({"-record", file});
  Key(kScanA, true);
  Frame();
  Frame();
  Key(kScanA, false);
  IO_End();
  std::string bytes = testsupport::ReadFile(file);
  ASSERT_EQ(bytes.size(), 2u * IO_RECORD_FRAME_SIZE);
  bytes.resize(IO_RECORD_FRAME_SIZE + 100);  // the second frame cut off
  testsupport::WriteFile(file, bytes);

  Start({"-playback", file});
  Frame();
  EXPECT_TRUE(IO_KeyPressed(kA));
  EXPECT_TRUE(IO_KeyDown(kA));
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_TRUE(IO_KeyDown(kA));      // held state stays
    EXPECT_FALSE(IO_KeyPressed(kA));  // one-frame flags are still cleared
  }
}

TEST_F(RecordTest, ARecordedStringWithoutItsTerminatorStillEnds) {
  const std::string file = dir_.file("garbage.rec");
  std::string bytes(IO_RECORD_FRAME_SIZE, '\x41');  // every string unit 0x41414141
  testsupport::WriteFile(file, bytes);
  Start({"-playback", file});
  Frame();
  EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1024u * 3);  // U+FFFD each
  EXPECT_TRUE(IO_KeyDown(kA));
}

TEST_F(RecordTest, PlaybackWinsOverRecording) {
  const std::string recorded = dir_.file("a.rec"), other = dir_.file("b.rec");
  testsupport::WriteFile(recorded, std::string(IO_RECORD_FRAME_SIZE, '\0'));
  Start({"-record", other, "-playback", recorded});
  EXPECT_TRUE(IO_IsPlayingBack());
  EXPECT_FALSE(IO_IsRecording());
  EXPECT_FALSE(g_Options.recording);
}

TEST_F(RecordTest, AMissingPlaybackFileLeavesLiveInput) {
  Start({"-playback", dir_.file("none.rec")});
  EXPECT_FALSE(IO_IsPlayingBack());
  Tap(kScanA);
  Frame();
  EXPECT_TRUE(IO_KeyPressed(kA));
}

}  // namespace
}  // namespace input_test
