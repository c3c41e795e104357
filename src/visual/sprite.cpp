// Sprite records: loading from the data file, from image files and URLs, copying,
// merging, textures and page entries, bounding boxes.
#include "visual/sprite.h"
#include "visual/skeleton_sprite.h"
#include "visual/sprite_vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/console.h"
#include "core/error.h"
#include "gfx/bitmap.h"
#include "gfx/gr_frame.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "files/loadsave.h"
#include "gamedata/chunk_reader.h"

namespace {

// A decoded image in the decoders' byte order, released with Image_Free.
struct Decoded {
  // Owns the buffer a decoder returns. Nothing stops a copy, and two copies would free the same
  // pixels twice, so pass it by pointer as DecodeImage does.
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  ~Decoded() {
    if (pixels) Image_Free(pixels);
  }
};

// The size test comes first so that memcmp never reads beyond data shorter than the signature.
bool HasSignature(const uint8_t* data, size_t size, const char* sig, size_t n) {
  return size >= n && std::memcmp(data, sig, n) == 0;
}

// JPEG, then GIF, by signature (a failed one lets the next test run), then PNG on
// anything; `pngOnlyBySignature` is the URL path, which wants the PNG signature too.
bool DecodeImage(const uint8_t* data, size_t size, Decoded* out, bool pngOnlyBySignature) {
  // Fills `out` only through a decoder that succeeds. A file that starts like a GIF but fails to
  // decode still reaches the PNG step, unless the signature is required there.
  if (!data || size == 0) return false;
  if (HasSignature(data, size, "\xFF\xD8\xFF", 3)) {
    out->pixels = JPEG_Decode(data, size, &out->width, &out->height);
    if (out->pixels) return true;
  }
  if (HasSignature(data, size, "GIF8", 4)) {
    out->pixels = GIF_Decode(data, size, &out->width, &out->height);
    if (out->pixels) return true;
  }
  if (pngOnlyBySignature && !HasSignature(data, size, "\x89PNG", 4)) return false;
  out->pixels = PNG_DecodeOwned(data, size, &out->width, &out->height);
  return out->pixels != nullptr;
}

// Rounds up, so a radius built from it never falls short of the corner: (32, 16) is 35.78 away and
// gives 36.
float CornerDistance(float dx, float dy) { return std::ceil(std::sqrt(dx * dx + dy * dy)); }

// Empties a sprite for new images. Its name and table index stay: they are how the game
// refers to it.
void ClearKeepingIdentity(CSprite* s) {
  // Both values are saved before Clear, which resets them to null and 0. Everything else returns
  // to its default, so callers must set origin, flags and box after this call, not before it.
  const char* keptName = s->name;
  const int32_t keptIndex = s->index;
  s->Clear();
  s->name = keptName;
  s->index = keptIndex;
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------------
CSprite::CSprite() { Clear(); }
CSprite::~CSprite() { Clear(); }

// Also run by the constructor and the destructor, so it has to work on a sprite that holds
// nothing. It releases resources first and then restores the default fields; an owned page entry
// is unregistered before the unique_ptr that holds it is destroyed.
void CSprite::Clear() {
  FreeVectorData();
  delete skeleton;
  skeleton = nullptr;
  bitmaps.clear();
  // Must run before the ids are dropped: once the vector is cleared nothing remembers which
  // textures to free.
  FreeTextures();
  textures.clear();
  for (auto& e : ownedEntries) TPE_Unregister(e.get());
  ownedEntries.clear();
  pageEntries.clear();
  pageEntryOffsets.clear();
  packedMasks = nullptr;
  packedMaskBytes = 0;
  packedMaskCount = 0;
  FreeMasks();
  name = nullptr;
  bboxMode = 0;
  bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
  frameCount = 0;
  width = height = 1;
  xOrigin = yOrigin = 0;
  cullRadius = 0;
  index = 0;
  kind = SPRITE_BITMAP;
  vectorLoaded = false;
  precise = true;
  rotatedBox = false;
  masksReady = false;
  transparent = true;
  smooth = false;
  preload = true;
  maskPerFrame = true;
  ownsPageEntries = false;
}

// The radius is the distance from the origin to the farthest corner, so a circle around the origin
// covers the image at any rotation. A 64 x 32 sprite with its origin at (32, 16) gets 36; with the
// origin at (0, 0) it gets 72.
void CSprite::ComputeCullRadius() {
  const float xo = float(xOrigin), yo = float(yOrigin), w = float(width), h = float(height);
  const float r = std::max({CornerDistance(xo, yo), CornerDistance(w - xo, yo), CornerDistance(xo, h - yo),
                            CornerDistance(w - xo, h - yo)});
  // 2147483520 is the largest float below 2^31. Anything from there up would not convert to
  // int32_t, so it becomes INT32_MAX.
  cullRadius = r < 2147483520.0f ? int32_t(r) : INT32_MAX;
}

// ---- the SPRT entry -------------------------------------------------------------------------------
bool CSprite::LoadFromChunk(const DataImage& image, uint32_t entry, bool version2, const char** why) {
  Clear();
  int32_t f[15];
  for (int i = 0; i < 15; ++i) {
    if (!image.I32(entry + 4 * uint32_t(i), &f[i])) {
      *why = "sprite entry past the end of the file";
      return false;
    }
  }
  // Sizes, box sides and origins are used in sums with one another: from the file they
  // are kept to a range in which none of those sums can overflow, far past any real
  // sprite. A size outside it refuses the entry; box sides and origins are clamped.
  constexpr int32_t kLimit = kSpriteCoordinateLimit;
  if (f[1] < 0 || f[1] > kLimit || f[2] < 0 || f[2] > kLimit) {
    *why = "sprite size out of range";
    return false;
  }
  width = f[1];
  height = f[2];
  bboxLeft = std::clamp(f[3], -kLimit, kLimit);
  bboxRight = std::clamp(f[4], -kLimit, kLimit);
  bboxBottom = std::clamp(f[5], -kLimit, kLimit);
  bboxTop = std::clamp(f[6], -kLimit, kLimit);
  transparent = f[7] != 0;
  smooth = f[8] != 0;
  preload = f[9] != 0;
  bboxMode = f[10];
  precise = f[11] == 1;
  rotatedBox = f[11] == 2;
  xOrigin = std::clamp(f[12], -kLimit, kLimit);
  yOrigin = std::clamp(f[13], -kLimit, kLimit);
  // The 15 fields take 60 bytes. A count of -1 in the last one marks the longer header: the kind
  // is at entry + 64, and the body starts at entry + 68, or at entry + 76 when a playback speed
  // and its type come in between.
  uint32_t body = entry + 60;
  int32_t frames = f[14];
  if (frames == -1) {
    int32_t k = 0;
    if (!image.I32(entry + 64, &k)) {
      *why = "sprite entry past the end of the file";
      return false;
    }
    kind = k;
    if (version2) {
      if (!image.F32(entry + 68, &playbackSpeed) || !image.I32(entry + 72, &playbackSpeedType)) {
        *why = "sprite entry past the end of the file";
        return false;
      }
      body = entry + 76;
    } else {
      body = entry + 68;
    }
    // Zero stands for "not known yet". For a bitmap with `version2` the real count is read from
    // the start of the body further down.
    frames = 0;
  } else if (frames < 0) {
    *why = "negative sprite frame count";
    return false;
  }

  if (kind == SPRITE_VECTOR) {
    // The vector body: its format version, from version 8 the page entries its fills
    // use, then the vector data read with the sprite's origin.
    uint32_t version = 0;
    if (!image.U32(body, &version)) {
      *why = "vector sprite body past the end of the file";
      return false;
    }
    uint32_t at = body + 4;
    if (version >= 8) {
      uint32_t n = 0;
      // The 64-bit comparison is needed because n * 4 is 32-bit: n = 0x40000001 would wrap to 4
      // and pass the Has test alone, and the resize below would then ask for over a billion
      // entries.
      if (!image.U32(at, &n) || uint64_t(n) * 4 > image.size || !image.Has(at + 4, n * 4)) {
        *why = "vector sprite page entries past the end of the file";
        return false;
      }
      pageEntryOffsets.resize(n);
      // The results of these reads can be ignored because the Has test above already covered the
      // whole table.
      for (uint32_t i = 0; i < n; ++i) image.U32(at + 4 + 4 * i, &pageEntryOffsets[i]);
      pageEntries.assign(n, nullptr);
      ResolveFilePageEntries();
      at += 4 + 4 * n;
    }
    const char* vectorWhy = nullptr;
    // The position is compared with the size first, since image.size - at is unsigned and would
    // wrap to a huge length if `at` lay beyond the end.
    if (at > image.size || !LoadVectorData(image.data + at, image.size - at, xOrigin, yOrigin, false, &vectorWhy)) {
      *why = vectorWhy ? vectorWhy : "vector sprite body past the end of the file";
      return false;
    }
    return true;
  }
  if (kind == SPRITE_SKELETON) {
    LoadSkeletonBody(image, body);
    // A skeleton has no list of images, so its frame count is a huge constant and must not be used
    // to size an array or to loop over frames.
    frameCount = SPRITE_SKELETON_FRAMES;
    return true;
  }
  if (kind != SPRITE_BITMAP) {
    *why = "unknown sprite kind";
    return false;
  }
  uint32_t at = body;
  // Zero can come from the -1 marker or from the field itself; either way the body then begins
  // with the count, and the offset table follows 4 bytes later.
  if (version2 && frames == 0) {
    uint32_t n = 0;
    if (!image.U32(at, &n) || n > 0x7fffffffu) {
      *why = "sprite frame count past the end of the file";
      return false;
    }
    frames = int32_t(n);
    at += 4;
  }
  // As with the vector entries, the 64-bit comparison catches a count whose byte length wraps in
  // 32 bits. Both tests must pass before the vectors are resized.
  if (!image.Has(at, uint32_t(frames) * 4u) || uint64_t(frames) * 4u > image.size) {
    *why = "sprite frame table past the end of the file";
    return false;
  }
  frameCount = frames;
  pageEntryOffsets.resize(size_t(frames));
  for (int32_t i = 0; i < frames; ++i) image.U32(at + 4 * uint32_t(i), &pageEntryOffsets[size_t(i)]);
  at += 4 * uint32_t(frames);
  pageEntries.assign(size_t(frames), nullptr);
  // Entries that cannot be resolved at this point stay null and keep their offsets, so a later
  // call can fill them in.
  ResolveFilePageEntries();

  uint32_t masks = 0;
  if (!image.U32(at, &masks)) {
    *why = "sprite mask count past the end of the file";
    return false;
  }
  at += 4;
  if (masks > 0) {
    if (width <= 0 || height <= 0) {
      *why = "sprite masks of an empty frame";
      return false;
    }
    // Packed masks use one bit per pixel, with each row padded to whole bytes: a 17 x 10 frame
    // takes 3 bytes a row and 30 bytes in all.
    const uint64_t each = uint64_t((uint32_t(width) + 7) / 8) * uint64_t(uint32_t(height));
    const uint64_t total = each * masks;
    if (total > image.size || !image.Has(at, uint32_t(total))) {
      *why = "sprite masks past the end of the file";
      return false;
    }
    // Points straight into the data image without copying, so the image must stay in memory for as
    // long as the sprite may unpack its masks.
    packedMasks = image.data + at;
    packedMaskBytes = uint32_t(total);
  }
  packedMaskCount = int32_t(masks);
  // One mask for each frame means separate masks; any other count, such as a single mask for 8
  // frames, means they are shared.
  maskPerFrame = int64_t(masks) == int64_t(frameCount);
  ComputeCullRadius();
  return true;
}

// The skeleton body: version, the JSON and atlas lengths, then (versions 0 and 1) one
// page image's length and size or (version 2) a page count; the texts and images follow.
// A body that does not fit leaves the sprite without a valid skeleton (reported by the
// table's loader), never reading past the file.
void CSprite::LoadSkeletonBody(const DataImage& image, uint32_t body) {
  uint32_t version = 0, jsonLength = 0, atlasLength = 0;
  uint32_t w[3] = {0, 0, 0};
  bool fits = image.U32(body, &version) && image.U32(body + 4, &jsonLength) && image.U32(body + 8, &atlasLength);
  const int extra = version == 2 ? 1 : 3;
  for (int k = 0; fits && k < extra; ++k) fits = image.U32(body + 12 + 4 * uint32_t(k), &w[k]);
  if (!fits || version > 2) {
    // The skeleton object is created even on failure so that `lastError` has somewhere to live.
    // LoadFromChunk still returns true in this case.
    skeleton = new CSkeletonSprite();
    skeleton->lastError = fits ? "unknown skeleton body version" : "skeleton body past the end of the file";
    return;
  }
  // The texts start at body + 16 for version 2, which has one extra word, and at body + 24 for
  // versions 0 and 1, which have three.
  const uint32_t at = body + 12 + 4 * uint32_t(extra);
  // A start beyond the end of the file becomes a pointer to the end with 0 bytes available, so the
  // subtraction cannot wrap.
  const uint32_t available = at <= image.size ? image.size - at : 0;
  const uint8_t* d = image.data + (at <= image.size ? at : image.size);
  skeleton = version == 2 ? new CSkeletonSprite(d, available, jsonLength, atlasLength, w[0])
                          : new CSkeletonSprite(d, available, jsonLength, atlasLength, w[0], w[1], w[2]);
}

void CSprite::ResolveFilePageEntries() {
  // Entries the sprite made itself have no file offsets to resolve. Otherwise only null slots with
  // a non-zero offset are looked up, which makes repeated calls harmless to those already found.
  if (ownsPageEntries) return;
  for (size_t i = 0; i < pageEntryOffsets.size() && i < pageEntries.size(); ++i)
    if (!pageEntries[i] && pageEntryOffsets[i] != 0) pageEntries[i] = TPE_FromFileOffset(pageEntryOffsets[i]);
}

// ---- frames from images ---------------------------------------------------------------------------
bool CSprite::LoadFromFile(const char* path, int frames, bool precise_, bool transparent_, bool smooth_,
                           bool preload_, int xo, int yo, bool keepAlpha) {
  const size_t length = path ? std::strlen(path) : 0;
  // A length above 4 keeps path + length - 5 inside the string. The extension matches in either
  // case.
  if (length > 4 && strcasecmp(path + length - 5, ".json") == 0) {
    auto* s = new CSkeletonSprite(path);
    // The skeleton is built and tested before Clear, so a .json that is not a skeleton leaves the
    // current contents alone.
    if (s->IsValid()) {
      Clear();
      skeleton = s;
      kind = SPRITE_SKELETON;
      frameCount = SPRITE_SKELETON_FRAMES;
      xOrigin = xo;
      yOrigin = yo;
      return true;
    }
    delete s;  // not a skeleton: read as an image
  }
  std::vector<uint8_t> data;
  // The save area is tried before the bundle, so a file there takes the place of a bundled one
  // with the same path.
  if (!LoadSave_ReadSaveFile(path, data) && !LoadSave_ReadBundleFile(path, data)) return false;
  // Holds the pixels until LoadFromPixels has returned, then frees them on every way out.
  Decoded d;
  if (!DecodeImage(data.data(), data.size(), &d, false)) return false;
  return LoadFromPixels(d.pixels, d.width, d.height, frames, precise_, transparent_, smooth_, preload_, xo, yo,
                        keepAlpha);
}

bool CSprite::LoadVectorFile(const char* path, int xo, int yo) {
  std::vector<uint8_t> data;
  if (!LoadSave_ReadSaveFile(path, data) && !LoadSave_ReadBundleFile(path, data)) return false;
  // Clearing only after a successful read means a missing file leaves the sprite unchanged, while
  // a file with bad data leaves it empty.
  Clear();
  const char* why = nullptr;
  if (!LoadVectorData(data.data(), data.size(), xo, yo, true, &why)) {
    DebugConsole->Output("%s: %s\n", path, why ? why : "not vector data");
    Clear();
    return false;
  }
  kind = SPRITE_VECTOR;
  return true;
}

bool CSprite::LoadFromPixels(const void* pixels, int w, int h, int frames, bool precise_, bool transparent_,
                             bool smooth_, bool preload_, int xo, int yo, bool keepAlpha) {
  std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(pixels, w, h));
  // An image source with several pictures gives one frame per picture, and `frames` and
  // `keepAlpha` then play no part. A single picture is cut into `frames` equal columns instead.
  if (loader && loader->GetImageCount() > 1) LoadFrames(loader.get(), transparent_, smooth_);
  else LoadStrip(loader.get(), transparent_, smooth_, frames, keepAlpha);
  // These are set after the load because both loaders reset the sprite to its defaults on the way.
  precise = precise_;
  xOrigin = xo;
  yOrigin = yo;
  bboxMode = 0;
  preload = true;  // the argument is not used: run-time frames are always preloaded
  (void)preload_;
  // The mode has to be 0 by now, because the bounding box computed here depends on it.
  FinishFrames();
  return true;
}

void CSprite::LoadStrip(IBitmapLoader* loader, bool transparent_, bool smooth_, int frames, bool keepAlpha) {
  // The bitmap is created before anything is cleared, so a failure here keeps the frames the
  // sprite had.
  std::unique_ptr<TBitmap> image(loader ? loader->CreateBitmap(0) : nullptr);
  if (!image) {
    WarningConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
    return;
  }
  ClearKeepingIdentity(this);
  transparent = transparent_;
  smooth = smooth_;
  // More frames than the image has columns would only make empty frames (and a huge
  // count from a script would exhaust memory): every frame keeps at least one column.
  frameCount = std::clamp(frames, 1, std::max(1, image->GetWidth()));
  // Integer division drops leftover columns on the right: a 100-pixel strip in 3 frames gives 33
  // each, and the last column is unused.
  width = image->GetWidth() / frameCount;
  height = image->GetHeight();
  const CBitmap32 whole = keepAlpha ? CBitmap32::CBitmap32_Alpha(image.get(), false, false)
                                    : CBitmap32::CBitmap32_Opaque(image.get(), transparent, smooth);
  bitmaps.reserve(size_t(frameCount));
  for (int i = 0; i < frameCount; ++i) bitmaps.push_back(CBitmap32::CBitmap32_Crop(whole, i * width, 0, width, height));
}

void CSprite::LoadFrames(IBitmapLoader* loader, bool transparent_, bool smooth_) {
  // New frames are gathered in a local vector and moved in at the end. A picture that yields no
  // bitmap is skipped, so later ones move down an index and `frameCount` counts only those that
  // loaded.
  const int n = loader->GetImageCount();
  std::vector<CBitmap32> frames;
  int w = 1, h = 1;
  for (int i = 0; i < n; ++i) {
    std::unique_ptr<TBitmap> image(loader->CreateBitmap(i));
    if (!image) continue;
    // The first picture that loads sets the sprite's size; the others do not change it.
    if (frames.empty()) w = image->GetWidth(), h = image->GetHeight();
    frames.push_back(CBitmap32::CBitmap32_Opaque(image.get(), transparent_, smooth_));
  }
  ClearKeepingIdentity(this);
  transparent = transparent_;
  smooth = smooth_;
  width = w;
  height = h;
  bitmaps = std::move(frames);
  frameCount = int32_t(bitmaps.size());
}

namespace {
// Converts one bitmap and stretches it when needed, so that the result matches the sprite's frame
// size.
CBitmap32 FrameFrom(const TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha, int w, int h) {
  CBitmap32 b = keepAlpha ? CBitmap32::CBitmap32_Alpha(bitmap, transparent, smooth)
                          : CBitmap32::CBitmap32_Opaque(bitmap, transparent, smooth);
  if (b.GetWidth() != w || b.GetHeight() != h) b.Stretch(w, h);
  return b;
}
}  // namespace

void CSprite::AddFrameFromBitmap(const TBitmap* bitmap, bool transparent_, bool smooth_, bool keepAlpha) {
  if (!bitmap) return;
  // A game-data sprite's frames live on its texture pages: it gets its own bitmaps first
  // so the new frame can join them.
  if (bitmaps.empty() && frameCount > 0 && HasPageEntries() && !ownsPageEntries) ReadBackFromPages();
  // With no frames to join, including when the read-back above failed, the sprite starts over at
  // the new bitmap's size. Otherwise the new frame is stretched to the existing size.
  if (frameCount == 0 || bitmaps.empty()) {
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
    frameCount = 0;
    bitmaps.clear();
  }
  bitmaps.push_back(FrameFrom(bitmap, transparent_, smooth_, keepAlpha, width, height));
  frameCount = int32_t(bitmaps.size());
  // The old entries have to go before FinishFrames: InitTextures and MakeOwnPageEntries both
  // return at once while the sprite holds entries it does not own, and the new frame would then
  // get neither a texture nor an entry.
  pageEntries.clear();
  pageEntryOffsets.clear();
  ownsPageEntries = false;
  FinishFrames();
}

void CSprite::CreateFromBitmap(const TBitmap* bitmap, bool precise_, bool transparent_, bool smooth_, bool preload_,
                               int xo, int yo, bool keepAlpha) {
  if (!bitmap) return;
  ClearKeepingIdentity(this);
  frameCount = 1;
  width = bitmap->GetWidth();
  height = bitmap->GetHeight();
  precise = precise_;
  transparent = transparent_;
  smooth = smooth_;
  preload = preload_;
  xOrigin = xo;
  yOrigin = yo;
  bboxMode = 0;
  bitmaps.push_back(FrameFrom(bitmap, transparent_, smooth_, keepAlpha, width, height));
  FinishFrames();
}

void CSprite::FinishFrames() {
  // Textures come first because each page entry stores the id of its frame's texture.
  InitTextures();
  MakeOwnPageEntries();
  ComputeBoundingBox();
  MakeAlphaMasks();
}

// ---- copies -------------------------------------------------------------------------------------------
void CSprite::CopyFrom(const CSprite& s) {
  // Copying a sprite onto itself must stop here, since the clear below would wipe the source
  // before it is read. Vector and skeleton sources are ignored, leaving the destination as it was.
  if (s.kind != SPRITE_BITMAP || &s == this) return;
  ClearKeepingIdentity(this);
  width = s.width;
  height = s.height;
  bboxLeft = s.bboxLeft, bboxTop = s.bboxTop, bboxRight = s.bboxRight, bboxBottom = s.bboxBottom;
  transparent = s.transparent;
  smooth = s.smooth;
  preload = s.preload;
  bboxMode = s.bboxMode;
  precise = s.precise;
  xOrigin = s.xOrigin;
  yOrigin = s.yOrigin;
  frameCount = s.frameCount;
  cullRadius = s.cullRadius;
  // A source that draws from the file's pages lends its entry pointers, which this sprite must not
  // free. InitTextures then does nothing, as the frames are already on those pages. A source with
  // entries of its own has its bitmaps copied, and new textures and entries are made from them.
  const bool shared = s.HasPageEntries() && !s.ownsPageEntries;
  if (shared) {
    pageEntries = s.pageEntries;
    pageEntryOffsets = s.pageEntryOffsets;
  }
  bitmaps = s.bitmaps;
  // The box and the cull radius were copied above, so the full FinishFrames, which would compute
  // them again, is not used.
  InitTextures();
  if (!shared) MakeOwnPageEntries();
  MakeAlphaMasks();
}

void CSprite::Merge(const CSprite& s) {
  if (!OwnsFrameImages()) {
    Error_Report("sprite_merge() requires the destination sprite to have been duplicated", false);
    return;
  }
  if (!s.OwnsFrameImages()) {
    Error_Report("sprite_merge() requires the source sprite to have been duplicated", false);
    return;
  }
  if (frameCount == 0) {
    width = s.width;
    height = s.height;
  }
  const std::vector<CBitmap32> add = s.bitmaps;  // the source may be this sprite
  for (CBitmap32 b : add) {
    // Frames of another size are stretched to this sprite's, because all its frames share one
    // width and height.
    if (b.GetWidth() != width || b.GetHeight() != height) b.Stretch(width, height);
    bitmaps.push_back(std::move(b));
  }
  frameCount = int32_t(bitmaps.size());
  FinishFrames();
}

void CSprite::SetAlphaFromSprite(const CSprite& s) {
  if (s.frameCount <= 0 || s.bitmaps.empty()) return;
  if (HasPageEntries() && !ownsPageEntries) {
    Error_Report("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", false);
    return;
  }
  if (s.HasPageEntries() && !s.ownsPageEntries) {
    Error_Report("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
    return;
  }
  const std::vector<CBitmap32> src = s.bitmaps;
  // The source frames repeat when there are fewer of them: with 5 frames here and 2 in the source,
  // the alpha comes from 0, 1, 0, 1, 0.
  for (size_t i = 0; i < bitmaps.size(); ++i) bitmaps[i].SetAlphaFrom(src[i % src.size()]);
  // The pixels changed, so the textures are made again, and then the entries, which hold the old
  // texture ids until they are rebuilt.
  InitTextures();
  MakeOwnPageEntries();
}

// ---- textures and page entries --------------------------------------------------------------------
void CSprite::FreeTextures() {
  for (int32_t& t : textures) {
    if (t >= 0) GR_Texture_Free(t);
    // Marking the slot as empty keeps a second call from freeing the same id again.
    t = -1;
  }
}

void CSprite::InitTextures() {
  if (HasPageEntries() && !ownsPageEntries) return;
  FreeTextures();
  // Skeleton and vector sprites draw from their own textures (a skeleton's frame count
  // is not a count of images).
  if (kind != SPRITE_BITMAP) return;
  // Every slot starts at -1, so a frame whose bitmap is not valid still has its place and the
  // indices of textures and frames stay aligned.
  textures.assign(size_t(std::max(frameCount, 0)), -1);
  for (size_t i = 0; i < bitmaps.size() && i < textures.size(); ++i) {
    if (!bitmaps[i].IsValid()) continue;
    textures[i] = GR_Texture_CreateFromBitmap(&bitmaps[i]);
    if (preload && textures[i] >= 0) GR_Texture_Preload(textures[i]);
  }
}

// Gives each bitmap an entry that covers its whole texture. The textures must be current, since
// their ids go into the entries; a frame beyond the texture list gets 65535, which is -1 as 16
// bits.
void CSprite::MakeOwnPageEntries() {
  if (HasPageEntries() && !ownsPageEntries) return;
  for (auto& e : ownedEntries) TPE_Unregister(e.get());
  ownedEntries.clear();
  // These raw pointers refer to the entries just destroyed, so they have to be dropped together
  // with them.
  pageEntries.clear();
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    auto e = std::make_unique<TexturePageEntry>();
    // Entry sizes are 16-bit, hence the limit of 32767. A 64 x 32 frame on texture 7 gets position
    // 0, 0, size 64 x 32, no offset, and a crop and frame size of 64 x 32.
    const int16_t w = int16_t(std::clamp(bitmaps[i].GetWidth(), 0, 32767));
    const int16_t h = int16_t(std::clamp(bitmaps[i].GetHeight(), 0, 32767));
    *e = TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, uint16_t(i < textures.size() ? textures[i] : -1)};
    TPE_Register(e.get());
    pageEntries.push_back(e.get());
    ownedEntries.push_back(std::move(e));
  }
  ownsPageEntries = true;
}

