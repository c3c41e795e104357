// Collision masks: byte grids unpacked from the data file's bit-packed masks, made from
// the frames' alpha or generated from a shape, and the precise tests that map room pixels
// into a placed frame and read its mask. Each test stops at the first solid pixel.
#include <algorithm>
#include <cmath>

#include "core/instance_collision.h"
#include "core/profiler.h"
#include "visual/sprite.h"

namespace {

// Answers, pixel by pixel, whether placed sprite frames touch each other or touch a point,
// rectangle, ellipse or line. Masks are expanded lazily: MaskOf unpacks the stored bits when a
// test first asks and returns a borrowed pointer to one frame's grid, which Placed combines with
// the origin, scale and rotation. The area tests scan the overlap of inclusive boxes, so a
// placement's box has to enclose its drawn frame. Without masks the single-shape tests answer yes
// through Start, while PreciseCollision treats the whole frame rectangle as solid.
constexpr float kDegToRad = 3.1415927f / 180.0f;

// A placed frame: the mapping of room pixels into frame pixels, and the mask there.
struct Placed {
  const uint8_t* mask = nullptr;  // null: every pixel of the frame is solid
  int w = 0, h = 0;
  float xo = 0, yo = 0, xs = 1, ys = 1, c = 1, s = 0;

  void Set(const CSprite& sprite, const uint8_t* m, const PrecisePlace& p) {
    mask = m;
    w = sprite.width, h = sprite.height;
    xo = float(sprite.xOrigin), yo = float(sprite.yOrigin);
    xs = p.xscale, ys = p.yscale;
    // The angle is negated because room y grows downward. At 90 degrees c is 0 and s is -1, so a
    // room pixel 3 above the placement (dx 0, dy -3) maps to u = xo + 3, v = yo: the frame's right
    // side points up.
    const float theta = -p.angle * kDegToRad;
    c = std::cos(theta), s = std::sin(theta);
  }
  bool At(int u, int v) const {
    if (u < 0 || v < 0 || u >= w || v >= h) return false;
    return !mask || mask[size_t(v) * size_t(w) + size_t(u)] != 0;
  }
  // The general mapping, floored.
  bool Mapped(float dx, float dy) const {
    const float u = (dx * c + dy * s) / xs + xo, v = (dy * c - dx * s) / ys + yo;
    // Written as a negated range test so that NaN fails too. A zero scale gives infinity or NaN
    // here, and both are turned away before the conversion to int, which is undefined for them.
    if (!(u >= 0.0f && v >= 0.0f && u < float(w) && v < float(h))) return false;
    return At(int(std::floor(u)), int(std::floor(v)));
  }
};

bool Unrotated(float angle) { return std::fabs(angle) < 0.0001f; }

// The overlap of an inclusive box with a rectangle; false when empty.
bool Overlap(const int32_t box[4], int32_t l, int32_t t, int32_t r, int32_t b, int32_t out[4]) {
  // Both ends are inclusive: a box spanning 0 to 9 against 8 to 12 leaves 8 to 9, two columns.
  out[0] = std::max(box[0], l), out[1] = std::max(box[1], t);
  out[2] = std::min(box[2], r), out[3] = std::min(box[3], b);
  return out[0] <= out[2] && out[1] <= out[3];
}

// The common start of the single-shape tests: 1 (yes at once) without masks, 0 (no)
// without frames, else -1 with the placed frame in `m`.
int Start(CSprite& s, const PrecisePlace& p, Placed* m) {
  // Has to come before the masksReady test, because MaskOf is what unpacks the masks and sets that
  // flag.
  const uint8_t* mask = s.MaskOf(p.frame);
  if (!s.masksReady) return 1;
  if (s.frameCount <= 0) return 0;
  m->Set(s, mask, p);
  return -1;
}

bool Plain(const PrecisePlace& p) { return p.xscale == 1 && p.yscale == 1 && Unrotated(p.angle); }

}  // namespace

// ---- making masks --------------------------------------------------------------------------------------
void CSprite::FreeMasks() {
  maskData.clear();
  maskData.shrink_to_fit();
  maskCount = 0;
  masksReady = false;
}

