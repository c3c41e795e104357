// The capture side of the AL layer: the ring between the recording thread and the reader,
// the conversion of endpoint packets to 16 kHz mono 16-bit, and a capture device fed by a
// WAVE file standing in for a microphone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/al_internal.h"
#include "audio_fixture.h"

namespace {

std::string FloatWave(int channels, int rate, double freq, int frames) {
  std::string pcm;
  for (int f = 0; f < frames; ++f) {
    float v = static_cast<float>(0.5 * std::sin(2 * M_PI * freq * f / rate));
    for (int c = 0; c < channels; ++c) pcm.append(reinterpret_cast<const char*>(&v), 4);
  }
  std::string w = "RIFF";
  audiotest::PutU32(w, static_cast<uint32_t>(36 + pcm.size()));
  w += "WAVEfmt ";
  audiotest::PutU32(w, 16);
  audiotest::PutU16(w, 3);
  audiotest::PutU16(w, static_cast<uint16_t>(channels));
  audiotest::PutU32(w, static_cast<uint32_t>(rate));
  audiotest::PutU32(w, static_cast<uint32_t>(rate * channels * 4));
  audiotest::PutU16(w, static_cast<uint16_t>(channels * 4));
  audiotest::PutU16(w, 32);
  w += "data";
  audiotest::PutU32(w, static_cast<uint32_t>(pcm.size()));
  return w + pcm;
}

double CrossingFrequency(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i] >= 0) != (s[i - 1] >= 0)) ++crossings;
  return crossings / 2.0 / (static_cast<double>(to - from) / rate);
}

}  // namespace

TEST(CaptureRing, KeepsOneByteFreeAndSplitsWhatDoesNotFit) {
  RingBuffer ring(64000);
  std::vector<uint8_t> data(70000, 7);
  EXPECT_EQ(ring.Write(data.data(), 70000), 63999);
  EXPECT_EQ(ring.Available(), 63999);
  std::vector<uint8_t> out(10);
  EXPECT_EQ(ring.Read(out.data(), 1), 1);
  // One byte of room: a 16-bit sample is split, its second byte dropped.
  const uint8_t sample[2] = {1, 2};
  EXPECT_EQ(ring.Write(sample, 2), 1);

  RingBuffer small(8);
  const uint8_t a[6] = {1, 2, 3, 4, 5, 6};
  small.Write(a, 6);
  small.Read(out.data(), 5);
  const uint8_t b[5] = {7, 8, 9, 10, 11};
  EXPECT_EQ(small.Write(b, 5), 5);  // wraps past the end
  EXPECT_EQ(small.Read(out.data(), 10), 6);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), (std::vector<uint8_t>{6, 7, 8, 9, 10, 11}));
}

TEST(CaptureConversion, FormatsBecomeSixteenKilohertzMonoSixteenBit) {
  std::vector<int16_t> out(2048, 0);
  // 48 kHz stereo float: every third frame, both channels averaged, the last not counted.
  std::vector<float> stereo(960);
  for (int f = 0; f < 480; ++f) {
    stereo[2 * f] = 0.5f;
    stereo[2 * f + 1] = 0.25f;
  }
  EXPECT_EQ(ALC_ConvertCapturePacket(reinterpret_cast<uint8_t*>(stereo.data()), 480, 2, 32, 48000, out.data(), 2048), 159);
  EXPECT_EQ(out[0], static_cast<int16_t>((0.25f * 32767 + 0.5f * 32767) * 0.5f));
  // 16-bit mono passes through as it is, whatever its rate.
  std::vector<int16_t> mono = {1, -2, 3, -4};
  EXPECT_EQ(ALC_ConvertCapturePacket(reinterpret_cast<uint8_t*>(mono.data()), 4, 1, 16, 44100, out.data(), 2048), 4);
  EXPECT_EQ(out[3], -4);
  // A conversion never writes past the area it is given.
  std::vector<float> many(8192, 0.1f);
  EXPECT_EQ(ALC_ConvertCapturePacket(reinterpret_cast<uint8_t*>(many.data()), 8192, 1, 32, 16000, out.data(), 100), 100);
  audiotest::DebugLog log;
  ALC_ConvertCapturePacket(reinterpret_cast<uint8_t*>(mono.data()), 2, 2, 16, 16000, out.data(), 2048);
  EXPECT_TRUE(log.Has("Unhandled input format : 2 channels, 16 bits per sample\n"));
}

TEST(CaptureDevice, UnknownNamesAndDeviceQueriesAreRefused) {
  audiotest::DebugLog log;
  setenv("VX_AUDIO_CAPTURE_WAVE", "/nonexistent/mic.wav", 1);
  const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list, "WAVE file mic.wav");
  EXPECT_EQ(alcCaptureOpenDevice("no such mic", 16000, AL_FORMAT_MONO16, 32000), nullptr);
  EXPECT_TRUE(log.Has("could not find device no such mic\n"));
  // Listed, but the file is not there: the endpoint does not open.
  EXPECT_EQ(alcCaptureOpenDevice("WAVE file mic.wav", 16000, AL_FORMAT_MONO16, 32000), nullptr);
  unsetenv("VX_AUDIO_CAPTURE_WAVE");
  ALCdevice_struct any;
  EXPECT_EQ(alcGetString(&any, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
  EXPECT_TRUE(log.Has("DODaviZa alcGetString currently does not support getting the name of a device\n"));
  EXPECT_STREQ(alcGetString(&any, ALC_DEVICE_SPECIFIER), "DODaviZA Device");
}

TEST(CaptureDevice, AWaveSourceIsHeardConvertedOnlyWhileRecording) {
  testsupport::TempDir dir;
  const std::string path = dir.file("voice.wav");
  testsupport::WriteFile(path, FloatWave(2, 48000, 500, 48000));
  setenv("VX_AUDIO_CAPTURE_WAVE", path.c_str(), 1);
  alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  ALCdevice* d = alcCaptureOpenDevice("WAVE file voice.wav", 16000, AL_FORMAT_MONO16, 32000);
  unsetenv("VX_AUDIO_CAPTURE_WAVE");
  ASSERT_NE(d, nullptr);
  // Not recording yet: what arrives is silence.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int waiting = 0;
  alcGetIntegerv(d, ALC_CAPTURE_SAMPLES, 1, &waiting);
  std::vector<int16_t> samples(static_cast<size_t>(std::max(waiting, 1)));
  alcCaptureSamples(d, samples.data(), waiting);
  for (int16_t s : samples) ASSERT_EQ(s, 0);

  alcCaptureStart(d);
  std::vector<int16_t> heard;
  for (int i = 0; i < 100 && heard.size() < 6000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    alcGetIntegerv(d, ALC_CAPTURE_SAMPLES, 1, &waiting);
    std::vector<int16_t> chunk(static_cast<size_t>(waiting));
    alcCaptureSamples(d, chunk.data(), waiting);
    heard.insert(heard.end(), chunk.begin(), chunk.end());
  }
  alcCaptureStop(d);
  EXPECT_TRUE(alcCaptureCloseDevice(d));
  ASSERT_GE(heard.size(), 6000u);
  // Skip the stretch still captured before the start; the 500 Hz tone keeps its pitch.
  EXPECT_NEAR(CrossingFrequency(heard, 3000, 6000, 16000), 500.0, 10.0);
  int16_t peak = 0;
  for (size_t i = 3000; i < 6000; ++i) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(heard[i])));
  EXPECT_NEAR(peak, 16383, 200);
}
