// The audio system over a test device: SOND/AUDO reading, voice ids, voice allocation
// with priorities and stealing, stops, pauses, the tick and the channel count.
#include <gtest/gtest.h>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "audio_test_util.h"
#include "platform/os.h"

using audiotest::BuildImage;
using audiotest::Image;
using audiotest::SoundSpec;
using audiotest::TestDevice;

namespace {

// Runs the audio system over a device that has no thread, so sound advances only when a test mixes
// frames and voices change state only through calls and ticks. Load writes an image in memory,
// reads its SOND chunk and then its AUDO chunk, initialises the system and prepares the sounds.
// Tests then play by sound index and look at the shared state behind Audio_State. The device is a
// fixture member, so its context is current before SetUp and outlives TearDown, where Audio_Quit
// runs.
class AudioSystem : public ::testing::Test {
protected:
  TestDevice dev;
  Image image;

  void SetUp() override {
    Audio_SetNoAudio(false);
    Audio_SetEnabled(true);
  }
  void TearDown() override {
    Audio_Quit();
    Audio_SetEnabled(false);
    Audio_SetNoAudio(false);
  }
  // Sounds: 0 "long" (1 s wave), 1 "short" (10 ms wave), 2 "quiet" (volume 0.5).
  void LoadDefault() {
    std::string longWave = audiotest::MakeWave(1, 48000, 16, audiotest::SinePcm16(440, 0.5, 48000, 48000));
    std::string shortWave = audiotest::MakeWave(1, 48000, 16, audiotest::SinePcm16(440, 0.5, 48000, 480));
    // The last number is the audio index: "long" and "quiet" share entry 0 and differ only in
    // volume.
    Load({{"long", 0, 1.0f, 0, 0}, {"short", 0, 1.0f, 0, 1}, {"quiet", 0, 0.5f, 0, 0}}, {longWave, shortWave});
  }
  void Load(const std::vector<SoundSpec>& sounds, const std::vector<std::string>& entries,
            int blankRecord = -1) {
    image = BuildImage(sounds, entries);
    // The chunk is a 4-byte count followed by one 4-byte offset per record, so blankRecord 1
    // clears bytes 8 to 11. The default of -1 leaves the table whole.
    if (blankRecord >= 0) std::memset(&image.bytes[image.sondOffset + 4 + 4 * blankRecord], 0, 4);
    // The ASSERT macros return from the enclosing function, which is why this helper has to return
    // void.
    ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
    ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
    Audio_Init(nullptr);
    Audio_PrepareSounds();
  }
  int SourceState(CAudioVoice* v) {
    int state = 0;
    alGetSourcei(Audio_State().sources[v->sourceIndex], AL_SOURCE_STATE, &state);
    return state;
  }
};

}  // namespace

TEST_F(AudioSystem, SoundTableFollowsTheSondChunk) {
  std::string wave = audiotest::MakeWave(1, 48000, 16, audiotest::SinePcm16(440, 0.5, 48000, 100));
  Load({{"a", 0, 1.0f, 0, 0}, {"b", 0, 1.0f, 0, 0}, {"c", 0, 1.0f, 0, 5}}, {wave}, /*blankRecord=*/1);
  EXPECT_EQ(Audio_AssetCount(), 3);
  EXPECT_TRUE(Audio_Exists(0));
  EXPECT_FALSE(Audio_Exists(1));  // offset 0: empty slot
  EXPECT_TRUE(Audio_Exists(2));
  EXPECT_EQ(Audio_GetSound(3), nullptr);  // the asset count itself is out of range
  EXPECT_STREQ(Audio_GetName(0), "a");
  EXPECT_GT(Audio_GetSound(0)->alBuffer, 0);
  EXPECT_EQ(Audio_GetSound(2)->audioData, nullptr);  // audio index 5 of 1 entry
  // An empty slot answers 0, unlike the -1 of a full voice pool.
  EXPECT_EQ(Audio_PlaySimpleSound(1, 1, false), 0);
  // A sound without data still gets a voice id, but nothing plays.
  int voice = Audio_PlaySimpleSound(2, 1, false);
  EXPECT_GE(voice, 400001);
  EXPECT_FALSE(Audio_IsPlaying(voice));
}

