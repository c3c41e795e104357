// glimmerfold-data: writes the game's data file, its audio group files and the program's
// icon ("glimmerfold.png") into the folder given (the one glimmerfold runs from), and the
// header naming the sprites and sounds ("asset_names.h") the game's code is checked against.
//
//   glimmerfold-data <folder>
#include <cstdio>
#include <fstream>
#include <string>

#include "art/art.h"
#include "art/png_writer.h"
#include "game_data.h"
#include "game_table.h"
#include "media/media.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // A temporary name first: a failed or interrupted build never leaves a torn file behind.
  const std::string temp = path + ".part";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  datagen::GameAssets assets;
  assets.sprites = gameart::BuildSprites();
  assets.sounds = gamemedia::BuildSounds();
  assets.fonts = gamemedia::FontTable();
  assets.shaders = gamemedia::BuildShaders();

  datagen::GameDataFiles files;
  std::string error;
  if (!datagen::BuildGameData(Glimmerfold_CodeTable(), assets, &files, &error)) {
    std::fprintf(stderr, "glimmerfold-data: %s\n", error.c_str());
    return 1;
  }
  std::string names;
  if (!datagen::AssetNamesHeader(assets, &names, &error)) {
    std::fprintf(stderr, "glimmerfold-data: %s\n", error.c_str());
    return 1;
  }
  bool ok = WriteFile(folder + "/data.win", files.data);
  ok = ok && WriteFile(folder + "/asset_names.h", std::vector<uint8_t>(names.begin(), names.end()));
  for (size_t g = 1; g < files.audioGroups.size(); ++g)
    ok = ok && WriteFile(folder + "/audiogroup" + std::to_string(g) + ".dat", files.audioGroups[g]);
  int iconW = 0, iconH = 0;
  const gameart::Frame icon = gameart::BuildProgramIcon(&iconW, &iconH);
  ok = ok && gameart::WriteFramePng(folder + "/glimmerfold.png", icon, iconW, iconH);
  if (!ok) {
    std::fprintf(stderr, "glimmerfold-data: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
