// BGND: the backgrounds (tilesets in version-2 games), each with its flags, its texture
// page entry and, from tileset format 2, the tile grid and per-tile animation frames.
//
//   datafile::BackgroundRecord b;
//   b.name = "bg_sky";
//   b.tpagEntry = entries[0];
//   datafile::AddBackground(w, b);
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

struct BackgroundRecord {
  std::string name;
  bool transparent = false, smooth = false, preload = false;
  int tpagEntry = -1;            // TPAG entry index; -1: none
  // Version-2 games: the tileset part (read only when tilesetFormat is 2 or more).
  uint32_t tilesetFormat = 2;
  uint32_t tileWidth = 0, tileHeight = 0;
  uint32_t borderX = 0, borderY = 0;
  uint32_t columns = 0;
  uint32_t framesPerTile = 0;
  uint32_t tileCount = 0;
  int64_t frameLength = 0;       // microseconds
  std::vector<uint32_t> frameIds;  // tileCount x framesPerTile (missing ones written as 0)
};

class BgndChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "BGND";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !backgrounds.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  struct Slot {
    bool present = false;
    BackgroundRecord record;
  };
  std::vector<Slot> backgrounds;
};

// Answers the background index.
int AddBackground(DataFileWriter& w, const BackgroundRecord& record);
int AddEmptyBackgroundSlot(DataFileWriter& w);

}  // namespace datafile
