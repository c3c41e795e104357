// The mixer driven by a test device: output conversion, panning, distance models,
// resampling, buffer ends, queues, delayed starts and gain ramps.
#include <gtest/gtest.h>

#include <vector>

#include "audio_test_util.h"

using audiotest::TestDevice;

namespace {

// A mono float buffer holding one value in every frame.
int ConstantBuffer(std::vector<float>& store, float value, int frames, int rate = 48000) {
  // The samples live in the caller's vector, which the tests keep in scope while they mix, so
  // nothing here depends on whether alBufferData copies them.
  store.assign(static_cast<size_t>(frames), value);
  int id = 0;
  alGenBuffers(1, &id);
  alBufferData(id, AL_FORMAT_MONO_FLOAT32, store.data(), frames * 4, rate);
  return id;
}

// Sources and buffers are made through global AL calls that take no device, so a TestDevice must
// exist before this is called.
int SourceOn(int buffer) {
  int id = 0;
  alGenSources(1, &id);
  alSourcei(id, AL_BUFFER, buffer);
  return id;
}

}  // namespace

TEST(Mixer, S16OutputClampsAndFloatOutputPassesThrough) {
  for (float value : {1.5f, -1.5f, 0.25f}) {
    SCOPED_TRACE(value);
    {
      // Each output format gets its own device in its own scope, so the first is gone before the
      // second is made.
      TestDevice dev(AL_FORMAT_STEREO16);
      std::vector<float> data;
      int src = SourceOn(ConstantBuffer(data, value, 4800));
      alSourcei(src, AL_NON_SPATIAL, 1);  // gain 1 on every channel
      alSourcePlay(src);
      std::vector<int16_t> out = dev.MixS16(64);
      // Out-of-range values are pinned to the ends of the 16-bit range: 1.5 gives 32767 and -1.5
      // gives -32768, while 0.25 scales to 8192.
      int16_t want = value > 1 ? 32767 : value < -1 ? -32768 : static_cast<int16_t>(value * 32768.0f);
      EXPECT_EQ(out[0], want);
      EXPECT_EQ(out[1], want);
      // Index 127 is the right sample of the last of the 64 stereo frames, so the value must hold
      // through the whole mix.
      EXPECT_EQ(out[127], want);
    }
    {
      TestDevice dev(AL_FORMAT_STEREO_FLOAT32);
      std::vector<float> data;
      int src = SourceOn(ConstantBuffer(data, value, 4800));
      alSourcei(src, AL_NON_SPATIAL, 1);
      alSourcePlay(src);
      std::vector<float> out = dev.MixFloat(64);
      EXPECT_FLOAT_EQ(out[0], value);
      EXPECT_FLOAT_EQ(out[127], value);
    }
  }
}

// `gain` and the position are given to the source; `left` and `right` are the channel levels
// expected for a constant input of 1.
struct PanCase {
  const char* name;
  float x, y, z;
  float gain;
  float left, right;
};

TEST(Mixer, StereoPanningFollowsThePositionAroundTheListener) {
  const float h = 0.70710678f;
  // Panning keeps the power constant: ahead, both channels get 0.7071, whose squares add up to 1,
  // and at the side one channel gets everything. At the listener the gain of 0.5 scales both to
  // about 0.354.
  const PanCase cases[] = {
      {"at the listener", 0, 0, 0, 0.5f, h * 0.5f, h * 0.5f},
      {"straight ahead", 0, 0, -1, 1.0f, h, h},
      {"straight right", 1, 0, 0, 1.0f, 0.0f, 1.0f},
      {"straight left", -1, 0, 0, 1.0f, 1.0f, 0.0f},
  };
  for (const PanCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice dev;
    std::vector<float> data;
    int src = SourceOn(ConstantBuffer(data, 1.0f, 4800));
    alSource3f(src, AL_POSITION, c.x, c.y, c.z);
    alSourcef(src, AL_GAIN, c.gain);
    alSourcePlay(src);
    std::vector<float> out = dev.MixFloat(32);
    EXPECT_NEAR(out[0], c.left, 1e-4);
    EXPECT_NEAR(out[1], c.right, 1e-4);
  }
}

struct DistanceCase {
  const char* name;
  int model;
  float distance, reference, maxDistance, rolloff;
  // The model's result before the cap at 1. The unclamped inverse model at distance 0.5 gives 1 /
  // (1 + 1 * (0.5 - 1)) = 2, yet the source is heard at 1.
  float attenuation;
};