// Rebuilds bitmaps from the texture pages. Frames collect in a local vector, so if one cannot be
// read the result is false and the existing bitmaps stay as they were.
bool CSprite::ReadBackFromPages() {
  if (kind != SPRITE_BITMAP) return false;
  std::vector<CBitmap32> frames;
  for (int32_t i = 0; i < frameCount && size_t(i) < pageEntries.size(); ++i) {
    const TexturePageEntry* e = pageEntries[size_t(i)];
    if (!e || e->w <= 0 || e->h <= 0) return false;
    D3DTexture* t = GR_Texture_GetD3D(e->page);
    uint8_t* read = t ? GR_D3D_ReadTexturePixels(t, e->x, e->y, e->w, e->h) : nullptr;
    if (!read) return false;
    // If a 128-pixel crop occupies 64 pixels on the page, the scale is 2: a frame 200 wide is
    // rebuilt 100 wide, and an offset of 20 becomes 10.
    const int s = std::max(1, e->cropWidth / e->w);  // the texture scale the page was made at
    const int fw = std::max(1, e->frameWidth / s), fh = std::max(1, e->frameHeight / s);
    // Starts at zero, which is fully transparent, so the parts of the frame that were trimmed off
    // the page come back empty.
    std::vector<uint32_t> px(size_t(fw) * size_t(fh), 0);
    const int ox = e->xOffset / s, oy = e->yOffset / s;
    for (int row = 0; row < e->h; ++row) {
      const int y = oy + row;
      // Rounding in the divisions can push the placed region over the frame's edge; such rows, and
      // the columns below, are skipped rather than written outside `px`.
      if (y < 0 || y >= fh) continue;
      for (int col = 0; col < e->w; ++col) {
        const int x = ox + col;
        if (x < 0 || x >= fw) continue;
        std::memcpy(&px[size_t(y) * fw + x], read + (size_t(row) * e->w + col) * 4, 4);
      }
    }
    delete[] read;
    frames.push_back(CBitmap32::CBitmap32_Pixels(px.data(), fw, fh));
  }
  bitmaps = std::move(frames);
  return true;
}