void CSprite::UnpackMasks() {
  if (masksReady || packedMaskCount <= 0 || !packedMasks || width <= 0 || height <= 0) return;
  // Rows are padded to whole bytes: a width of 17 takes (17 + 7) / 8 = 3 bytes.
  const size_t stride = (size_t(width) + 7) / 8, packedEach = stride * size_t(height);
  // The load checked the bytes; the count is checked again against them all the same.
  if (packedEach * size_t(packedMaskCount) > packedMaskBytes) return;
  const size_t each = size_t(width) * size_t(height);
  maskData.assign(each * size_t(packedMaskCount), 0);
  maskCount = packedMaskCount;
  maskPerFrame = packedMaskCount == frameCount;
  for (int32_t k = 0; k < packedMaskCount; ++k) {
    const uint8_t* packed = packedMasks + packedEach * size_t(k);
    uint8_t* mask = maskData.data() + each * size_t(k);
    for (int r = 0; r < height; ++r) {
      const uint8_t* row = packed + stride * size_t(r);
      // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted down by 7 - 2 = 5.
      for (int col = 0; col < width; ++col) mask[size_t(r) * size_t(width) + size_t(col)] = (row[col >> 3] >> (7 - (col & 7))) & 1;
    }
  }
  masksReady = true;
}

void CSprite::MakeAlphaMasks() {
  FreeMasks();
  if (!precise || !transparent || kind != SPRITE_BITMAP || frameCount <= 0 || !OwnsFrameImages()) return;
  const int frames = std::min(frameCount, int32_t(bitmaps.size()));
  const size_t each = size_t(width) * size_t(height);
  maskData.assign(each * size_t(frames), 0);
  maskCount = frames;
  for (int i = 0; i < frames; ++i) {
    const CBitmap32& frame = bitmaps[size_t(i)];
    uint8_t* mask = maskData.data() + each * size_t(i);
    const int fw = std::min(width, frame.GetWidth()), fh = std::min(height, frame.GetHeight());
    for (int y = 0; y < fh; ++y)
      for (int x = 0; x < fw; ++x) mask[size_t(y) * size_t(width) + size_t(x)] = (frame.GetPixel(x, y) >> 24) != 0;
  }
  masksReady = true;
}

void CollisionMask_Make(const uint8_t* previous, uint8_t* mask, int w, int h, const CBitmap32* frame, int shape,
                        uint32_t tolerance, const int32_t box[4]) {
  const size_t size = size_t(w) * size_t(h);
  // previous has to be a separate buffer, since this clears mask before the merge at the end reads
  // previous.
  std::fill(mask, mask + size, 0);
  if (shape == 0) {
    if (frame) {
      const int fw = std::min(w, frame->GetWidth()), fh = std::min(h, frame->GetHeight());
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
          mask[size_t(y) * size_t(w) + size_t(x)] = (frame->GetPixel(x, y) & 0xFF000000u) > tolerance;
    }
  } else if (shape >= 1 && shape <= 3) {
    // The loop is clipped to the mask, while centre and radii come from the unclipped box, so a
    // box reaching past the edge keeps its shape and is cut off.
    const int l = std::max(box[0], 0), t = std::max(box[1], 0);
    const int r = std::min(box[2], w - 1), b = std::min(box[3], h - 1);
    const int cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
    const float rx = float(cx - box[0]) + 0.5f, ry = float(cy - box[1]) + 0.5f;
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) {
        bool solid = true;
        // Shape 1 fills the box, 2 is an ellipse and 3 a diamond. For a box of 0 to 8 the centre
        // is 4 and the radius 4.5; pixel (1, 1) gives -0.667 on both axes, so the ellipse sum
        // 0.889 is solid and the diamond sum 1.333 is not.
        if (shape != 1) {
          const float gx = float(x - cx) / rx, gy = float(y - cy) / ry;
          solid = rx > 0 && ry > 0 && (shape == 2 ? gx * gx + gy * gy < 1.0f : std::fabs(gy) + std::fabs(gx) < 1.0f);
        }
        mask[size_t(y) * size_t(w) + size_t(x)] = solid;
      }
  }
  if (previous)
    for (size_t k = 0; k < size; ++k)
      if (previous[k]) mask[k] = 1;
}

