// Sound that game code makes at run time, through the plain runner: a buffer sound heard
// at its own rate (SDL's disk driver records the output), a play queue handing back its
// buffers with Other event 74, and a recording from a WAVE file standing in for the
// microphone, delivered with Other event 73 as 16 kHz mono samples.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "core/variables.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_optn.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sond.h"
#include "shell/builtin_variables.h"
#include "support/run_program.h"

namespace {

using bytecode_e2e::text::EndAfterFrames;
using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

// `call` is bytecode text that leaves one value on top of the stack, which show_debug_message
// takes as its argument; popz.v then drops that call's own result so the stack stays level. With
// an empty `call` it prints whatever the text before it pushed, as the create events do with a
// stored id.
std::string Show(const std::string& call) {
  return call + R"(
    call.i show_debug_message 1
    popz.v
)";
}

// Pushes the values in the order given, so the last one ends on top. Calls take their arguments
// from the top down, so a list is written last argument first: {0, 1} and then a sound makes
// audio_play_sound(sound, 1, 0). conv.i.v turns each integer into the variant that a call expects.
std::string PushInts(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text += "    push.i.i " + std::to_string(v) + "\n    conv.i.v\n";
  return text;
}

// Raw 16-bit mono samples of a sine.
std::string SineS16(double freq, int rate, int samples) {
  std::string out;
  for (int i = 0; i < samples; ++i) {
    // The peak of 16000 stays well inside the 16-bit range, so the cast cannot overflow. Each
    // sample takes two bytes, in the host's byte order.
    int16_t v = static_cast<int16_t>(16000 * std::sin(2 * M_PI * freq * i / rate));
    out.append(reinterpret_cast<const char*>(&v), 2);
  }
  return out;
}

// A RIFF WAVE image: format tag 1 (integer PCM) or 3 (float).
std::string Wave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& pcm) {
  // The number goes in as it lies in memory, which gives the little-endian fields RIFF asks for on
  // a little-endian host.
  auto u32 = [](std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
  // Bytes per frame over all channels: 2 channels of 32 bits make 8, and at 48000 Hz the byte rate
  // below is 384000.
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  std::string w = "RIFF";
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 8 + 16 for the fmt chunk and
  // 8 for the data chunk's header make 36, then the samples.
  u32(w, static_cast<uint32_t>(36 + pcm.size()));
  w += "WAVEfmt ";
  u32(w, 16);
  u16(w, tag);
  u16(w, channels);
  u32(w, rate);
  u32(w, rate * block);
  u16(w, block);
  u16(w, bits);
  w += "data";
  u32(w, static_cast<uint32_t>(pcm.size()));
  return w + pcm;
}

// A 48 kHz stereo float WAVE of a sine: what a microphone endpoint delivers natively.
std::string FloatWave(double freq, int frames) {
  std::string pcm;
  for (int f = 0; f < frames; ++f) {
    float v = static_cast<float>(0.5 * std::sin(2 * M_PI * freq * f / 48000));
    // The same value goes to left and right, so averaging the two channels down to mono keeps the
    // amplitude at 0.5.
    pcm.append(reinterpret_cast<const char*>(&v), 4);
    pcm.append(reinterpret_cast<const char*>(&v), 4);
  }
  return Wave(3, 2, 48000, 32, pcm);
}

// Zero crossings of every `stride`-th value of `s` from `from` for `count` values.
template <typename T>
double Frequency(const T* s, size_t stride, size_t from, size_t count, int rate) {
  int crossings = 0;
  // Starts one past `from` because each value is compared with the one before it. Zero counts as
  // positive, so a sample of exactly 0 does not add a crossing of its own.
  for (size_t i = from + 1; i < from + count; ++i)
    if ((s[i * stride] >= 0) != (s[(i - 1) * stride] >= 0)) ++crossings;
  // A sine crosses zero twice per cycle. 1250 crossings in 30000 values at 48000 Hz are 625 cycles
  // in 0.625 seconds, which is 1000 Hz.
  return crossings / 2.0 / (static_cast<double>(count) / rate);
}

// The game shared by these tests. A test first writes its sound files and pushes its events onto
// `o`, then calls Run, which puts the object into the data file and a room; events pushed after
// that would not be part of the run.
struct Game {
  BytecodeGame g;
  datafile::ObjectRecord o;
  int asyncLoad = -1;

  Game() {
    Variable_BuiltIn_Init();
    // The lookup needs the builtin table, so it comes after Variable_BuiltIn_Init. The event code
    // is text and can name async_load only by this number.
    asyncLoad = Variable_BuiltIn_Find("async_load");
    g.w.chunk<datafile::OptnChunk>().flags = 0x10 | 0x4;  // the audio system plays
    o.name = "o_sound";
  }
  // Pushes async_load[? key].
  std::string Field(const std::string& key) const {
    // The key is pushed before the map, which makes the map the first argument of
    // ds_map_find_value. The found value stays on the stack, ready for Show.
    return "    push.s \"" + key + "\"\n    conv.s.v\n    push.v self.#" + std::to_string(asyncLoad) +
           "\n    call.i ds_map_find_value 2\n";
  }
  e2e::RunResult Run(const std::string& dataHome = "") {
    // The last number of each addVariable call is the slot that the bytecode names: self.0 is
    // "frames", self.3 "events" and self.4 "queue". Adding a variable means raising the count here
    // as well.
    g.w.setVariableCounts(0, 5, 0);
    g.w.addVariable("frames", -1, 0);
    g.w.addVariable("a", -1, 1);
    g.w.addVariable("b", -1, 2);
    g.w.addVariable("events", -1, 3);
    g.w.addVariable("queue", -1, 4);
    const int index = datafile::AddObject(g.w, o);
    g.AddRoomWith(index);
    return g.Run(30000, dataHome);
  }
};

}  // namespace

