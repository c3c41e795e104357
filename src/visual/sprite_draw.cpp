// Sprite drawing: frame selection, culling against the visible room area, and the hand-off
// of the frame (a texture-page entry, else a texture id) to the textured-quad code.
//
// Culling uses one radius per sprite (the distance from the origin to its farthest
// corner, scaled) and a square test: no rotation maths on the hot path.
#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "core/instance.h"
#include "core/profiler.h"
#include "gamedata/game_data.h"
#include "gfx/gfx_services.h"
#include "gfx/gr_frame.h"
#include "gfx/matrix_transform.h"
#include "gfx/quad.h"
#include "gfx/tpage.h"
#include "visual/sprite.h"
#include "visual/skeleton_sprite.h"

namespace {

// Turns a request to draw a sprite into a textured quad, a vector draw or a skeleton draw,
// depending on its kind. Instance draws feed the instance's image fields into SpriteDraw or
// SpriteDrawSimple, which may drop sprites outside the cull rectangle and reduce the sub-image to
// a valid frame. Bitmap paths then use the page entry or the texture id, as HasPageEntries decides
// for the whole sprite, and log a failed call. DrawInstance and DrawSkeleton share
// g_Visual.spriteDrawingInstance, which must be set around a skeleton draw for the instance's own
// animation to be found.
constexpr float kSpriteDegToRad = 3.1415927f / 180.0f;

// Rounds down, then wraps: with 4 frames, 5.7 gives 5 and then frame 1. The callers make sure that
// frames is above zero.
int WrapFrame(double subimage, int32_t frames) {
  double f = std::fmod(std::floor(subimage), double(frames));
  // fmod keeps the sign of its first operand, so -0.5 floors to -1, stays -1, and becomes frame 3
  // of 4 here.
  if (f < 0) f += double(frames);
  const int i = int(f);
  return i >= frames ? 0 : i;  // NaN and rounding at the top edge
}

// A version-2 game viewing through a camera that is not 2D sees the room in perspective:
// the flat cull square means nothing there.
bool PerspectiveCamera() {
  // The loaded test comes first, so the version is asked only when there is game data.
  return GameData_Loaded() && GameData_Version2() && Gfx_GetServices().perspectiveCameraActive();
}

// A square of half-size t around (x, y) meets the culling rectangle.
bool MeetsCullRect(float x, float y, float t) {
  // Brings the bounds up to date before they are read, or the test could use an earlier view.
  GR_UpdateCullBounds();
  const int* c = g_GRFrame.cullRect;
  // The rectangle is held as left, top, right, bottom. With a left edge of 0, a sprite at x -20
  // with t 16 fails 16 >= 20 and is culled; with t 20 it just touches and counts as visible.
  return t >= float(c[1]) - y && t >= y - float(c[3]) && t >= float(c[0]) - x && t >= x - float(c[2]);
}

void ReportFailure(const CSprite* s) {
  // A sprite may have no name, and a null pointer must not reach %s.
  DebugConsole->Output("Error attempting to draw sprite %s\n", s->name ? s->name : "<undefined>");
}

TexturePageEntry* EntryOf(const CSprite* s, int frame) {
  // A negative frame turns into a huge size_t and fails the same test, so both ends are covered.
  // The list can also be shorter than frameCount.
  return size_t(frame) < s->pageEntries.size() ? s->pageEntries[size_t(frame)] : nullptr;
}
int TextureOf(const CSprite* s, int frame) {
  // -1 stands for no texture, as in GetTexture.
  return size_t(frame) < s->textures.size() ? s->textures[size_t(frame)] : -1;
}

void DrawFrame(CSprite* s, int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
               float alpha) {
  // The quad functions take radians, while the sprite interface takes degrees.
  const float rad = angle * kSpriteDegToRad;
  const float xo = float(s->xOrigin), yo = float(s->yOrigin);
  const bool ok = s->HasPageEntries()
                      ? GR_TPE_Draw(EntryOf(s, frame), xo, yo, x, y, xscale, yscale, rad, colour, alpha)
                      : GR_Texture_Draw(TextureOf(s, frame), xo, yo, x, y, xscale, yscale, rad, colour, alpha);
  if (!ok) ReportFailure(s);
}

}  // namespace

int CSprite::FrameIndex(int subimage) const {
  if (frameCount <= 0) return -1;
  // The remainder has the sign of subimage: with 4 frames, 6 gives 2, and -1 stays -1 until 4 is
  // added, giving 3. An empty sprite has already left with -1, which also avoids a division by
  // zero.
  int f = subimage % frameCount;
  if (f < 0) f += frameCount;
  return f;
}

