// Reading vector data, gradients, masks, textures and the shape collision test.
#include "visual/sprite_vector.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/image.h"
#include "gfx/texture.h"

namespace {

// A cursor over the block: every read is checked against the bytes there.
class Reader {
public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Subtracting keeps the test from wrapping: at_ never passes size_, while at_ + 4 could
  // overflow. A failed read moves neither the cursor nor *v.
  bool U32(uint32_t* v) {
    if (size_ - at_ < 4) return false;
    std::memcpy(v, data_ + at_, 4);
    at_ += 4;
    return true;
  }
  bool I32(int32_t* v) { return U32(reinterpret_cast<uint32_t*>(v)); }
  bool F32(float* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    std::memcpy(v, &u, 4);
    return true;
  }
  // A count of elements `words` words each that must fit in what is left.
  bool Count(uint32_t* n, uint32_t words) {
    // The product is taken in 64 bits, so a count of 0xFFFFFFFF cannot wrap to a small size.
    // Callers test the count before they resize, which bounds the allocation by the bytes present.
    if (!U32(n)) return false;
    return uint64_t(*n) * words * 4 <= size_ - at_;
  }
  bool Fits(uint64_t count, uint32_t words) const { return count * words * 4 <= size_ - at_; }
  bool Skip(uint64_t bytes) {
    if (bytes > size_ - at_) return false;
    at_ += size_t(bytes);
    return true;
  }
  const uint8_t* Here() const { return data_ + at_; }

private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8. The 64-bit argument keeps a length
// near the 32-bit limit from wrapping to 0.
uint64_t Padded(uint64_t n) { return (n + 3) & ~uint64_t(3); }

bool Floats(Reader& r, uint32_t count, std::vector<float>* out) {
  if (!r.Fits(count, 1)) return false;
  out->resize(count);
  // Fits has already covered all the words, so the result of each read needs no test.
  for (uint32_t i = 0; i < count; ++i) r.F32(&(*out)[i]);
  return true;
}

// Indices stored one a word, each below `limit`.
bool Indices(Reader& r, uint32_t count, uint32_t limit, std::vector<uint16_t>* out) {
  if (!r.Fits(count, 1)) return false;
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    r.U32(&v);
    // The second bound matters when `limit` is above 65536: the cast would cut 65536 to 0 and name
    // the wrong vertex.
    if (v >= limit || v > 0xFFFF) return false;
    (*out)[i] = uint16_t(v);
  }
  return true;
}

bool Matrix(Reader& r, float m[6]) {
  for (int i = 0; i < 6; ++i)
    if (!r.F32(&m[i])) return false;
  // Two words follow the six kept ones; they are stepped over so that the next field lines up.
  return r.Skip(8);
}

bool ReadFill(Reader& r, int32_t version, VectorFillStyle* f, const char** why) {
  *why = "vector fill style past the end of the data";
  if (!r.I32(&f->type)) return false;
  if (f->type == 1) return r.U32(&f->colour);
  if (f->type == 2) {
    if (!r.I32(&f->gradientKind)) return false;
    // Older data has no such word; reading it there would shift the matrix and the stops by four
    // bytes.
    if (version >= 8 && !r.I32(&f->pageEntry)) return false;
    if (!Matrix(r, f->matrix) || !r.Skip(4)) return false;
    uint32_t n;
    if (!r.Count(&n, 2)) return false;
    // Count has checked two words a stop, so these reads cannot fail. The two vectors grow
    // together, and VectorGradient_Sample relies on their equal length.
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t ratio = 0, colour = 0;
      r.U32(&ratio);
      r.U32(&colour);
      f->ratios.push_back(uint8_t(std::min<uint32_t>(ratio, 255)));
      f->stopColours.push_back(colour);
    }
    return true;
  }
  if (f->type == 3) {
    int32_t id;
    if (!r.I32(&f->bitmapSubKind) || !r.I32(&id)) return false;
    f->bitmapItem = id;  // resolved against the earlier items by the caller
    return Matrix(r, f->matrix) && r.Skip(4);
  }
  // Other types have nothing after the type word, so the cursor already stands at the next style.
  // FillSource refuses them and their meshes draw no fill.
  return true;
}

