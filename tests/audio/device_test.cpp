// Output devices: the fallback to the silent device, and a whole run through the system
// output with SDL's disk driver capturing what the mixer produced.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "audio_test_util.h"
#include "core/console.h"
#include "support/test_support.h"

namespace {

// Polls until `done` holds or a generous limit passes (a hang, not a timing check).
template <typename F>
bool WaitFor(F done) {
  // Up to 2000 tries 5 ms apart make a limit of about ten seconds, and `done` is asked once more
  // after the last sleep so a condition met during it still counts.
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

int SourceState(int src) {
  int state = 0;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  return state;
}

}  // namespace

TEST(OutputDevice, FallsBackToTheSilentDeviceWhichStillPlaysSoundsOut) {
  testsupport::TempDir dir;
  // SDL picks its driver from this variable when audio starts, so it must be set before
  // AL_Startup; a name no driver has makes the real device fail to open.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Console_SetOutputFile(dir.file("output.txt"));
  int argc = 0;
  char* argv[1] = {nullptr};
  ASSERT_TRUE(AL_Startup(&argc, argv));
  Console_SetOutputFile("");
  EXPECT_NE(testsupport::ReadFile(dir.file("output.txt"))
                .find("Could not initialize audio output device.  Falling back to use dummy output.\n"),
            std::string::npos);

  std::vector<int16_t> pcm(4800, 1000);  // 0.1 s
  int buffer = 0, sources[2] = {};
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), 9600, 48000);
  alGenSources(2, sources);
  alSourcei(sources[0], AL_BUFFER, buffer);
  alSourcei(sources[1], AL_BUFFER, buffer);
  // Both sources share one buffer. The looping one must still be playing when the other has ended,
  // which shows that the stop came from the end of the samples and not from the device.
  alSourcei(sources[1], AL_LOOPING, 1);
  alSourcePlay(sources[0]);
  alSourcePlay(sources[1]);
  EXPECT_TRUE(WaitFor([&] { return SourceState(sources[0]) == AL_STOPPED; }));
  EXPECT_EQ(SourceState(sources[1]), AL_PLAYING);
  EXPECT_TRUE(AL_Shutdown());
  // The environment outlives the test, so the driver is set to SDL's dummy one for whatever runs
  // next in this process.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(OutputDevice, DiskCaptureHoldsTheToneOfAPlayedWave) {
  testsupport::TempDir dir;
  std::string capture = dir.file("capture.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);

  const double freq = 1000.0, amplitude = 0.5;
  // 12000 frames at 48000 Hz last 0.25 s, the length checked at the end.
  std::string wave = audiotest::MakeWave(1, 48000, 16, audiotest::SinePcm16(freq, amplitude, 48000, 12000));
  audiotest::Image image = audiotest::BuildImage({{"tone", 0, 1.0f, 0, 0}}, {wave});
  Audio_SetEnabled(true);
  ASSERT_TRUE(Audio_Load(image.at(image.sondOffset), image.sondSize, image.bytes.data(), image.bytes.size()));
  ASSERT_TRUE(Audio_WAVs(image.at(image.audoOffset), image.audoSize, image.bytes.data(), image.bytes.size(), 0));
  Sound_Start();
  Audio_PrepareSounds();
  int voice = Audio_PlaySimpleSound(0, 1, false);
  ASSERT_GT(voice, 0);
  // The wait itself drives SoundTick, once per poll, before asking whether the voice still plays.
  EXPECT_TRUE(WaitFor([&] {
    SoundTick();
    return !Audio_IsPlaying(voice);
  }));
  // The pause leaves time for audio that is already mixed to reach the capture file before the
  // output closes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Sound_Quit();
  Audio_SetEnabled(false);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  std::string raw = testsupport::ReadFile(capture);
  // The capture is read as interleaved stereo floats of four bytes each; the division drops a
  // trailing partial sample.
  std::vector<float> samples(raw.size() / 4);
  std::memcpy(samples.data(), raw.data(), samples.size() * 4);
  // The tone: frames where either channel is audible.
  size_t first = samples.size(), last = 0;
  float peak = 0;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    EXPECT_FLOAT_EQ(samples[i], samples[i + 1]);
    if (std::fabs(samples[i]) > 0.01f) {
      first = std::min(first, i / 2);
      last = i / 2;
    }
    peak = std::max(peak, std::fabs(samples[i]));
  }
  // In a silent capture `first` keeps its start value and `last` stays 0, so the test ends here,
  // before the division by `seconds`.
  ASSERT_LT(first, last);
  // Centred at the listener: each channel carries cos(pi/4) of the sound.
  EXPECT_NEAR(peak, amplitude * 0.70710678, 0.005);
  int crossings = 0;
  for (size_t f = first + 1; f <= last; ++f)
    if ((samples[2 * f] >= 0) != (samples[2 * (f - 1)] >= 0)) ++crossings;
  // A sine crosses zero twice a cycle: about 500 crossings in 0.25 s give 500 / 2 / 0.25 = 1000
  // Hz.
  double seconds = static_cast<double>(last - first) / 48000.0;
  EXPECT_NEAR(crossings / 2.0 / seconds, freq, freq * 0.02);
  EXPECT_NEAR(seconds, 0.25, 0.01);
}
