// Gains and their fades, pitch, lengths, track positions of sounds held in AL buffers,
// the falloff model, listener masks and the name queries, through the audio builtins.
#include <gtest/gtest.h>

#include "audio_fixture.h"

using audiotest::AudioFixture;
using audiotest::Do;
using audiotest::Num;
using audiotest::Str;
using audiotest::Tone;

namespace {

// Sounds held in AL buffers, for tests that compare what a builtin reports for a sound or voice
// with what its AL source carries. Time passes in two separate ways: clock.Advance with Audio_Tick
// moves the fades, and dev.MixFloat moves the play positions.
class AudioProperties : public AudioFixture {
protected:
  // 0 "long" (1 s, gain 1), 1 "quiet" (gain 0.5), 2 "twin", 3 "twin" (same name), 4 "stereo"
  // (176,400 bytes of 16-bit stereo at 44.1 kHz: one second).
  void SetUp() override {
    // Goes first, since Load starts the system on the clock and settings made here.
    AudioFixture::SetUp();
    std::string stereo = audiotest::MakeWave(2, 44100, 16, std::string(176400, '\0'));
    // The last number picks the data entry: the first four sounds share the tone and differ in
    // name or gain, and "stereo" has the second entry to itself.
    Load({{"long", 0, 1.0f, 0, 0}, {"quiet", 0, 0.5f, 0, 0}, {"twin", 0, 1.0f, 0, 0}, {"twin", 0, 1.0f, 0, 0},
          {"stereo", 0, 1.0f, 0, 1}},
         {Tone(440, 0.5, 48000), stereo});
  }
  // The voice must still exist: SourceOf gives null for an id it does not find, and the result is
  // used unchecked.
  float SourceGain(int voice) { return SourceOf(voice)->gain; }
};

}  // namespace

TEST_F(AudioProperties, VoiceFadeRunsLinearlyOnTheTickAndEndsAtItsTarget) {
  int voice = static_cast<int>(Num("audio_play_sound", {0, 1, 1}));
  Do("audio_sound_gain", {static_cast<double>(voice), 0, 1000});
  // The clock counts microseconds, so this is 500 ms, half of the fade: 1 has come down to 0.5.
  // The sound's gain is 1, so the source carries the same number.
  clock.Advance(500000);
  Audio_Tick();
  EXPECT_FLOAT_EQ(Num("audio_sound_get_gain", {static_cast<double>(voice)}), 0.5f);
  EXPECT_FLOAT_EQ(SourceGain(voice), 0.5f);
  clock.Advance(500000);
  Audio_Tick();
  EXPECT_FLOAT_EQ(SourceGain(voice), 0.0f);
  // One microsecond past the end, the gain must be exactly the target, and a fadeEndTime of 0
  // marks that no fade is left.
  clock.Advance(1);
  Audio_Tick();
  EXPECT_EQ(Num("audio_sound_get_gain", {static_cast<double>(voice)}), 0.0);
  EXPECT_EQ(Audio_FindVoice(voice)->fadeEndTime, 0);
}

TEST_F(AudioProperties, SoundGainMultipliesWithTheVoiceGainAndTimeZeroCancelsAFade) {
  int voice = static_cast<int>(Num("audio_play_sound", {1, 1, 1}));  // sound gain 0.5
  Do("audio_sound_gain", {static_cast<double>(voice), 0.5, 0});
  // Sound gain 0.5 times voice gain 0.5.
  EXPECT_FLOAT_EQ(SourceGain(voice), 0.25f);  // at once
  Do("audio_sound_gain", {1, 1, 2000});       // the sound fades up
  clock.Advance(1000000);
  Audio_Tick();
  // One of the two seconds has passed, so the sound is halfway from 0.5 to 1. The source gets 0.75
  // * 0.5 = 0.375.
  EXPECT_FLOAT_EQ(Num("audio_sound_get_gain", {1}), 0.75f);
  EXPECT_FLOAT_EQ(SourceGain(voice), 0.375f);
  // The same gain again with time 0 still stops the fade where it is.
  Do("audio_sound_gain", {1, 0.75, 0});
  // Had the fade gone on, this second would have brought the gain to 1.
  clock.Advance(1000000);
  Audio_Tick();
  EXPECT_FLOAT_EQ(Num("audio_sound_get_gain", {1}), 0.75f);
  // A negative gain counts as 0.
  Do("audio_sound_gain", {1, -3, 0});
  EXPECT_EQ(Num("audio_sound_get_gain", {1}), 0.0);
  EXPECT_FLOAT_EQ(SourceGain(voice), 0.0f);
}

