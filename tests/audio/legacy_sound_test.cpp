// The legacy sound layer as a game on it sees it: the table read from SOND and AUDO,
// samples played on four sources in turn, fades counted in frames, the errors of missing
// sounds, and music handed to the MCI stand-in by file name.
#include <gtest/gtest.h>

#include "audio/sound_legacy.h"
#include "audio_fixture.h"
#include "core/run_state.h"
#include "datafile/mpeg_audio.h"
#include "files/loadsave.h"
#include "platform/mci.h"
#include "platform/platform_services.h"

using audiotest::AudioFixture;
using audiotest::Call;
using audiotest::Do;
using audiotest::Num;
using audiotest::Real;
using audiotest::Text;
using audiotest::Tone;

namespace {

std::string LastError() { return Error_LastText(); }

class LegacySound : public AudioFixture {
protected:
  testsupport::TempDir dir;
  testsupport::TempDir saves;
  std::string mp3;

  void SetUp() override {
    AudioFixture::SetUp();
    // The music files sit in the game's folder, as a game ships them.
    LoadSave_SetGameDataPath(dir.file("data.win"));
    LoadSave_SetSaveDirectory(saves.path());
    Audio_SetEnabled(false);
    SoundSlot_Reset();
    MCI_InstallOutput();
    g_GameClock.target = 0;
    g_FrameTiming.targetRate = 30;
    mp3 = dir.file("tune.mp3");
    const std::vector<uint8_t> bytes = datafile::BuildMpegTone(250);
    testsupport::WriteFile(mp3, std::string(bytes.begin(), bytes.end()));
    // 0: a preloaded sample at volume 0.8; 1: a sample loaded on first use; 2: empty;
    // 3: MP3 music; 4: MIDI music whose MP3 of the same stem plays.
    image = audiotest::BuildImage({{"snd_ping", 0, 0.8f, 1, 0, "ping.wav", ".wav"},
                                   {"snd_late", 0, 1.0f, 0, 1, "late.wav", ".wav"},
                                   {"snd_song", 1, 1.0f, 0, -1, mp3, ".mp3"},
                                   {"snd_midi", 1, 1.0f, 0, -1, dir.file("tune.mid"), ".mid"}},
                                  {Tone(440, 0.5, 48000), Tone(660, 0.5, 4800)});
    ASSERT_TRUE(Sound_Init(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
    ASSERT_TRUE(Wave_Init(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size()));
    Sound_PrepareAll();
  }
  void TearDown() override {
    MCI_StopMP3();
    platform::Mci_CloseAll();
    Platform_SetServices(PlatformServices_Default());
    SoundSlot_Reset();
    Sound_Clear();
    g_FrameTiming.targetRate = 60;
    LoadSave_Reset();
    AudioFixture::TearDown();
  }
  int SourceState(int source) {
    int state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
  }
  // The gain the source was given (AL_GAIN reads back the mixer's ramped gain).
  float SourceGain(int source) { return AL_FindSource(dev.context, source)->gain; }
};

}  // namespace

TEST_F(LegacySound, TheTableFollowsSondAndAudo) {
  EXPECT_EQ(Sound_Count(), 4);
  EXPECT_STREQ(Sound_Name(1), "snd_late");
  EXPECT_STREQ(Sound_Name(9), "<undefined>");
  EXPECT_EQ(Sound_FindByName("snd_song"), 2);
  EXPECT_EQ(Sound_FindByName("SND_SONG"), -1);
  const CSound* ping = Sound_Find(0);
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->fileType, ".wav");
  EXPECT_DOUBLE_EQ(ping->volume, static_cast<double>(0.8f));
  EXPECT_TRUE(ping->preload);
  EXPECT_GE(ping->slot, 0);  // prepared
  EXPECT_EQ(Sound_Find(1)->slot, -1);  // loaded on first use
  EXPECT_EQ(Sound_Find(2)->kind, 1);
  EXPECT_TRUE(Sound_Exists(3));
  // Music takes a slot without samples.
  EXPECT_GE(Sound_Find(2)->GetSoundId(), 0);
  EXPECT_EQ(SoundSlot_NextSource(Sound_Find(2)->slot), 0);
  // The pan, effect and 3D rows change nothing audible but load the sound.
  Do("sound_pan", {1, 0.5});
  EXPECT_GE(Sound_Find(1)->slot, 0);