bool ReadMesh(Reader& r, int32_t version, VectorMesh* m, const char** why) {
  *why = "vector mesh past the end of the data";
  uint32_t h[12] = {};
  // The header grew with the format: version 5 added the fill fringe counts, version 6 the line
  // ones. Words that are not read stay 0, so the later arrays come out empty for older data.
  const int words = version >= 6 ? 12 : (version >= 5 ? 10 : 8);
  for (int i = 0; i < words; ++i)
    if (!r.U32(&h[i])) return false;
  // h[0] is read but not kept. A stored 0xFFFFFFFF becomes -1 here, which means no style.
  m->fill = int32_t(h[1]);
  m->line = int32_t(h[2]);
  const uint32_t nv = h[3], np = h[4], nt = h[5], nlv = h[6], nlt = h[7], ne = h[8], nev = h[9], nle = h[10],
                 nlev = h[11];
  // The cap is four times what a 16-bit index can reach. A mesh between 65536 and 262144 points
  // still loads, but the drawing and the collision test pass over it.
  if (nv > 65536 * 4 || nlv > 65536 * 4) {
    *why = "vector mesh with too many vertices";
    return false;
  }
  if (!Floats(r, nv * 2, &m->points)) return false;
  // These two-word records are not kept, but the cursor must cross them to reach the triangles.
  if (!r.Fits(np, 2) || !r.Skip(uint64_t(np) * 8)) return false;
  *why = "vector mesh index past its vertices";
  if (!Indices(r, nt * 3, nv, &m->triangles)) return false;
  if (!Floats(r, nlv * 2, &m->linePoints)) return false;
  if (!Indices(r, nlt * 3, nlv, &m->lineTriangles)) return false;
  // The pairs mix two index spaces, so this pass uses the looser of the two limits. The loops
  // below then hold each half to its own.
  if (!Indices(r, ne * 2, std::max(nv, nev), &m->fillEdges)) return false;
  if (!Floats(r, nev * 2, &m->fringe)) return false;
  if (!Indices(r, nle * 2, std::max(nlv, nlev), &m->lineEdges)) return false;
  if (!Floats(r, nlev * 2, &m->lineFringe)) return false;
  // A fill edge names an inner vertex and its fringe offset.
  for (size_t i = 0; i + 1 < m->fillEdges.size(); i += 2)
    if (m->fillEdges[i] >= nv || m->fillEdges[i + 1] >= nev) return false;
  for (size_t i = 0; i + 1 < m->lineEdges.size(); i += 2)
    if (m->lineEdges[i] >= nlv || m->lineEdges[i + 1] >= nlev) return false;
  return true;
}

bool ReadShape(Reader& r, int32_t version, VectorItem* item, const char** why) {
  *why = "vector shape past the end of the data";
  if (!r.Skip(16)) return false;
  uint32_t subshapes;
  // A subshape takes at least its three count words, so a count that passes here cannot make the
  // resize larger than the data justifies.
  if (!r.Count(&subshapes, 3)) return false;
  item->subshapes.resize(subshapes);
  for (VectorSubshape& s : item->subshapes) {
    uint32_t nf, nl, nm;
    // Each fill, line colour and mesh takes at least one word, which bounds the three resizes
    // before the contents are known.
    if (!r.U32(&nf) || !r.U32(&nl) || !r.U32(&nm) || !r.Fits(nf, 1) || !r.Fits(uint64_t(nl) + nm, 1)) return false;
    s.fills.resize(nf);
    for (VectorFillStyle& f : s.fills)
      if (!ReadFill(r, version, &f, why)) return false;
    s.lineColours.resize(nl);
    for (uint32_t& c : s.lineColours)
      if (!r.U32(&c)) return false;
    s.meshes.resize(nm);
    for (VectorMesh& m : s.meshes)
      if (!ReadMesh(r, version, &m, why)) return false;
    // -1 stands for no fill or no line. DrawMesh indexes the style arrays with no check of its
    // own, so the range has to be settled here.
    for (const VectorMesh& m : s.meshes)
      if (m.fill >= int32_t(nf) || m.line >= int32_t(nl) || m.fill < -1 || m.line < -1) {
        *why = "vector mesh style index out of range";
        return false;
      }
  }
  return true;
}

}  // namespace

bool Vector_UnpackMask(const uint8_t* runs, size_t length, int32_t width, int32_t height, std::vector<uint8_t>* out) {
  if (width <= 0 || height <= 0) return false;
  const size_t total = size_t(width) * size_t(height);
  out->assign(total, 0);
  size_t at = 0;
  // The low seven bits hold the run length less one and the high bit its value: 0x83 writes four
  // solid bytes, 0x02 passes over three clear ones. Runs that end early leave the rest clear.
  for (size_t i = 0; i < length; ++i) {
    const size_t n = size_t(runs[i] & 0x7F) + 1;
    if (at + n > total) return false;
    if (runs[i] & 0x80) std::fill(out->begin() + long(at), out->begin() + long(at + n), uint8_t(1));
    at += n;
  }
  return true;
}

