// The AL layer's sources, buffers, queues, error state and WAVE loader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "audio_test_util.h"

using audiotest::TestDevice;

namespace {

// Drives the AL calls against a test device: property checks, the rules for attaching and queueing
// buffers, reuse of source ids, ownership of sample memory, the WAVE loader and startup. Each
// fixture test gets a device and one generated source; Buffer() fills new buffers from a shared
// sample array, and Int() and Float() read properties back. Reading the error state also clears
// it, so one check prepares the next. A successful call is not seen to clear an earlier failure,
// so the order of calls and error checks matters.
struct AlSource : ::testing::Test {
  TestDevice dev;
  std::vector<int16_t> samples = std::vector<int16_t>(1000, 1000);
  int source = 0;

  void SetUp() override { alGenSources(1, &source); }
  // `frames` may be at most 1000: the upload reads frames * 2 bytes, and the shared array holds
  // 1000 samples of 2 bytes. Errors are not checked here, so a failed upload would surface at the
  // test's next alGetError.
  int Buffer(int frames = 1000) {
    int id = 0;
    alGenBuffers(1, &id);
    alBufferData(id, AL_FORMAT_MONO16, samples.data(), frames * 2, 48000);
    return id;
  }
  int Int(int param) {
    // The odd start value makes a getter that fails without writing return -12345, so it cannot
    // pass for an expected 0.
    int v = -12345;
    alGetSourcei(source, param, &v);
    return v;
  }
  float Float(int param) {
    float v = -12345;
    alGetSourcef(source, param, &v);
    return v;
  }
};

}  // namespace