const uint8_t* CSprite::MaskOf(int frame) {
  UnpackMasks();
  if (!masksReady || maskCount <= 0) return nullptr;
  // The modulo lets one mask serve every frame (k is then 0) and wraps negative frames: -1 with 4
  // masks becomes 3.
  int k = frame % maskCount;
  if (k < 0) k += maskCount;
  // Points into maskData, so it is good until FreeMasks or a new set of masks.
  return maskData.data() + size_t(k) * size_t(width) * size_t(height);
}

// ---- the tests -------------------------------------------------------------------------------------------
bool PreciseCollision(const PrecisePlace& a, const PrecisePlace& b) {
  ProfileScope section(PROF_PRECISE_COLLISION);
  CSprite* sa = Sprite_Get(a.sprite);
  CSprite* sb = Sprite_Get(b.sprite);
  if (!sa || !sb || sa->frameCount <= 0 || sb->frameCount <= 0) return false;
  if (a.xscale == 0 || a.yscale == 0 || b.xscale == 0 || b.yscale == 0) return false;
  Placed pa, pb;
  pa.Set(*sa, sa->MaskOf(a.frame), a);
  pb.Set(*sb, sb->MaskOf(b.frame), b);
  int32_t o[4];
  if (!Overlap(a.box, b.box[0], b.box[1], b.box[2], b.box[3], o)) return false;
  const bool rotated = a.angle != 0 || b.angle != 0;
  const bool unit = !rotated && a.xscale == 1 && a.yscale == 1 && b.xscale == 1 && b.yscale == 1;
  if (unit) {
    // Room position of each frame's top-left pixel: x 100 with origin 16 gives 84, so room column
    // 90 reads frame column 6.
    const int ax = a.x - int(pa.xo), ay = a.y - int(pa.yo), bx = b.x - int(pb.xo), by = b.y - int(pb.yo);
    for (int i = o[0]; i <= o[2]; ++i)
      for (int j = o[1]; j <= o[3]; ++j)
        if (pa.At(i - ax, j - ay) && pb.At(i - bx, j - by)) return true;
    return false;
  }
  // A negative scale mirrors about the placement pixel's far edge: move it one back.
  auto origin = [](const PrecisePlace& p, int32_t* x, int32_t* y) {
    *x = p.xscale < 0 ? p.x - 1 : p.x;
    *y = p.yscale < 0 ? p.y - 1 : p.y;
  };
  // With xscale -1, x 100, origin 0 and width 16, the origin moves to 99, and columns 99 down to
  // 84 read frame columns 0 to 15. Unmoved, the frame would cover 85 to 100.
  int32_t ax, ay, bx, by;
  origin(a, &ax, &ay);
  origin(b, &bx, &by);
  auto solid = [](const Placed& p, float dx, float dy) {
    const float u = (dx * p.c + dy * p.s) / p.xs + p.xo, v = (dy * p.c - dx * p.s) / p.ys + p.yo;
    if (!(u >= 0.0f && v >= 0.0f && u < float(p.w) && v < float(p.h))) return false;
    return p.At(int(u), int(v));
  };
  for (int i = o[0]; i <= o[2]; ++i)
    for (int j = o[1]; j <= o[3]; ++j)
      if (solid(pa, float(i - ax), float(j - ay)) && solid(pb, float(i - bx), float(j - by))) return true;
  return false;
}

