// Sound through the plain runner: a game whose options select the audio system loads its
// music group from "audiogroup1.dat" beside the data file, hears of it in the group-loaded
// event and plays the group's sound.
#include <string>
#include <vector>

#include "bytecode_game.h"
#include "core/variables.h"
#include "datafile/audio_group.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_optn.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sond.h"
#include "shell/builtin_variables.h"

namespace {

using bytecode_e2e::text::EndAfterFrames;
using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;

// A mono 16-bit WAVE of a 440 Hz sine, `frames` long at 48 kHz.
std::vector<uint8_t> Wave(int frames) { return datafile::BuildSineWave(440, 12000 / 32767.0, 48000, frames); }

// Prints what the builtin call pushed before this answers (one argument).
std::string Show(const std::string& call) {
  return call + R"(
    call.i show_debug_message 1
    popz.v
)";
}

TEST(AudioE2E, GroupOneLoadsFromItsFileRaisesEvent72AndItsSoundPlays) {
  Variable_BuiltIn_Init();
  const int asyncLoad = Variable_BuiltIn_Find("async_load");
  ASSERT_GE(asyncLoad, 0);
  const std::string field = "    push.v self.#" + std::to_string(asyncLoad) + "\n    call.i ds_map_find_value 2\n";

  BytecodeGame g;
  g.w.chunk<datafile::OptnChunk>().flags = 0x10 | 0x4;  // the audio system plays
  g.w.chunk<datafile::AgrpChunk>().groups = {"audiogroup_default", "music"};
  datafile::SoundRecord music;
  music.name = "snd_music";
  music.group = 1;
  music.audioIndex = 0;  // entry 0 of the group file
  datafile::AddSound(g.w, music, {});
  datafile::SoundRecord click;
  click.name = "snd_click";
  datafile::AddSound(g.w, click, Wave(480));
  const std::vector<uint8_t> group = datafile::BuildAudioGroupFile({Wave(48000)});
  testsupport::WriteFile(g.File("audiogroup1.dat"), std::string(group.begin(), group.end()));

  datafile::ObjectRecord o;
  o.name = "o_audio";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_audio_Create_0", R"(
    push.i.i 0
    conv.i.v
    pop.v.v self.0
    push.s "before the load"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.i.i 0
    conv.i.v
    push.i.i 1
    conv.i.v
    push.i.i 0
    conv.i.v
)" + Show("    call.i audio_play_sound 3") + R"(
    push.i.i 1
    conv.i.v
)" + Show("    call.i audio_group_load 1") + R"(
    push.i.i 1
    conv.i.v
)" + Show("    call.i audio_group_is_loaded 1"))});
  o.events.push_back({datafile::kEvOther, 72, g.Code("gml_Object_o_audio_Other_72", R"(
    push.s "group loaded"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.s "type"
    conv.s.v
)" + Show(field) + R"(
    push.s "group_id"
    conv.s.v
)" + Show(field) + R"(
    push.i.i 1
    conv.i.v
)" + Show("    call.i audio_group_is_loaded 1") + R"(
    push.i.i 1
    conv.i.v
)" + Show("    call.i audio_group_load_progress 1") + R"(
    push.i.i 0
    conv.i.v
    push.i.i 1
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i audio_play_sound 3
    pop.v.v self.1
    push.v self.1
)" + Show("    call.i audio_is_playing 1") + R"(
    push.i.i 0
    conv.i.v
    call.i game_end 1
    popz.v
)")});
  // Should the event never come, the run ends after two seconds with exit code 3.
  o.events.push_back({datafile::kEvStep, 0, g.Code("gml_Object_o_audio_Step_0", EndAfterFrames(120))});
  g.w.setVariableCounts(0, 2, 0);
  g.w.addVariable("frames", -1, 0);
  g.w.addVariable("voice", -1, 1);
  const int index = datafile::AddObject(g.w, o);
  g.AddRoomWith(index);

  const e2e::RunResult r = g.Run();
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  // Refused before the load (the group is not loaded), then loaded on the load thread.
  EXPECT_TRUE(LinesInOrder(r.output, {"before the load", "snd_music: Audio Group 1 is not loaded", "-1",
                                      "Audio group 1 -> Loading...", "1", "0", "Audio group 1 -> Loaded",
                                      "group loaded", "audiogroup_load", "1", "1", "100", "1"}))
      << r.output;
  EXPECT_FALSE(r.Contains("ERROR!!!")) << r.output;
}

}  // namespace