// The rows run in order on one source, and `stored` is what must read back even after a refused
// set. Pitch 0 is accepted but kept as 0.001, and the refused -1 then leaves that 0.001 in place;
// 360.5 likewise leaves the 360 of the row before.
TEST_F(AlSource, FloatPropertiesAreRangeChecked) {
  struct Case {
    int param;
    float value;
    int error;
    float stored;
  } cases[] = {
      {AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},
      {AL_PITCH, -1.0f, AL_INVALID_VALUE, 0.001f},
      {AL_CONE_INNER_ANGLE, 360.0f, AL_NO_ERROR, 360.0f},
      {AL_CONE_INNER_ANGLE, 360.5f, AL_INVALID_VALUE, 360.0f},
      {AL_MAX_GAIN, 1.5f, AL_INVALID_VALUE, 1.0f},
      {AL_CONE_OUTER_GAIN, 0.25f, AL_NO_ERROR, 0.25f},
      {AL_GAIN, std::nanf(""), AL_INVALID_VALUE, 1.0f},
      {0x7777, 1.0f, AL_INVALID_ENUM, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    alSourcef(source, c.param, c.value);
    EXPECT_EQ(alGetError(), c.error);
    // Reading the unknown parameter back would raise an error of its own and return the -12345
    // start value, so that row checks the error alone, as the gain row does.
    if (c.param != 0x7777 && c.param != AL_GAIN) {
      EXPECT_FLOAT_EQ(Float(c.param), c.stored);
    }
  }
}

TEST_F(AlSource, GettersReportBadArgumentsWithoutWriting) {
  // Source and parameter are valid here, so the null pointer alone causes the error. The next two
  // calls each spoil one other argument, and `v` must still hold 7 after both.
  alGetSourcei(source, AL_LOOPING, nullptr);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  int v = 7;
  alGetSourcei(source + 100, AL_LOOPING, &v);
  EXPECT_EQ(alGetError(), AL_INVALID_NAME);
  alGetSourcei(source, 0x7777, &v);
  EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
  EXPECT_EQ(v, 7);
  // Two failures in a row: the latest wins, then the state is clear.
  alSourcei(source, AL_LOOPING, 2);
  alSourcei(source, 0x7777, 0);
  EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  // The untouched maximum distance reads as the largest int, and the type is undetermined because
  // no buffer was ever attached.
  EXPECT_EQ(Int(AL_MAX_DISTANCE), 2147483647);
  EXPECT_EQ(Int(AL_SOURCE_TYPE), AL_UNDETERMINED);
}

TEST_F(AlSource, BufferCanOnlyChangeWhileInitialOrStopped) {
  int a = Buffer(), b = Buffer();
  alSourcei(source, AL_BUFFER, a);
  alSourcePlay(source);
  alSourcei(source, AL_BUFFER, b);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  // A pause does not unlock the buffer: the change is refused as it was while playing, and `a`
  // stays attached. Only after the stop does a set succeed, here with 0 to detach.
  alSourcePause(source);
  alSourcei(source, AL_BUFFER, b);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  EXPECT_EQ(Int(AL_BUFFER), a);
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  EXPECT_EQ(Int(AL_BUFFER), 0);
  EXPECT_EQ(Int(AL_BUFFERS_PROCESSED), 0);
}

TEST_F(AlSource, QueueAndUnqueue) {
  int ids[3] = {Buffer(), Buffer(), Buffer()};
  alSourceQueueBuffers(source, 3, ids);
  EXPECT_EQ(Int(AL_BUFFERS_QUEUED), 3);
  // With a queue in place, AL_BUFFER reads as the first queued buffer.
  EXPECT_EQ(Int(AL_BUFFER), ids[0]);
  // Nothing processed yet: unqueueing is refused and changes nothing.
  int out[3] = {};
  alSourceUnqueueBuffers(source, 2, out);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  EXPECT_EQ(Int(AL_BUFFERS_QUEUED), 3);
  // A stop makes every queued buffer processed.
  alSourceStop(source);
  // The source was never played, so the stop alone raises the processed count from 0 to 3.
  EXPECT_EQ(Int(AL_BUFFERS_PROCESSED), 3);
  alSourceUnqueueBuffers(source, 3, out);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  // Buffers come back in the order they were queued, and an emptied queue reads as buffer 0.
  EXPECT_EQ(out[0], ids[0]);
  EXPECT_EQ(out[2], ids[2]);
  EXPECT_EQ(Int(AL_BUFFERS_QUEUED), 0);
  EXPECT_EQ(Int(AL_BUFFER), 0);
}

TEST_F(AlSource, BufferQueuedElsewhereIsNotQueuedTwice) {
  int other = 0, id = Buffer();
  alGenSources(1, &other);
  alSourceQueueBuffers(source, 1, &id);
  alSourceQueueBuffers(other, 1, &id);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  // Starting from -1 shows that the getter really wrote the 0.
  int queued = -1;
  alGetSourcei(other, AL_BUFFERS_QUEUED, &queued);
  EXPECT_EQ(queued, 0);
}

TEST_F(AlSource, PlayRewindsUnlessPausedAndOffsetsReadZeroWhenStopped) {
  alSourcei(source, AL_BUFFER, Buffer());
  alSourcePlay(source);
  // Frame 500 at 48000 Hz reads back as 500 / 48000, about 0.0104 seconds. The exact 500 expected
  // after pause and play relies on no frames being mixed in between.
  alSourcef(source, AL_SAMPLE_OFFSET, 500);
  EXPECT_FLOAT_EQ(Float(AL_SEC_OFFSET), 500.0f / 48000.0f);
  alSourcePause(source);
  alSourcePlay(source);
  EXPECT_EQ(Int(AL_SAMPLE_OFFSET), 500);
  alSourceStop(source);
  EXPECT_FLOAT_EQ(Float(AL_SEC_OFFSET), 0.0f);
  // Play after a stop starts from frame 0, whereas play after a pause kept frame 500.
  alSourcePlay(source);
  EXPECT_EQ(Int(AL_SAMPLE_OFFSET), 0);
}

TEST_F(AlSource, OffsetPastTheEndIsNeverReadFrom) {
  alSourcei(source, AL_BUFFER, Buffer(10));
  alSourcePlay(source);
  alSourcef(source, AL_SAMPLE_OFFSET, 1e9f);
  // The buffer has 10 frames, every sample 1000, so reading any of them would give a nonzero
  // output. The mix must instead give silence and end the source.
  std::vector<float> out = dev.MixFloat(32);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_EQ(Int(AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(AlSource, RecycledSourceKeepsItsIdButStartsClean) {
  int buffer = Buffer();
  alSourceQueueBuffers(source, 1, &buffer);
  alSourcei(source, AL_LOOPING, 1);
  alSourcePlay(source);
  // The source is deleted while playing, looping and holding a queued buffer, so each of those
  // states has to be gone when its id is handed out again.
  alDeleteSources(1, &source);
  int again = 0;
  alGenSources(1, &again);
  EXPECT_EQ(again, source);
  // `source` still holds the old number, which now names the recycled source, so Int() reads the
  // new one.
  EXPECT_EQ(Int(AL_SOURCE_STATE), AL_INITIAL);
  EXPECT_EQ(Int(AL_BUFFERS_QUEUED), 0);
  EXPECT_EQ(Int(AL_LOOPING), 0);
  int fresh = 0;
  alGenSources(1, &fresh);
  // The recycled id is used up by then, so the next source gets the following number.
  EXPECT_EQ(fresh, source + 1);
}

TEST_F(AlSource, BufferInUseIsNotDeletedOrRefilled) {
  int queued = Buffer(), current = Buffer();
  // One buffer is held by a queue and the other by direct attachment; either hold must block
  // deletion.
  alSourceQueueBuffers(source, 1, &queued);
  int other = 0;
  alGenSources(1, &other);
  alSourcei(other, AL_BUFFER, current);
  alDeleteBuffers(1, &queued);
  alDeleteBuffers(1, &current);
  EXPECT_TRUE(alIsBuffer(queued));
  EXPECT_TRUE(alIsBuffer(current));
  alBufferData(current, AL_FORMAT_MONO16, samples.data(), 2, 48000);
  EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
  alSourcei(other, AL_BUFFER, 0);
  // Unqueueing needs a processed buffer, and the stop makes it so without any playback. Both holds
  // must be released before the second round of deletes can succeed.
  alSourceStop(source);
  int out;
  alSourceUnqueueBuffers(source, 1, &out);
  alDeleteBuffers(1, &queued);
  alDeleteBuffers(1, &current);
  EXPECT_FALSE(alIsBuffer(queued));
  EXPECT_FALSE(alIsBuffer(current));
}

TEST_F(AlSource, BufferDataChecksSizeAndFormat) {
  int id = 0;
  alGenBuffers(1, &id);
  struct Case {
    int format, size, error;
  } cases[] = {
      {AL_FORMAT_MONO16, 1001, AL_INVALID_VALUE},
      {AL_FORMAT_QUAD16, 1000, AL_INVALID_ENUM},
      {AL_FORMAT_MONO16, 0, AL_INVALID_VALUE},
      {AL_FORMAT_STEREO16, 1000, AL_NO_ERROR},
  };
  // 1001 bytes is not a whole number of 2-byte frames. The accepted stereo row must stay last,
  // because the queries below read the channels, bits and rate it stored.
  for (const Case& c : cases) {
    alBufferData(id, c.format, samples.data(), c.size, 22050);
    EXPECT_EQ(alGetError(), c.error) << c.format << " " << c.size;
  }
  int v = 0;
  alGetBufferi(id, AL_CHANNELS, &v);
  EXPECT_EQ(v, 2);
  alGetBufferi(id, AL_BITS, &v);
  EXPECT_EQ(v, 16);
  alGetBufferi(id, AL_FREQUENCY, &v);
  EXPECT_EQ(v, 22050);
  alGetBufferi(0, AL_SIZE, &v);
  EXPECT_EQ(alGetError(), AL_INVALID_NAME);
}

TEST_F(AlSource, OwnedDataIsFreedWithTheBufferAndOnRefill) {
  // Run under the address sanitizer this shows neither a leak nor a double free.
  int id = 0;
  alGenBuffers(1, &id);
  void* owned = std::malloc(8);
  alBufferData(id, AL_FORMAT_MONO16, owned, 8, 48000);
  // From here the buffer owns the malloc'd block and must free it. The refill passes memory the
  // test's vector owns, so the ownership mark must not carry over to it.
  alBufferOwnData(id);
  alBufferData(id, AL_FORMAT_MONO16, samples.data(), 8, 48000);  // frees the owned block
  alDeleteBuffers(1, &id);  // must not free the caller's samples
  EXPECT_FALSE(alIsBuffer(id));
}

TEST(AlWave, LoaderAcceptsPcmAndRefusesBrokenImages) {
  TestDevice dev;
  std::string pcm = audiotest::SinePcm16(440, 0.5, 8000, 16);
  // The chunk has 3 bytes of content plus a pad byte. A loader that skipped only 3 would look for
  // the next chunk header one byte too early.
  std::string oddChunk = "LIST";
  audiotest::PutU32(oddChunk, 3);
  oddChunk += "abc";
  oddChunk.push_back('\0');  // pad byte
  std::string good = audiotest::MakeWave(1, 8000, 16, pcm, oddChunk);
  std::string fmtAfterData = "RIFF";
  audiotest::PutU32(fmtAfterData, 0);
  fmtAfterData += "WAVEdata";
  audiotest::PutU32(fmtAfterData, 0);
  std::string longData = audiotest::MakeWave(1, 8000, 16, pcm);
  longData.resize(longData.size() - 2);  // data chunk claims more than is there
  struct Case {
    const char* name;
    std::string image;
    bool loads;
  } cases[] = {
      {"odd chunk before fmt", good, true},
      {"stereo 8-bit", audiotest::MakeWave(2, 8000, 8, std::string(32, '\x80')), true},
      {"data before fmt", fmtAfterData, false},
      {"24-bit", audiotest::MakeWave(1, 8000, 24, std::string(48, '\0')), false},
      {"three channels", audiotest::MakeWave(3, 8000, 16, std::string(48, '\0')), false},
      {"data past the end", longData, false},
      {"truncated header", good.substr(0, 30), false},
      {"not RIFF", "RIFX" + good.substr(4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int id = AL_CreateBufferFromWave(c.image.data(), static_cast<int64_t>(c.image.size()));
    // The loader reports refusal as id 0.
    EXPECT_EQ(id != 0, c.loads);
  }
  int id = AL_CreateBufferFromWave(good.data(), static_cast<int64_t>(good.size()));
  int v = 0;
  alGetBufferi(id, AL_SIZE, &v);
  // 16 frames of 2 bytes make 32; the extra chunk adds nothing to the size.
  EXPECT_EQ(v, 32);
  alGetBufferi(id, AL_FREQUENCY, &v);
  EXPECT_EQ(v, 8000);
}

TEST(AlStartup, StartsOnceAndRefusesHalfArguments) {
  // Must be set before startup, so that SDL picks its dummy driver and no sound hardware is
  // needed.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  int argc = 0;
  char* argv[1] = {nullptr};
  // A null argument count with a non-null argument list is refused, and this must leave the layer
  // unstarted, or the next call would fail.
  EXPECT_FALSE(AL_Startup(nullptr, argv));
  ASSERT_TRUE(AL_Startup(&argc, argv));
  EXPECT_NE(alcGetCurrentContext(), nullptr);
  EXPECT_FALSE(AL_Startup(&argc, argv));
  EXPECT_TRUE(AL_Shutdown());
  EXPECT_FALSE(AL_Shutdown());
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
}
