// Audio groups: group files read from the game's folder and prepared on their load thread,
// the loaded event, unloading once the group's sounds are quiet, and group files that are
// damaged or missing (each fails its own load, with a log line, and nothing else).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <unistd.h>

#include "audio_fixture.h"
#include "datafile/audio_group.h"
#include "files/async_queue.h"
#include "files/loadsave.h"
#include "support/test_support.h"

using audiotest::AudioFixture;
using audiotest::Bytes;
using audiotest::Do;
using audiotest::Num;
using audiotest::Str;
using audiotest::Tone;

namespace {

struct Delivered {
  int event;
  std::string type;
  double groupId;
};
std::vector<Delivered> g_delivered;

void Perform(int32_t event) {
  RValue type = audiotest::MapValue(AsyncEvent_CurrentMap, "type");
  RValue id = audiotest::MapValue(AsyncEvent_CurrentMap, "group_id");
  g_delivered.push_back({event, type.Kind() == VALUE_STRING ? RValue_GetCString(&type) : "",
                         id.Kind() == VALUE_NUMBER ? id.real : -1});
  RValue_Free(&type);
  RValue_Free(&id);
}

class AudioGroups : public AudioFixture {
protected:
  testsupport::TempDir dir;

  // Sounds: 0 "music" (group 1, entry 0), 1 "fx" (group 0), 2 "jingle" (group 1, entry 1),
  // 3 "sfx" (group 2, entry 0). Group 3 has no sounds.
  void SetUp() override {
    AudioFixture::SetUp();
    LoadSave_SetGameDataPath(dir.file("data.win"));
    g_delivered.clear();
    Load({{"music", 0, 1.0f, 1, 0}, {"fx", 0, 1.0f, 0, 0}, {"jingle", 0, 1.0f, 1, 1}, {"sfx", 0, 1.0f, 2, 0}},
         {Tone(220, 0.5, 4800)}, {"audiogroup_default", "music", "sfx", "empty"});
  }
  void TearDown() override {
    AudioFixture::TearDown();
    Async_FreeAll();
    LoadSave_Reset();
  }
  void WriteGroupFile(int group, const std::vector<uint8_t>& bytes) {
    testsupport::WriteFile(dir.file("audiogroup" + std::to_string(group) + ".dat"),
                           std::string(bytes.begin(), bytes.end()));
  }
  void WriteGoodGroup1() {
    WriteGroupFile(1, datafile::BuildAudioGroupFile({Bytes(Tone(440, 0.5, 48000)), Bytes(Tone(880, 0.5, 4800))}));
  }
  // Ticks (waiting for the load thread between them) until the group is loaded.
  bool TickUntilLoaded(int group) {
    for (int i = 0; i < 2000; ++i) {
      Audio_Tick();
      if (AudioGroup_IsLoaded(group)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void DeliverEvents() { Async_ProcessRecords(Perform); }
};

}  // namespace

TEST_F(AudioGroups, GroupOneLoadsFromItsFileAnnouncesItselfAndItsSoundsPlay) {
  WriteGoodGroup1();
  {
    audiotest::DebugLog log;
    EXPECT_EQ(Num("audio_play_sound", {0, 1, 0}), -1);
    EXPECT_TRUE(log.Has("music: Audio Group 1 is not loaded\n"));
  }
  EXPECT_EQ(Num("audio_group_is_loaded", {1}), 0);
  EXPECT_EQ(Num("audio_group_load_progress", {1}), 0);
  EXPECT_EQ(Num("audio_group_load", {1}), 1);
  EXPECT_EQ(Num("audio_group_load", {1}), 0);  // already under way
  ASSERT_TRUE(TickUntilLoaded(1));
  EXPECT_EQ(Num("audio_group_load_progress", {1}), 100);
  DeliverEvents();
  ASSERT_EQ(g_delivered.size(), 1u);
  EXPECT_EQ(g_delivered[0].event, 72);
  EXPECT_EQ(g_delivered[0].type, "audiogroup_load");
  EXPECT_EQ(g_delivered[0].groupId, 1);
  EXPECT_EQ(Num("audio_group_is_loaded", {1}), 1);
  EXPECT_EQ(Num("audio_group_is_loaded", {2}), 0);

  int voice = static_cast<int>(Num("audio_play_sound", {0, 1, 1}));
  EXPECT_EQ(Num("audio_is_playing", {static_cast<double>(voice)}), 1);
  auto [left, right] = MixEnergy(4800);
  EXPECT_GT(left + right, 10.0);
  EXPECT_NEAR(Num("audio_sound_length", {2}), 0.1, 1e-6);  // the second entry
  // The group file's sounds bound to group 1 only: group 0's data stays where it was.
  EXPECT_GE(Audio_GetSound(1)->audioData, image.bytes.data());
  EXPECT_LT(Audio_GetSound(1)->audioData, image.bytes.data() + image.bytes.size());
}

// The group file is mapped, not copied, and holds no memory once prepared: its sounds play
// from the mapping, and a file cut short under a loaded group leaves those sounds playing
// silence instead of ending the run.
TEST_F(AudioGroups, LoadedGroupsPlayFromTheirMappedFileEvenWhenItShrinks) {
  WriteGoodGroup1();
  ASSERT_EQ(Num("audio_group_load", {1}), 1);
  ASSERT_TRUE(TickUntilLoaded(1));
  const os::MappedFile& image = AudioGroup_Find(1)->image;
  ASSERT_TRUE(image.mapped());
  // Preparing read the sounds' headers; nothing of the file stays resident until played.
  EXPECT_EQ(testsupport::MappingResidentKb(image.data()), 0);
  EXPECT_GE(Audio_GetSound(0)->audioData, image.data());
  EXPECT_LT(Audio_GetSound(0)->audioData, image.data() + image.size());
  int voice = static_cast<int>(Num("audio_play_sound", {0, 1, 0}));
  auto [left, right] = MixEnergy(4800);
  EXPECT_GT(left + right, 10.0);
  Do("audio_stop_sound", {static_cast<double>(voice)});
  MixEnergy(4800);
  // What playing read is let go again within a few seconds of ticks, and plays again.
  EXPECT_GT(testsupport::MappingResidentKb(image.data()), 0);
  for (int i = 0; i < 240; ++i) Audio_Tick();
  EXPECT_EQ(testsupport::MappingResidentKb(image.data()), 0);
  voice = static_cast<int>(Num("audio_play_sound", {0, 1, 0}));
  const auto [leftAgain, rightAgain] = MixEnergy(4800);
  EXPECT_GT(leftAgain + rightAgain, 10.0);
  Do("audio_stop_sound", {static_cast<double>(voice)});
  MixEnergy(4800);

  ASSERT_EQ(truncate(dir.file("audiogroup1.dat").c_str(), 16), 0);
  voice = static_cast<int>(Num("audio_play_sound", {0, 1, 0}));
  EXPECT_EQ(Num("audio_is_playing", {static_cast<double>(voice)}), 1);
  auto [quietLeft, quietRight] = MixEnergy(4800);
  EXPECT_EQ(quietLeft + quietRight, 0.0);
}

TEST_F(AudioGroups, UnloadWaitsForTheGroupsVoicesThenLetsTheDataGo) {
  WriteGoodGroup1();
  ASSERT_EQ(Num("audio_group_load", {1}), 1);
  ASSERT_TRUE(TickUntilLoaded(1));
  int music = static_cast<int>(Num("audio_play_sound", {0, 1, 1}));
  int fx = static_cast<int>(Num("audio_play_sound", {1, 1, 1}));
  EXPECT_EQ(Num("audio_group_unload", {1}), 1);
  EXPECT_EQ(Num("audio_group_unload", {1}), 0);
  EXPECT_EQ(Num("audio_is_playing", {static_cast<double>(music)}), 0);  // soft-stopped at once
  EXPECT_EQ(Num("audio_is_playing", {static_cast<double>(fx)}), 1);     // another group's
  EXPECT_EQ(Num("audio_group_is_loaded", {1}), 0);
  EXPECT_EQ(AudioGroup_Find(1)->state, CAudioGroup::Unloading);
  Audio_Tick();
  EXPECT_EQ(AudioGroup_Find(1)->state, CAudioGroup::Unloading);  // its voice still stops
  Audio_Tick();
  Audio_Tick();
  EXPECT_EQ(AudioGroup_Find(1)->state, CAudioGroup::Unloaded);
  EXPECT_EQ(Audio_GetSound(0)->alBuffer, -1);
  EXPECT_EQ(Audio_GetSound(0)->audioData, nullptr);
  EXPECT_TRUE(AudioGroup_Find(1)->image.empty());
  EXPECT_EQ(Num("audio_play_sound", {0, 1, 0}), -1);
  // And it loads again.
  ASSERT_EQ(Num("audio_group_load", {1}), 1);
  ASSERT_TRUE(TickUntilLoaded(1));
  EXPECT_GT(Audio_GetSound(0)->alBuffer, 0);
}

TEST_F(AudioGroups, StopAllOfAGroupStopsOnlyItsVoices) {
  WriteGoodGroup1();
  ASSERT_EQ(Num("audio_group_load", {1}), 1);
  ASSERT_TRUE(TickUntilLoaded(1));
  int music = static_cast<int>(Num("audio_play_sound", {0, 1, 1}));
  int fx = static_cast<int>(Num("audio_play_sound", {1, 1, 1}));
  Do("audio_group_stop_all", {1});
  EXPECT_EQ(Num("audio_is_playing", {static_cast<double>(music)}), 0);
  EXPECT_EQ(Num("audio_is_playing", {static_cast<double>(fx)}), 1);
}

TEST_F(AudioGroups, RequestsThatCannotLoadAnswerFalse) {
  WriteGroupFile(3, datafile::BuildAudioGroupFile({Bytes(Tone(440, 0.5, 480))}));
  EXPECT_EQ(Num("audio_group_load", {0}), 0);   // always loaded
  EXPECT_EQ(Num("audio_group_load", {3}), 0);   // no sounds, although its file exists
  EXPECT_EQ(Num("audio_group_load", {4}), 0);   // no such group
  EXPECT_EQ(Num("audio_group_load", {-1}), 0);
  EXPECT_EQ(Num("audio_group_unload", {1}), 0);  // not loaded
  EXPECT_EQ(Num("audio_group_unload", {0}), 0);
  EXPECT_EQ(Num("audio_group_is_loaded", {0}), 1);
  EXPECT_EQ(Num("audio_group_load_progress", {0}), 100);
  EXPECT_EQ(Num("audio_group_is_loaded", {9}), 0);
  EXPECT_EQ(Str("audio_group_name", {1}), "music");
  EXPECT_EQ(Str("audio_group_name", {9}), "<undefined>");
  Audio_Tick();
  DeliverEvents();
  EXPECT_TRUE(g_delivered.empty());
}

// Every offset, index and length a group's sounds use is checked against the file; a bad
// one fails that load only, and a good file loads afterwards.
TEST_F(AudioGroups, DamagedGroupFilesFailTheirLoadWithALogLine) {
  const std::vector<uint8_t> good = datafile::BuildAudioGroupFile({Bytes(Tone(440, 0.5, 480))});
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  uint32_t entry;
  std::memcpy(&entry, good.data() + 20, 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* line;
  } cases[] = {
      {"missing", {}, "Failed to load audiogroup2.dat\n"},
      {"not AUDO", patched(8, 0x444E4F53u /* "SOND" */), "Format error loading audiogroup2.dat\n"},
      {"empty AUDO", patched(12, 0), "Format error loading audiogroup2.dat\n"},
      {"chunk past the end", patched(12, 100000), "Format error loading audiogroup2.dat\n"},
      {"too short", std::vector<uint8_t>(good.begin(), good.begin() + 12), "Format error loading audiogroup2.dat\n"},
      {"no entry for the sound", patched(16, 0), "Format error loading audiogroup2.dat\n"},
      {"table past the chunk", patched(16, 1000), "Format error loading audiogroup2.dat\n"},
      {"entry past the end", patched(entry, 0x7FFFFFF0u), "Audio entry 0 of sound sfx runs past the end of its file\n"},
      {"offset past the end", patched(20, 0xFFFFFFF0u), "Audio entry 0 of sound sfx runs past the end of its file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir.file("audiogroup2.dat").c_str());
    if (!c.file.empty()) WriteGroupFile(2, c.file);
    audiotest::DebugLog log;
    EXPECT_EQ(Num("audio_group_load", {2}), 0);
    EXPECT_TRUE(log.Has(c.line)) << log.Text();
    EXPECT_EQ(AudioGroup_Find(2)->state, CAudioGroup::Unloaded);
    EXPECT_TRUE(AudioGroup_Find(2)->image.empty());
    EXPECT_EQ(Audio_GetSound(3)->audioData, nullptr);
  }
  WriteGroupFile(2, good);
  EXPECT_EQ(Num("audio_group_load", {2}), 1);
  ASSERT_TRUE(TickUntilLoaded(2));
  EXPECT_GT(Num("audio_play_sound", {3, 1, 0}), 0);
}

TEST_F(AudioGroups, DecompressOnLoadSoundsAreDecodedByTheLoadThread) {
  // An Ogg entry that does not decode leaves its sound without data; the group still loads.
  std::string notOgg(64, 'x');
  Audio_GetSound(3)->decompressOnLoad = true;
  WriteGroupFile(2, datafile::BuildAudioGroupFile({Bytes(notOgg)}));
  ASSERT_EQ(Num("audio_group_load", {2}), 1);
  ASSERT_TRUE(TickUntilLoaded(2));
  EXPECT_LE(Audio_GetSound(3)->alBuffer, 0);
  EXPECT_EQ(Num("audio_is_playing", {Num("audio_play_sound", {3, 1, 0})}), 0);
}
