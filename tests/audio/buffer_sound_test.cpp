// Sounds made from binary buffers, play queues that play buffers back to back and hand each
// one back with Other event 74, and their refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "audio_fixture.h"
#include "files/async_queue.h"
#include "files/buffer.h"
#include "files/buffer_table.h"

using audiotest::AudioFixture;
using audiotest::Num;

namespace {

// Exercises sounds and play queues built on binary buffers, mostly by calling the builtins by name
// as game code does. A test fills a buffer, hands it to a sound or a queue, and checks the
// buffer's use count to see who still holds it. Buffers that a queue gives back travel as async
// records: Deliver runs those through Perform, which copies the event's map into g_playback for
// the test to inspect. Nothing shows up there until Deliver is called.
struct Playback {
  double queue, buffer, shutdown;
};
// Lives at file level because Perform is a plain function with no fixture to reach. SetUp empties
// it so that one test's records do not count in the next.
std::vector<Playback> g_playback;

void Perform(int32_t event) {
  if (event != 74) return;
  auto get = [](const char* key) {
    RValue v = audiotest::MapValue(AsyncEvent_CurrentMap, key);
    // -99 stands for a key that is absent or not a number, so a missing field fails the
    // comparisons instead of passing as 0.
    double d = v.Kind() == VALUE_NUMBER ? v.real : -99;
    RValue_Free(&v);
    return d;
  };
  g_playback.push_back({get("queue_id"), get("buffer_id"), get("queue_shutdown")});
}

class BufferSounds : public AudioFixture {
protected:
  void SetUp() override {
    AudioFixture::SetUp();
    g_playback.clear();
    // No sounds and no entries: the sounds used here come from buffers.
    Load({}, {});
  }
  void TearDown() override {
    AudioFixture::TearDown();
    Async_FreeAll();
    // Buffers go last, since sounds and queues hold use counts on them and pending records carry
    // their ids.
    Buffer_FreeAll();
  }
  // A buffer of `bytes` used bytes of a low square wave.
  int MakeBuffer(int bytes) {
    int index = Buffer_Create(bytes, buffer_fixed, 1);
    IBuffer* b = Buffer_Lookup(index);
    // The level flips every 64 bytes, starting at 0xF0.
    for (int i = 0; i < bytes; ++i) b->data[i] = static_cast<uint8_t>((i / 64) % 2 ? 0x10 : 0xF0);
    // The bytes were written straight into the storage, so the used size has to be set by hand; a
    // buffer with nothing used is refused as a source.
    b->usedSize = bytes;
    return index;
  }
  void Deliver() { Async_ProcessRecords(Perform); }
};

}  // namespace

TEST_F(BufferSounds, LengthCountsTheWholeBufferAndRatesAreClamped) {
  int buf = MakeBuffer(88200);
  // The arguments are buffer, format, rate, offset, length and channel layout. 88200 bytes of
  // 16-bit mono are 44100 frames, 1 s at this rate.
  int mono = static_cast<int>(Num("audio_create_buffer_sound", {double(buf), buffer_s16, 44100, 0, 0, 0}));
  EXPECT_EQ(mono, 100000);
  EXPECT_FLOAT_EQ(Audio_GetLength(mono), 1.0f);
  int stereo = static_cast<int>(Num("audio_create_buffer_sound", {double(buf), buffer_s16, 44100, 0, 0, 1}));
  EXPECT_FLOAT_EQ(Audio_GetLength(stereo), 2.0f);
  int part = static_cast<int>(Num("audio_create_buffer_sound", {double(buf), buffer_s16, 44100, 1000, 2000, 0}));
  EXPECT_FLOAT_EQ(Audio_GetLength(part), 1.0f);
  int slow = static_cast<int>(Num("audio_create_buffer_sound", {double(buf), buffer_u8, 10, 0, 0, 0}));
  EXPECT_EQ(Audio_GetSound(slow)->sampleRate, 1000);
  int fast = static_cast<int>(Num("audio_create_buffer_sound", {double(buf), buffer_u8, 96000, 0, 0, 0}));
  EXPECT_EQ(Audio_GetSound(fast)->sampleRate, 48000);
  // Five sounds were made over this buffer, and each holds one use.
  EXPECT_EQ(Buffer_Lookup(buf)->inUseCount, 5);
  EXPECT_EQ(Num("audio_free_buffer_sound", {double(mono)}), 1);
  // Freeing again answers 0 and takes no second use away, so the count falls from 5 to 4 and not
  // to 3.
  EXPECT_EQ(Num("audio_free_buffer_sound", {double(mono)}), 0);
  EXPECT_EQ(Buffer_Lookup(buf)->inUseCount, 4);
  // The freed slot is the next one given out.
  EXPECT_EQ(Num("audio_create_buffer_sound", {double(buf), buffer_u8, 8000, 0, 0, 0}), 100000);
}

TEST_F(BufferSounds, TheTableGrowsBySixteenSlots) {
  int buf = MakeBuffer(64);
  for (int i = 0; i < 16; ++i) Num("audio_create_buffer_sound", {double(buf), buffer_u8, 8000, 0, 0, 0});
  EXPECT_EQ(Audio_State().bufferSounds.size(), 16u);
  // The first 16 sounds fill slots 0 to 15, so the next one lands in slot 16 and the table goes
  // from 16 to 32.
  EXPECT_EQ(Num("audio_create_buffer_sound", {double(buf), buffer_u8, 8000, 0, 0, 0}), 100016);
  EXPECT_EQ(Audio_State().bufferSounds.size(), 32u);
}