TEST(Mixer, DistanceModelsAttenuate) {
  // The inverse model divides the reference by reference + rolloff * (distance - reference), so
  // distance 10 gives 1 / 10. The linear one is 1 - rolloff * (distance - reference) / (max -
  // reference): 1 - 2 * 5 / 10 = 0 at distance 6, and -0.4 at 8, which is held at 0. The exponent
  // row is 4 to the power -1.
  const DistanceCase cases[] = {
      {"inverse clamped at 10", AL_INVERSE_DISTANCE_CLAMPED, 10, 1, 100, 1, 0.1f},
      {"inverse clamped inside the reference", AL_INVERSE_DISTANCE_CLAMPED, 0.5f, 1, 100, 1, 1.0f},
      {"inverse clamped with max below reference", AL_INVERSE_DISTANCE_CLAMPED, 10, 1, 0.5f, 1, 1.0f},
      {"inverse unclamped inside the reference", AL_INVERSE_DISTANCE, 0.5f, 1, 100, 1, 2.0f},
      {"linear reaching zero", AL_LINEAR_DISTANCE, 6, 1, 11, 2, 0.0f},
      {"linear below zero holds at min gain", AL_LINEAR_DISTANCE, 8, 1, 11, 2, 0.0f},
      {"exponent", AL_EXPONENT_DISTANCE, 4, 1, 100, 1, 0.25f},
      {"no model", AL_NONE, 10, 1, 100, 1, 1.0f},
  };
  for (const DistanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice dev;
    std::vector<float> data;
    int src = SourceOn(ConstantBuffer(data, 1.0f, 4800));
    // The listener looks down negative z, so this places the source straight ahead and keeps both
    // channels equal.
    alSource3f(src, AL_POSITION, 0, 0, -c.distance);
    alSourcei(src, AL_DISTANCE_MODEL, c.model);
    alSourcef(src, AL_REFERENCE_DISTANCE, c.reference);
    alSourcef(src, AL_MAX_DISTANCE, c.maxDistance);
    alSourcef(src, AL_ROLLOFF_FACTOR, c.rolloff);
    alSourcePlay(src);
    std::vector<float> out = dev.MixFloat(16);
    // Straight ahead beyond the reference: each stereo channel gets cos(pi/4) of the gain;
    // inside the reference the spread weight gives the same share.
    float expected = std::min(c.attenuation, 1.0f) * 0.70710678f;
    EXPECT_NEAR(out[0], expected, 1e-4);
    EXPECT_NEAR(out[1], expected, 1e-4);
  }
}

TEST(Mixer, PitchAndRateSetTheStep) {
  TestDevice dev;
  ALCsource s;
  ALCbuffer b;
  b.frequency = 24000;
  s.pitch = 2.0f;
  // Steps are fixed-point with 16384 for one whole buffer frame. Half the device rate at double
  // pitch is exactly one frame; the full rate at half pitch below is 8192.
  EXPECT_EQ(ALu_Step(&s, &b, &dev.device, 1.0f), 16384u);
  b.frequency = 48000;
  s.pitch = 0.5f;
  EXPECT_EQ(ALu_Step(&s, &b, &dev.device, 1.0f), 8192u);
}

TEST(Mixer, HalfStepInterpolatesBetweenFrames) {
  TestDevice dev;
  std::vector<float> data = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  int buf = 0;
  alGenBuffers(1, &buf);
  alBufferData(buf, AL_FORMAT_MONO_FLOAT32, data.data(), 32, 24000);  // half the device rate
  int src = SourceOn(buf);
  alSourcei(src, AL_NON_SPATIAL, 1);
  alSourcePlay(src);
  // At half the device rate the read position goes 0, 0.5, 1, 1.5, so every second output is the
  // mean of two neighbours. The even indices checked below are the left channel.
  std::vector<float> out = dev.MixFloat(4);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.5f);
  EXPECT_FLOAT_EQ(out[4], 1.0f);
  EXPECT_FLOAT_EQ(out[6], 0.5f);
}

