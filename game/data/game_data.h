// Glimmerfold's data file, described and written at build time: the header and options,
// the code units and scripts of the function table, objects, rooms, sprites, sounds,
// fonts, shaders, paths and texture groups, and the audio group files beside it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace datafile {
class DataFileWriter;
}
namespace gameart {
struct Sprite;
}
namespace gamemedia {
struct Font;
struct Shader;
struct Sound;
}
struct GameCodeTable;

namespace datagen {

struct GameDataFiles {
  std::vector<uint8_t> data;                      // "data.win"
  std::vector<std::vector<uint8_t>> audioGroups;  // [n]: "audiogroup<n>.dat" (0 unused)
};

// The game's assets, as the art and media generators make them.
struct GameAssets {
  std::vector<gameart::Sprite> sprites;
  std::vector<gamemedia::Sound> sounds;
  std::vector<gamemedia::Font> fonts;
  std::vector<gamemedia::Shader> shaders;
};

// Builds every file; false with *error when an asset or a table does not fit the game.
bool BuildGameData(const GameCodeTable& table, const GameAssets& assets, GameDataFiles* out, std::string* error);

// The text of the header that names every sprite and sound for the game's code
// (game/tables/asset_names.h); false with *error when a name cannot be a C++ name or two
// assets would share one.
bool AssetNamesHeader(const GameAssets& assets, std::string* text, std::string* error);

// ---- the parts (one file each) -----------------------------------------------------------
// Each answers false with *error when its input does not fit.

// The function table's rows as code units, scripts and the game-start list; `rows` gets
// every row name in order (a row's index is its code unit).
bool WriteCode(datafile::DataFileWriter& w, const GameCodeTable& table, std::vector<std::string>* rows,
               std::string* error);
// Objects with the events their rows name.
bool WriteObjects(datafile::DataFileWriter& w, const std::vector<std::string>& rows, std::string* error);
// Rooms, in index order (the room order); their instance codes by row name.
bool WriteRooms(datafile::DataFileWriter& w, const std::vector<std::string>& rows, std::string* error);
bool WritePaths(datafile::DataFileWriter& w, std::string* error);
// Sprites on texture pages, by texture group, with the TGIN records (fonts go in the
// default group).
bool WriteSpritesAndFonts(datafile::DataFileWriter& w, const std::vector<gameart::Sprite>& sprites,
                          const std::vector<gamemedia::Font>& fonts, std::string* error);
// Sounds: their records in the data file, their audio in the group files.
bool WriteSounds(datafile::DataFileWriter& w, const std::vector<gamemedia::Sound>& sounds,
                 std::vector<std::vector<uint8_t>>* audioGroups, std::string* error);
bool WriteShaders(datafile::DataFileWriter& w, const std::vector<gamemedia::Shader>& shaders, std::string* error);

}  // namespace datagen