bool CSprite::PrecisePoint(const PrecisePlace& p, int32_t px, int32_t py) {
  Placed m;
  if (const int at = Start(*this, p, &m); at >= 0) return at == 1;
  // The half pixel samples at the pixel's centre. At xscale 2 with x 10 and origin 0, room pixels
  // 12 and 13 give 2.5 / 2 and 3.5 / 2, and both read column 1.
  const float dx = float(px) - (float(p.x) - 0.5f), dy = float(py) - (float(p.y) - 0.5f);
  if (Unrotated(p.angle)) {
    const float u = std::floor(dx / p.xscale + m.xo), v = std::floor(dy / p.yscale + m.yo);
    if (!(u >= 0.0f && v >= 0.0f && u < float(m.w) && v < float(m.h))) return false;
    return m.At(int(u), int(v));
  }
  return m.Mapped(dx, dy);
}

bool CSprite::PreciseRectangle(const PrecisePlace& p, int32_t l, int32_t t, int32_t r, int32_t b) {
  Placed m;
  if (const int at = Start(*this, p, &m); at >= 0) return at == 1;
  int32_t o[4];
  if (!Overlap(p.box, l, t, r, b, o)) return false;
  const bool plain = Plain(p);
  const float x0 = float(p.x) - 0.5f, y0 = float(p.y) - 0.5f;
  for (int i = o[0]; i <= o[2]; ++i)
    for (int j = o[1]; j <= o[3]; ++j) {
      const float dx = float(i) - x0, dy = float(j) - y0;
      // Unscaled: toward zero, so the half pixel before column 0 still reads column 0.
      if (plain ? m.At(int(dx + m.xo), int(dy + m.yo)) : m.Mapped(dx, dy)) return true;
    }
  return false;
}

bool CSprite::PreciseEllipse(const PrecisePlace& p, int32_t l, int32_t t, int32_t r, int32_t b) {
  Placed m;
  if (const int at = Start(*this, p, &m); at >= 0) return at == 1;
  int32_t o[4];
  if (!Overlap(p.box, l, t, r, b, o)) return false;
  const int32_t ecx = (l + r) / 2, erx = (r - l) / 2, ecy = (t + b) / 2, ery = (b - t) / 2;
  const bool plain = Plain(p);
  for (int i = o[0]; i <= o[2]; ++i)
    for (int j = o[1]; j <= o[3]; ++j) {
      const float gy = float(j - ecy) / float(ery), gx = float(i - ecx) / float(erx);
      // A half axis of 0 divides to NaN or infinity, which this form of the test skips, so such an
      // ellipse hits nothing.
      if (!(gy * gy + gx * gx <= 1.0f)) continue;
      const bool hit = plain ? m.At(int(m.xo) + (i - p.x), (j - p.y) + int(m.yo))
                             : m.Mapped(float(i) - (float(p.x) - 0.5f), float(j) - (float(p.y) - 0.5f));
      if (hit) return true;
    }
  return false;
}

bool CSprite::PreciseLine(const PrecisePlace& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Placed m;
  if (const int at = Start(*this, p, &m); at >= 0) return at == 1;
  // Covers a line of a single point as well, and leaves both differences nonzero for the divisions
  // below. The ends are sorted because Overlap finds nothing in a reversed rectangle.
  if (x1 == x2 || y1 == y2)
    return PreciseRectangle(p, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  const float x0 = float(p.x) - 0.5f, y0 = float(p.y) - 0.5f;
  // Steps along the longer axis, so that no row is skipped on a steep line. From (0, 0) to (2, 4),
  // row 3 samples x = 1.5, unrounded.
  if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
    if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
    // Clipping to the box limits just the stepped axis; Mapped rejects samples that fall beside
    // the frame.
    const int from = std::max(y1, p.box[1]), to = std::min(y2, p.box[3]);
    for (int r = from; r <= to; ++r) {
      const float lx = float(x1) + float(r - y1) * float(x2 - x1) / float(y2 - y1);
      if (m.Mapped(lx - x0, float(r) - y0)) return true;
    }
    return false;
  }
  if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
  const int from = std::max(x1, p.box[0]), to = std::min(x2, p.box[2]);
  for (int col = from; col <= to; ++col) {
    const float ly = float(y1) + float(col - x1) * float(y2 - y1) / float(x2 - x1);
    if (m.Mapped(float(col) - x0, ly - y0)) return true;
  }
  return false;
}
