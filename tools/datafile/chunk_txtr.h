// TXTR, TPAG, TGIN and EMBI: texture pages (PNG or "RAW " blocks), the texture-page
// entries other chunks name by file offset, texture groups and embedded images.
//
// The usual way in is the texture packer (datafile/texture_packer.h), which lays loose
// images out on pages and fills TXTR and TPAG. Other chunks refer to an entry with
// WriteTpagRef(w, out, entryIndex).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

struct TexturePageRecord {
  uint32_t flags = 1;        // bit 0: the texture scale may halve the page
  uint32_t mipLevels = 0;    // version-2 games only; 0 for none
  std::vector<uint8_t> block;  // a PNG stream or a "RAW " block (see RawBlock)
};

class TxtrChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "TXTR";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !pages.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  std::vector<TexturePageRecord> pages;
};

// A "RAW " block: {magic, width, height, format} then the pixels (format 1: 16-bit
// 5-6-5 words, anything else 32-bit RGBA).
std::vector<uint8_t> RawBlock(uint32_t width, uint32_t height, uint32_t format, const void* pixels);

struct TpagEntry {
  int16_t x = 0, y = 0, w = 0, h = 0;          // the stored image on the page
  int16_t xOffset = 0, yOffset = 0;            // its place inside the full frame
  int16_t cropWidth = 0, cropHeight = 0;       // what it covers in frame pixels
  int16_t frameWidth = 0, frameHeight = 0;     // the untrimmed frame
  uint16_t page = 0;                           // TXTR page number
};

class TpagChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "TPAG";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !entries.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  std::vector<TpagEntry> entries;
  // Body offset of entry i (where its 22 bytes start).
  uint32_t entryOffset(size_t index) const;
};

// A u32 naming TPAG entry `index` by its file offset (0 for a negative index).
void WriteTpagRef(const DataFileWriter& w, ChunkBytes& out, int index);

struct TextureGroupRecord {
  std::string name;
  std::vector<uint32_t> pages;           // TXTR page numbers
  std::vector<uint32_t> sprites, skeletonSprites, fonts, tilesets;
};

class TginChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "TGIN";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !groups.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  uint32_t version = 1;
  std::vector<TextureGroupRecord> groups;
};

struct EmbeddedImageRecord {
  std::string name;
  int entry = -1;                        // TPAG entry index
};

class EmbiChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "EMBI";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !images.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  uint32_t version = 1;
  std::vector<EmbeddedImageRecord> images;
};

}  // namespace datafile
