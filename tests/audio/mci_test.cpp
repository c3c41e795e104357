// The MCI stand-in: MPEG audio decoded through libmpg123, the command words it reads, the
// media device's mode and position on the clock and what it asks of the audio output, and
// a machine without a CD drive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/mpeg_audio.h"
#include "platform/mci.h"
#include "platform/mp3_decoder.h"
#include "platform/os.h"
#include "platform/platform_services.h"
#include "support/test_support.h"

using platform::Mci_SendString;

namespace {

// Zero crossings per second of `count` samples from `from`.
double Frequency(const std::vector<int16_t>& s, size_t from, size_t count, int rate) {
  // A tone crosses zero twice per cycle, so half the crossings divided by the time span gives its
  // frequency: 800 crossings in 38400 samples at 48000 Hz (0.8 s) mean 500 Hz.
  int crossings = 0;
  // Each sample is compared with the one before it, hence the start at from + 1. The second bound
  // keeps a short decode from being read past its end; it then gives a lower frequency, since the
  // time span still uses `count`.
  for (size_t i = from + 1; i < from + count && i < s.size(); ++i)
    if ((s[i] >= 0) != (s[i - 1] >= 0)) ++crossings;
  return crossings / 2.0 / (static_cast<double>(count) / rate);
}

// Returns the reply text and, if asked, the code. `reply` starts uninitialised, so this relies on
// Mci_SendString writing a terminated string even when the command fails.
std::string Send(const std::string& command, int* rc = nullptr) {
  char reply[128];
  const int code = Mci_SendString(command.c_str(), reply, sizeof reply);
  if (rc) *rc = code;
  return reply;
}

// Records what the media devices ask of the audio output.
struct OutputLog {
  // The hooks in Install capture nothing, so what they record has to live in statics. Install
  // clears only `calls`; `pull` and `source` keep the values of the last clip created.
  static inline std::vector<std::string> calls;
  static inline MediaPull pull = nullptr;
  static inline void* source = nullptr;
  // The next `frames` frames the clip plays.
  static std::vector<int16_t> Pull(int frames) {
    // Room for one sample per frame, which fits the mono test files. The result is cut to the
    // count the callback returned, so an empty vector means the clip has ended.
    std::vector<int16_t> s(static_cast<size_t>(frames));
    const int got = pull ? pull(source, s.data(), frames) : 0;
    s.resize(static_cast<size_t>(got));
    return s;
  }
  static void Install() {
    calls.clear();
    // Starting from the default services replaces the media hooks alone and leaves the rest as
    // they were.
    PlatformServices s = PlatformServices_Default();
    s.mediaCreate = [](int channels, int rate, MediaPull pull, void* source) {
      calls.push_back("create " + std::to_string(channels) + " " + std::to_string(rate));
      // The lambda's parameters hide the statics of the same names, so the qualifier is needed.
      OutputLog::pull = pull;
      OutputLog::source = source;
      // This is the clip number the devices must hand back, seen later as "play 7 0" and "free 7".
      return 7;
    };
    s.mediaPlay = [](int clip, int from, bool loop) {
      calls.push_back("play " + std::to_string(clip) + " " + std::to_string(from) + (loop ? " loop" : ""));
    };
    s.mediaStop = [](int clip) { calls.push_back("stop " + std::to_string(clip)); };
    // The gain is logged as a whole percentage, so volume 500 of 1000 shows as "gain 50".
    s.mediaSetGain = [](int, float gain) { calls.push_back("gain " + std::to_string(static_cast<int>(gain * 100))); };
    s.mediaFree = [](int clip) { calls.push_back("free " + std::to_string(clip)); };
    Platform_SetServices(s);
  }
};

class MciMedia : public ::testing::Test {
protected:
  testsupport::TempDir dir;
  os::VirtualClock clock;
  std::string file;
  void SetUp() override {
    os::SetClock(&clock);
    OutputLog::Install();
    // The space in the name forces the open commands to quote the path.
    file = dir.file("tune one.mp3");
    const std::vector<uint8_t> mp3 = datafile::BuildMpegTone(250);  // 2 s
    testsupport::WriteFile(file, std::string(mp3.begin(), mp3.end()));
  }
  void TearDown() override {
    // Devices are closed while the logging hooks are still installed, so each clip is freed
    // through the same services that created it. The virtual clock goes last because it is a
    // member of this fixture.
    platform::Mci_CloseAll();
    Platform_SetServices(PlatformServices_Default());
    os::SetClock(nullptr);
  }
  void Advance(int ms) { clock.SleepMicros(ms * 1000LL); }
};

}  // namespace