TEST(Mixer, NonLoopingBufferEndsAndStopsAtPositionZero) {
  TestDevice dev;
  std::vector<float> data;
  int src = SourceOn(ConstantBuffer(data, 1.0f, 100));
  alSourcei(src, AL_NON_SPATIAL, 1);
  alSourcePlay(src);
  // 160 frames are asked of a 100-frame buffer, so the source ends inside this one update and the
  // rest must be silence.
  std::vector<float> out = dev.MixFloat(160);
  // The step that reaches the end does not count its frame: 99 frames are heard.
  EXPECT_FLOAT_EQ(out[98 * 2], 1.0f);
  EXPECT_FLOAT_EQ(out[99 * 2], 0.0f);
  EXPECT_FLOAT_EQ(out[159 * 2], 0.0f);
  // `offset` starts at -1 so that a query which writes nothing cannot pass for position 0.
  int state = 0, offset = -1;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_STOPPED);
  EXPECT_EQ(dev.device.numChannels, 2);
  ALCsource* s = AL_FindSource(dev.context, src);
  EXPECT_EQ(s->playPos, 0u);
  alGetSourcei(src, AL_SAMPLE_OFFSET, &offset);
  EXPECT_EQ(offset, 0);
}

TEST(Mixer, LoopingBufferWrapsWithinAnUpdate) {
  TestDevice dev;
  std::vector<float> data = {0.1f, 0.2f, 0.3f};
  int buf = 0;
  alGenBuffers(1, &buf);
  alBufferData(buf, AL_FORMAT_MONO_FLOAT32, data.data(), 12, 48000);
  int src = SourceOn(buf);
  alSourcei(src, AL_NON_SPATIAL, 1);
  alSourcei(src, AL_LOOPING, 1);
  alSourcePlay(src);
  std::vector<float> out = dev.MixFloat(8);
  // The last frame, 0.3, is heard on each pass, unlike in a buffer that ends without looping.
  const float want[8] = {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f, 0.2f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i * 2], want[i]) << i;
  int state = 0;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  // Eight frames over a three-frame loop leave the position at 8 mod 3 = 2.
  EXPECT_EQ(AL_FindSource(dev.context, src)->playPos, 2u);
}

TEST(Mixer, QueuedSourceWalksItsBuffersAndStopsAfterTheLast) {
  TestDevice dev;
  std::vector<float> a, b, c;
  int ids[3] = {ConstantBuffer(a, 0.25f, 10), ConstantBuffer(b, 0.5f, 10), ConstantBuffer(c, 0.75f, 10)};
  int src = 0;
  alGenSources(1, &src);
  alSourcei(src, AL_NON_SPATIAL, 1);
  alSourceQueueBuffers(src, 3, ids);
  alSourcePlay(src);
  // Fifteen frames use up the first ten-frame buffer and half of the second, so one buffer counts
  // as processed and the second is current.
  std::vector<float> out = dev.MixFloat(15);
  EXPECT_FLOAT_EQ(out[9 * 2], 0.25f);
  EXPECT_FLOAT_EQ(out[10 * 2], 0.5f);
  int processed = 0, current = 0;
  alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
  alGetSourcei(src, AL_BUFFER, &current);
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(current, ids[1]);
  // These 20 frames bring the total to 35, past the 30 that were queued. The source then stops
  // with all three buffers processed and none current.
  dev.MixFloat(20);
  int state = 0;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
  alGetSourcei(src, AL_BUFFER, &current);
  EXPECT_EQ(state, AL_STOPPED);
  EXPECT_EQ(processed, 3);
  EXPECT_EQ(current, 0);
}

TEST(Mixer, SourceStartedBetweenUpdatesBeginsAtItsStartTime) {
  struct Case {
    int64_t afterMicros;
    int silentFrames;
  } cases[] = {{5000, 240}, {10000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.afterMicros);
    TestDevice dev;
    std::vector<float> data;
    int src = SourceOn(ConstantBuffer(data, 1.0f, 4800));
    alSourcei(src, AL_NON_SPATIAL, 1);
    // Both times are set before alSourcePlay, so the start falls a known distance after the last
    // mix.
    ALu_SetLastMixTime(1'000'000);
    AL_SetAudioTime(1'000'000 + c.afterMicros);
    alSourcePlay(src);
    std::vector<float> out = dev.MixFloat(480);
    if (c.silentFrames > 0) {
      // The frame just before the start must be silent and the next one at full level, which pins
      // the start to the exact frame.
      EXPECT_FLOAT_EQ(out[(c.silentFrames - 1) * 2], 0.0f);
    }
    EXPECT_FLOAT_EQ(out[c.silentFrames * 2], 1.0f);
    // The advance moves only the frames that were heard.
    EXPECT_EQ(AL_FindSource(dev.context, src)->playPos, static_cast<uint32_t>(480 - c.silentFrames));
  }
}