// ---- bounding box ---------------------------------------------------------------------------------------
void CSprite::ComputeBoundingBox() {
  // Done before the early return so that a manual box still gets a radius that fits the current
  // size and origin.
  ComputeCullRadius();
  if (bboxMode == 2) return;
  if (!transparent || bboxMode == 1) {
    // Box sides are inclusive, so a 64-pixel width ends at 63.
    bboxLeft = 0, bboxTop = 0, bboxRight = width - 1, bboxBottom = height - 1;
  }
  if (frameCount == 0) {
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
  }
  if (kind == SPRITE_VECTOR) {
    if (vectorData && vectorData->hasTimeline) {
      const VectorTimeline& t = vectorData->timeline;
      bboxLeft = int32_t(t.left), bboxRight = int32_t(t.right), bboxTop = int32_t(t.top), bboxBottom = int32_t(t.bottom);
    }
    return;
  }
  // Past this point only a transparent bitmap sprite with frames and an automatic box remains; for
  // the others the box is settled above or left alone.
  if (kind != SPRITE_BITMAP || bboxMode != 0 || !transparent || frameCount == 0) return;
  // Bitmaps read back here stay in the sprite, but its entries are still the file's, so
  // OwnsFrameImages keeps answering false.
  if (bitmaps.empty()) ReadBackFromPages();
  if (bitmaps.empty()) return;
  // Starts inside out so that the first frame's bounds replace it. Bounds of (4, 6)-(20, 25) and
  // (2, 8)-(18, 30) in a 32 x 32 sprite join to (2, 6)-(20, 30).
  bboxLeft = width - 1, bboxTop = height - 1, bboxRight = 0, bboxBottom = 0;
  for (const CBitmap32& b : bitmaps) {
    const CBitmap32::Rect r = b.GetOpaqueBounds();
    bboxLeft = std::min(bboxLeft, r.left);
    bboxTop = std::min(bboxTop, r.top);
    bboxRight = std::max(bboxRight, r.right);
    bboxBottom = std::max(bboxBottom, r.bottom);
  }
}

