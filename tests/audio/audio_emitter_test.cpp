// Emitters and the listener through the audio builtins: the emitter table, voices that
// follow their emitter on the tick, emitter gain and pitch, where the mix puts them, and
// the listener's queries and master gain.
#include <gtest/gtest.h>

#include "audio_fixture.h"

using audiotest::AudioFixture;
using audiotest::Do;
using audiotest::MapValue;
using audiotest::Num;
using audiotest::Tone;

namespace {

// Loads two tones for the tests below and plays them on emitters. What a test sets through a
// builtin is read back through its getter or from the AL source behind the voice, which shows when
// the value arrives: at the play, at the call or on the next tick.
class Emitters : public AudioFixture {
protected:
  // 0 "loop" (1 s tone), 1 "blip" (10 ms tone).
  void SetUp() override {
    // Goes first: Load starts the audio system, which needs the virtual clock, the builtins and
    // the enabled flag that the base sets up.
    AudioFixture::SetUp();
    Load({{"loop", 0, 1.0f, 0, 0}, {"blip", 0, 1.0f, 0, 1}}, {Tone(440, 0.5, 48000), Tone(440, 0.5, 480)});
  }
  // Gives the voice id, or -1 when the play is refused. Looping is the default so that a voice
  // does not run out while a test ticks and mixes; pass 0 for one that is to end.
  double PlayOn(double emitter, double sound, double loop = 1) {
    return Num("audio_play_sound_on", {emitter, sound, loop, 1});
  }
  // A value that is not a number becomes NaN, which compares unequal even to itself, so the
  // caller's EXPECT_EQ fails instead of matching by chance. The number is copied out before the
  // value is freed.
  double MapReal(double map, const char* key) {
    RValue v = MapValue(map, key);
    double d = v.Kind() == VALUE_NUMBER ? v.real : std::nan("");
    RValue_Free(&v);
    return d;
  }
};

}  // namespace

TEST_F(Emitters, FreedSlotsAreGivenOutAgainWithTheirDefaults) {
  EXPECT_EQ(Num("audio_emitter_create"), 0);
  EXPECT_EQ(Num("audio_emitter_create"), 1);
  EXPECT_EQ(Num("audio_emitter_create"), 2);
  EXPECT_EQ(Audio_CountEmitters(), 3);
  // These values all differ from the defaults, so anything left behind in slot 1 would show once
  // the slot is given out again.
  Do("audio_emitter_falloff", {1, 5, 50, 2});
  Do("audio_emitter_gain", {1, 0.5});
  Do("audio_emitter_pitch", {1, 3});
  Do("audio_emitter_position", {1, 7, 8, 9});
  Do("audio_emitter_free", {1});
  EXPECT_EQ(Num("audio_emitter_exists", {1}), 0);
  {
    audiotest::DebugLog log;
    EXPECT_EQ(PlayOn(1, 0), -1);
    EXPECT_TRUE(log.Has("Audio_PlaySound Attempting to play sound on inactive emitter 1\n"));
  }
  // Slots 0 and 2 are still taken. The freed slot 1 is filled before the table grows to 3.
  EXPECT_EQ(Num("audio_emitter_create"), 1);
  EXPECT_EQ(Num("audio_emitter_get_gain", {1}), 1);
  EXPECT_EQ(Num("audio_emitter_get_pitch", {1}), 1);
  EXPECT_EQ(Num("audio_emitter_get_x", {1}), 0);
  // The falloff defaults are read from the source of a voice started on the new emitter.
  int voice = static_cast<int>(PlayOn(1, 0));
  ALCsource* s = SourceOf(voice);
  EXPECT_FLOAT_EQ(s->referenceDistance, 100.0f);
  EXPECT_FLOAT_EQ(s->maxDistance, 100000.0f);
  EXPECT_FLOAT_EQ(s->rolloff, 1.0f);
  // Outside the table, and in the never-filled slots of its last block of 8.
  for (double id : {-1.0, 5.0, 8.0}) {
    // -1 lies below the table, 5 in a slot not yet given out (0 to 2 were) and 8 just past the
    // block. A missing emitter reads as gain 0, but as pitch 1 and mask 1.
    EXPECT_EQ(Num("audio_emitter_get_gain", {id}), 0) << id;
    EXPECT_EQ(Num("audio_emitter_get_pitch", {id}), 1) << id;
    EXPECT_EQ(Num("audio_emitter_get_listener_mask", {id}), 1) << id;
    EXPECT_EQ(Num("audio_emitter_get_x", {id}), 0) << id;
    EXPECT_EQ(Num("audio_emitter_exists", {id}), 0) << id;
    EXPECT_EQ(PlayOn(id, 0), -1) << id;
  }
}