// The create event loads the raw samples into a buffer, makes a sound of it, prints the sound's id
// and plays it. The test then measures the pitch in the recorded output, where a wrong rate would
// show as a shifted frequency.
TEST(AudioBuffersE2E, ABufferSoundOfASineIsHeardAtItsOwnRate) {
  Game game;
  BytecodeGame& g = game.g;
  // 16000 samples at 16 kHz last one second.
  testsupport::WriteFile(g.File("tone.raw"), SineS16(1000, 16000, 16000));
  const std::string capture = g.File("output.raw");
  g.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture}};
  game.o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_sound_Create_0", PushInts({0}) + R"(
    pop.v.v self.0
    push.s "tone.raw"
    conv.s.v
    call.i buffer_load 1
    pop.v.v self.1
)" + PushInts({0, 0, 0, 16000, 4}) + R"(
    push.v self.1
    call.i audio_create_buffer_sound 6
    pop.v.v self.2
    push.v self.2
)" + Show("") + PushInts({0, 1}) + "    push.v self.2\n" + Show("    call.i audio_play_sound 3"))});
  // 90 frames leave the one-second tone time to finish. Running out of frames is the normal end
  // here, hence exit code 0.
  game.o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_sound_Step_0", EndAfterFrames(90, 0))});
  const e2e::RunResult r = game.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  // First the id of the buffer sound, then the handle that audio_play_sound answers.
  EXPECT_TRUE(LinesInOrder(r.output, {"100000", "400001"})) << r.output;

  const std::string raw = testsupport::ReadFile(capture);
  // The capture is read as interleaved stereo floats, so two values make one frame; a cut-off
  // float at the end is dropped.
  std::vector<float> out(raw.size() / 4);
  std::memcpy(out.data(), raw.data(), out.size() * 4);
  // Stays at this value if nothing audible is found, which makes the assertion below fail.
  size_t first = out.size();
  // Skips the silence before the sound starts by looking for the first left sample above 0.01.
  for (size_t f = 0; 2 * f < out.size(); ++f)
    if (std::fabs(out[2 * f]) > 0.01f) {
      first = f;
      break;
    }
  // One second is 48000 frames at the output rate, so 40000 leaves some slack. It also keeps the
  // measurement inside the data, since that reads up to frame first + 34800.
  ASSERT_LT(first + 40000, out.size() / 2) << "the sound was not heard whole";
  // 1000 Hz at 16 kHz stays 1000 Hz in the 48 kHz output.
  EXPECT_NEAR(Frequency(out.data(), 2, first + 4800, 30000, 48000), 1000.0, 20.0);
}

