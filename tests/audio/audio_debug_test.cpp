// What the audio debug overlays read: a row per AL source that has been played (its
// counts, gain, position and queue; the buffer and its name only while the source's voice
// is active), and the sync group chosen for display with its members.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audio/audio_debug.h"
#include "audio/audio_internal.h"
#include "audio_test_util.h"
#include "support/run_program.h"
#include "support/test_support.h"

using audiotest::TestDevice;

namespace {

class AudioDebug : public ::testing::Test {
protected:
  std::unique_ptr<TestDevice> dev = std::make_unique<TestDevice>();
  audiotest::Image image;

  void SetUp() override {
    Audio_SetNoAudio(false);
    Audio_SetEnabled(true);
  }
  void TearDown() override {
    Audio_Quit();
    Audio_SetEnabled(false);
    dev.reset();
  }
  void Load(const std::vector<audiotest::SoundSpec>& sounds, const std::vector<std::string>& entries) {
    image = audiotest::BuildImage(sounds, entries);
    ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
    ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
    Audio_Init(nullptr);
    Audio_PrepareSounds();
  }
  static std::vector<AudioDebugSource> Rows() {
    std::vector<AudioDebugSource> rows;
    EXPECT_TRUE(Audio_DebugSources(&rows));
    return rows;
  }
};

}  // namespace

TEST_F(AudioDebug, APlayedSourceShowsItsVoicesBufferUntilTheVoiceLetsGo) {
  Load({{"long", 0, 1.0f, 0, 0}}, {audiotest::MakeWave(1, 48000, 16, audiotest::SinePcm16(440, 0.5, 48000, 48000))});
  EXPECT_TRUE(Rows().empty());  // the voices' sources exist, none was played
  const int id = Audio_PlaySimpleSound(0, 1, true);
  dev->MixFloat(0x1F4);
  std::vector<AudioDebugSource> rows = Rows();
  ASSERT_EQ(1u, rows.size());
  const int buffer = Audio_GetSound(0)->alBuffer;
  const AudioDebugSource& r = rows[0];
  EXPECT_EQ(Audio_State().sources[0], r.id);
  EXPECT_EQ(AL_PLAYING, r.state);
  EXPECT_EQ(buffer, r.buffer);
  EXPECT_EQ("long.wav", r.bufferName);
  EXPECT_EQ(0, r.processed);
  EXPECT_EQ(0, r.queued);
  EXPECT_FLOAT_EQ(1.0f, r.gain);
  EXPECT_EQ(0x1F4u, r.position);
  EXPECT_TRUE(r.queue.empty());
  Audio_PauseSound(id);
  EXPECT_EQ(AL_PAUSED, Rows()[0].state);
  // Stopped and let go (two ticks): the row stays, without the buffer.
  Audio_StopSound(id);
  Audio_Tick();
  Audio_Tick();
  rows = Rows();
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(AL_STOPPED, rows[0].state);
  EXPECT_EQ(-1, rows[0].buffer);
  EXPECT_EQ("none", rows[0].bufferName);
}

TEST_F(AudioDebug, AQueuedSourceListsItsBuffersAndWhichOneIsPlaying) {
  std::vector<int16_t> samples(1000, 100);
  int source = 0, buffers[3] = {};
  alGenSources(1, &source);
  alGenBuffers(3, buffers);
  for (int b : buffers) alBufferData(b, AL_FORMAT_MONO16, samples.data(), 2000, 48000);
  alBufferName(buffers[1], "middle");
  alSourceQueueBuffers(source, 3, buffers);
  alSourcef(source, AL_GAIN, 0.25f);
  alSourcePlay(source);
  dev->MixFloat(1500);
  std::vector<AudioDebugSource> rows = Rows();
  ASSERT_EQ(1u, rows.size());
  const AudioDebugSource& r = rows[0];
  EXPECT_EQ(source, r.id);
  EXPECT_EQ(3, r.queued);
  EXPECT_EQ(1, r.processed);
  EXPECT_EQ(buffers[1], r.currentBuffer);
  EXPECT_EQ(500u, r.position);
  EXPECT_FLOAT_EQ(0.25f, r.gain);
  // No voice of the audio system owns this source: its buffer is not shown.
  EXPECT_EQ(-1, r.buffer);
  EXPECT_EQ("none", r.bufferName);
  ASSERT_EQ(3u, r.queue.size());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(buffers[k], r.queue[size_t(k)].id);
    EXPECT_EQ(1000, r.queue[size_t(k)].frames);
  }
}