// Game code's values are kept to the same range as a data file's.
void CSprite::SetBoundingBox(int l, int t, int r, int b) {
  // Only the manual mode accepts a box, so SetBoundingBoxMode(2) has to come first; in the other
  // modes the call does nothing.
  if (bboxMode != 2) return;
  constexpr int32_t kLimit = kSpriteCoordinateLimit;
  bboxLeft = std::clamp(l, -kLimit, kLimit), bboxTop = std::clamp(t, -kLimit, kLimit);
  bboxRight = std::clamp(r, -kLimit, kLimit), bboxBottom = std::clamp(b, -kLimit, kLimit);
}

void CSprite::SetOrigin(int x, int y) {
  xOrigin = std::clamp(x, -kSpriteCoordinateLimit, kSpriteCoordinateLimit);
  yOrigin = std::clamp(y, -kSpriteCoordinateLimit, kSpriteCoordinateLimit);
  ComputeCullRadius();
}

void CSprite::SetBoundingBoxMode(int mode) {
  if (mode < 0 || mode > 2 || mode == bboxMode) return;
  // Switching to 2 keeps the present box as the starting rectangle, because ComputeBoundingBox
  // leaves a manual box untouched.
  bboxMode = mode;
  ComputeBoundingBox();
}

void CSprite::BuildCollisionMask(bool separateMasks, int mode, int left, int top, int right, int bottom,
                                 int maskKind, uint32_t alphaThreshold) {
  if (kind != SPRITE_BITMAP || !OwnsFrameImages()) return;
  switch (mode) {
    case 0: {
      // Only the top byte counts: 0x80000000 gives 128, so a pixel with alpha 128 is left out and
      // one with 129 is in.
      const uint32_t limit = alphaThreshold >> 24;
      // The right and bottom start at -1 so that r < 0 afterwards means no pixel passed, which
      // gives the box 0, 0, 0, 0.
      int l = width, t = height, r = -1, b = -1;
      for (const CBitmap32& frame : bitmaps) {
        for (int y = 0; y < frame.GetHeight() && y < height; ++y)
          for (int x = 0; x < frame.GetWidth() && x < width; ++x) {
            if ((frame.GetPixel(x, y) >> 24) <= limit) continue;
            l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
          }
      }
      if (r < 0) l = t = r = b = 0;
      bboxLeft = l, bboxTop = t, bboxRight = r, bboxBottom = b;
      TrimOwnPageEntries();
      break;
    }
    case 1:
      bboxLeft = 0, bboxTop = 0, bboxRight = width - 1, bboxBottom = height - 1;
      break;
    case 2:
      // Each side is clamped by itself to the image: in a 32-pixel width, a right side of 40
      // becomes 31.
      bboxLeft = std::clamp(left, 0, std::max(0, width - 1));
      bboxTop = std::clamp(top, 0, std::max(0, height - 1));
      bboxRight = std::clamp(right, 0, std::max(0, width - 1));
      bboxBottom = std::clamp(bottom, 0, std::max(0, height - 1));
      break;
    default:
      // An unknown mode leaves before the box or the masks have been touched.
      return;
  }
  // The mode shapes this box only: the sprite's own mode (what sprite_get_bbox_mode
  // answers and later frame changes follow) stays as it was.
  maskPerFrame = separateMasks;
  FreeMasks();
  const int frames = std::min(frameCount, int32_t(bitmaps.size()));
  if (frames <= 0) return;
  const size_t each = size_t(width) * size_t(height);
  // One block holds every mask at one byte per pixel, frame i starting at each * i: for 32 x 32
  // frames, frame 2 starts at 2048. It gets its full size up front, so the pointer to frame 0's
  // mask stays valid through the loop.
  maskData.assign(each * size_t(frames), 0);
  maskCount = frames;
  const int32_t box[4] = {bboxLeft, bboxTop, bboxRight, bboxBottom};
  for (int i = 0; i < frames; ++i) {
    // Shared masks: every frame keeps what frame 0 made solid.
    const uint8_t* previous = (separateMasks || i == 0) ? nullptr : maskData.data();
    CollisionMask_Make(previous, maskData.data() + each * size_t(i), width, height, &bitmaps[size_t(i)], maskKind,
                       alphaThreshold, box);
  }
  masksReady = true;
}

