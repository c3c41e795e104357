// A game on the legacy sound layer, through the plain runner with SDL's disk driver
// recording the output: `sound_play` of a sound from the data file is heard, and an MP3
// file of the game's folder plays as music through the MCI stand-in.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "datafile/audio_group.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_sond.h"
#include "datafile/mpeg_audio.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

// The first frame of the left channel louder than silence, and the frequency from there
// on by zero crossings over `count` frames, skipping the first 0.1 s.
double HeardFrequency(const std::string& raw, size_t count, size_t* firstOut) {
  std::vector<float> out(raw.size() / 4);
  std::memcpy(out.data(), raw.data(), out.size() * 4);
  const size_t frames = out.size() / 2;
  size_t first = frames;
  for (size_t f = 0; f < frames; ++f)
    if (std::fabs(out[2 * f]) > 0.01f) {
      first = f;
      break;
    }
  *firstOut = first;
  if (first + 4800 + count > frames) return 0;
  int crossings = 0;
  for (size_t f = first + 4801; f < first + 4800 + count; ++f)
    if ((out[2 * f] >= 0) != (out[2 * (f - 1)] >= 0)) ++crossings;
  return crossings / 2.0 / (static_cast<double>(count) / 48000);
}

// One object whose Create event runs `create` and whose Step ends the game on step 90
// (with exit code 3).
e2e::RunResult RunGame(BytecodeGame& g, const std::string& create, const std::string& capture) {
  g.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture}};
  g.w.setVariableCounts(0, 1, 0);
  g.w.addVariable("frames", -1, 0);
  datafile::ObjectRecord o;
  o.name = "o_music";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_music_Create_0", I(0) + Store("", 0) + create)});
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_music_Step_0", EndAfterFrames(90))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  return g.Run(30000);
}

}  // namespace

TEST(LegacySoundE2E, SoundPlayOfASoundFromTheDataFileIsHeard) {
  BytecodeGame g;
  datafile::SoundRecord tone;
  tone.name = "snd_tone";
  tone.fileName = "tone.wav";
  tone.group = 1;  // preloaded
  datafile::AddSound(g.w, tone, datafile::BuildSineWave(1000, 0.5, 48000, 48000));
  const std::string capture = g.File("output.raw");
  const e2e::RunResult r = RunGame(g,
                                   Show(CallWith("sound_exists", {I(0)})) + Show(CallWith("sound_get_name", {I(0)})) +
                                       Show(CallWith("asset_get_index", {S("snd_tone")})) +
                                       Drop(CallWith("sound_play", {I(0)})) +
                                       Show(CallWith("sound_isplaying", {I(0)})) + Drop(CallWith("sound_play", {I(7)})),
                                   capture);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(3, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"1", "snd_tone", "0", "1", "Sound does not exist."})) << r.output;
  size_t first = 0;
  const double heard = HeardFrequency(testsupport::ReadFile(capture), 30000, &first);
  EXPECT_NEAR(heard, 1000.0, 20.0) << "first sound at frame " << first;
}

TEST(LegacySoundE2E, AnMp3OfTheGamesFolderPlaysThroughMci) {
  BytecodeGame g;
  const std::vector<uint8_t> mp3 = datafile::BuildMpegTone(250);  // 2 s
  testsupport::WriteFile(g.File("tune.mp3"), std::string(mp3.begin(), mp3.end()));
  datafile::SoundRecord music;
  music.name = "mus_tune";
  music.kind = 1;
  music.fileType = ".mp3";
  music.fileName = "tune.mp3";
  datafile::AddSound(g.w, music, {});
  const std::string capture = g.File("output.raw");
  const e2e::RunResult r =
      RunGame(g,
              Drop(CallWith("sound_play", {I(0)})) + Show(CallWith("sound_isplaying", {I(0)})) +
                  Show(CallWith("MCI_command", {S("status MediaFile1 mode")})) + Show(CallWith("cd_number", {})),
              capture);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(3, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"1", "playing", "0"})) << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
  size_t first = 0;
  const double heard = HeardFrequency(testsupport::ReadFile(capture), 30000, &first);
  EXPECT_NEAR(heard, datafile::kMpegToneFrequency, 20.0) << "first sound at frame " << first;
}