TEST_F(AudioProperties, GroupGainSetsEverySoundOfTheGroup) {
  Do("audio_group_set_gain", {0, 0.25, 0});
  // Sound 1 started at 0.5 and also reads 0.25: the group's gain replaces a sound's own rather
  // than scaling it, which would give 0.125.
  for (double id : {0, 1, 4}) EXPECT_FLOAT_EQ(Num("audio_sound_get_gain", {id}), 0.25f) << id;
  // A later gain on one sound overrides what the group set, and its neighbours keep theirs.
  Do("audio_sound_gain", {1, 1, 0});
  EXPECT_FLOAT_EQ(Num("audio_sound_get_gain", {0}), 0.25f);
  EXPECT_FLOAT_EQ(Num("audio_sound_get_gain", {1}), 1.0f);
}

TEST_F(AudioProperties, PitchIsClampedAndAVoicePitchIgnoresTheSounds) {
  Do("audio_sound_pitch", {0, 0});
  // Pitches are held between 0.0039 and 256, so 0 does not bring a sound to a standstill.
  EXPECT_FLOAT_EQ(Num("audio_sound_get_pitch", {0}), 0.0039f);
  Do("audio_sound_pitch", {0, 1000});
  EXPECT_FLOAT_EQ(Num("audio_sound_get_pitch", {0}), 256.0f);
  Do("audio_sound_pitch", {0, 2});
  int voice = static_cast<int>(Num("audio_play_sound", {0, 1, 1}));
  // A new voice begins with its sound's pitch.
  EXPECT_FLOAT_EQ(SourceOf(voice)->pitch, 2.0f);
  Do("audio_sound_pitch", {static_cast<double>(voice), 0.5});
  // The voice's own pitch takes the place of the sound's; multiplied, the two would give 1.
  EXPECT_FLOAT_EQ(SourceOf(voice)->pitch, 0.5f);
  EXPECT_FLOAT_EQ(Num("audio_sound_get_pitch", {static_cast<double>(voice)}), 0.5f);
  EXPECT_FLOAT_EQ(Num("audio_sound_get_pitch", {0}), 2.0f);
}

TEST_F(AudioProperties, LengthIsWorkedOutOnceAndCached) {
  EXPECT_FLOAT_EQ(Num("audio_sound_length", {4}), 1.0f);
  EXPECT_FLOAT_EQ(Audio_GetSound(4)->length, 1.0f);
  // A made-up value that the data cannot yield, so reading it back proves that the cached length
  // is used.
  Audio_GetSound(4)->length = 7.0f;  // a second call does not ask the AL layer again
  EXPECT_FLOAT_EQ(Num("audio_sound_length", {4}), 7.0f);
  int voice = static_cast<int>(Num("audio_play_sound", {0, 1, 0}));
  // A voice id answers with the length of its sound.
  EXPECT_FLOAT_EQ(Num("audio_sound_length", {static_cast<double>(voice)}), 1.0f);
  EXPECT_EQ(Num("audio_sound_length", {99}), -1);
  EXPECT_EQ(Num("audio_sound_length", {499999}), -1);
}

TEST_F(AudioProperties, TrackPositionOfASoundSetsWhereItsNextPlaysStart) {
  int playing = static_cast<int>(Num("audio_play_sound", {0, 1, 0}));
  dev.MixFloat(4800);
  // 4800 mixed frames at 48 kHz are 0.1 s.
  EXPECT_NEAR(Num("audio_sound_get_track_position", {static_cast<double>(playing)}), 0.1, 1e-6);
  Do("audio_sound_set_track_position", {0, 0.5});
  EXPECT_FLOAT_EQ(Num("audio_sound_get_track_position", {0}), 0.5f);
  // The new start belongs to the sound; a voice already playing stays where it was.
  EXPECT_NEAR(Num("audio_sound_get_track_position", {static_cast<double>(playing)}), 0.1, 1e-6);
  int next = static_cast<int>(Num("audio_play_sound", {0, 1, 0}));
  // Nothing has been mixed since this play, so the voice still stands at its start of 0.5 s.
  EXPECT_NEAR(Num("audio_sound_get_track_position", {static_cast<double>(next)}), 0.5, 1e-6);
  // Outside [0, length) the start stays; a voice moves at once.
  Do("audio_sound_set_track_position", {0, 1.5});
  EXPECT_FLOAT_EQ(Num("audio_sound_get_track_position", {0}), 0.5f);
  Do("audio_sound_set_track_position", {static_cast<double>(playing), 0.75});
  EXPECT_NEAR(Num("audio_sound_get_track_position", {static_cast<double>(playing)}), 0.75, 1e-4);
}

