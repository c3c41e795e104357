// Tilemap and tile drawing. See tilemap_draw.h.
#include "visual/tilemap_draw.h"

#include <algorithm>
#include <cmath>

#include "gfx/gr_batch.h"
#include "gfx/matrix_transform.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "visual/background.h"

namespace {

constexpr int kMaxQuads = 16384 / 6;  // one reservation of the batch

// Where a tileset's image lies on its texture.
struct Source {
  const CBackground* set = nullptr;
  GRTexture* texture = nullptr;
  float baseX = 0, baseY = 0;  // the image's corner on the texture, in texels
  bool trimmed = false;        // a trimmed page entry: tiles go through the part draw
};

bool SourceOf(const CBackground* b, Source* s) {
  s->set = b;
  if (b->tileWidth == 0 || b->tileHeight == 0 || b->columns == 0 || !b->frameIds || b->framesPerTile == 0)
    return false;
  if (const TexturePageEntry* e = b->pageEntry) {
    s->texture = GR_Texture_Get(e->page);
    s->baseX = float(e->x), s->baseY = float(e->y);
    s->trimmed = e->xOffset != 0 || e->yOffset != 0 || e->w != e->cropWidth || e->h != e->cropHeight;
  } else {
    s->texture = GR_Texture_Get(b->texture);
  }
  return s->texture != nullptr;
}

// The tile id shown for tile index i at frame k; 0 shows nothing.
uint32_t TileId(const CBackground* b, uint32_t i, uint32_t k) {
  if (i == 0 || i >= b->tileCount) return 0;
  return b->frameIds[size_t(i) * b->framesPerTile + k];
}

void TileRect(const CBackground* b, uint32_t id, float* left, float* top) {
  const uint32_t col = id % b->columns, row = id / b->columns;
  *left = float(col * (2 * b->borderX + b->tileWidth) + b->borderX);
  *top = float(row * (2 * b->borderY + b->tileHeight) + b->borderY);
}

// Which image corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left) each screen
// corner shows: mirror, then flip, then a quarter turn clockwise.
void Corners(uint32_t w, int show[4]) {
  int s[4] = {0, 1, 2, 3};
  if (w & TILE_MIRROR) {
    const int t[4] = {s[1], s[0], s[3], s[2]};
    std::copy(t, t + 4, s);
  }
  if (w & TILE_FLIP) {
    const int t[4] = {s[3], s[2], s[1], s[0]};
    std::copy(t, t + 4, s);
  }
  if (w & TILE_ROTATE) {
    const int t[4] = {s[3], s[0], s[1], s[2]};
    std::copy(t, t + 4, s);
  }
  std::copy(s, s + 4, show);
}

// Six vertices of one tile into `v`.
void WriteQuad(GRVertexTextured* v, const Source& s, uint32_t id, uint32_t w, float x, float y, float z) {
  const CBackground* b = s.set;
  float left, top;
  TileRect(b, id, &left, &top);
  const float tw = float(b->tileWidth), th = float(b->tileHeight);
  const float u0 = (s.baseX + left) * s.texture->texelWidth, u1 = (s.baseX + left + tw) * s.texture->texelWidth;
  const float v0 = (s.baseY + top) * s.texture->texelHeight, v1 = (s.baseY + top + th) * s.texture->texelHeight;
  const float cu[4] = {u0, u1, u1, u0}, cv[4] = {v0, v0, v1, v1};
  const float px[4] = {x, x + tw, x + tw, x}, py[4] = {y, y, y + th, y + th};
  int show[4];
  Corners(w, show);
  GRVertexTextured c[4];
  for (int k = 0; k < 4; ++k) c[k] = {cu[show[k]], cv[show[k]], 0xFFFFFFFFu, px[k], py[k], z};
  v[0] = c[0], v[1] = c[1], v[2] = c[2], v[3] = c[2], v[4] = c[3], v[5] = c[0];
}

// A trimmed page: the part draw clips to the stored image; orientation as scales and a
// turn, placed so that the turned rectangle covers the cell.
void DrawTrimmed(const Source& s, uint32_t id, uint32_t w, float x, float y) {
  const CBackground* b = s.set;
  float left, top;
  TileRect(b, id, &left, &top);
  const float tw = float(b->tileWidth), th = float(b->tileHeight);
  const float xs = (w & TILE_MIRROR) ? -1.0f : 1.0f, ys = (w & TILE_FLIP) ? -1.0f : 1.0f;
  const bool turn = (w & TILE_ROTATE) != 0;
  // Corners of the scaled (and turned) rectangle relative to its placement point.
  float minX = 0, minY = 0;
  const float cx[4] = {0, tw * xs, tw * xs, 0}, cy[4] = {0, 0, th * ys, th * ys};
  for (int k = 0; k < 4; ++k) {
    const float rx = turn ? -cy[k] : cx[k], ry = turn ? cx[k] : cy[k];
    minX = std::min(minX, rx), minY = std::min(minY, ry);
  }
  const_cast<CBackground*>(b)->DrawGeneral(left, top, tw, th, x - minX, y - minY, xs, ys, turn ? -90.0f : 0.0f,
                                           0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu, 1.0f);
}

}  // namespace

