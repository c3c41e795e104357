// Fuzzes the game data file reader: container, header and both chunk passes.
//
// An empty corpus folder named on the command line is first filled with data files the
// project's own writer makes (code of both layouts, variables, functions, scripts,
// objects, rooms, a sprite; calls only need the builtins, which this target leaves out), so mutations start from files that load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/assembler.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_sprt.h"
#include "datafile/writer.h"
#include "gamedata/game_data.h"
#include "platform/os.h"

namespace {

void AddGame(datafile::DataFileWriter& w) {
  datafile::Assembler a = datafile::AssemblerFor(w);
  const char* create = R"(
      push.i.i 3
      conv.i.v
      pop.v.v self.0
      push.s "seed"
      conv.s.v
      pop.v.v self.1
      push.v self.0
      push.d 1.5
      conv.d.v
      add.v.v
      pop.v.v global.0
      exit.i
  )";
  const char* script = R"(
      push.v argument.0
      push.i.i 1
      conv.i.v
      sub.v.v
      ret.v
  )";
  std::vector<uint8_t> code;
  std::string error;
  a.Assemble(create, &code, &error);
  const int createIndex = w.addCode("gml_Object_o_seed_Create_0", code, 2, 0);
  code.clear();
  a.Assemble(script, &code, &error);
  const int scriptIndex = w.addCode("gml_Script_scr_seed", code, 1, 1);
  w.addSharedCode("gml_Script_scr_inner", scriptIndex, 4, 0, 0);
  w.addScript("scr_seed", static_cast<uint32_t>(scriptIndex));
  w.addGlobalInit(static_cast<uint32_t>(scriptIndex));
  w.addVariable("score", -5, 0);
  w.addVariable("hp", -1, 0);
  w.addCodeLocals("gml_Script_scr_seed", {"arguments", "tmp"});

  datafile::SpriteRecord sprite;
  sprite.name = "spr_seed";
  sprite.width = sprite.height = 4;
  datafile::AddSprite(w, sprite);
  datafile::ObjectRecord object;
  object.name = "o_seed";
  object.events.push_back({0, 0, createIndex});
  const int objectIndex = datafile::AddObject(w, object);
  datafile::RoomRecord room;
  room.name = "rm_seed";
  datafile::RoomInstanceRecord instance;
  instance.object = objectIndex;
  instance.id = 100001;
  room.instances.push_back(instance);
  datafile::AddRoom(w, room);
}

void WriteSeeds(const std::string& folder) {
  {
    datafile::DataFileWriter w;
    w.writeFile(folder + "/seed-empty");
  }
  for (uint8_t version : {uint8_t(15), uint8_t(14)}) {
    datafile::DataFileWriter w;
    w.gen8().version = version;
    AddGame(w);
    w.writeFile(folder + "/seed-game-" + std::to_string(version));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = (*argv)[i];
    if (arg.empty() || arg[0] == '-' || !os::DirExists(arg) || !os::ListDir(arg).empty()) continue;
    WriteSeeds(arg);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  std::string error;
  if (GameData_LoadImage(std::move(image), "", &error)) GameData_SecondPass();
  GameData_Free();
  return 0;
}
