// OPTN: the options record, then the named constants as pairs of text references.
#include "datafile/chunk_optn.h"

namespace datafile {

// The two layouts differ in length, 60 bytes for the new and 140 for the old, and the constants
// follow directly after either.
void OptnChunk::write(const DataFileWriter&, ChunkBytes& out) const {
  if (newLayout) {
    // The negative first word tells the layouts apart: the old one starts with fullscreen, which
    // is 0 or 1.
    out.i32(-1);
    out.i32(layoutVersion);
    out.u64(flags);
    out.i32(100);
    out.u32(windowColour);
    out.i32(colourDepthCode);
    out.i32(resolutionCode);
    out.i32(frequencyCode);
    out.zeros(8);           // 36, 40
    out.zeros(8);           // 44: not read
    out.u32(0);             // 52
    out.u32(255);           // 56
  } else {
    // The patches take positions in the whole output, so the field offsets are added to the
    // record's start. Bytes not patched below stay 0, and the switches are stored as 0 or 1.
    const uint32_t base = out.size();
    out.zeros(140);
    out.patchU32(base + 0, fullscreen);
    out.patchU32(base + 8, audioSystem);
    out.patchU32(base + 16, showCursor);
    out.patchU32(base + 32, windowColour);
    out.patchU32(base + 36, changeDisplayMode);
    out.patchU32(base + 40, static_cast<uint32_t>(colourDepthCode));
    out.patchU32(base + 44, static_cast<uint32_t>(resolutionCode));
    out.patchU32(base + 48, static_cast<uint32_t>(frequencyCode));
    out.patchU32(base + 60, toggleKey);
    out.patchU32(base + 88, freezeWhenInactive);
    out.patchU32(base + 128, errorsAbort);
  }
  out.u32(static_cast<uint32_t>(constants.size()));
  for (const auto& [name, value] : constants) {
    out.str(name);
    out.str(value);
  }
}

}  // namespace datafile