void CSprite::TrimOwnPageEntries() {
  if (!ownsPageEntries) return;
  for (size_t i = 0; i < pageEntries.size() && i < bitmaps.size(); ++i) {
    TexturePageEntry* e = pageEntries[i];
    if (!e) continue;
    const CBitmap32& frame = bitmaps[i];
    int l = frame.GetWidth(), t = frame.GetHeight(), r = -1, b = -1;
    for (int y = 0; y < frame.GetHeight(); ++y)
      for (int x = 0; x < frame.GetWidth(); ++x) {
        // Tests for alpha 0 rather than the collision threshold, since a faint pixel may not
        // collide but is still drawn.
        if ((frame.GetPixel(x, y) >> 24) == 0) continue;
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
    // The trim counts from the frame's corner on its page, so trimming again changes
    // nothing.
    const int16_t pageX = int16_t(e->x - e->xOffset), pageY = int16_t(e->y - e->yOffset);
    if (r < 0) {
      // Nothing visible: one texel of the page stands for the frame.
      *e = TexturePageEntry{pageX, pageY, 1, 1, 0, 0, 1, 1, e->frameWidth, e->frameHeight, e->page};
      continue;
    }
    // In a 64 x 64 frame visible from (8, 16) to (39, 47), the entry becomes 32 x 32 at offset 8,
    // 16, and the frame size stays 64 x 64 so the image keeps its place when drawn.
    const int16_t w = int16_t(r - l + 1), h = int16_t(b - t + 1);
    *e = TexturePageEntry{int16_t(pageX + l), int16_t(pageY + t), w, h, int16_t(l), int16_t(t), w, h,
                          e->frameWidth, e->frameHeight, e->page};
  }
}

void CSprite::SetPrecise(bool on) {
  // Returning when nothing changes avoids building the masks again.
  if (on == precise) return;
  precise = on;
  if (kind == SPRITE_BITMAP) MakeAlphaMasks();
}

TBitmap* CSprite::GetBitmap(int frame) const {
  // The frame number is not wrapped, so one out of range gives null. So does a data file sprite
  // whose frames have not been read back from its pages.
  if (kind != SPRITE_BITMAP || frame < 0 || size_t(frame) >= bitmaps.size()) return nullptr;
  return bitmaps[size_t(frame)].CreateTBitmap();
}

CBitmap32::Rect CSprite::GetFrameBounds(int frame) const {
  CBitmap32::Rect r{0, 0, 0, 0};
  if (frame < 0 || frame >= frameCount) return r;
  if (kind == SPRITE_VECTOR) {
    if (vectorData && size_t(frame) < vectorData->timeline.frames.size()) {
      const VectorFrame& f = vectorData->timeline.frames[size_t(frame)];
      r = {int32_t(f.left), int32_t(f.top), int32_t(f.right), int32_t(f.bottom)};
    }
    return r;
  }
  if (HasPageEntries()) {
    const TexturePageEntry* e = size_t(frame) < pageEntries.size() ? pageEntries[size_t(frame)] : nullptr;
    // Only the part of the frame stored on the page counts: an entry 32 wide at offset 8 gives
    // left 8 and right 40. A frame without an entry gives an empty rectangle.
    if (e) r = {e->xOffset, e->yOffset, e->xOffset + e->w, e->yOffset + e->h};
    return r;
  }
  if (size_t(frame) < bitmaps.size()) r = bitmaps[size_t(frame)].GetOpaqueBounds();
  return r;
}
