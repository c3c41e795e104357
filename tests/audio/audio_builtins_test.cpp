// The sound builtin family as game code sees it: its rows and their order, "-noaudio",
// argument kinds, the answers for ids that name nothing, the rows of subsystems still to
// come, and the audio status event.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "core/builtins.h"
#include "core/run_state.h"
#include "files/async_queue.h"

using audiotest::AudioFixture;
using audiotest::Call;
using audiotest::Do;
using audiotest::Num;
using audiotest::Real;
using audiotest::Str;
using audiotest::Text;
using audiotest::Tone;

namespace {

// Calls the sound builtins by their registered names and checks table order, fallback answers, the
// no-audio switch, argument errors and the status event. The fixture loads one sound, "tone", so
// index 0 is real and an index such as 9 is not. Call hands back the raw value, which lets a test
// see an undefined result, while Num and Str compare plain numbers and strings. The no-audio
// switch and the overlay flags are global, so the tests that change them set them again before
// they end.
class SoundBuiltins : public AudioFixture {
protected:
  void SetUp() override {
    AudioFixture::SetUp();
    Load({{"tone", 0, 1.0f, 0, 0}}, {Tone(440, 0.5, 4800)});
  }
};

int32_t RowOf(const char* name) {
  // Starts at -1 so that a name the lookup does not fill in fails the caller's check.
  int32_t id = -1;
  Function_Find(name, &id);
  return id;
}

}  // namespace

// Positions count from sound_play as 1, so row 43 is read at first + 42. The rows are samples:
// adding or removing one anywhere shifts each later sample and fails the test.
TEST(SoundFamily, RegistersItsRowsInTheirFixedOrder) {
  audiotest::EnsureBuiltins();
  const int32_t first = RowOf("sound_play");
  ASSERT_GE(first, 0);
  struct Row {
    int position;  // counted from 1
    const char* name;
    int count;
  } rows[] = {{1, "sound_play", 1},         {13, "sound_effect_chorus", 8}, {24, "cd_init", 0},
              {42, "MCI_command", 1},       {43, "audio_listener_position", 3},
              {51, "audio_play_sound", 3},  {53, "audio_play_sound_at", 9}, {76, "audio_music_is_playing", 0},
              {92, "audio_listener_set_orientation", 7}, {100, "audio_sound_get_track_position", 1},
              {101, "audio_group_load", 1}, {107, "audio_group_set_gain", 3}, {124, "audio_get_listener_count", 0},
              {136, "audio_destroy_stream", 1}, {137, "audio_debug", 1}};
  for (const Row& r : rows) {
    const char* name = nullptr;
    // No row expects -2, so a count left unwritten cannot match.
    int32_t count = -2;
    Function_GetRow(first + r.position - 1, &name, nullptr, &count);
    ASSERT_NE(name, nullptr) << r.position;
    EXPECT_STREQ(name, r.name) << r.position;
    EXPECT_EQ(count, r.count) << r.name;
  }
  const char* after = nullptr;
  // The last position, 137, lies at first + 136, so this is the row just past the family. It may
  // be absent or belong to something else, but its name must not start with "audio_".
  Function_GetRow(first + 137, &after, nullptr, nullptr);
  EXPECT_TRUE(after == nullptr || std::string(after).rfind("audio_", 0) != 0) << after;
}

TEST_F(SoundBuiltins, IdsThatNameNothingAnswerTheirFallbacks) {
  // With one sound loaded, 5 is past the end of the sounds. The fallbacks differ by builtin: pitch
  // answers 1, length and type -1, gain 0.
  for (double id : {-1.0, 5.0, 100000.0, 499999.0}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Num("audio_sound_get_gain", {id}), 0);
    EXPECT_EQ(Num("audio_sound_get_pitch", {id}), 1);
    EXPECT_EQ(Num("audio_sound_length", {id}), -1);
    EXPECT_EQ(Num("audio_get_type", {id}), -1);
    EXPECT_EQ(Str("audio_get_name", {id}), "<undefined>");
    EXPECT_EQ(Num("audio_is_playing", {id}), 0);
    EXPECT_EQ(Num("audio_sound_get_track_position", {id}), 0);
  }
  EXPECT_EQ(Num("audio_exists", {250000}), 1);  // the queue and stream ranges always exist
  EXPECT_EQ(Num("audio_exists", {100000}), 0);
  {
    audiotest::DebugLog log;
    EXPECT_EQ(Num("audio_play_sound", {9, 1, 0}), 0);
    EXPECT_TRUE(log.Has("Error: no sound exists for soundid 9\n"));
  }
  EXPECT_EQ(Num("audio_system_is_available"), 1);
}

TEST_F(SoundBuiltins, NoAudioLeavesTheResultAndReadsNoArgument) {
  Audio_SetNoAudio(true);
  // The text would raise an argument error if it were read, as the wrong-kind test below shows. An
  // undefined result with no error therefore means the switch is tested before the arguments.
  RValue r = Call("audio_play_sound", {Text("abc"), Real(1), Real(0)});
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
  EXPECT_FALSE(g_Error.errorOccurred);
  r = Call("audio_get_name", {Real(0)});
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
  // These builtins still answer with a number while audio is off, instead of leaving the result
  // undefined.
  EXPECT_EQ(Num("audio_system_is_available"), 1);
  EXPECT_EQ(Num("audio_sound_is_playable", {0}), 0);
  EXPECT_EQ(Num("audio_stop_recording", {3}), -1);
  r = Call("audio_music_is_playing", {});
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
  // Turning the switch back also lets the same query for sound 0 go from 0 to 1, so the earlier 0
  // came from the switch and not from the sound.
  Audio_SetNoAudio(false);
  EXPECT_EQ(Num("audio_sound_is_playable", {0}), 1);
}