TEST_F(AudioProperties, FalloffModelsSelectTheDistanceModelOfPositionedPlays) {
  audiotest::DebugLog log;
  int before = static_cast<int>(Num("audio_play_sound_at", {0, 10, 0, 0, 1, 100, 1, 1, 1}));
  EXPECT_EQ(SourceOf(before)->distanceModel, AL_NONE);  // nothing set yet: no attenuation
  Do("audio_falloff_set_model", {4});
  int after = static_cast<int>(Num("audio_play_sound_at", {0, 10, 0, 0, 1, 100, 1, 1, 1}));
  // Model 4 is picked up by a play that starts after the call.
  EXPECT_EQ(SourceOf(after)->distanceModel, AL_LINEAR_DISTANCE_CLAMPED);
  Do("audio_falloff_set_model", {9});
  EXPECT_TRUE(log.Has("Attempting to set audio falloff to unknown model\n"));
  int unknown = static_cast<int>(Num("audio_play_sound_at", {0, 10, 0, 0, 1, 100, 1, 1, 1}));
  // The unknown model is logged but still stored, so the next play takes it, logs a second line
  // and leaves the source with -1.
  EXPECT_EQ(SourceOf(unknown)->distanceModel, -1);
  EXPECT_TRUE(log.Has("Audio falloff is an unknown model\n"));
}

TEST_F(AudioProperties, ListenerMasksGoToNewVoicesAndToOneVoiceAtOnce) {
  EXPECT_EQ(Num("audio_get_listener_mask"), 1);
  Do("audio_set_listener_mask", {-1});
  // -1 sets all 32 bits and reads back unsigned, as 2^32 - 1.
  EXPECT_EQ(Num("audio_get_listener_mask"), 4294967295.0);
  int voice = static_cast<int>(Num("audio_play_sound", {0, 1, 1}));
  EXPECT_EQ(Num("audio_sound_get_listener_mask", {static_cast<double>(voice)}), 4294967295.0);
  Do("audio_sound_set_listener_mask", {static_cast<double>(voice), 2});
  EXPECT_EQ(SourceOf(voice)->listenerMask, 2u);
  EXPECT_EQ(Num("audio_sound_get_listener_mask", {static_cast<double>(voice)}), 2);
  // Ids below the voice range are not voices.
  Do("audio_sound_set_listener_mask", {0, 8});
  // Sound 0 reads the default 1, not the 8 just passed.
  EXPECT_EQ(Num("audio_sound_get_listener_mask", {0}), 1);
}

TEST_F(AudioProperties, NamesAndKinds) {
  EXPECT_EQ(Str("audio_get_name", {1}), "quiet");
  int voice = static_cast<int>(Num("audio_play_sound", {4, 1, 1}));
  // A voice goes by the name of its sound, here number 4.
  EXPECT_EQ(Str("audio_get_name", {static_cast<double>(voice)}), "stereo");
  EXPECT_EQ(Str("audio_get_name", {100000}), "<undefined>");
  EXPECT_EQ(Str("audio_get_name", {-1}), "<undefined>");
  EXPECT_EQ(Audio_FindByName("twin"), 3);  // the last of two
  EXPECT_EQ(Audio_FindByName("none"), -1);
  // 0 stands for a sound held in a buffer and 1 for a streamed one; a voice id gets -1.
  EXPECT_EQ(Num("audio_get_type", {0}), 0);
  EXPECT_EQ(Num("audio_get_type", {static_cast<double>(voice)}), -1);
  Audio_GetSound(2)->streamed = true;
  EXPECT_EQ(Num("audio_get_type", {2}), 1);
  // Put back before TearDown, so that Audio_Quit does not meet a buffered sound marked as
  // streamed.
  Audio_GetSound(2)->streamed = false;
  EXPECT_EQ(Num("audio_system"), 1);
}