TEST_F(Emitters, VoicesFollowTheirEmitterOnTheNextTick) {
  double em = Num("audio_emitter_create");
  Do("audio_emitter_position", {em, 10, 20, 30});
  int voice = static_cast<int>(PlayOn(em, 0));
  ALCsource* s = SourceOf(voice);
  EXPECT_FLOAT_EQ(s->position[0], 10.0f);
  // Not relative: the position is in world coordinates, not an offset from the listener.
  EXPECT_FALSE(s->relative);
  Do("audio_emitter_position", {em, -5, 0, 0});
  Do("audio_emitter_velocity", {em, 1, 2, 3});
  EXPECT_FLOAT_EQ(s->position[0], 10.0f);  // not at once
  Audio_Tick();
  EXPECT_FLOAT_EQ(s->position[0], -5.0f);
  EXPECT_FLOAT_EQ(s->velocity[2], 3.0f);
  EXPECT_EQ(Num("audio_emitter_get_x", {em}), -5);
  EXPECT_EQ(Num("audio_emitter_get_vy", {em}), 2);
  // Falloff reaches playing voices at once.
  Do("audio_emitter_falloff", {em, 5, 50, 2});
  EXPECT_FLOAT_EQ(s->referenceDistance, 5.0f);
  EXPECT_FLOAT_EQ(s->maxDistance, 50.0f);
  EXPECT_FLOAT_EQ(s->rolloff, 2.0f);
}

TEST_F(Emitters, GainAndPitchCombineWithTheSounds) {
  double em = Num("audio_emitter_create");
  Do("audio_sound_pitch", {0, 2});
  Do("audio_emitter_pitch", {em, 0.5});
  int voice = static_cast<int>(PlayOn(em, 0));
  // The sound's 2 times the emitter's 0.5.
  EXPECT_FLOAT_EQ(SourceOf(voice)->pitch, 1.0f);
  Do("audio_emitter_pitch", {em, 1});
  // No tick lies between: a new emitter pitch goes straight to the playing source, unlike a new
  // emitter gain.
  EXPECT_FLOAT_EQ(SourceOf(voice)->pitch, 2.0f);
  Do("audio_emitter_pitch", {em, -1});  // ignored
  EXPECT_EQ(Num("audio_emitter_get_pitch", {em}), 1);

  Do("audio_emitter_gain", {em, -1});  // ignored
  EXPECT_EQ(Num("audio_emitter_get_gain", {em}), 1);
  Do("audio_sound_gain", {static_cast<double>(voice), 0.5, 0});
  Do("audio_emitter_gain", {em, 0.5});
  EXPECT_FLOAT_EQ(SourceOf(voice)->gain, 0.5f);  // the emitter's gain waits for the tick
  Audio_Tick();
  // Voice gain 0.5 times emitter gain 0.5; the sound's own gain is 1.
  EXPECT_FLOAT_EQ(SourceOf(voice)->gain, 0.25f);
  // Zero is a valid gain and silences the voice, whereas the negative one above left the old gain
  // in place.
  Do("audio_emitter_gain", {em, 0});
  Audio_Tick();
  EXPECT_FLOAT_EQ(SourceOf(voice)->gain, 0.0f);
}

TEST_F(Emitters, ListenerMaskGoesOnlyToVoicesStartedAfterwards) {
  double em = Num("audio_emitter_create");
  int first = static_cast<int>(PlayOn(em, 0));
  Do("audio_emitter_set_listener_mask", {em, 6});
  EXPECT_EQ(Num("audio_emitter_get_listener_mask", {em}), 6);
  int second = static_cast<int>(PlayOn(em, 0));
  // The first voice keeps the default mask 1 it started with, although its emitter now holds 6.
  EXPECT_EQ(Num("audio_sound_get_listener_mask", {static_cast<double>(first)}), 1);
  EXPECT_EQ(Num("audio_sound_get_listener_mask", {static_cast<double>(second)}), 6);
}

TEST_F(Emitters, APlayedOutVoiceLeavesItsEmitterAndIsFreeAgain) {
  double em = Num("audio_emitter_create");
  int voice = static_cast<int>(PlayOn(em, 1, 0));
  // The record is kept by pointer so that its fields can be read after the voice has ended.
  CAudioVoice* v = Audio_FindVoice(voice);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(v->emitter, nullptr);
  // 1600 frames at 48 kHz are about 33 ms, well past the blip's 480 frames. The tick that follows
  // releases the voice and unlinks it from its emitter.
  dev.MixFloat(1600);  // the 10 ms blip ends
  Audio_Tick();
  EXPECT_FALSE(v->active);
  EXPECT_EQ(v->emitter, nullptr);
  // Freeing an emitter soft-stops what plays on it.
  int looping = static_cast<int>(PlayOn(em, 0));
  Do("audio_emitter_free", {em});
  EXPECT_EQ(Num("audio_is_playing", {static_cast<double>(looping)}), 0);
}