void CSprite::SpriteDraw(float subimage, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                         float alpha) {
  ProfileScope section(PROF_SPRITE_DRAW);
  // Skeletons leave before the culling and the frame count test, so neither applies to them.
  if (kind == SPRITE_SKELETON) {
    DrawSkeleton(subimage, x, y, xscale, yscale, angle, colour, alpha);
    return;
  }
  if (kind == SPRITE_VECTOR && frameCount > 0) {
    if (!GR_Is3DMode() && !g_GRFrame.cullDisable) {
      // The absolute values matter because mirrored sprites have negative scales. A radius of 20
      // at scales -2 and 1 gives 40, enough to cover the sprite at any angle.
      const float t = std::max(std::fabs(float(cullRadius) * xscale), std::fabs(float(cullRadius) * yscale));
      // The camera is asked only for sprites that miss the rectangle, which keeps the usual
      // visible case cheap.
      if (!MeetsCullRect(x, y, t) && !PerspectiveCamera()) return;
    }
    // The angle goes on in degrees here; only the quad path converts it.
    DrawVector(WrapFrame(subimage, frameCount), float(xOrigin), float(yOrigin), x, y, xscale, yscale, angle, colour,
               alpha);
    return;
  }
  // Also stops a vector sprite without frames, which the branch above let through.
  if (frameCount <= 0 || kind != SPRITE_BITMAP) return;
  if (!GR_Is3DMode() && !g_GRFrame.cullDisable) {
    const float t = std::max(std::fabs(float(cullRadius) * xscale), std::fabs(float(cullRadius) * yscale));
    if (!MeetsCullRect(x, y, t) && !PerspectiveCamera()) return;
  }
  DrawFrame(this, WrapFrame(subimage, frameCount), x, y, xscale, yscale, angle, colour, alpha);
}

