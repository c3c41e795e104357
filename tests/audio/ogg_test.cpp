// Ogg Vorbis: the whole decode against the reference decoder (oggdec), and the streaming
// threads against the whole decode. Fixtures are encoded at test time with oggenc.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <cmath>
#include <thread>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "audio/audio_ogg.h"
#include "audio_test_util.h"
#include "files/loadsave.h"
#include "support/run_program.h"
#include "support/test_support.h"

namespace {

// A streaming source is playing with both of its blocks queued and none used up: mixing
// now cannot overtake the thread that refills it.
bool StreamAhead(int src) {
  int state = 0, processed = 0, queued = 0;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
  alGetSourcei(src, AL_BUFFERS_QUEUED, &queued);
  return state == AL_PLAYING && processed == 0 && queued >= 2;
}

// The PCM bytes of a WAVE file's "data" chunk.
std::string WaveData(const std::string& wav) {
  size_t at = 12;
  while (at + 8 <= wav.size()) {
    uint32_t size;
    std::memcpy(&size, wav.data() + at + 4, 4);
    if (wav.compare(at, 4, "data") == 0) return wav.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  return "";
}

class Ogg : public ::testing::Test {
protected:
  testsupport::TempDir dir;
  std::string ogg, reference;
  int channels = 1;

  // A chord of sines, encoded to Ogg and decoded back by the reference decoder.
  void Encode(int chans, int frames) {
    channels = chans;
    std::string pcm;
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < chans; ++c) {
        double v = 0.3 * std::sin(2 * M_PI * 440 * i / 48000.0) + 0.2 * std::sin(2 * M_PI * (660 + 220 * c) * i / 48000.0);
        audiotest::PutU16(pcm, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
      }
    testsupport::WriteFile(dir.file("in.wav"), audiotest::MakeWave(chans, 48000, 16, pcm));
    if (testsupport::RunProgram({"oggenc", "-Q", "-o", dir.file("x.ogg"), dir.file("in.wav")}, nullptr) != 0 ||
        testsupport::RunProgram({"oggdec", "-Q", "-o", dir.file("ref.wav"), dir.file("x.ogg")}, nullptr) != 0)
      GTEST_SKIP() << "oggenc/oggdec (vorbis-tools) are needed to make the fixtures";
    ogg = testsupport::ReadFile(dir.file("x.ogg"));
    reference = WaveData(testsupport::ReadFile(dir.file("ref.wav")));
  }
};

}  // namespace

TEST_F(Ogg, WholeDecodeMatchesTheReferenceDecoder) {
  for (int chans : {1, 2}) {
    SCOPED_TRACE(chans);
    Encode(chans, 30000);
    if (IsSkipped()) return;
    audiotest::TestDevice dev;
    CAudioSound sound;
    sound.name = "chord";
    sound.compressedData = reinterpret_cast<const uint8_t*>(ogg.data());
    sound.compressedLength = static_cast<int>(ogg.size());
    int buffer = DecompressOgg(&sound);
    ASSERT_GT(buffer, 0);
    ALCbuffer* b = AL_FindBuffer(dev.context, buffer);
    EXPECT_EQ(b->format, chans == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
    EXPECT_EQ(b->frequency, 48000);
    ASSERT_EQ(static_cast<size_t>(b->size), reference.size());
    const int16_t* ours = reinterpret_cast<const int16_t*>(b->data);
    const int16_t* ref = reinterpret_cast<const int16_t*>(reference.data());
    int worst = 0;
    for (size_t i = 0; i < reference.size() / 2; ++i) worst = std::max(worst, std::abs(ours[i] - ref[i]));
    // The fixed-point decoder may round a sample one step away from the float one.
    EXPECT_LE(worst, 1);
    alDeleteBuffers(1, &buffer);  // frees the decoded block it owns
    Audio_Ogg().GetSoundInfo(&sound);
    EXPECT_EQ(sound.sampleRate, 48000);
    EXPECT_EQ(sound.channels, chans);
    EXPECT_EQ(sound.totalFrames, static_cast<int64_t>(reference.size() / (2 * chans)));
    EXPECT_NEAR(sound.length, 30000 / 48000.0, 1e-4);
  }
}

TEST_F(Ogg, BrokenStreamDecodesToNothing) {
  audiotest::TestDevice dev;
  std::string junk(4096, 'x');
  CAudioSound sound;
  sound.compressedData = reinterpret_cast<const uint8_t*>(junk.data());
  sound.compressedLength = static_cast<int>(junk.size());
  EXPECT_EQ(DecompressOgg(&sound), 0);
  sound.compressedLength = 0;
  EXPECT_EQ(DecompressOgg(&sound), 0);
}

TEST_F(Ogg, StreamedPlaybackGivesTheSamplesOfTheWholeDecode) {
  Encode(1, 40000);  // longer than two 16 KiB halves
  if (IsSkipped()) return;
  audiotest::TestDevice dev;
  Audio_SetNoAudio(false);
  Audio_SetEnabled(true);
  audiotest::Image image = audiotest::BuildImage({{"chord", 102, 1.0f, 0, 0}}, {ogg});
  ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
  ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
  Audio_Init(nullptr);
  Audio_PrepareSounds();
  CAudioSound* sound = Audio_GetSound(0);
  ASSERT_TRUE(sound->compressed);
  int whole = DecompressOgg(sound);
  ALCbuffer* wb = AL_FindBuffer(dev.context, whole);
  std::vector<int16_t> expected(reinterpret_cast<const int16_t*>(wb->data),
                                reinterpret_cast<const int16_t*>(wb->data) + wb->size / 2);

  int voice = Audio_PlaySimpleSound(0, 1, false);
  ASSERT_GT(voice, 0);
  CAudioVoice* v = Audio_FindVoice(voice);
  ASSERT_NE(v, nullptr);
  int src = Audio_State().sources[v->sourceIndex];
  std::vector<float> heard;
  for (int guard = 0; guard < 20000; ++guard) {
    // Mix only while the stream thread has refilled everything the last mix used up (both
    // halves queued, but for the last one), so the capture never depends on scheduling.
    int state = 0, processed = 0, queued = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(src, AL_BUFFERS_QUEUED, &queued);
    if (!Audio_Ogg().ChannelActive(v->sourceIndex)) break;
    bool lastHalf = heard.size() + 8192 >= expected.size();
    if (state != AL_PLAYING || processed != 0 || queued == 0 || (queued < 2 && !lastHalf)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    std::vector<float> out = dev.MixFloat(1024);
    for (size_t i = 0; i < out.size(); i += 2) heard.push_back(out[i]);
  }
  ASSERT_GE(heard.size(), expected.size() - 1);
  // The last frame of a stream is not heard (the step that reaches the end drops it).
  for (size_t i = 0; i + 1 < expected.size(); ++i)
    ASSERT_NEAR(heard[i], expected[i] / 32768.0f * 0.70710678f, 1e-6) << i;
  for (size_t i = expected.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0.0f) << i;
  Audio_Tick();  // the stream has ended: its voice is released
  EXPECT_FALSE(Audio_IsPlaying(voice));
  alDeleteBuffers(1, &whole);
  Audio_Quit();
  Audio_SetEnabled(false);
}

TEST_F(Ogg, FileStreamsPlayFromTheGameFolderAndMissingFilesReleaseTheirVoice) {
  Encode(2, 20000);
  if (IsSkipped()) return;
  LoadSave_SetGameDataPath(dir.file("data.win"));
  audiotest::TestDevice dev;
  Audio_SetNoAudio(false);
  Audio_SetEnabled(true);
  audiotest::Image image = audiotest::BuildImage(
      {{"music", 1, 1.0f, 0, 0, "x.ogg"}, {"gone", 1, 1.0f, 0, 0, "missing.ogg"}}, {"-"});
  ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
  ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
  Audio_Init(nullptr);
  Audio_PrepareSounds();

  // A file that is not in the game's folder is refused at once.
  EXPECT_GT(Audio_PlaySimpleSound(1, 1, false), 0);
  EXPECT_FALSE(Audio_IsPlaying(1));

  int voice = Audio_PlaySimpleSound(0, 1, true);
  CAudioVoice* v = Audio_FindVoice(voice);
  ASSERT_NE(v, nullptr);
  int src = Audio_State().sources[v->sourceIndex];
  auto waitState = [&](int want) {
    for (int i = 0; i < 5000; ++i) {
      int state = 0;
      alGetSourcei(src, AL_SOURCE_STATE, &state);
      if (state == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  ASSERT_TRUE(waitState(AL_PLAYING));
  int queued = 0;
  alGetSourcei(src, AL_BUFFERS_QUEUED, &queued);
  EXPECT_EQ(queued, 2);
  std::vector<float> out = dev.MixFloat(256);
  float energy = 0;
  for (float f : out) energy += f * f;
  EXPECT_GT(energy, 1.0f);

  // The file vanishes between its lookup and the stream's start: the voice is let go.
  Audio_StopSound(voice);
  Audio_Tick();
  Audio_Tick();
  CAudioSound* music = Audio_GetSound(0);
  music->resolvedPath = dir.file("deleted.ogg");
  voice = Audio_PlaySimpleSound(0, 1, false);
  EXPECT_TRUE(Audio_IsPlaying(voice));
  bool released = false;
  for (int i = 0; i < 5000 && !released; ++i) {
    Audio_Tick();
    released = !Audio_IsPlaying(voice);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(released);
  Audio_Quit();
  Audio_SetEnabled(false);
  LoadSave_Reset();
}

TEST_F(Ogg, StreamingVoicesAreStolenOnlyForOggSounds) {
  Encode(1, 4800);
  if (IsSkipped()) return;
  audiotest::TestDevice dev;
  Audio_SetNoAudio(false);
  Audio_SetEnabled(true);
  std::string wave = audiotest::MakeWave(1, 48000, 16, audiotest::SinePcm16(440, 0.5, 48000, 4800));
  audiotest::Image image = audiotest::BuildImage({{"ogg", 102, 1.0f, 0, 0}, {"wave", 0, 1.0f, 0, 1}}, {ogg, wave});
  ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
  ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
  Audio_Init(nullptr);
  Audio_PrepareSounds();
  Audio_SetChannelCount(4);
  for (int i = 0; i < 4; ++i) ASSERT_GT(Audio_PlaySimpleSound(0, 1, true), 0);
  EXPECT_EQ(Audio_PlaySimpleSound(1, 10, false), -1);  // a wave never takes a stream's voice
  int id = Audio_PlaySimpleSound(0, 10, true);
  EXPECT_GT(id, 0);
  EXPECT_EQ(Audio_State().voices[0]->voiceId, id);
  Audio_Quit();
  Audio_SetEnabled(false);
}

// The play position of a stream counts the blocks its channel has played and the place in
// the one playing: it follows the mix frame for frame, across refills; a looping voice
// wraps at the sound's length.
class OggTrackPosition : public Ogg, public ::testing::WithParamInterface<bool> {};

TEST_P(OggTrackPosition, FollowsTheMix) {
  const bool loop = GetParam();
  Encode(2, 96000);  // two seconds of stereo: several 16 KiB blocks
  if (IsSkipped()) return;
  audiotest::TestDevice dev;
  Audio_SetNoAudio(false);
  Audio_SetEnabled(true);
  audiotest::Image image = audiotest::BuildImage({{"chord", 102, 1.0f, 0, 0}}, {ogg});
  ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
  ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
  Audio_Init(nullptr);
  Audio_PrepareSounds();
  const double voice = audiotest::Num("audio_play_sound", {0, 1, loop ? 1.0 : 0.0});
  CAudioVoice* v = Audio_FindVoice(static_cast<int>(voice));
  ASSERT_NE(v, nullptr);
  int src = Audio_State().sources[v->sourceIndex];
  // Past the end and well into the second round when looping.
  const int until = loop ? 144000 : 72000;
  int mixed = 0, checks = 0;
  for (int guard = 0; guard < 40000 && mixed < until; ++guard) {
    // Mix only while both blocks are queued, so the stream thread never falls behind.
    if (!StreamAhead(src)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    const double expected = std::fmod(mixed / 48000.0, 2.0);
    // Right at the wrap the two ends of the sound are the same place.
    const double got = audiotest::Num("audio_sound_get_track_position", {voice});
    EXPECT_NEAR(std::fmod(got + 1e-3, 2.0) - 1e-3, expected, 1e-4) << mixed;
    ++checks;
    dev.MixFloat(1000);
    mixed += 1000;
  }
  EXPECT_GT(checks, 50);
  EXPECT_GE(mixed, until);
  EXPECT_NEAR(audiotest::Num("audio_sound_length", {0}), 2.0, 1e-4);
  Audio_Quit();
  Audio_SetEnabled(false);
}

INSTANTIATE_TEST_SUITE_P(OnceAndLooping, OggTrackPosition, ::testing::Bool());

// ---- sync groups ---------------------------------------------------------------------------

namespace {

class OggSyncGroup : public Ogg {
protected:
  std::unique_ptr<audiotest::TestDevice> dev;
  audiotest::Image image;

  // Sounds 0 and 1: the chord compressed (half gain each); 2: a PCM tone.
  void Start() {
    dev = std::make_unique<audiotest::TestDevice>();
    Audio_SetNoAudio(false);
    Audio_SetEnabled(true);
    image = audiotest::BuildImage({{"a", 102, 0.5f, 0, 0}, {"b", 102, 0.5f, 0, 0}, {"tone", 0, 1.0f, 0, 1}},
                                  {ogg, audiotest::MakeWave(1, 48000, 16, std::string(200, '\0'))});
    ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
    ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
    Audio_Init(nullptr);
    Audio_PrepareSounds();
  }
  void TearDown() override {
    Audio_Quit();
    Audio_SetEnabled(false);
    dev.reset();
  }
};

}  // namespace

TEST_F(OggSyncGroup, TwoMembersStaySampleAlignedInOneMix) {
  Encode(1, 40000);
  if (IsSkipped()) return;
  Start();
  int whole = DecompressOgg(Audio_GetSound(0));
  ALCbuffer* wb = AL_FindBuffer(dev->context, whole);
  std::vector<int16_t> expected(reinterpret_cast<const int16_t*>(wb->data),
                                reinterpret_cast<const int16_t*>(wb->data) + wb->size / 2);

  const int group = static_cast<int>(Audio_CreateSyncGroup(false));
  EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), 0);
  EXPECT_EQ(Audio_PlayInSyncGroup(group, 1), 1);
  Audio_StartSyncGroup(group);
  EXPECT_TRUE(Audio_SyncGroupIsPlaying(group));
  const int src = dev->context->sources.back()->id;  // the group's own source
  std::vector<float> heard;
  for (int guard = 0; guard < 20000 && heard.size() < 3 * 8192; ++guard) {
    if (!StreamAhead(src)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    std::vector<float> out = dev->MixFloat(1024);
    for (size_t i = 0; i < out.size(); i += 2) heard.push_back(out[i]);
  }
  ASSERT_GE(heard.size(), 3u * 8192);
  // Half of each member, in step, adds up to the whole decode (each half truncated).
  double scale = 0;
  size_t peak = 0;
  for (size_t i = 0; i < 3 * 8192; ++i)
    if (std::abs(expected[i]) > std::abs(expected[peak])) peak = i;
  scale = heard[peak] / expected[peak];
  for (size_t i = 0; i < 3 * 8192; ++i) ASSERT_NEAR(heard[i], expected[i] * scale, 2.5 * std::fabs(scale)) << i;
  // Two halves were queued at the start; the position counts them.
  EXPECT_GT(Audio_SyncGroupGetTrackPos(group), 3 * 8192 / 48000.0f);
  alDeleteBuffers(1, &whole);
  Audio_StopSyncGroup(group);
  EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));
  Audio_DestroySyncGroup(group);
  EXPECT_EQ(Audio_SyncGroupGetTrackPos(group), -1.0f);
}

TEST_F(OggSyncGroup, MembersAreCheckedAndAGroupHoldsThirtyTwo) {
  Encode(1, 4000);
  if (IsSkipped()) return;
  Start();
  audiotest::DebugLog log;
  const int group = Audio_CreateSyncGroup(true);
  // No members yet: a play does nothing.
  Audio_StartSyncGroup(group);
  EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));
  EXPECT_EQ(Audio_PlayInSyncGroup(group, 2), -1);
  EXPECT_TRUE(log.Has("Error: cannot play uncompressed sounds in a sync group\n"));
  EXPECT_EQ(Audio_PlayInSyncGroup(group, 9), -1);
  EXPECT_TRUE(log.Has("Error: no sound exists for soundid 9\n"));
  EXPECT_EQ(Audio_PlayInSyncGroup(group + 5, 0), 0);  // no such group
  for (int i = 0; i < 32; ++i) EXPECT_EQ(Audio_PlayInSyncGroup(group, i % 2), i);
  EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), 32);
  EXPECT_TRUE(log.Has("Too many sounds added to sync group, not adding this one.\n"));
  Audio_StartSyncGroup(group);
  Audio_StartSyncGroup(group);
  // The second request reaches a playing source and is refused on the group's thread.
  // The loop ends as soon as the thread answers; the bound only matters on a slow machine.
  for (int i = 0; i < 2000 && !log.Has("OggSyncThread already playing"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Audio_StartSyncGroup(group);
    Audio_Tick();
  }
  EXPECT_TRUE(log.Has("OggSyncThread already playing, ignoring new play request\n")) << log.Text();
  EXPECT_TRUE(Audio_SyncGroupIsPlaying(group));
}

TEST_F(OggSyncGroup, StreamsAreFoundByNameAndGoOnceDestroyed) {
  Encode(1, 4000);
  if (IsSkipped()) return;
  Start();
  audiotest::DebugLog log;
  LoadSave_SetGameDataPath(dir.file("data.win"));
  EXPECT_EQ(Audio_CreateStream("nothing.ogg"), -1);
  EXPECT_TRUE(log.Has("audio_create_stream : could not file file 'nothing.ogg'\n"));
  const int id = Audio_CreateStream("x.ogg");
  EXPECT_EQ(id, 300000);
  EXPECT_TRUE(log.Has("create stream 300000\n"));
  EXPECT_EQ(Audio_GetSound(id)->resolvedPath, dir.file("x.ogg"));
  const int group = Audio_CreateSyncGroup(false);
  EXPECT_EQ(Audio_PlayInSyncGroup(group, id), 0);
  Audio_DestroySyncGroup(group);
  EXPECT_EQ(Audio_DestroyStream(id), 1);
  EXPECT_EQ(Audio_GetSound(id), nullptr);
  EXPECT_EQ(Audio_DestroyStream(300007), -1);
  EXPECT_EQ(Audio_DestroyStream(5), -1);
  EXPECT_TRUE(log.Has("audio_destroy_stream : Invalid stream id: 5\n"));
  Audio_Tick();  // nothing plays it: the record goes and its slot is free again
  EXPECT_EQ(Audio_CreateStream("x.ogg"), 300000);
  LoadSave_Reset();
}