  EXPECT_TRUE(Sound_Delete(3));
  EXPECT_FALSE(Sound_Exists(3));
  EXPECT_FALSE(Sound_Delete(3));
  EXPECT_EQ(Sound_Add("no such file.wav", 0, true), -1);
  EXPECT_EQ(Sound_Count(), 5);
  EXPECT_STREQ(Sound_Name(4), "no such file.wav");
}

TEST_F(LegacySound, ASoundPlaysOnItsFourSourcesInTurn) {
  const int slot = Sound_Find(0)->slot;
  SoundHardware_Tick();  // the prepared sound's volume lands on the first tick
  std::vector<int> used;
  for (int i = 0; i < 5; ++i) {
    used.push_back(SoundSlot_NextSource(slot));
    Do("sound_play", {0});
  }
  EXPECT_EQ(used[4], used[0]);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(used[i], used[j]);
  EXPECT_EQ(SourceState(used[0]), AL_PLAYING);
  EXPECT_FLOAT_EQ(SourceGain(used[0]), 0.8f);
  EXPECT_GT(MixEnergy(4800).first, 1.0);
  EXPECT_EQ(Num("sound_isplaying", {0}), 1);
  Do("sound_stop", {0});
  EXPECT_EQ(Num("sound_isplaying", {0}), 0);
  // The master volume applies to the next play.
  Do("sound_global_volume", {0.5});
  Do("sound_play", {0});
  EXPECT_FLOAT_EQ(SourceGain(used[1]), 0.4f);
  Do("sound_stop_all");
  EXPECT_EQ(SourceState(used[1]), AL_STOPPED);
}

TEST_F(LegacySound, FadesCountInFramesAndLeaveTheStoredVolume) {
  const int slot = Sound_Find(1)->GetSoundId();
  SoundHardware_Tick();  // the load's own one-tick volume step
  // 1,000 ms at 30 frames a second (33 ms each) take 30 ticks; 0 ms takes one.
  Do("sound_fade", {1, 0.0, 1000});
  EXPECT_EQ(SoundSlot_FadeTicksLeft(slot), 30);
  for (int i = 0; i < 15; ++i) SoundHardware_Tick();
  EXPECT_NEAR(SoundSlot_Volume(slot), 0.5f, 1e-4);
  for (int i = 0; i < 15; ++i) SoundHardware_Tick();
  EXPECT_NEAR(SoundSlot_Volume(slot), 0.0f, 1e-4);
  EXPECT_DOUBLE_EQ(Sound_Find(1)->volume, 1.0);
  Do("sound_fade", {1, 0.25, 0});
  EXPECT_EQ(SoundSlot_FadeTicksLeft(slot), 1);
  // sound_play brings the stored volume back over one tick.
  Do("sound_play", {1});
  SoundHardware_Tick();
  EXPECT_NEAR(SoundSlot_Volume(slot), 1.0f, 1e-4);
  // sound_volume stores the new volume, and a playing source follows it on the tick.
  Do("sound_volume", {1, 0.3});
  EXPECT_DOUBLE_EQ(Sound_Find(1)->volume, 0.3);
  SoundHardware_Tick();
  int playing = 0;
  for (int i = 0; i < 4 && !playing; ++i) {
    const int src = SoundSlot_NextSource(slot);
    if (SourceState(src) == AL_PLAYING) playing = src;
    Do("sound_play", {1});
  }
  ASSERT_NE(playing, 0);
  EXPECT_NEAR(SourceGain(playing), 0.3f, 1e-4);
}

TEST_F(LegacySound, MissingSoundsRaiseTheErrorButIsPlayingOnlyAnswersZero) {
  Do("sound_play", {9});
  EXPECT_NE(LastError().find("Sound does not exist."), std::string::npos) << LastError();
  Error_ResetState();
  g_Error.headless = true;
  EXPECT_EQ(Num("sound_isplaying", {9}), 0);
  EXPECT_FALSE(g_Error.errorOccurred);
  // Under "-noaudio" nothing happens, but sound_stop still checks its argument's kind.
  Audio_SetNoAudio(true);
  Do("sound_play", {9});
  EXPECT_FALSE(g_Error.errorOccurred);
  RValue r = Call("sound_stop", {Text("abc")});
  RValue_Free(&r);
  EXPECT_NE(LastError().find("sound_stop argument 1 incorrect type"), std::string::npos) << LastError();
  Audio_SetNoAudio(false);
}

TEST_F(LegacySound, MusicPlaysThroughMciByItsFileName) {
  Do("sound_play", {2});
  EXPECT_EQ(MCI_MusicAlias(), 1);
  EXPECT_TRUE(MCI_IsPlayingMP3());
  EXPECT_EQ(Num("sound_isplaying", {2}), 1);
  EXPECT_EQ(MCI_Command("status MediaFile1 volume"), "1000");
  EXPECT_GT(MixEnergy(4800).first, 1.0);  // heard through the AL layer
  // A MIDI name plays the MP3 of its stem; the first file is stopped and closed first,
  // which gives its alias number back.
  Do("sound_loop", {3});
  EXPECT_EQ(MCI_MusicAlias(), 1);
  EXPECT_EQ(platform::Mci_OpenCount(), 1);
  EXPECT_EQ(Num("sound_isplaying", {3}), 1);
  EXPECT_EQ(Num("sound_isplaying", {2}), 0);
  // The music's volume fades on the ticks, through any sound with a music slot (a MIDI
  // sound has none: it holds no data).
  Do("sound_fade", {3, 0.5, 66});
  EXPECT_EQ(Sound_Find(3)->slot, -1);
  Do("sound_fade", {2, 0.5, 66});
  SoundHardware_Tick();
  SoundHardware_Tick();
  EXPECT_EQ(MCI_Command("status MediaFile1 volume"), "500");
  Do("sound_stop", {3});
  EXPECT_EQ(MCI_MusicAlias(), 0);
  EXPECT_EQ(platform::Mci_OpenCount(), 0);
  // A name that could add words to the command is refused before MCI sees it.
  audiotest::DebugLog log;
  MCI_PlayMP3("x.mp3\" alias other", false);
  EXPECT_EQ(MCI_MusicAlias(), 0);
  EXPECT_TRUE(log.Has("error opening mp3 file")) << log.Text();
}

// Long music plays from a few short buffers refilled on the sound tick: what the clip
// holds stays a small fraction of the file's samples, and it is still heard long after
// what the first buffers held has played.
TEST_F(LegacySound, LongMusicStreamsThroughAFewBuffersRefilledOnTheTick) {
  const std::vector<uint8_t> bytes = datafile::BuildMpegTone(3750);  // 30 s at 48 kHz
  testsupport::WriteFile(dir.file("long.mp3"), std::string(bytes.begin(), bytes.end()));
  MCI_PlayMP3("long.mp3", false);
  ASSERT_EQ(platform::Mci_OpenCount(), 1);
  const int64_t whole = int64_t{3750} * 384 * 2;
  EXPECT_GT(MCI_ClipSampleBytes(), 0);
  EXPECT_LT(MCI_ClipSampleBytes(), whole / 8);
  // Four seconds of output, a frame's worth at a time, the tick in between: the last
  // second lies well past what the first buffers held.
  double energy = 0;
  for (int i = 0; i < 240; ++i) {
    MCI_TickOutput();
    const auto e = MixEnergy(800);
    if (i >= 180) energy += e.first;
  }
  EXPECT_GT(energy, 1.0);
  EXPECT_LT(MCI_ClipSampleBytes(), whole / 8);
  MCI_StopMP3();
}

// Music is opened through the file layer like any file a game names: a file outside the
// game's folder and its save area is refused, whatever its name looks like.
TEST_F(LegacySound, MusicOutsideTheGameFolderAndTheSaveAreaIsRefused) {
  testsupport::TempDir elsewhere;
  const std::vector<uint8_t> bytes = datafile::BuildMpegTone(250);
  testsupport::WriteFile(elsewhere.file("tune.mp3"), std::string(bytes.begin(), bytes.end()));
  struct Case {
    std::string name;
    bool opens;
  } cases[] = {
      {"tune.mp3", true},                        // the game's folder
      {mp3, true},                               // the same file by its full path
      {elsewhere.file("tune.mp3"), false},       // another folder
      {"../" + std::string(elsewhere.path().substr(elsewhere.path().rfind('/') + 1)) + "/tune.mp3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    audiotest::DebugLog log;
    MCI_PlayMP3(c.name.c_str(), false);
    EXPECT_EQ(platform::Mci_OpenCount(), c.opens ? 1 : 0);
    EXPECT_EQ(log.Has("error opening mp3 file"), !c.opens) << log.Text();
    MCI_StopMP3();
    platform::Mci_CloseAll();
  }
}
