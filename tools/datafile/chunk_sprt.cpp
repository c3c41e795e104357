// SPRT: an offset table, then one entry per sprite (plain or extended form), its frame
// table of TPAG references and its packed masks.
#include "datafile/chunk_sprt.h"

#include <algorithm>

#include "datafile/chunk_txtr.h"
#include "datafile/texture_packer.h"

namespace datafile {

namespace {

// Writes what follows the common sprite fields for a skeleton. The -1 stands where a plain sprite
// has its frame count and marks the extended form. Text lengths precede both texts; page sizes
// come with each page in body version 2, but ahead of the texts in the others.
void WriteSkeletonBody(const SpriteRecord& s, bool v2, ChunkBytes& out) {
  out.i32(-1);
  out.u32(1);  // format version
  out.u32(2);  // kind: skeleton
  if (v2) {
    out.f32(s.playbackSpeed);
    out.i32(s.playbackSpeedType);
  }
  // Scrambling works byte for byte, so the lengths written below equal those of the plain texts.
  const std::string json = ScrambleSkeletonText(s.skeletonJson), atlas = ScrambleSkeletonText(s.skeletonAtlas);
  out.u32(s.skeletonVersion);
  out.u32(static_cast<uint32_t>(json.size()));
  out.u32(static_cast<uint32_t>(atlas.size()));
  if (s.skeletonVersion == 2) {
    out.u32(static_cast<uint32_t>(s.skeletonPages.size()));
  } else {
    // Without a page, the empty one supplies zeros, so the three header fields are still present.
    const SpriteRecord::SkeletonPage empty;
    const SpriteRecord::SkeletonPage& p = s.skeletonPages.empty() ? empty : s.skeletonPages[0];
    out.u32(static_cast<uint32_t>(p.image.size()));
    out.u32(static_cast<uint32_t>(p.width));
    out.u32(static_cast<uint32_t>(p.height));
  }
  out.bytes(json.data(), json.size());
  out.bytes(atlas.data(), atlas.size());
  if (s.skeletonVersion == 2) {
    for (const auto& p : s.skeletonPages) {
      out.u32(static_cast<uint32_t>(p.width));
      out.u32(static_cast<uint32_t>(p.height));
      out.u32(static_cast<uint32_t>(p.image.size()));
      out.bytes(p.image.data(), p.image.size());
    }
  } else if (!s.skeletonPages.empty()) {
    out.bytes(s.skeletonPages[0].image.data(), s.skeletonPages[0].image.size());
  }
  // The next entry starts on a word.
  while (out.size() % 4 != 0) out.u8(0);
}

}  // namespace

// Adds a running key to each byte. The key sequence does not depend on the text, so subtracting
// the same sequence restores it, and the length stays the same.
std::string ScrambleSkeletonText(const std::string& text) {
  std::string out = text;
  uint8_t key = 0x5B;
  for (char& c : out) {
    // The unsigned casts make the sum wrap at 256 whether or not char is signed: 'A' (0x41) plus
    // the first key 0x5B gives 0x9C.
    c = static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(c) + key));
    // Also wraps at 256: 0x5B is 91, 91 * 92 is 8372, and the next key is 180 (0xB4).
    key = static_cast<uint8_t>(key * (key + 1));
  }
  return out;
}

// Only the pages carry sizes here; the sprite's own width, height and bounding box keep the
// SpriteRecord defaults until the caller sets them.
SpriteRecord SkeletonSpriteRecord(const std::string& name, const std::string& json, const std::string& atlas,
                                  const std::vector<std::pair<std::pair<int, int>, const void*>>& pagesRgba) {
  SpriteRecord s;
  s.name = name;
  s.extended = true;
  s.skeleton = true;
  s.skeletonJson = json;
  s.skeletonAtlas = atlas;
  for (const auto& [size, rgba] : pagesRgba) {
    SpriteRecord::SkeletonPage p;
    p.width = size.first;
    p.height = size.second;
    EncodePng(rgba, p.width, p.height, p.image);
    s.skeletonPages.push_back(std::move(p));
  }
  return s;
}

SpriteRecord VectorSpriteRecord(const std::string& name, const std::vector<uint8_t>& block, int width, int height,
                                int xOrigin, int yOrigin) {
  SpriteRecord s;
  s.name = name;
  s.extended = true;
  s.vector = true;
  s.vectorBlock = block;
  s.width = width;
  s.height = height;
  // Box edges are inclusive, so a width of 16 gives a right edge of 15; left and top keep their
  // default 0.
  s.bboxRight = width - 1;
  s.bboxBottom = height - 1;
  s.collisionKind = 0;
  s.xOrigin = xOrigin;
  s.yOrigin = yOrigin;
  return s;
}