bool Vector_Read(const uint8_t* block, size_t size, VectorData* out, const char** why) {
  Reader r(block, size);
  *why = "vector data past its end";
  uint32_t w;
  if (!r.U32(&w)) return false;
  uint32_t tables = w;
  out->version = 4;
  // The high bit marks a block that states its version in a second word; the other 31 bits are the
  // table length. Without the bit the version stays 4.
  if (w & 0x80000000u) {
    tables = w & 0x7FFFFFFFu;
    if (!r.I32(&out->version)) return false;
  }
  if (!r.Fits(Padded(tables), 0) || Padded(tables) > size) return false;
  out->jpegTables.assign(r.Here(), r.Here() + std::min<uint64_t>(tables, size));
  if (!r.Skip(Padded(tables))) return false;
  uint32_t count;
  if (!r.Count(&count, 2)) return false;
  out->items.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    VectorItem& item = out->items[i];
    if (!r.I32(&item.type) || !r.I32(&item.id)) return false;
    if (item.type == 1) {
      if (!ReadShape(r, out->version, &item, why)) return false;
      // Bitmap fills name an earlier item by id.
      for (VectorSubshape& s : item.subshapes)
        for (VectorFillStyle& f : s.fills)
          if (f.type == 3) {
            // bitmapItem holds a file id until now and an index from here on. The search stops at
            // the first match among the items before this one; with none it stays -1, and
            // FillSource then refuses the fill.
            int32_t found = -1;
            for (uint32_t k = 0; k < i && found < 0; ++k)
              if (out->items[k].id == f.bitmapItem) found = int32_t(k);
            f.bitmapItem = found;
          }
    } else if (item.type == 2) {
      *why = "vector bitmap past the end of the data";
      if (!r.I32(&item.bitmapKind) || !r.I32(&item.width) || !r.I32(&item.height)) return false;
      if (out->version >= 8) {
        if (!r.I32(&item.pageEntry)) return false;
      } else {
        uint32_t lengths[3];
        if (!r.U32(&lengths[0]) || !r.U32(&lengths[1]) || !r.U32(&lengths[2])) return false;
        // The start is noted before the cursor moves, and Skip checks the whole span before
        // anything is copied. Padding applies to the sum, not to each block: lengths 5, 2 and 0
        // take 8 bytes, with the second block right after the first.
        const uint8_t* at = r.Here();
        if (!r.Skip(Padded(uint64_t(lengths[0]) + lengths[1] + lengths[2]))) return false;
        for (int k = 0; k < 3; ++k) {
          item.blocks[k].assign(at, at + lengths[k]);
          at += lengths[k];
        }
      }
    }
  }
  *why = "vector timeline past the end of the data";
  VectorTimeline& t = out->timeline;
  uint32_t reserved, frames;
  if (!r.U32(&reserved)) return true;  // no timeline
  // Five words is the least a frame can take: its object count and four bounds.
  if (!r.Count(&frames, 5)) return false;
  t.frameCount = int32_t(frames);
  if (!r.F32(&t.left) || !r.F32(&t.right) || !r.F32(&t.top) || !r.F32(&t.bottom)) return false;
  // The bounds become pixels here, as do each frame's below, while mesh points and object matrices
  // stay in stored units until SpriteTransform scales them.
  t.left *= kVectorScale, t.right *= kVectorScale, t.top *= kVectorScale, t.bottom *= kVectorScale;
  uint32_t masks;
  if (!r.U32(&masks) || !r.I32(&t.maskWidth) || !r.I32(&t.maskHeight)) return false;
  t.frames.resize(frames);
  for (VectorFrame& f : t.frames) {
    uint32_t objects;
    if (!r.U32(&objects) || !r.F32(&f.left) || !r.F32(&f.right) || !r.F32(&f.top) || !r.F32(&f.bottom)) return false;
    f.left *= kVectorScale, f.right *= kVectorScale, f.top *= kVectorScale, f.bottom *= kVectorScale;
    if (!r.Fits(objects, 25)) return false;
    f.objects.resize(objects);
    for (VectorObject& o : f.objects) {
      uint32_t words[25] = {};
      // The 25 words an object were checked above, so the reads go untested. Words 12 to 15 and 22
      // to 24 are not used.
      for (uint32_t& word : words) r.U32(&word);
      o.shown = words[0] != 0;
      o.item = int32_t(words[1]);
      o.depth = int32_t(words[2]);
      o.clipDepth = int32_t(words[3]);
      // Stored blue, green, red, alpha; kept red, green, blue, alpha.
      const int order[4] = {2, 1, 0, 3};
      // words[4] is the blue factor, for example, and goes to multiply[2]. Transform depends on
      // this order, since it walks the colour word from red in the low byte.
      for (int k = 0; k < 4; ++k) {
        o.multiply[order[k]] = int32_t(words[4 + k]);
        o.add[order[k]] = int32_t(words[8 + k]);
      }
      for (int k = 0; k < 6; ++k) std::memcpy(&o.matrix[k], &words[16 + k], 4);
      // DrawVector indexes items with this value unchecked, so a bad one must fail the load.
      if (o.item < 0 || size_t(o.item) >= out->items.size()) {
        *why = "vector timeline object names no item";
        return false;
      }
    }
  }
  // The size matters only when masks follow, so a timeline without them may leave it at zero. The
  // product is 64-bit and capped at 2^26 bytes a mask.
  if (masks > 0 && (t.maskWidth <= 0 || t.maskHeight <= 0 || uint64_t(t.maskWidth) * uint64_t(t.maskHeight) > (1u << 26))) {
    *why = "vector mask of a bad size";
    return false;
  }
  t.maskCount = int32_t(masks);
  t.masks.resize(masks);
  for (auto& m : t.masks) {
    uint32_t length;
    if (!r.U32(&length) || !r.Fits(Padded(length), 0) || Padded(length) > size) return false;
    const uint8_t* runs = r.Here();
    if (!r.Skip(Padded(length)) || !Vector_UnpackMask(runs, length, t.maskWidth, t.maskHeight, &m)) {
      *why = "vector mask runs past the mask size";
      return false;
    }
  }
  // Set last, so a timeline that failed half way is never marked as present; DrawVector looks at
  // this flag before it touches the frames.
  out->hasTimeline = true;
  return true;
}