TEST_F(AudioSystem, DamagedRecordsFailOnlyTheirSound) {
  std::string wave = audiotest::MakeWave(1, 48000, 16, audiotest::SinePcm16(440, 0.5, 48000, 100));
  image = BuildImage({{"a", 0, 1.0f, 0, 0}, {"b", 0, 1.0f, 0, 0}}, {wave});
  // Record 1 points past the image; the entry's length runs past the image.
  uint32_t bad = static_cast<uint32_t>(image.bytes.size() + 100);
  // Skips the count (4 bytes) and the offset of record 0 (4 bytes) to reach the offset of record
  // 1.
  std::memcpy(&image.bytes[image.sondOffset + 8], &bad, 4);
  ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
  EXPECT_NE(Audio_GetSound(0), nullptr);
  EXPECT_EQ(Audio_GetSound(1), nullptr);
  uint32_t entry;
  std::memcpy(&entry, &image.bytes[image.audoOffset + 4], 4);
  uint32_t huge = 0x7FFFFFF0;
  // An entry begins with its own length, so this changes the size and leaves the sample bytes
  // alone.
  std::memcpy(&image.bytes[entry], &huge, 4);
  ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
  EXPECT_EQ(Audio_GetSound(0)->audioData, nullptr);
  // A count that runs past the chunk damages the chunk itself.
  uint32_t many = 1000;
  // The chunk is 12 bytes, a count and two offsets, while 1000 records would need 4004.
  std::memcpy(&image.bytes[image.sondOffset], &many, 4);
  EXPECT_FALSE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
}

TEST_F(AudioSystem, VoiceIdsCountUpFromTheBase) {
  LoadDefault();
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), 400001);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), 400002);
  // Positioned and simple plays draw from the same id counter.
  EXPECT_EQ(Audio_PlaySoundAt(0, 1, 2, 3, 1, 100, 1, false, 1), 400003);
  EXPECT_TRUE(Audio_IsPlaying(400003));
  // The query takes a sound index as well as a voice id: sound 0 has voices, sound 1 was never
  // played.
  EXPECT_TRUE(Audio_IsPlaying(0));
  EXPECT_FALSE(Audio_IsPlaying(1));
}

TEST_F(AudioSystem, FullPoolStealsTheLowestPriorityBelowTheRequest) {
  LoadDefault();
  for (int i = 0; i < 128; ++i) ASSERT_GT(Audio_PlaySimpleSound(0, 5, true), 0) << i;
  EXPECT_EQ(Audio_VoiceCount(), 128);
  // An equal priority is not enough to steal a voice: 5 against 5 is refused.
  EXPECT_EQ(Audio_PlaySimpleSound(0, 5, true), -1);
  std::vector<CAudioVoice*>& voices = Audio_State().voices;
  voices[7]->priority = 2;
  voices[9]->priority = 2;
  int id = Audio_PlaySimpleSound(0, 6, true);
  EXPECT_GT(id, 0);
  EXPECT_EQ(voices[7]->voiceId, id);  // earliest of the lowest
  // A soft-stopping voice is taken before anything else.
  Audio_StopSound(voices[100]->voiceId);
  // voices[9] still has priority 2 and would lose to this request of 3, yet the stopping voice of
  // priority 5 is the one taken.
  id = Audio_PlaySimpleSound(0, 3, true);
  EXPECT_EQ(voices[100]->voiceId, id);
  EXPECT_EQ(Audio_VoiceCount(), 128);
}

TEST_F(AudioSystem, FinishedVoiceIsReusedBeforeTheTableGrows) {
  LoadDefault();
  for (int i = 0; i < 5; ++i) {
    int id = Audio_PlaySimpleSound(1, 1, false);
    EXPECT_TRUE(Audio_IsPlaying(id));
    // 1600 frames at 48 kHz are about 33 ms, well past the sound's 480 frames. No tick is needed
    // for the voice to count as finished.
    dev.MixFloat(1600);  // the 10 ms sound plays out
    EXPECT_FALSE(Audio_IsPlaying(id));
  }
  EXPECT_EQ(Audio_VoiceCount(), 1);
}

