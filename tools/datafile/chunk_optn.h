// OPTN: the game's options, in the new layout (first word negative, layout version 2) or
// the old one (32-bit fields at fixed offsets).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

class OptnChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "OPTN";
  const char* tag() const override { return kTag; }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;

  bool newLayout = true;
  int32_t layoutVersion = 2;        // new layout only; the runner reads only 2
  uint64_t flags = 0x10;            // new layout: the option bits (0x10 show cursor)
  // Old layout: the switches the flags carry in the new one.
  bool fullscreen = false, audioSystem = false, showCursor = true, changeDisplayMode = false;
  bool toggleKey = true, freezeWhenInactive = false, errorsAbort = false;
  uint32_t windowColour = 0xffffff;
  int32_t colourDepthCode = 0, resolutionCode = 0, frequencyCode = 0;
  std::vector<std::pair<std::string, std::string>> constants;  // name, value
};

}  // namespace datafile
