// What reaches the speakers when game code plays a sound: the whole path from the audio
// builtins through the audio system, the AL layer, the mixer and the output device, with
// SDL's disk driver capturing the output.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "audio_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Segment {
  float peak = 0;
  double frequency = 0;
};

// Peak and zero-crossing frequency of the left channel over [from, to) seconds.
Segment Measure(const std::vector<float>& stereo, size_t start, double from, double to) {
  Segment s;
  size_t a = start + static_cast<size_t>(from * 48000), b = start + static_cast<size_t>(to * 48000);
  int crossings = 0;
  for (size_t f = a; f < b && 2 * f + 1 < stereo.size(); ++f) {
    s.peak = std::max(s.peak, std::fabs(stereo[2 * f]));
    if (f > a && (stereo[2 * f] >= 0) != (stereo[2 * f - 2] >= 0)) ++crossings;
  }
  s.frequency = crossings / 2.0 / (to - from);
  return s;
}

}  // namespace

TEST(AudioOutput, APlayedWaveIsHeardAtItsFrequencyAndTheGainsSetOnIt) {
  testsupport::TempDir dir;
  const std::string capture = dir.file("capture.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);

  const double freq = 1000.0, amplitude = 0.8;
  audiotest::Image image = audiotest::BuildImage({{"tone", 0, 1.0f, 0, 0}}, {audiotest::Tone(freq, amplitude, 96000)});
  Audio_SetNoAudio(false);
  Audio_SetEnabled(true);
  ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
  ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
  Sound_Start();
  Audio_PrepareSounds();

  audiotest::Do("audio_master_gain", {0.5});
  audiotest::Do("audio_sound_gain", {0, 0.5, 0});
  const double voice = audiotest::Num("audio_play_sound", {0, 1, 0});
  ASSERT_GT(voice, 0);
  const Clock::time_point played = Clock::now();
  bool faded = false;
  // The frame loop's audio tick, every 5 ms; half a second in, the voice fades to half
  // its gain over one second. The two-second sound then plays out.
  while (audiotest::Num("audio_is_playing", {voice}) == 1 && Clock::now() - played < std::chrono::seconds(10)) {
    SoundTick();
    if (!faded && Clock::now() - played >= std::chrono::milliseconds(500)) {
      audiotest::Do("audio_sound_gain", {voice, 0.5, 1000});
      faded = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Sound_Quit();
  Audio_SetEnabled(false);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  const std::string raw = testsupport::ReadFile(capture);
  std::vector<float> samples(raw.size() / 4);
  std::memcpy(samples.data(), raw.data(), samples.size() * 4);
  size_t first = samples.size() / 2;
  for (size_t f = 0; 2 * f < samples.size(); ++f)
    if (std::fabs(samples[2 * f]) > 0.01f) {
      first = f;
      break;
    }
  ASSERT_LT(first + 96000, samples.size() / 2) << "the tone was not captured whole";
  // Centred on the listener each channel carries cos(pi/4) of the sound.
  const double heard = amplitude * 0.70710678;
  Segment before = Measure(samples, first, 0.1, 0.4);
  EXPECT_NEAR(before.peak, heard * 0.5 * 0.5, 0.004);
  EXPECT_NEAR(before.frequency, freq, freq * 0.02);
  Segment after = Measure(samples, first, 1.7, 1.95);
  EXPECT_NEAR(after.peak, heard * 0.5 * 0.5 * 0.5, 0.004);
  EXPECT_NEAR(after.frequency, freq, freq * 0.02);
}