TEST_F(AudioSystem, SoftStopMutesAtOnceAndStopsOnTheSecondTick) {
  LoadDefault();
  int id = Audio_PlaySimpleSound(0, 1, true);
  // Keep the pointer now, because the id can no longer be looked up once the stop is asked for.
  CAudioVoice* v = Audio_FindVoice(id);
  ASSERT_NE(v, nullptr);
  Audio_StopSound(id);
  EXPECT_FALSE(Audio_IsPlaying(id));
  EXPECT_EQ(Audio_FindVoice(id), nullptr);
  std::vector<float> out = dev.MixFloat(16);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  Audio_Tick();
  // The id is already gone for callers, but the source runs on through the first tick.
  EXPECT_EQ(SourceState(v), AL_PLAYING);
  Audio_Tick();
  EXPECT_EQ(SourceState(v), AL_STOPPED);
  EXPECT_FALSE(v->active);
}

TEST_F(AudioSystem, PausedSoundCountsAsPlaying) {
  LoadDefault();
  int id = Audio_PlaySimpleSound(0, 1, false);
  // Pausing by sound index reaches the voice, which is then queried by its own id.
  Audio_PauseSound(0);
  EXPECT_TRUE(Audio_IsPaused(id));
  EXPECT_TRUE(Audio_IsPlaying(id));
  dev.MixFloat(1600);
  Audio_ResumeAll();
  EXPECT_FALSE(Audio_IsPaused(0));
  EXPECT_EQ(SourceState(Audio_FindVoice(id)), AL_PLAYING);
}

TEST_F(AudioSystem, ExistsAnswersByIdRange) {
  LoadDefault();
  struct Case {
    int id;
    bool exists;
  } cases[] = {{0, true}, {2, true}, {3, false}, {-1, false}, {100000, false},
               {200000, true}, {299999, true}, {399999, true}, {400001, false}};
  for (const Case& c : cases) EXPECT_EQ(Audio_Exists(c.id), c.exists) << c.id;
}

TEST_F(AudioSystem, ChannelCountRoundsUp) {
  LoadDefault();
  struct Case {
    // The result does not simply grow with the request: 7 gives 10 sources, while 8 gives 8.
    int asked, sources;
  } cases[] = {{5, 6}, {7, 10}, {1, 4}, {2, 4}, {8, 8}};
  for (const Case& c : cases) {
    Audio_SetChannelCount(c.asked);
    EXPECT_EQ(Audio_GetChannelCount(), c.sources) << c.asked;
    EXPECT_EQ(static_cast<int>(Audio_State().sources.size()), c.sources);
  }
  int id = Audio_PlaySimpleSound(0, 1, true);
  EXPECT_TRUE(Audio_IsPlaying(id));
}

TEST_F(AudioSystem, FadesAndGainsApplyOnTheTick) {
  os::VirtualClock clock;
  // The clock lives on this test's stack, so it must be taken out again before the test returns.
  os::SetClock(&clock);
  LoadDefault();
  int id = Audio_PlaySimpleSound(2, 1, true);  // sound gain 0.5
  CAudioVoice* v = Audio_FindVoice(id);
  Audio_Tick();
  v->fadeStartGain = 1.0f;
  v->fadeTargetGain = 0.0f;
  v->fadeStartTime = clock.NowMicros();
  // The fade runs from 1 to 0 over 1,000,000 microseconds, so after 250,000 the gain is 1 - 0.25 =
  // 0.75.
  v->fadeEndTime = clock.NowMicros() + 1000000;
  clock.Advance(250000);
  Audio_Tick();
  EXPECT_FLOAT_EQ(v->gain, 0.75f);
  ALCsource* s = AL_FindSource(dev.context, Audio_State().sources[v->sourceIndex]);
  // The voice keeps the fade gain alone; the source gets it times the sound's volume, 0.75 * 0.5 =
  // 0.375.
  EXPECT_FLOAT_EQ(s->gain, 0.375f);
  clock.Advance(1000000);
  Audio_Tick();
  EXPECT_FLOAT_EQ(v->gain, 0.0f);
  // The clock is now past the end, so the gain rests on its target and a zero end time marks that
  // no fade is running.
  EXPECT_EQ(v->fadeEndTime, 0);
  os::SetClock(nullptr);
}

TEST_F(AudioSystem, NoAudioRefusesEverything) {
  LoadDefault();
  Audio_SetNoAudio(true);
  EXPECT_EQ(Audio_PlaySimpleSound(0, 1, false), -1);
  EXPECT_FALSE(Audio_Exists(0));
  EXPECT_FALSE(Audio_IsPlaying(0));
  // TearDown clears this flag only after Audio_Quit, so clearing it here lets the shutdown run
  // with audio allowed.
  Audio_SetNoAudio(false);
}
