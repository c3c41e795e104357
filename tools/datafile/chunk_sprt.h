// SPRT: the sprites, each with its size, bounding box, flags, origin, one texture-page
// entry per frame and its packed collision masks.
//
//   std::vector<int> entries = packer.addTo(w);          // frames on texture pages
//   datafile::SpriteRecord s = datafile::BitmapSpriteRecord("spr_box", 16, 16, {frame0});
//   s.frames = {entries[0]};
//   datafile::AddSprite(w, s);
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

struct SpriteRecord {
  std::string name;
  int32_t width = 1, height = 1;
  int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;
  bool transparent = true, smooth = false, preload = true;
  int32_t bboxMode = 0;         // 0 automatic, 1 full image, 2 manual
  int32_t collisionKind = 1;    // 1 precise, 2 rotated box, else neither
  int32_t xOrigin = 0, yOrigin = 0;
  std::vector<int> frames;      // TPAG entry indices; -1: no entry for that frame
  // Packed masks: height rows of (width + 7) / 8 bytes, most significant bit first.
  std::vector<std::vector<uint8_t>> masks;
  // The extended form (frame count -1, kind 0) with the playback speed; version-2 games.
  bool extended = false;
  float playbackSpeed = 30.0f;
  int32_t playbackSpeedType = 0;
  // A skeleton sprite (extended form, kind 2): the skeleton JSON and atlas texts, stored
  // scrambled, then the atlas's page images. Body version 2 writes one record per page;
  // versions 0 and 1 the first page alone.
  struct SkeletonPage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> image;  // encoded (PNG)
  };
  bool skeleton = false;
  uint32_t skeletonVersion = 2;
  std::string skeletonJson, skeletonAtlas;
  std::vector<SkeletonPage> skeletonPages;
  // A vector sprite (extended form, kind 1): its body version (below 8: no page entries)
  // and the vector data block (datafile/vector_block.h).
  bool vector = false;
  uint32_t vectorVersion = 3;
  std::vector<uint8_t> vectorBlock;
};

// A skeleton sprite record of the texts and page images (RGBA pixels, PNG-encoded here).
SpriteRecord SkeletonSpriteRecord(const std::string& name, const std::string& json, const std::string& atlas,
                                  const std::vector<std::pair<std::pair<int, int>, const void*>>& pagesRgba);
// A vector sprite record of the block: size and box from the timeline's bounds (stored
// units), origin as given.
SpriteRecord VectorSpriteRecord(const std::string& name, const std::vector<uint8_t>& block, int width, int height,
                                int xOrigin = 0, int yOrigin = 0);
// The game data's scrambling of skeleton texts (what the runner undoes on load).
std::string ScrambleSkeletonText(const std::string& text);

class SprtChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "SPRT";
  const char* tag() const override { return kTag; }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  struct Slot {
    bool present = false;
    SpriteRecord record;
  };
  std::vector<Slot> sprites;
};

// Answers the sprite index.
int AddSprite(DataFileWriter& w, const SpriteRecord& record);
int AddEmptySpriteSlot(DataFileWriter& w);

// A mask of the pixels whose alpha is not 0 (RGBA bytes, rows from the top).
std::vector<uint8_t> PackMask(int width, int height, const void* rgba);
// A bitmap sprite of the given frames (each width x height RGBA): its bounding box (the
// union of their opaque pixels) and one mask per frame. The frames' page entries are
// the caller's (a texture packer): fill `frames` before adding it.
SpriteRecord BitmapSpriteRecord(const std::string& name, int width, int height,
                                const std::vector<const void*>& rgbaFrames, int xOrigin = 0, int yOrigin = 0);

}  // namespace datafile