TEST(Mixer, GainChangeRampsOverOneUpdate) {
  TestDevice dev;
  std::vector<float> data;
  int src = SourceOn(ConstantBuffer(data, 1.0f, 48000));
  alSourcei(src, AL_NON_SPATIAL, 1);
  alSourcePlay(src);
  // This first mix makes gain 1 the one in effect, so the change below has a value to ramp from.
  dev.MixFloat(100);
  alSourcef(src, AL_GAIN, 0.5f);
  float reported = 0;
  alGetSourcef(src, AL_GAIN, &reported);
  EXPECT_FLOAT_EQ(reported, 1.0f);  // the gain in effect until the next mix
  // The gain falls by 0.5 / 100 a frame: frame 50 has 0.75 and frame 99 has 0.505. The target of
  // 0.5 itself is first reached at the start of the next update.
  std::vector<float> out = dev.MixFloat(100);
  EXPECT_NEAR(out[0], 1.0f, 1e-5);
  EXPECT_NEAR(out[50 * 2], 0.75f, 1e-4);
  EXPECT_NEAR(out[99 * 2], 0.505f, 1e-4);
  out = dev.MixFloat(100);
  EXPECT_NEAR(out[0], 0.5f, 1e-5);
  alGetSourcef(src, AL_GAIN, &reported);
  EXPECT_FLOAT_EQ(reported, 0.5f);
}

TEST(Mixer, StereoSourceOnSurroundDevices) {
  std::vector<int16_t> pcm = {16384, -16384};  // left 0.5, right -0.5
  // The one stereo frame, looped and non-spatial, on the device made last.
  auto playLoopedStereo = [&pcm] {
    int buf = 0;
    alGenBuffers(1, &buf);
    alBufferData(buf, AL_FORMAT_STEREO16, pcm.data(), 4, 48000);
    int src = SourceOn(buf);
    alSourcei(src, AL_NON_SPATIAL, 1);
    // Looping is needed because a buffer that ends loses its last frame, so a single frame played
    // once would not be heard.
    alSourcei(src, AL_LOOPING, 1);
    alSourcePlay(src);
  };
  {
    TestDevice dev(AL_FORMAT_51CHN32);
    ASSERT_EQ(dev.device.numChannels, 6);
    playLoopedStereo();
    std::vector<float> out = dev.MixFloat(1);
    // Opposite signs tell the channels apart: one fed from a single side shows 0.5 or -0.5, and
    // one fed from both sides shows 0.
    const float want[6] = {0.5f, -0.5f, 0.0f, 0.0f, 0.5f, -0.5f};  // centre and LFE cancel
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(out[j], want[j], 1e-6) << j;
  }
  {
    TestDevice dev(AL_FORMAT_61CHN32);
    ASSERT_EQ(dev.device.numChannels, 7);
    playLoopedStereo();
    std::vector<float> out = dev.MixFloat(1);
    for (int j = 0; j < 7; ++j) EXPECT_FLOAT_EQ(out[j], 0.0f) << j;
  }
}

TEST(Mixer, PanningTableOfEachLayoutHasUnitPower) {
  for (int format : {AL_FORMAT_STEREO16, AL_FORMAT_QUAD16, AL_FORMAT_51CHN16, AL_FORMAT_61CHN16,
                     AL_FORMAT_71CHN16}) {
    SCOPED_TRACE(format);
    ALCdevice_struct d;
    d.format = format;
    ALu_BuildPanning(&d);
    // Every seventh of the 512 table entries is checked. The sum takes in all nine channel slots,
    // also for layouts with fewer channels, so a stray weight in an unused slot would fail too.
    for (int p = 0; p < 512; p += 7) {
      float power = 0;
      for (int k = 0; k < 9; ++k) power += d.panning[p][k] * d.panning[p][k];
      EXPECT_NEAR(power, 1.0f, 1e-4) << p;
    }
  }
}

TEST(Mixer, BufferWithoutMixingFunctionStaysSilentButAdvances) {
  TestDevice dev;
  std::vector<double> data(10, 1.0);
  int buf = 0;
  alGenBuffers(1, &buf);
  // Ten doubles are 80 bytes. The format is accepted without an error although the mixer has no
  // function to play it.
  alBufferData(buf, AL_FORMAT_MONO_DOUBLE, data.data(), 80, 48000);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  int src = SourceOn(buf);
  alSourcePlay(src);
  // Twenty frames run past the ten in the buffer, so the source must reach its end and stop even
  // though it added nothing to the output; otherwise anything waiting for it to finish would wait
  // forever.
  std::vector<float> out = dev.MixFloat(20);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  int state = 0;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_STOPPED);
}