TEST(MpegAudio, AToneFileDecodesToItsRateAndFrequency) {
  const std::vector<uint8_t> mp3 = datafile::BuildMpegTone(125);
  platform::DecodedAudio audio;
  ASSERT_TRUE(platform::Mp3_Decode(mp3.data(), mp3.size(), &audio));
  EXPECT_EQ(audio.rate, 48000);
  EXPECT_EQ(audio.channels, 1);
  // 125 MPEG frames of 384 samples make 48000, one second; the decoder may be off by two such
  // frames.
  EXPECT_NEAR(audio.frames(), 125 * 384, 2 * 384);
  // The measured stretch runs from sample 4800 to 43200, clear of both ends of the decoded second.
  EXPECT_NEAR(Frequency(audio.samples, 4800, 38400, 48000), datafile::kMpegToneFrequency, 15.0);

  const std::string junk(4000, 'x');
  EXPECT_FALSE(platform::Mp3_Decode(junk.data(), junk.size(), &audio));
  EXPECT_FALSE(platform::Mp3_Decode(nullptr, 0, &audio));
}

TEST(MciCommands, AreSplitIntoVerbDeviceAndLowerCasedWords) {
  struct Case {
    const char* text;
    bool ok;
    const char* verb;
    const char* device;
    std::vector<std::string> words;
  } cases[] = {
      {"open \"C:\\My Music\\A.mp3\" type MPEGVideo alias MediaFile1", true, "open", "C:\\My Music\\A.mp3",
       {"type", "mpegvideo", "alias", "mediafile1"}},
      {"  STATUS MediaFile3   mode ", true, "status", "MediaFile3", {"mode"}},
      {"set cdaudio time format tmsf wait", true, "set", "cdaudio", {"time", "format", "tmsf"}},
      {"play x notify", true, "play", "x", {}},
      {"open \"unterminated", false, "", "", {}},
      {"play", false, "", "", {}},
      {"", false, "", "", {}},
  };
  // `cmd` is new for each case, so a failed parse is also checked to leave the verb, device and
  // words empty. In the good cases the device keeps its case and spaces while the other words are
  // lowered, and "wait" and "notify" are dropped.
  for (const Case& c : cases) {
    platform::MciCommand cmd;
    EXPECT_EQ(platform::Mci_Parse(c.text, &cmd), c.ok) << c.text;
    EXPECT_EQ(cmd.verb, c.verb) << c.text;
    EXPECT_EQ(cmd.device, c.device) << c.text;
    EXPECT_EQ(cmd.words, c.words) << c.text;
  }
}

TEST_F(MciMedia, AFilePlaysPausesResumesAndStopsAtItsEndOnTheClock) {
  // The alias is given as "Song" but used as "song" and "SONG", since aliases match whatever their
  // case.
  ASSERT_EQ(Mci_SendString(("open \"" + file + "\" type mpegvideo alias Song").c_str(), nullptr, 0), 0);
  EXPECT_EQ(OutputLog::calls.at(0), "create 1 48000");
  EXPECT_EQ(Send("set song time format milliseconds"), "");
  // 250 frames of 384 samples are 96000 samples, or 2000 ms at 48000 Hz.
  EXPECT_EQ(Send("status song length"), "2000");
  EXPECT_EQ(Send("status song mode"), "stopped");
  EXPECT_EQ(Mci_SendString("play song", nullptr, 0), 0);
  EXPECT_EQ(OutputLog::calls.back(), "play 7 0");
  Advance(500);
  EXPECT_EQ(Send("status SONG mode"), "playing");
  EXPECT_EQ(Send("status song position"), "500");
  Send("pause song");
  // Time spent paused must not move the position, which stays at 500 ms.
  Advance(300);
  EXPECT_EQ(Send("status song mode"), "paused");
  EXPECT_EQ(Send("status song position"), "500");
  Send("resume song");
  // Playback resumes from the paused position turned into frames: 500 ms at 48000 Hz is frame
  // 24000.
  EXPECT_EQ(OutputLog::calls.back(), "play 7 24000");
  // 500 + 1600 ms runs past the 2000 ms length, so the device reports itself stopped and its
  // position is held at the length.
  Advance(1600);
  EXPECT_EQ(Send("status song mode"), "stopped");
  EXPECT_EQ(Send("status song position"), "2000");

  Send("play song from 1000 repeat");
  // 1000 + 2500 = 3500 ms, which wraps once at 2000 and leaves 1500.
  Advance(2500);
  EXPECT_EQ(Send("status song mode"), "playing");
  EXPECT_EQ(Send("status song position"), "1500");
  Send("setaudio song volume to 500");
  EXPECT_EQ(OutputLog::calls.back(), "gain 50");
  Send("seek song to start");
  EXPECT_EQ(Send("status song mode"), "stopped");
  EXPECT_EQ(Send("status song position"), "0");
  EXPECT_EQ(Mci_SendString("close song", nullptr, 0), 0);
  EXPECT_EQ(OutputLog::calls.back(), "free 7");
  EXPECT_EQ(platform::Mci_OpenCount(), 0);
}