void Tilemap_Draw(const int32_t view[4], int32_t tileset, const uint32_t* cells, int32_t width, int32_t height,
                  uint32_t mask, float frame, float x, float y) {
  const CBackground* b = Background_Get(tileset);
  Source s;
  if (!b || !cells || width <= 0 || height <= 0 || !SourceOf(b, &s)) return;
  const int32_t tw = int32_t(b->tileWidth), th = int32_t(b->tileHeight);
  const int32_t k = std::clamp(int32_t(frame), 0, int32_t(b->framesPerTile) - 1);
  const int32_t ox = int32_t(std::floor(x)), oy = int32_t(std::floor(y));
  const int32_t c0 = std::max(0, (view[0] - ox) / tw), c1 = std::min(width, (view[2] + tw - ox) / tw);
  const int32_t r0 = std::max(0, (view[1] - oy) / th), r1 = std::min(height, (view[3] + th - oy) / th);
  const float z = GR_GetDepth();
  GRVertexTextured* v = nullptr;
  int room = 0;
  int64_t left = int64_t(std::max(0, r1 - r0)) * std::max(0, c1 - c0);  // cells still to visit
  for (int32_t r = r0; r < r1; ++r)
    for (int32_t c = c0; c < c1; ++c, --left) {
      const uint32_t w = cells[size_t(r) * size_t(width) + size_t(c)] & mask;
      const uint32_t id = TileId(b, w & TILE_INDEX_MASK, uint32_t(k));
      if (id == 0) continue;
      const float px = x + float(c * tw), py = y + float(r * th);
      if (s.trimmed) {
        DrawTrimmed(s, id, w, px, py);
        continue;
      }
      if (room == 0) {
        room = int(std::min<int64_t>(kMaxQuads, left));
        v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, s.texture->texture, 24, 6 * room));
        if (!v) return;
      }
      WriteQuad(v, s, id, w, px, py, z);
      v += 6;
      --room;
    }
  if (v && room > 0) GR_Batch_Unreserve(6 * room);
}

void Tile_Draw(const int32_t view[4], int32_t tileset, uint32_t data, int32_t frame, float x, float y,
               uint32_t globalMask) {
  (void)view;
  const CBackground* b = Background_Get(tileset);
  Source s;
  if (!b || !SourceOf(b, &s)) return;
  int32_t k = frame % int32_t(b->framesPerTile);
  if (k < 0) k += int32_t(b->framesPerTile);
  if (s.trimmed) {
    const uint32_t w = data & globalMask;
    if (const uint32_t id = TileId(b, w & TILE_INDEX_MASK, uint32_t(k))) DrawTrimmed(s, id, w, x, y);
    return;
  }
  const uint32_t id = TileId(b, data & TILE_INDEX_MASK, uint32_t(k));
  if (id == 0) return;
  auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, s.texture->texture, 24, 6));
  if (v) WriteQuad(v, s, id, data, x, y, GR_GetDepth());
}