TEST_F(AudioDebug, NoContextGivesNoRows) {
  dev.reset();
  std::vector<AudioDebugSource> rows(1);
  EXPECT_FALSE(Audio_DebugSources(&rows));
  EXPECT_TRUE(rows.empty());
}

// Two Ogg members (gains 0.5 and 0.25) of 4000 frames at 48 kHz, encoded at test time.
TEST_F(AudioDebug, TheChosenSyncGroupShowsItsCountsMembersAndSource) {
  testsupport::TempDir dir;
  std::string pcm;
  // Two seconds: the group must still be playing when it is looked at, however slowly a
  // loaded machine gets there.
  constexpr int kFrames = 96000;
  for (int i = 0; i < kFrames; ++i)
    audiotest::PutU16(pcm, uint16_t(int16_t(std::lround(8000 * std::sin(2 * M_PI * 440 * i / 48000.0)))));
  testsupport::WriteFile(dir.file("in.wav"), audiotest::MakeWave(1, 48000, 16, pcm));
  if (testsupport::RunProgram({"oggenc", "-Q", "-o", dir.file("x.ogg"), dir.file("in.wav")}, nullptr) != 0)
    GTEST_SKIP() << "oggenc (vorbis-tools) is needed to make the fixture";
  const std::string ogg = testsupport::ReadFile(dir.file("x.ogg"));
  Load({{"alto", 102, 0.5f, 0, 0}, {"bass", 102, 0.25f, 0, 0}}, {ogg});
  EXPECT_EQ(-1, Audio_DebugSyncGroup().shown);
  const int group = Audio_CreateSyncGroup(false);
  ASSERT_EQ(0, Audio_PlayInSyncGroup(group, 0));
  ASSERT_EQ(1, Audio_PlayInSyncGroup(group, 1));
  // An index that names no group: only the count of groups in use.
  Audio_SetSyncGroupDebug(group + 3);
  AudioDebugSyncGroup g = Audio_DebugSyncGroup();
  EXPECT_EQ(group + 3, g.shown);
  EXPECT_FALSE(g.exists);
  EXPECT_EQ(1, g.used);
  Audio_SetSyncGroupDebug(group);
  g = Audio_DebugSyncGroup();
  EXPECT_TRUE(g.exists);
  EXPECT_EQ(2, g.soundsAdded);
  EXPECT_EQ(0, g.restarts);
  EXPECT_EQ(AL_INITIAL, g.sourceState);
  ASSERT_EQ(2u, g.members.size());
  const char* names[2] = {"alto", "bass"};
  const float gains[2] = {0.5f, 0.25f};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(names[i], g.members[i].name);
    EXPECT_FLOAT_EQ(gains[i], g.members[i].gain);
    EXPECT_EQ(1, g.members[i].channels);
    EXPECT_EQ(48000, g.members[i].rate);
    EXPECT_EQ(kFrames, g.members[i].frames);
  }
  // Started: its source plays the halves the group's thread queues.
  Audio_StartSyncGroup(group);
  int queued = 0;
  for (int i = 0; i < 5000 && queued < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    alGetSourcei(g.source, AL_BUFFERS_QUEUED, &queued);
  }
  ASSERT_GE(queued, 2);
  g = Audio_DebugSyncGroup();
  EXPECT_EQ(AL_PLAYING, g.sourceState);
  EXPECT_GT(g.framesQueued, 0);
  bool found = false;
  for (const AudioDebugSource& r : Rows())
    if (r.id == g.source) found = r.queue.size() >= 2;
  EXPECT_TRUE(found);
  Audio_StopSyncGroup(group);
  Audio_DestroySyncGroup(group);
  EXPECT_FALSE(Audio_DebugSyncGroup().exists);
  Audio_SetSyncGroupDebug(-1);
}