TEST(AudioBuffersE2E, AQueuePlaysItsBuffersBackToBackAndRaisesEvent74ForEach) {
  Game game;
  BytecodeGame& g = game.g;
  testsupport::WriteFile(g.File("a.raw"), SineS16(500, 16000, 3200));
  testsupport::WriteFile(g.File("b.raw"), SineS16(700, 16000, 3200));
  auto load = [](const char* file, int slot) {
    return std::string("    push.s \"") + file + "\"\n    conv.s.v\n    call.i buffer_load 1\n    pop.v.v self." +
           std::to_string(slot) + "\n";
  };
  // The pushes read backwards: the queue is made with (4, 16000, 0), each buffer is queued with
  // (queue, buffer, 0, 0), and the queue itself is then played like a sound. Its id is kept in
  // self.4 for the later calls.
  game.o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_sound_Create_0", PushInts({0}) + R"(
    pop.v.v self.0
)" + PushInts({0}) + "    pop.v.v self.3\n" + load("a.raw", 1) + load("b.raw", 2) + PushInts({0, 16000, 4}) + R"(
    call.i audio_create_play_queue 3
    pop.v.v self.4
)" + Show("    push.v self.4") + PushInts({0, 0}) + "    push.v self.1\n    push.v self.4\n" +
      Show("    call.i audio_queue_sound 4") + PushInts({0, 0}) + "    push.v self.2\n    push.v self.4\n" +
      Show("    call.i audio_queue_sound 4") + PushInts({0, 1}) + "    push.v self.4\n" +
      Show("    call.i audio_play_sound 3"))});
  game.o.events.push_back({datafile::kEvOther, 74, g.Code("gml_Object_o_sound_Other_74", R"(
    push.s "buffer back"
    conv.s.v
    call.i show_debug_message 1
    popz.v
)" + Show(game.Field("queue_id")) + Show(game.Field("buffer_id")) + Show(game.Field("queue_shutdown")) + R"(
    push.v self.3
    push.i.i 1
    add.i.v
    pop.v.v self.3
    push.v self.3
    push.i.i 2
    set.i.v ge
    bf done
    push.i.i 0
    conv.i.v
    call.i game_end 1
    popz.v
done:
)")});
  // A backstop: should the second event not come, the game still ends, and the exit code check
  // fails.
  game.o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_sound_Step_0", EndAfterFrames(180))});
  const e2e::RunResult r = game.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  // The buffers come back in the order they were queued, 0 and then 1, each with queue_shutdown 0.
  EXPECT_TRUE(LinesInOrder(r.output, {"create queue 200000", "200000", "400001", "400001", "400002", "buffer back",
                                      "200000", "0", "0", "buffer back", "200000", "1", "0"}))
      << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

// The create event starts recording twice to see the second start refused. The Other event ignores
// the first delivery; at the second it prints the channel and data_len minus the buffer's size,
// saves the buffer, stops the recording and ends the game.
TEST(AudioBuffersE2E, RecordingFromAWaveSourceRaisesEvent73WithSixteenKilohertzMonoSamples) {
  Game game;
  BytecodeGame& g = game.g;
  testsupport::WriteFile(g.File("mic.wav"), FloatWave(500, 96000));
  // Serves as the runner's data home, where buffer_save puts its file. It has to live until that
  // file has been read back below.
  testsupport::TempDir home;
  g.env = {{"VX_AUDIO_CAPTURE_WAVE", g.File("mic.wav")}};
  game.o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_sound_Create_0", PushInts({0}) + R"(
    pop.v.v self.0
)" + PushInts({0}) + "    pop.v.v self.3\n" + Show("    call.i audio_get_recorder_count 0") + PushInts({0}) + R"(
    call.i audio_get_recorder_info 1
    pop.v.v self.1
    push.s "name"
    conv.s.v
    push.v self.1
)" + Show("    call.i ds_map_find_value 2") + R"(
    push.s "sample_rate"
    conv.s.v
    push.v self.1
)" + Show("    call.i ds_map_find_value 2") + PushInts({0}) + Show("    call.i audio_start_recording 1") +
      PushInts({0}) + Show("    call.i audio_start_recording 1"))});
  // The second delivery is saved; the recording then stops and the game ends.
  game.o.events.push_back({datafile::kEvOther, 73, g.Code("gml_Object_o_sound_Other_73", R"(
    push.v self.3
    push.i.i 1
    add.i.v
    pop.v.v self.3
    push.v self.3
    push.i.i 2
    set.i.v ge
    bf done
    push.s "recorded"
    conv.s.v
    call.i show_debug_message 1
    popz.v
)" + Show(game.Field("channel_index")) + R"(
    push.s "data_len"
    conv.s.v
    push.v self.#)" + std::to_string(game.asyncLoad) + R"(
    call.i ds_map_find_value 2
    push.s "buffer_id"
    conv.s.v
    push.v self.#)" + std::to_string(game.asyncLoad) + R"(
    call.i ds_map_find_value 2
    call.i buffer_get_size 1
    sub.v.v
)" + Show("") + R"(
    push.s "rec.raw"
    conv.s.v
    push.s "buffer_id"
    conv.s.v
    push.v self.#)" + std::to_string(game.asyncLoad) + R"(
    call.i ds_map_find_value 2
    call.i buffer_save 2
    popz.v
)" + PushInts({0}) + Show("    call.i audio_stop_recording 1") + PushInts({0}) + R"(
    call.i game_end 1
    popz.v
done:
)")});
  game.o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_sound_Step_0", EndAfterFrames(240))});
  const e2e::RunResult r = game.Run(home.path());
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  // The lines up to "-1" come from the create event: recorder count, name, rate, the first start
  // and the refused second one. The three zeros after "recorded" are the channel, the size
  // difference and the result of stopping.
  EXPECT_TRUE(LinesInOrder(r.output, {"1", "WAVE file mic.wav", "16000", "0", "audio_start_recording: device 0 already recording",
                                      "-1", "recorded", "0", "0", "0"}))
      << r.output;
  std::string saved;
  // The search is recursive because the runner chooses the folder below the data home.
  for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
    if (e.path().filename() == "rec.raw") saved = testsupport::ReadFile(e.path().string());
  // 3200 bytes are 1600 samples, a tenth of a second or 50 cycles of the tone, enough for the
  // frequency to mean something.
  ASSERT_GE(saved.size(), 3200u) << r.output;
  std::vector<int16_t> samples(saved.size() / 2);
  std::memcpy(samples.data(), saved.data(), samples.size() * 2);
  // A 500 Hz tone at 16 kHz, at the source's amplitude.
  EXPECT_NEAR(Frequency(samples.data(), 1, 0, samples.size(), 16000), 500.0, 15.0);
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // Half of full scale, 0.5 * 32767, is about 16383. Adding the two channels instead of averaging
  // them would land far above it.
  EXPECT_NEAR(peak, 16383, 300);
}

// The create event puts both sounds into one group before starting it. The step event counts
// frames in self.0 and at the 30th checks the group, stops it and ends the game, so no separate
// time limit is needed.
TEST(AudioBuffersE2E, TwoOggFilesOfASyncGroupPlayAsOneGroup) {
  Game game;
  BytecodeGame& g = game.g;
  for (const char* name : {"a", "b"}) {
    testsupport::WriteFile(g.File(std::string(name) + ".wav"), Wave(1, 1, 48000, 16, SineS16(name[0] == 'a' ? 440 : 660, 48000, 96000)));
    // The skip leaves the test at once, before any sound is added to the data file.
    if (testsupport::RunProgram({"oggenc", "-Q", "-o", g.File(std::string(name) + ".ogg"), g.File(std::string(name) + ".wav")}, nullptr) != 0)
      GTEST_SKIP() << "oggenc (vorbis-tools) is needed to make the streamed files";
  }
  for (const char* name : {"a", "b"}) {
    datafile::SoundRecord s;
    s.name = std::string("snd_") + name;
    s.kind = 1;
    s.fileType = ".ogg";
    s.fileName = std::string(name) + ".ogg";
    // No sample data is given, so the sound has to come from the .ogg file named in the record.
    // The order of adding makes "a" sound 0 and "b" sound 1, the numbers the create event uses.
    datafile::AddSound(g.w, s, {});
  }
  // The last number of each three is the sound: {0, 0, 1} and then the group make
  // audio_play_in_sync_group(group, 1, 0, 0).
  game.o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_sound_Create_0", PushInts({0}) + R"(
    pop.v.v self.0
)" + PushInts({1}) + R"(
    call.i audio_create_sync_group 1
    pop.v.v self.4
)" + PushInts({0, 0, 0}) + "    push.v self.4\n" + Show("    call.i audio_play_in_sync_group 4") +
      PushInts({0, 0, 1}) + "    push.v self.4\n" + Show("    call.i audio_play_in_sync_group 4") +
      "    push.v self.4\n    call.i audio_start_sync_group 1\n    popz.v\n")});
  // Half a second in, the group plays and its position has moved on; then it stops.
  game.o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_sound_Step_0", R"(
    push.v self.0
    push.i.i 1
    add.i.v
    pop.v.v self.0
    push.v self.0
    push.i.i 30
    set.i.v eq
    bf done
    push.v self.4
)" + Show("    call.i audio_sync_group_is_playing 1") + R"(
    push.v self.4
    call.i audio_sync_group_get_track_pos 1
    push.d 0.25
    set.d.v gt
    bf stop
    push.s "advancing"
    conv.s.v
    call.i show_debug_message 1
    popz.v
stop:
    push.v self.4
    call.i audio_stop_sync_group 1
    popz.v
    push.v self.4
)" + Show("    call.i audio_sync_group_is_playing 1") + PushInts({0}) + R"(
    call.i game_end 1
    popz.v
done:
)")});
  const e2e::RunResult r = game.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  // 0 and 1 answer the two play calls, the next 1 says the group is playing and the last 0 that it
  // has stopped. "advancing" is printed only if the position is past 0.25 seconds; otherwise the
  // game still ends with code 0, and this check is what fails.
  EXPECT_TRUE(LinesInOrder(r.output, {"0", "1", "1", "advancing", "0"})) << r.output;
  EXPECT_FALSE(r.Contains("failed to open stream file!")) << r.output;
}