// The game's orientation: looking along +y with +z up, so +x is to the right.
TEST_F(Emitters, AnEmitterRightOfTheListenerPansRight) {
  Do("audio_listener_position", {640, 360, 0});
  Do("audio_listener_orientation", {0, 1, 0, 0, 0, 1});
  Do("audio_falloff_set_model", {2});
  struct Case {
    // The two places lie 260 to either side of the listener's x of 640, at the same y, so they
    // differ in direction but not in distance.
    double x;
    bool right;
  } cases[] = {{900, true}, {380, false}};
  for (const Case& c : cases) {
    double em = Num("audio_emitter_create");
    Do("audio_emitter_position", {em, c.x, 360, 0});
    int voice = static_cast<int>(PlayOn(em, 0));
    Audio_Tick();
    dev.MixFloat(480);  // past the first update's ramp
    auto [left, right] = MixEnergy(4800);
    // Makes sure something was heard, since a ratio between two nearly silent channels would prove
    // little.
    EXPECT_GT(left + right, 1.0) << c.x;
    if (c.right) EXPECT_GT(right, 20 * left) << c.x;
    else EXPECT_GT(left, 20 * right) << c.x;
    Do("audio_stop_sound", {static_cast<double>(voice)});
    Do("audio_emitter_free", {em});
    // Lets the stopped voice go before the next case is mixed; its sound on the other side would
    // spoil the ratio.
    Audio_Tick();
    Audio_Tick();
  }
}

TEST_F(Emitters, FalloffQuietensADistantEmitter) {
  Do("audio_listener_orientation", {0, 1, 0, 0, 0, 1});
  Do("audio_falloff_set_model", {2});  // inverse distance, clamped
  auto energyAt = [&](double x) {
    double em = Num("audio_emitter_create");
    // Reference distance 100, maximum 100000, factor 1. The inverse model gives 100 / (100 + 1 *
    // (x - 100)): gain 1 at x = 100 and 0.25 at x = 400.
    Do("audio_emitter_falloff", {em, 100, 100000, 1});
    Do("audio_emitter_position", {em, x, 0, 0});
    int voice = static_cast<int>(PlayOn(em, 0));
    Audio_Tick();
    // Drops the opening ramp, so that the energy measured is that of the settled gain.
    dev.MixFloat(480);
    auto [l, r] = MixEnergy(4800);
    Do("audio_stop_sound", {static_cast<double>(voice)});
    Audio_Tick();
    Audio_Tick();
    return l + r;
  };
  double near = energyAt(100), far = energyAt(400);
  // Gain 100 / 400 at four times the reference distance: a sixteenth of the energy.
  EXPECT_NEAR(far / near, 1.0 / 16, 0.01);
}

TEST_F(Emitters, ListenerQueriesAndMasterGain) {
  Do("audio_listener_set_position", {0, 1, 2, 3});
  // The nines would show up in x, y and z below if this call reached listener 0.
  Do("audio_listener_set_position", {1, 9, 9, 9});  // only listener 0 exists
  Do("audio_listener_velocity", {4, 5, 6});
  // Takes the listener's index first, then the look-at and up vectors; audio_listener_orientation
  // takes the vectors alone.
  Do("audio_listener_set_orientation", {0, 0, 1, 0, 0, 0, 1});
  // The answer is a map's id, or -1 for a listener that does not exist, so the test stops here
  // rather than read from a bad map.
  double data = Num("audio_listener_get_data", {0});
  ASSERT_GE(data, 0);
  const std::pair<const char*, double> want[] = {{"x", 1},        {"y", 2},        {"z", 3},        {"vx", 4},
                                                 {"vy", 5},       {"vz", 6},       {"lookat_x", 0}, {"lookat_y", 1},
                                                 {"lookat_z", 0}, {"up_x", 0},     {"up_y", 0},     {"up_z", 1}};
  for (const auto& [key, value] : want) EXPECT_EQ(MapReal(data, key), value) << key;
  Audio_Tick();
  EXPECT_FLOAT_EQ(dev.context->listener.position[1], 2.0f);
  EXPECT_FLOAT_EQ(dev.context->listener.at[1], 1.0f);
  EXPECT_EQ(Num("audio_listener_get_data", {1}), -1);
  double info = Num("audio_get_listener_info", {0});
  RValue name = MapValue(info, "name");
  EXPECT_STREQ(RValue_GetCString(&name), "default");
  // Freed after the comparison, because the C string compared comes from this value.
  RValue_Free(&name);
  EXPECT_EQ(MapReal(info, "mask"), 1);
  EXPECT_EQ(MapReal(info, "index"), 0);
  EXPECT_EQ(Num("audio_get_listener_info", {1}), -1);
  EXPECT_EQ(Num("audio_get_listener_count"), 1);

  Do("audio_master_gain", {0.25});
  EXPECT_FLOAT_EQ(dev.context->listener.gain, 0.25f);  // at once
  EXPECT_EQ(Num("audio_get_master_gain", {0}), 0.25);
  Do("audio_set_master_gain", {1, 0.75});
  // The set on the missing listener 1 is not kept: its gain reads 0, not 0.75.
  EXPECT_EQ(Num("audio_get_master_gain", {1}), 0);
  // A negative master gain counts as 0, while a negative emitter gain is ignored.
  Do("audio_master_gain", {-0.5});
  EXPECT_EQ(Num("audio_get_master_gain", {0}), 0);
}