TEST_F(SoundBuiltins, AWrongArgumentKindIsTheRuntimeErrorNamingTheBuiltin) {
  RValue r = Call("audio_play_sound", {Text("abc"), Real(1), Real(0)});
  RValue_Free(&r);
  const std::string error = Error_LastText();
  // Arguments are numbered from 1 in the message, so the text passed first is "argument 1".
  EXPECT_NE(error.find("audio_play_sound argument 1 incorrect type (string) expecting a Number (VXGI32)"),
            std::string::npos)
      << error;
}

TEST_F(SoundBuiltins, DeprecatedMusicBuiltinsOnlySaySo) {
  audiotest::DebugLog log;
  EXPECT_EQ(Num("audio_music_is_playing"), 0);
  Do("audio_play_music", {0, 1});
  EXPECT_TRUE(log.Has("audio_music_is_playing :: deprecated function\n"));
  EXPECT_TRUE(log.Has("audio_play_music :: deprecated function\n"));
}

// The audio display goes on and off alone: the frame-rate display of "-debug" and the
// other overlay displays stay as they were.
TEST_F(SoundBuiltins, DebugSwitchesOnlyTheAudioOverlayFlag) {
  g_Options.overlayFlags = 2 | 0x10 | 0x40;
  // The builtin returns 0 for on and off alike, so only the flags show its effect: 0x52 drops to
  // 0x42 when bit 0x10 is cleared, and returns to 0x52 when it is set.
  EXPECT_EQ(Num("audio_debug", {0}), 0);
  EXPECT_EQ(g_Options.overlayFlags, 2 | 0x40);
  EXPECT_EQ(Num("audio_debug", {1}), 0);
  EXPECT_EQ(g_Options.overlayFlags, 2 | 0x10 | 0x40);
  g_Options.overlayFlags = 0;
  EXPECT_EQ(Num("audio_debug", {1}), 0);
  EXPECT_EQ(g_Options.overlayFlags, 0x10);
  g_Options.overlayFlags = 0;
}

TEST_F(SoundBuiltins, TheLegacyRowsStandAsideWhileTheAudioSystemPlays) {
  audiotest::DebugLog log;
  EXPECT_EQ(Num("audio_sync_group_is_playing", {0}), 0);
  // No CD drive: the queries answer no disc; MCI answers an empty reply.
  EXPECT_EQ(Num("cd_number"), 0);
  EXPECT_EQ(Num("cd_present"), 0);
  EXPECT_EQ(Num("cd_track_length", {0}), 0);
  EXPECT_EQ(Str("MCI_command", {0}), "");
  // Index 0 is a loaded sound, yet the legacy call neither returns a value nor raises an error.
  RValue r = Call("sound_play", {Real(0)});
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
  EXPECT_FALSE(g_Error.errorOccurred);
  EXPECT_FALSE(log.Has("not supported yet")) << log.Text();
  // These three still look the sound up, in a legacy table that holds none of the game's.
  r = Call("sound_3d_set_sound_cone", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
  // This call raises an error, so it has to come after the check above that none has occurred.
  EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
  EXPECT_NE(std::string(Error_LastText()).find("Sound does not exist."), std::string::npos) << Error_LastText();
}

TEST_F(SoundBuiltins, StopAllSoftStopsEveryVoice) {
  // Both voices loop, so neither can finish by itself before the stop.
  int a = static_cast<int>(Num("audio_play_sound", {0, 1, 1}));
  int b = static_cast<int>(Num("audio_play_sound", {0, 1, 1}));
  Do("audio_pause_all");
  // Asked by sound index here; the checks after the stop use the ids of the two voices.
  EXPECT_EQ(Num("audio_is_paused", {0}), 1);
  Do("audio_resume_all");
  Do("audio_stop_all");
  EXPECT_EQ(Num("audio_is_playing", {static_cast<double>(a)}), 0);
  EXPECT_EQ(Num("audio_is_playing", {static_cast<double>(b)}), 0);
  // A stopped voice's id ceases to exist at once, with no tick needed in between.
  EXPECT_EQ(Num("audio_exists", {static_cast<double>(a)}), 0);
}

TEST(AudioStatusEvent, IsTheSystemEventWithStatusAvailable) {
  audiotest::EnsureBuiltins();
  // The callback captures nothing, so it passes its findings out through statics. The -1 would
  // remain if it never ran.
  static int event = -1;
  static std::string type, status;
  Audio_PostStatusEvent();
  Async_ProcessRecords([](int32_t number) {
    event = number;
    // The map is read inside the callback, while the event is current, and the strings are copied
    // before the values that hold them are freed.
    RValue t = audiotest::MapValue(AsyncEvent_CurrentMap, "event_type");
    RValue s = audiotest::MapValue(AsyncEvent_CurrentMap, "status");
    type = RValue_GetCString(&t);
    status = RValue_GetCString(&s);
    RValue_Free(&t);
    RValue_Free(&s);
  });
  EXPECT_EQ(event, 75);
  EXPECT_EQ(type, "audio_system_status");
  EXPECT_EQ(status, "available");
}