uint32_t VectorGradient_Sample(const VectorFillStyle& g, int32_t ratio) {
  const size_t n = g.ratios.size();
  if (n == 0) return 0;
  ratio = std::clamp(ratio, 0, 255);
  // Below the first stop its colour holds, and past the last stop the last colour does. A single
  // stop therefore gives one colour throughout.
  if (ratio < g.ratios[0]) return g.stopColours[0];
  size_t i = 1;
  while (i < n && g.ratios[i] < ratio) ++i;
  if (i >= n) return g.stopColours[n - 1];
  const int32_t r0 = g.ratios[i - 1], r1 = g.ratios[i];
  const uint32_t c0 = g.stopColours[i - 1], c1 = g.stopColours[i];
  // t runs from 0 to 256, so the upper stop's colour is met exactly. Equal ratios occur here only
  // when the first two stops coincide with `ratio`; t = 0 then avoids a division by zero and picks
  // the first.
  const int32_t t = r1 == r0 ? 0 : (ratio - r0) * 256 / (r1 - r0);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t b0 = int32_t((c0 >> shift) & 0xFF), b1 = int32_t((c1 >> shift) & 0xFF);
    // Each half is truncated on its own, so blending 255 with 255 at t = 128 gives 127 + 127 =
    // 254.
    const int32_t v = (t * b1) / 256 + (b0 * (256 - t)) / 256;
    out |= uint32_t(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

namespace {

// Bitmaps of the versions that carry their own data: a texture each (none when the data
// does not decode); the data blocks are dropped once read.
void MakeBitmapTextures(VectorData* data) {
  for (VectorItem& item : data->items) {
    // A texture already made is kept, so a second call does not build it again. From version 8 on
    // bitmaps come from page entries of the sprite.
    if (item.type != 2 || item.texture >= 0 || data->version >= 8) continue;
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    if (Vector_DecodeBitmap(item.bitmapKind, item.width, item.height, item.blocks, data->jpegTables, &rgba, &w, &h)) {
      // At its own size: a repeating fill wraps round the image, not a padded page.
      if (rgba.size() == size_t(w) * size_t(h) * 4) item.texture = GR_Texture_CreateExact(w, h, rgba.data());
      item.width = w;
      item.height = h;
    }
    // Swapping with an empty vector gives the memory back, which clear() need not do. This happens
    // after a failed decode too, so a bitmap gets one attempt.
    for (auto& b : item.blocks) std::vector<uint8_t>().swap(b);
  }
}

}  // namespace

void Vector_MakeTextures(VectorData* data) {
  MakeBitmapTextures(data);
  for (VectorItem& item : data->items)
    for (VectorSubshape& s : item.subshapes)
      for (VectorFillStyle& f : s.fills) {
        if (f.type != 2 || f.texture >= 0) continue;
        if (f.gradientKind == 0) {
          std::vector<uint32_t> texels(256);
          // One texel for each ratio, so the lookup is exact at the texels and the device only
          // blends between neighbours.
          for (int i = 0; i < 256; ++i) texels[size_t(i)] = VectorGradient_Sample(f, i);
          f.texture = GR_Texture_Create(256, 1, texels.data(), texels.size() * 4);
        } else if (f.gradientKind == 1) {
          std::vector<uint32_t> texels(64 * 64);
          for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j) {
              // The centre is texel (31, 31) and ratio 255 falls 31 texels away. Texel (63, 31)
              // gives 32 / 31 * 255 = 263, which the sampler clamps, so the corners take the last
              // colour.
              const double d = std::sqrt(double((j - 31) * (j - 31) + (i - 31) * (i - 31))) / 31.0 * 255.0;
              texels[size_t(i) * 64 + size_t(j)] = VectorGradient_Sample(f, int32_t(d));
            }
          f.texture = GR_Texture_Create(64, 64, texels.data(), texels.size() * 4);
        }
      }
}

void Vector_FreeTextures(VectorData* data) {
  for (VectorItem& item : data->items) {
    for (VectorSubshape& s : item.subshapes)
      for (VectorFillStyle& f : s.fills)
        if (f.texture >= 0) {
          GR_Texture_Free(f.texture);
          // Resetting to -1 makes a second call harmless and lets Vector_MakeTextures build the
          // gradient again. Bitmaps differ, since their source blocks are gone by then.
          f.texture = -1;
        }
    if (item.texture >= 0) {
      GR_Texture_Free(item.texture);
      item.texture = -1;
    }
  }
}

bool Vector_Collision(const VectorData& data, int32_t id, float x, float y, float angle, float xscale, float yscale,
                      float px, float py) {
  const VectorItem* item = nullptr;
  for (const VectorItem& i : data.items)
    if (i.id == id) {
      item = &i;
      break;
    }
  if (!item || item->type != 1) return false;
  // The same placement as SpriteTransform with a zero origin, so the test agrees with what
  // DrawShape draws. Stored (200, 0) at scale 1 and angle 90 lands at (x, y - 10), which is up on
  // the screen.
  const float rad = angle * 3.1415927f / 180.0f, c = std::cos(rad), s = std::sin(rad);
  const float sx = kVectorScale * xscale, sy = kVectorScale * yscale;
  auto place = [&](float vx, float vy, float* ox, float* oy) {
    const float ax = vx * sx, ay = vy * sy;
    *ox = ax * c + ay * s + x;
    *oy = -ax * s + ay * c + y;
  };
  for (const VectorSubshape& sub : item->subshapes)
    for (const VectorMesh& m : sub.meshes) {
      // Only filled areas count: line meshes and fringes are not tested.
      if (m.fill < 0 || m.triangles.empty() || m.points.size() / 2 > 65536) continue;
      for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        float p[6];
        for (int k = 0; k < 3; ++k) place(m.points[2 * m.triangles[t + k]], m.points[2 * m.triangles[t + k] + 1], &p[2 * k], &p[2 * k + 1]);
        // The point against the triangle's three edges, either winding.
        const float d1 = (px - p[2]) * (p[1] - p[3]) - (p[0] - p[2]) * (py - p[3]);
        const float d2 = (px - p[4]) * (p[3] - p[5]) - (p[2] - p[4]) * (py - p[5]);
        const float d3 = (px - p[0]) * (p[5] - p[1]) - (p[4] - p[0]) * (py - p[1]);
        // Each d tells the side of one edge. A point inside has the same sign for all three,
        // positive or negative by winding; a zero counts for neither, so a point on an edge is a
        // hit.
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
      }
    }
  return false;
}