TEST_F(BufferSounds, BadRangesFormatsAndBuffersAreRefused) {
  audiotest::DebugLog log;
  int buf = MakeBuffer(100);
  int empty = Buffer_Create(16, buffer_grow, 1);
  // Offset 50 plus length 60 is 110, past the 100 bytes used. 33 bytes do not divide into 2-byte
  // samples, and 98 do not divide into 4-byte stereo frames.
  struct Case {
    std::vector<double> args;
    // Null where only the refusal is checked and not its text.
    const char* message;
  } cases[] = {
      {{double(buf), buffer_s16, 8000, 50, 60, 0}, "not enough data in buffer to create sound with offset 50 length 60"},
      {{double(buf), buffer_s16, 8000, 0, 33, 0}, "can't create buffer from this data - please check the parameters"},
      {{double(buf), buffer_s16, 8000, 0, 98, 1}, "can't create buffer from this data - please check the parameters"},
      {{999, buffer_s16, 8000, 0, 0, 0}, "audio_create_buffer_sound: Invalid buffer id: 999\n"},
      {{double(empty), buffer_s16, 8000, 0, 0, 0}, "not queueing data, buffer"},
      {{double(buf), buffer_f32, 8000, 0, 0, 0}, nullptr},
      {{double(buf), buffer_s16, 8000, 0, 0, 5}, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Num("audio_create_buffer_sound", c.args), -1);
    if (c.message) {
      EXPECT_TRUE(log.Has(c.message)) << c.message << "\n" << log.Text();
    }
  }
  // A refused call must not leave a use behind, or the buffer would look held for good.
  EXPECT_EQ(Buffer_Lookup(buf)->inUseCount, 0);
  EXPECT_EQ(Num("audio_create_play_queue", {buffer_f32, 8000, 0}), -1);
  EXPECT_EQ(Num("audio_create_play_queue", {buffer_s16, 8000, 3}), -1);
  EXPECT_EQ(Num("audio_queue_sound", {200005, double(buf), 0, 0}), -1);
  EXPECT_TRUE(log.Has("audio_queue_buffer_sound : Invalid queue id: 200005\n"));
}

TEST_F(BufferSounds, AQueuePlaysItsBuffersInOrderAndHandsEachBack) {
  int a = MakeBuffer(1600), b = MakeBuffer(1600), c = MakeBuffer(1600);
  int queue = static_cast<int>(Num("audio_create_play_queue", {buffer_s16, 16000, 0}));
  EXPECT_EQ(queue, 200000);
  // Queueing the first buffer already yields a voice id, and later buffers for the same queue
  // answer that same id.
  int voice = static_cast<int>(Num("audio_queue_sound", {double(queue), double(a), 0, 0}));
  EXPECT_GT(voice, AUDIO_VOICE_BASE);
  EXPECT_EQ(Num("audio_queue_sound", {double(queue), double(b), 0, 0}), voice);
  int playing = static_cast<int>(Num("audio_play_sound", {double(queue), 1, 0}));
  EXPECT_GT(playing, 0);
  EXPECT_EQ(Num("audio_play_sound", {double(queue), 1, 0}), -1);  // already playing
  // 800 frames at 16 kHz each: 2400 output frames at 48 kHz. The first buffer ends.
  dev.MixFloat(2400 + 100);
  Audio_Tick();
  Deliver();
  ASSERT_EQ(g_playback.size(), 1u);
  EXPECT_EQ(g_playback[0].queue, queue);
  EXPECT_EQ(g_playback[0].buffer, a);
  EXPECT_EQ(g_playback[0].shutdown, 0);
  EXPECT_EQ(Buffer_Lookup(a)->inUseCount, 0);
  // Stopping while the second plays hands it and the one queued after it back as shutdowns.
  Num("audio_queue_sound", {double(queue), double(c), 0, 0});
  Audio_StopSound(playing);
  // A soft stop needs more than one tick to end the source, so several run before the records are
  // delivered.
  for (int i = 0; i < 3; ++i) Audio_Tick();
  Deliver();
  ASSERT_EQ(g_playback.size(), 3u);
  EXPECT_EQ(g_playback[1].buffer, b);
  EXPECT_EQ(g_playback[2].buffer, c);
  EXPECT_EQ(g_playback[1].shutdown, 1);
  EXPECT_EQ(g_playback[2].shutdown, 1);
}

TEST_F(BufferSounds, FreeingAQueueHandsBackItsBuffersUnderItsSlot) {
  int a = MakeBuffer(1600);
  // This queue only occupies slot 0, so that the next one gets slot 1 and its id and slot number
  // can be told apart.
  Num("audio_create_play_queue", {buffer_u8, 8000, 0});
  int queue = static_cast<int>(Num("audio_create_play_queue", {buffer_u8, 8000, 1}));
  EXPECT_EQ(queue, 200001);
  Num("audio_queue_sound", {double(queue), double(a), 0, 0});
  EXPECT_EQ(Num("audio_free_play_queue", {double(queue)}), 1);
  EXPECT_EQ(Num("audio_free_play_queue", {double(queue)}), 0);
  // No mixing or tick comes before this: freeing the queue is enough to post the record.
  Deliver();
  ASSERT_EQ(g_playback.size(), 1u);
  // The event carries the slot number 1 here, not the id 200001, whereas a buffer returned during
  // playback carries the full queue id.
  EXPECT_EQ(g_playback[0].queue, 1);
  EXPECT_EQ(g_playback[0].buffer, a);
  EXPECT_EQ(g_playback[0].shutdown, 1);
  EXPECT_EQ(Buffer_Lookup(a)->inUseCount, 0);
}