void CSprite::SpriteDrawSimple(int subimage, float x, float y) {
  ProfileScope section(PROF_SPRITE_DRAW_SIMPLE);
  // Vectors take the full path with neutral values: unscaled, unturned, white and opaque.
  if (kind == SPRITE_VECTOR) return SpriteDraw(float(subimage), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
  if (kind == SPRITE_SKELETON) {
    // At the frame as given, unscaled, white and opaque; never culled.
    if (skeleton && skeleton->IsValid()) skeleton->Draw(float(subimage), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    return;
  }
  if (frameCount <= 0 || kind != SPRITE_BITMAP) return;
  if (!g_GRFrame.cullDisable && !MeetsCullRect(x, y, float(cullRadius)) && !PerspectiveCamera()) return;
  const int f = FrameIndex(subimage);
  // The simple quad calls take no origin, so it is subtracted here to give the top-left corner.
  const float px = x - float(xOrigin), py = y - float(yOrigin);
  const bool ok = HasPageEntries() ? GR_TPE_DrawSimple(EntryOf(this, f), px, py)
                                   : GR_Texture_DrawSimple(TextureOf(this, f), px, py);
  if (!ok) ReportFailure(this);
}

// A skeleton keeps its sub-image as a continuous frame position: wrapped into the length
// of the drawing instance's animation when it has one, else into the frame count.
void CSprite::DrawSkeleton(float subimage, float x, float y, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha) {
  if (!skeleton || !skeleton->IsValid()) return;
  // Without a drawing instance there is no animation state, and the frame count serves as the
  // length.
  CSkeletonInstance* state = g_Visual.spriteDrawingInstance ? Skeleton_InstanceState(g_Visual.spriteDrawingInstance) : nullptr;
  const float length = state ? state->GetAnimationFrames(this, 0) : float(frameCount);
  float position = subimage;
  // Keeps the fraction: at length 30, 37.5 becomes 7.5 and -3 becomes 27. A length of zero or less
  // skips the wrap and so the division.
  if (length > 0) position = float((double(subimage) / length - std::floor(double(subimage) / length)) * length);
  skeleton->Draw(position, x, y, xscale, yscale, angle, colour, alpha);
}

void CSprite::DrawInstance(CInstance* i) {
  if (frameCount <= 0 || !i) return;
  if (kind == SPRITE_SKELETON) {
    // The earlier value is put back afterwards, so a draw nested inside another instance's draw
    // does not lose the outer instance.
    CInstance* saved = g_Visual.spriteDrawingInstance;
    g_Visual.spriteDrawingInstance = i;
    DrawSkeleton(i->imageIndex, i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle, i->imageBlend,
                 i->imageAlpha);
    g_Visual.spriteDrawingInstance = saved;
    return;
  }
  // Toward zero, unlike SpriteDraw's floor: image_index -0.5 shows frame 0.
  const double whole = std::trunc(double(i->imageIndex));
  // The later floor leaves a whole number alone, so the truncation holds: -1.5 becomes -1 and
  // shows frame 3 of 4.
  SpriteDraw(float(whole), i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle, i->imageBlend, i->imageAlpha);
}

void CSprite::DrawInstanceSimple(CInstance* i) {
  if (frameCount <= 0 || !i) return;
  // Skeletons go through DrawInstance because it sets the drawing instance that their animation is
  // looked up from.
  if (kind == SPRITE_SKELETON) return DrawInstance(i);
  // The frame is already in range, so the wrap inside SpriteDrawSimple leaves it unchanged. Scale,
  // angle, blend and alpha of the instance are not used for bitmaps and vectors.
  SpriteDrawSimple(WrapFrame(std::trunc(double(i->imageIndex)), frameCount), i->x, i->y);
}

void CSprite::DrawPart(int subimage, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha) {
  // The sprite's origin plays no part here and nothing is culled; the part is placed at (x, y) as
  // given.
  if (frameCount <= 0 || kind != SPRITE_BITMAP) return;
  const int f = FrameIndex(subimage);
  const bool ok = HasPageEntries()
                      ? GR_TPE_DrawPart(EntryOf(this, f), left, top, w, h, x, y, xscale, yscale, 0.0f, colour, alpha)
                      : GR_Texture_DrawPart(TextureOf(this, f), left, top, w, h, x, y, xscale, yscale, 0.0f, colour,
                                            alpha);
  if (!ok) ReportFailure(this);
}

void CSprite::DrawGeneral(int subimage, float left, float top, float w, float h, float x, float y, float xscale,
                          float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  if (frameCount <= 0 || kind != SPRITE_BITMAP) return;
  const float rad = angle * kSpriteDegToRad;
  if (!g_GRFrame.cullDisable) {
    // The part turns about (x, y): test a circle around its turned centre.
    const float m = std::max(xscale, yscale);
    // Half the diagonal of the part times the larger scale: 30 by 40 at scale 2 gives a radius of
    // 50.
    const float r = std::sqrt(w * w + h * h) * m * 0.5f;
    // Half the size, turned with y growing downward. For 30 by 40 at scale 2 the centre is (x +
    // 30, y + 40) at angle 0 and (x + 40, y - 30) at 90 degrees.
    const float cx = x + (w / 2.0f * std::cos(rad) + h / 2.0f * std::sin(rad)) * m;
    const float cy = y - (w / 2.0f * std::sin(rad) - h / 2.0f * std::cos(rad)) * m;
    if (!MeetsCullRect(cx, cy, r) && !PerspectiveCamera()) return;
  }
  const int f = FrameIndex(subimage);
  const bool ok = HasPageEntries() ? GR_TPE_DrawGeneral(EntryOf(this, f), left, top, w, h, x, y, xscale, yscale, rad,
                                                        c1, c2, c3, c4, alpha)
                                   : GR_Texture_DrawGeneral(TextureOf(this, f), left, top, w, h, x, y, xscale,
                                                            yscale, rad, c1, c2, c3, c4, alpha);
  if (!ok) ReportFailure(this);
}

void CSprite::DrawStretched(int subimage, float x, float y, float w, float h, uint32_t colour, float alpha) {
  // The negated comparisons also reject NaN sizes, and the width and height tests protect the
  // divisions below.
  if (frameCount <= 0 || !(w > 0.0f) || !(h > 0.0f) || width <= 0 || height <= 0) return;
  if (kind != SPRITE_BITMAP) return;
  const int f = FrameIndex(subimage);
  // A 32-pixel sprite stretched to 96 gets scale 3. The origin is passed as 0, so (x, y) is the
  // top-left corner of the result.
  const float xs = w / float(width), ys = h / float(height);
  const bool ok = HasPageEntries()
                      ? GR_TPE_Draw(EntryOf(this, f), 0.0f, 0.0f, x, y, xs, ys, 0.0f, colour, alpha)
                      : GR_Texture_Draw(TextureOf(this, f), 0.0f, 0.0f, x, y, xs, ys, 0.0f, colour, alpha);
  if (!ok) ReportFailure(this);
}

void CSprite::DrawTiled(int subimage, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                        float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                        float alpha) {
  if (frameCount <= 0 || kind != SPRITE_BITMAP) return;
  const int f = FrameIndex(subimage);
  const float xo = float(xOrigin), yo = float(yOrigin);
  // The page-entry form tiles over the visible area itself; the area values only matter
  // to whole textures.
  const bool ok = HasPageEntries()
                      ? GR_TPE_DrawTiled(EntryOf(this, f), xo, yo, x, y, xscale, yscale, tileH, tileV, colour, alpha)
                      : GR_Texture_DrawTiled(TextureOf(this, f), xo, yo, x, y, xscale, yscale, tileH, tileV, areaLeft,
                                             areaTop, areaWidth, areaHeight, colour, alpha);
  if (!ok) ReportFailure(this);
}

void CSprite::DrawPos(int subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) {
  // Free corner positions exist only for page entries; a sprite held as whole textures draws
  // nothing and logs nothing.
  if (frameCount <= 0 || !HasPageEntries()) return;
  const int f = FrameIndex(subimage);
  if (!GR_TPE_DrawPos(EntryOf(this, f), x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) ReportFailure(this);
}

intptr_t CSprite::GetTexture(int subimage) const {
  // The answer is a page-entry handle or a plain texture id, depending on how the sprite is
  // stored, and -1 when there is neither.
  if (kind == SPRITE_VECTOR || frameCount <= 0) return -1;
  const int f = FrameIndex(subimage);
  if (HasPageEntries()) {
    TexturePageEntry* e = EntryOf(this, f);
    if (!e) return -1;
    // Entries of the file become game-visible handles the first time a script asks.
    const intptr_t h = TPE_Handle(e);
    // An entry that already has a handle, 0 included, keeps it, so asking again does not register
    // it twice.
    return h >= 0 ? h : TPE_Register(e);
  }
  return TextureOf(this, f);
}