// Every present sprite gets the same leading fields, then one of four bodies: skeleton, vector,
// extended bitmap or plain. The skeleton flag is tested before the vector flag, and neither path
// looks at `extended`.
void SprtChunk::write(const DataFileWriter& w, ChunkBytes& out) const {
  const bool v2 = w.gen8().major >= 2;
  const uint32_t count = static_cast<uint32_t>(sprites.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!sprites[i].present) {
      // A zero offset marks the empty slot and keeps the numbering of the sprites after it.
      out.patchU32(table + 4 * i, 0);
      continue;
    }
    const SpriteRecord& s = sprites[i].record;
    out.patchLocalRef(table + 4 * i, out.size());
    out.strOrNull(s.name);
    out.i32(s.width);
    out.i32(s.height);
    // The box goes out as left, right, bottom, top; the order is part of the format.
    out.i32(s.bboxLeft);
    out.i32(s.bboxRight);
    out.i32(s.bboxBottom);
    out.i32(s.bboxTop);
    out.u32(s.transparent ? 1 : 0);
    out.u32(s.smooth ? 1 : 0);
    out.u32(s.preload ? 1 : 0);
    out.i32(s.bboxMode);
    out.i32(s.collisionKind);
    out.i32(s.xOrigin);
    out.i32(s.yOrigin);
    const uint32_t frames = static_cast<uint32_t>(s.frames.size());
    // Skeleton and vector sprites leave the loop early, so any frames or masks in their records
    // are not written.
    if (s.skeleton) {
      WriteSkeletonBody(s, v2, out);
      continue;
    }
    if (s.vector) {
      out.i32(-1);
      out.u32(1);  // format version
      out.u32(1);  // kind: vector
      if (v2) {
        out.f32(s.playbackSpeed);
        out.i32(s.playbackSpeedType);
      }
      out.u32(s.vectorVersion);
      if (s.vectorVersion >= 8) out.u32(0);  // no page entries
      out.bytes(s.vectorBlock.data(), s.vectorBlock.size());
      continue;
    }
    // Below major version 2 the extended flag has no effect on a bitmap sprite, which then takes
    // the plain form without playback speed.
    if (s.extended && v2) {
      out.i32(-1);
      out.u32(1);  // format version
      out.u32(0);  // bitmap kind
      out.f32(s.playbackSpeed);
      out.i32(s.playbackSpeedType);
      out.u32(frames);
    } else {
      out.u32(frames);
      // A version-2 reader takes a count of 0 as "the count follows".
      if (v2 && frames == 0) out.u32(0);
    }
    // An index of -1 still writes a zero reference, so later frames keep their positions.
    for (int e : s.frames) WriteTpagRef(w, out, e);
    // Masks carry no lengths of their own; each must hold height rows of (width + 7) / 8 bytes for
    // its extent to follow from the sprite's size.
    out.u32(static_cast<uint32_t>(s.masks.size()));
    for (const auto& m : s.masks) out.bytes(m.data(), m.size());
  }
}

int AddSprite(DataFileWriter& w, const SpriteRecord& record) {
  SprtChunk& c = w.chunk<SprtChunk>();
  c.sprites.push_back({true, record});
  return static_cast<int>(c.sprites.size()) - 1;
}

int AddEmptySpriteSlot(DataFileWriter& w) {
  SprtChunk& c = w.chunk<SprtChunk>();
  c.sprites.push_back({false, {}});
  return static_cast<int>(c.sprites.size()) - 1;
}

// Sets one bit per pixel, leftmost pixel in the highest bit. At width 10 a row takes 2 bytes, and
// x = 9 sets 0x80 >> 1 = 0x40 in the second.
std::vector<uint8_t> PackMask(int width, int height, const void* rgba) {
  const int stride = (width + 7) / 8;
  // Starts all zero because the loop only sets bits; the unused bits at a row's end stay 0.
  std::vector<uint8_t> mask(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  const auto* p = static_cast<const uint8_t*>(rgba);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (p[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0)
        mask[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return mask;
}

// Fills the box and masks but leaves `frames` empty, as page entries come from the caller.
SpriteRecord BitmapSpriteRecord(const std::string& name, int width, int height,
                                const std::vector<const void*>& rgbaFrames, int xOrigin, int yOrigin) {
  SpriteRecord s;
  s.name = name;
  s.width = width;
  s.height = height;
  s.xOrigin = xOrigin;
  s.yOrigin = yOrigin;
  // The box starts inside out so that the first opaque pixel sets all four edges. In a 16-wide
  // sprite opaque at x 3 to 5, left drops from 15 to 3 and right rises from 0 to 5. With no opaque
  // pixel it stays at 15 and 0.
  int left = width - 1, top = height - 1, right = 0, bottom = 0;
  for (const void* f : rgbaFrames) {
    const auto* p = static_cast<const uint8_t*>(f);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (p[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    s.masks.push_back(PackMask(width, height, f));
  }
  s.bboxLeft = left, s.bboxTop = top, s.bboxRight = right, s.bboxBottom = bottom;
  return s;
}

}  // namespace datafile
