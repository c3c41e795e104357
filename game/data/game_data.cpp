/*
 * Assembles the whole data file in one writer that every step shares. The header and options are
 * set first, then the part writers run in turn, and the finished bytes are built at the end. The
 * audio groups bypass that final build: the sound step fills them directly in the result.
 */
#include "game_data.h"

#include "art/art.h"
#include "datafile/chunk_optn.h"
#include "datafile/writer.h"
#include "media/media.h"
#include "tables/rooms.h"
#include "tables/texts.h"

namespace datagen {

namespace {

// Header information flags and option bits of the runner's formats.
constexpr uint32_t kInfoInterpolate = 0x8;
constexpr uint32_t kInfoShowCursor = 0x20;
constexpr uint32_t kInfoSizeable = 0x40;
constexpr uint64_t kOptionAudioSystem = 0x4;
constexpr uint64_t kOptionShowCursor = 0x10;

void WriteHeaderAndOptions(datafile::DataFileWriter& w) {
  datafile::Gen8& g = w.gen8();
  g.name = kGameCaption;
  g.displayName = kGameCaption;
  g.config = "Default";
  g.major = 2;  // a version-2 game
  g.windowWidth = kRoomWidth;
  g.windowHeight = kRoomHeight;
  // A resizable window whose scaled picture is filtered; no Steam app id.
  g.infoFlags = kInfoInterpolate | kInfoShowCursor | kInfoSizeable;
  g.steamAppId = 0;
  g.gameSpeed = float(kRoomSpeed);
  datafile::OptnChunk& o = w.chunk<datafile::OptnChunk>();
  o.flags = kOptionAudioSystem | kOptionShowCursor;
  o.windowColour = 0x000000;
}

}  // namespace

bool BuildGameData(const GameCodeTable& table, const GameAssets& assets, GameDataFiles* out, std::string* error) {
  datafile::DataFileWriter w;
  WriteHeaderAndOptions(w);
  std::vector<std::string> rows;
  // WriteCode has to come first, because it fills the row names that the object and room steps
  // read. The chain stops at the first failure, leaving that step's message in error and out->data
  // unassigned.
  if (!WriteCode(w, table, &rows, error) || !WriteObjects(w, rows, error) || !WriteRooms(w, rows, error) ||
      !WritePaths(w, error) || !WriteSpritesAndFonts(w, assets.sprites, assets.fonts, error) ||
      !WriteSounds(w, assets.sounds, &out->audioGroups, error) || !WriteShaders(w, assets.shaders, error))
    return false;
  out->data = w.build();
  return true;
}

}  // namespace datagen