// The clip is fed from the file as it plays, from where the play starts; a repeating play
// runs on from the file's end into its start. Nothing more than what is asked is decoded.
TEST_F(MciMedia, AClipPullsTheFileAPieceAtATimeFromWhereItPlays) {
  const std::vector<uint8_t> mp3 = datafile::BuildMpegTone(250);
  platform::DecodedAudio whole;
  // The whole file decoded in one go is the reference that the pulled pieces must match sample for
  // sample.
  ASSERT_TRUE(platform::Mp3_Decode(mp3.data(), mp3.size(), &whole));
  ASSERT_EQ(whole.frames(), 96000);
  ASSERT_EQ(Mci_SendString(("open \"" + file + "\" type mpegvideo alias song").c_str(), nullptr, 0), 0);
  auto slice = [&](size_t from, size_t count) {
    return std::vector<int16_t>(whole.samples.begin() + static_cast<ptrdiff_t>(from),
                                whole.samples.begin() + static_cast<ptrdiff_t>(from + count));
  };
  Send("play song from 1000");
  EXPECT_EQ(OutputLog::calls.back(), "play 7 48000");
  EXPECT_EQ(OutputLog::Pull(4800), slice(48000, 4800));
  // The second pull carries on where the first ended, at 48000 + 4800.
  EXPECT_EQ(OutputLog::Pull(4800), slice(52800, 4800));
  // Without repeat the clip ends with the file.
  Send("play song from 1950");
  // 1950 ms is frame 93600, so only 2400 of the 96000 frames are left to give.
  EXPECT_EQ(OutputLog::Pull(4800).size(), 2400u);
  EXPECT_TRUE(OutputLog::Pull(4800).empty());
  Send("play song from 1950 repeat");
  // With repeat the same request is filled in one pull: the last 2400 frames, then the first 2400.
  std::vector<int16_t> wrapped = slice(93600, 2400);
  const std::vector<int16_t> start = slice(0, 2400);
  wrapped.insert(wrapped.end(), start.begin(), start.end());
  EXPECT_EQ(OutputLog::Pull(4800), wrapped);
}

TEST_F(MciMedia, FailuresAnswerACodeWithItsTextAndNoReply) {
  int rc = 0;
  EXPECT_EQ(Send("status nothing mode", &rc), "");
  EXPECT_EQ(rc, platform::kMciUnknownDevice);
  EXPECT_EQ(Mci_SendString(("open \"" + dir.file("missing.mp3") + "\" type mpegvideo alias a").c_str(), nullptr, 0),
            platform::kMciFileNotFound);
  // A folder (or a device) is no file to decode.
  EXPECT_EQ(Mci_SendString(("open \"" + dir.path() + "\" type mpegvideo alias a").c_str(), nullptr, 0),
            platform::kMciFileNotFound);
  // This file exists but holds no MPEG audio, which must give a different code from a missing
  // file.
  testsupport::WriteFile(dir.file("noise.mp3"), std::string(3000, 'z'));
  EXPECT_EQ(Mci_SendString(("open \"" + dir.file("noise.mp3") + "\" type mpegvideo alias a").c_str(), nullptr, 0),
            platform::kMciBadFile);
  // This open also shows that the failed ones above left the alias "a" free.
  ASSERT_EQ(Mci_SendString(("open \"" + file + "\" type mpegvideo alias a").c_str(), nullptr, 0), 0);
  EXPECT_EQ(Mci_SendString(("open \"" + file + "\" type mpegvideo alias A").c_str(), nullptr, 0),
            platform::kMciAliasInUse);
  EXPECT_EQ(Mci_SendString("status a colour", nullptr, 0), platform::kMciBadArgument);
  EXPECT_EQ(Mci_SendString("dance a", nullptr, 0), platform::kMciUnknownCommand);
  // Sixteen bytes hold fifteen characters and the terminator.
  char text[16];
  EXPECT_TRUE(platform::Mci_GetErrorString(platform::kMciUnknownDevice, text, sizeof text));
  EXPECT_EQ(std::string(text).size(), 15u);  // cut to the buffer
  EXPECT_FALSE(platform::Mci_GetErrorString(999, text, sizeof text));
}

TEST(MciCdAudio, WithoutADriveEveryCommandFailsAndRepliesNothing) {
  for (const char* command : {"open cdaudio", "status cdaudio media present", "status cdaudio number of tracks",
                              "set cdaudio door open", "close cdaudio"}) {
    // Even "close cdaudio" answers the no-drive code, not success.
    int rc = 0;
    EXPECT_EQ(Send(command, &rc), "") << command;
    EXPECT_EQ(rc, platform::kMciNoCdDrive) << command;
  }
}
