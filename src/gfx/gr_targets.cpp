// Device textures, the device target stack and the screen textures. See gr_targets.h.
#include "gfx/gr_targets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/error.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_shadow.h"
#include "gfx/image.h"
#include "gfx/tpage_entry.h"
#include "platform/dialogs.h"
#include "platform/os.h"

GRTextureState g_GRTextures;
GRTextureHooks g_GRTextureHooks = {};

namespace {
// Flushing a device texture of at least this size hands the heap's free pages back to the
// system at the end of the frame after next (counted down by GR_D3D_FrameEndedReturnHeap).
constexpr int64_t kHeapReturnBytes = 1 << 20;
// Every this many frames the heap's free pages go back too when its free space has grown
// by kHeapRegrowthBytes: what the driver freed after compiling shaders or uploading pages,
// which would otherwise stay resident.
constexpr int kHeapCheckFrames = 60;
constexpr uint64_t kHeapRegrowthBytes = 2 << 20;

constexpr uint32_t kRawMagic = 0x20574152u;  // "RAW "
constexpr uint32_t kPngMagic = 0x474E5089u;  // "\x89PNG"
constexpr int kAbsoluteMaxSide = 16384;

struct TargetLevel { D3DTexture* colour[4] = {}; D3DTexture* depth = nullptr; };

// This file's own state (main thread only).
struct TargetsState {
  TargetLevel levels[GR_TARGET_LEVELS];  // the target stack: colour targets 0..3 and the depth target per level
  int level = 0;                         // the current level (0: the frame's own targets)
  std::vector<D3DTexture*> all;          // every device texture, oldest first; walked from the back for "newest first"
  int maxTextureSize = 0;                // the largest side a texture may have (0: not worked out yet)
  int framesUntilHeapReturn = 0;         // frame ends left before the heap's free pages go back (0: none due)
  int framesUntilHeapCheck = 0;          // frame ends left before the heap's growth is looked at
};
TargetsState g_targets;

gpu::Format DeviceFormat(int format) {
  switch (format) {
    case 1: case 2: return gpu::Format::BC1;
    case 3: case 4: return gpu::Format::BC2;
    case 5: return gpu::Format::BC3;
    case 9: return gpu::Format::R16F;
    case 10: return gpu::Format::R32F;
    case 11: return gpu::Format::RGB565;
    default: return gpu::Format::RGBA8;
  }
}

int BytesPerPixel(int format) {
  switch (format) {
    case 9: case 11: return 2;
    default: return 4;
  }
}

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

int NextPow2(int v, int cap) {
  int p = 1;
  while (p < v && p < cap) p <<= 1;
  return std::min(p, cap);
}

void ReleaseDevice(D3DTexture* t) {
  if (GR_D3D_Device) {
    if (t->tex) GR_D3D_Device->DestroyTexture(t->tex);
    if (t->depth) GR_D3D_Device->DestroyTexture(t->depth);
  }
  t->tex = {};
  t->depth = {};
  t->resFlags = 0;
  t->deviceWidth = t->deviceHeight = 0;
  t->generation = -1;
  t->greyChannels = 0;
  t->opaqueEntries.clear();
}

// Finds, while a page's pixels go to the device row by row, which of the game file's
// entries on it are opaque: their rectangle and the texel ring around it (bilinear
// filtering at the rectangle's edge reads half of it) all have alpha 255. Only a page
// set up at its full size and with one level qualifies; an entry at the page's border,
// whose ring would lie outside it, never does.
class EntryOpacity {
 public:
  EntryOpacity(D3DTexture* t, int w, int h, int levels) : t_(t) {
    if (t->textureId < 0 || w != t->width || h != t->height || levels != 1 || t->format != 6) return;
    const int n = TPE_FileEntryCount();
    for (int i = 0; i < n; ++i) {
      const TexturePageEntry* e = TPE_FileEntry(i);
      if (!e || e->page != t->textureId || e->w <= 0 || e->h <= 0) continue;
      const int x0 = e->x - 1, y0 = e->y - 1, x1 = e->x + e->w + 1, y1 = e->y + e->h + 1;
      if (x0 < 0 || y0 < 0 || x1 > w || y1 > h) continue;
      open_.push_back({e, x0, y0, x1, y1});
    }
  }
  // `count` rows from row `y`, `pitch` bytes apart, red-green-blue-alpha.
  void Rows(int y, int count, const uint8_t* rgba, size_t pitch) {
    for (Open& o : open_) {
      if (!o.entry) continue;
      const int from = std::max(y, o.y0), to = std::min(y + count, o.y1);
      for (int r = from; r < to && o.entry; ++r) {
        const uint8_t* p = rgba + size_t(r - y) * pitch + size_t(o.x0) * 4 + 3;
        for (int x = o.x0; x < o.x1; ++x, p += 4)
          if (*p != 255) {
            o.entry = nullptr;
            break;
          }
      }
    }
  }
  void Finish() {
    t_->opaqueEntries.clear();
    for (const Open& o : open_)
      if (o.entry) t_->opaqueEntries.push_back(o.entry);
    std::sort(t_->opaqueEntries.begin(), t_->opaqueEntries.end());
  }

 private:
  struct Open {
    const TexturePageEntry* entry;   // null once a texel it samples is not opaque
    int x0, y0, x1, y1;
  };
  D3DTexture* t_;
  std::vector<Open> open_;
};

void Unlink(D3DTexture* t) {
  auto it = std::find(g_targets.all.begin(), g_targets.all.end(), t);
  if (it != g_targets.all.end()) g_targets.all.erase(it);
}

// A texture that is no longer bound anywhere must not be taken for "already bound".
void ForgetBinding(D3DTexture* t) {
  for (D3DTexture*& b : g_GRTextures.bound)
    if (b == t) b = nullptr;
}

bool MayHaveMips(const D3DTexture* t) {
  gpu::Format f = DeviceFormat(t->format);
  return !t->renderTarget && (f == gpu::Format::RGBA8 || f == gpu::Format::R32F);
}

int MipLevelsFor(const D3DTexture* t, int w, int h, int mipMode) {
  if (!MayHaveMips(t)) return 1;
  if (!(mipMode == 1 || (mipMode == 2 && (t->flags & D3DTEX_MAY_MIP)))) return 1;
  int levels = 1;
  for (int side = std::max(w, h); side > 1; side >>= 1) ++levels;
  if (t->mipLevels > 0) levels = std::min(levels, t->mipLevels + 1);
  return levels;
}

// Next level of a 4-byte-per-pixel image: each pixel averages the 2 x 2 block above it
// (sum / 4, truncated); a one-pixel-wide or -high level averages pairs (sum / 2).
template <class T, class Sum>
void Reduce(const T* src, int sw, int sh, T* dst, int dw, int dh, int channels) {
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x)
      for (int c = 0; c < channels; ++c) {
        auto at = [&](int px, int py) { return Sum(src[(size_t(py) * sw + px) * channels + c]); };
        Sum v;
        if (sw == 1) v = (at(0, 2 * y) + at(0, std::min(2 * y + 1, sh - 1))) / Sum(2);
        else if (sh == 1) v = (at(2 * x, 0) + at(std::min(2 * x + 1, sw - 1), 0)) / Sum(2);
        else v = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / Sum(4);
        dst[(size_t(y) * dw + x) * channels + c] = T(v);
      }
}

void LogTextureEvent(const char* what, const D3DTexture* t) {
  if (g_GRTextures.debugMessages <= 0) return;
  const char* group = g_GRTextureHooks.groupName ? g_GRTextureHooks.groupName(t->textureId) : nullptr;
  if (group) {
    DebugConsole->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what, group,
                         t->textureId, t->width, t->height);
  } else if (g_GRTextures.debugMessages >= 2 && t->textureId >= 0) {
    DebugConsole->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what, t->textureId,
                         t->width, t->height);
  }
}

int MipModeOfStage(int stage, bool applied) {
  uint32_t v = applied ? GR_State_GetAppliedSamplerState(stage, SS_MIPENABLE)
                       : GR_State_GetSamplerState(stage, SS_MIPENABLE);
  return v == 1 || v == 2 ? int(v) : -1;
}

// A PNG page is decoded straight into its device texture, this many bytes of rows at a
// time, rather than into a buffer of the whole page first (16 MB for a 2048 x 2048 page).
constexpr size_t kPngBandBytes = 512 * 1024;

struct PngUpload {
  D3DTexture* t;
  gpu::Device* d;
  int w = 0, h = 0;
  std::optional<EntryOpacity> opacity;
  int channels = 4;              // bytes a texel on the device
  std::vector<uint8_t> packed;   // a band's grey (and alpha) bytes, for a grey page
};

bool BeginPngUpload(void* context, int w, int h, PngGrey grey) {
  auto* u = static_cast<PngUpload*>(context);
  if (w <= 0 || h <= 0) return false;
  gpu::TextureDesc desc;
  desc.width = w;
  desc.height = h;
  desc.format = DeviceFormat(u->t->format);
  desc.mipLevels = 1;
  // A greyscale page takes a quarter (opaque) or half the memory as grey texels, which the
  // device samples as the same RGBA values; where it cannot make them, RGBA as usual.
  if (desc.format == gpu::Format::RGBA8 && grey != PngGrey::kColour) {
    gpu::TextureDesc g = desc;
    g.format = grey == PngGrey::kGrey ? gpu::Format::R8 : gpu::Format::RG8;
    u->t->tex = u->d->CreateTexture(g, nullptr, 0);
    if (u->t->tex) u->channels = grey == PngGrey::kGrey ? 1 : 2;
  }
  if (!u->t->tex) u->t->tex = u->d->CreateTexture(desc, nullptr, 0);
  if (!u->t->tex) {
    GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    return false;
  }
  u->w = w;
  u->h = h;
  u->opacity.emplace(u->t, w, h, 1);
  return true;
}

void UploadPngRows(void* context, int y, int count, const uint8_t* rgba) {
  auto* u = static_cast<PngUpload*>(context);
  if (u->channels == 4) {
    u->d->UpdateTexture(u->t->tex, 0, 0, y, u->w, count, rgba, u->w * 4);
  } else {
    // Red stands for the grey; the second channel, when there is one, is alpha.
    const size_t texels = size_t(u->w) * size_t(count);
    u->packed.resize(texels * size_t(u->channels));
    uint8_t* out = u->packed.data();
    if (u->channels == 1) {
      for (size_t i = 0; i < texels; ++i) out[i] = rgba[4 * i];
    } else {
      for (size_t i = 0; i < texels; ++i) {
        out[2 * i] = rgba[4 * i];
        out[2 * i + 1] = rgba[4 * i + 3];
      }
    }
    u->d->UpdateTexture(u->t->tex, 0, 0, y, u->w, count, out, u->w * u->channels);
  }
  u->opacity->Rows(y, count, rgba, size_t(u->w) * 4);
}

// Sets up a PNG page that needs neither halving nor a mip chain, band by band. False when
// the page cannot be streamed (interlaced) and nothing was made: the caller decodes it
// whole. A damaged page ends with no device texture, as a failed whole decode does.
bool SetUpPngInBands(D3DTexture* t, gpu::Device* d) {
  ReleaseDevice(t);
  PngUpload upload{t, d, 0, 0, std::nullopt, 4, {}};
  const PngBands result =
      PNG_DecodeInBands(t->source, t->sourceSize, kPngBandBytes, PngBandSink{&upload, BeginPngUpload, UploadPngRows});
  if (result == PngBands::kNotStreamable) return false;
  if (result == PngBands::kFailed) {
    ReleaseDevice(t);
    return true;
  }
  t->resFlags = MayHaveMips(t) ? uint32_t(D3DRES_MAY_MIP) : 0u;
  t->greyChannels = upload.channels == 4 ? 0 : upload.channels;
  upload.opacity->Finish();
  t->deviceWidth = upload.w;
  t->deviceHeight = upload.h;
  t->generation = g_GRDisplay.deviceCount;
  return true;
}

// Whether every pixel of a w x h RGBA picture is white, whatever its alpha.
bool AllWhite(const uint8_t* px, int w, int h) {
  const size_t n = size_t(w) * size_t(h);
  for (size_t i = 0; i < n; ++i)
    if ((px[4 * i] & px[4 * i + 1] & px[4 * i + 2]) != 0xFF) return false;
  return true;
}

void NoteUnpacked(D3DTexture* t) {
  if (!(t->flags & D3DTEX_UNPACKED)) {
    t->flags |= D3DTEX_UNPACKED;
    LogTextureEvent("unpacked", t);
  }
}

}  // namespace

// ---- creation -------------------------------------------------------------------------------

void GR_D3D_SetMaxTextureSize() {
  int fl = g_GRDevice.featureLevel;
  int size = fl >= 0xB000 ? 16384 : fl >= 0xA000 ? 8192 : fl >= 0x9300 ? 4096 : 2048;
  // The GL device may be able to make less than its feature level promises.
  if (GR_D3D_Device) size = std::min(size, std::max(1, GR_D3D_Device->MaxTextureSize()));
  g_targets.maxTextureSize = size;
}

int GR_D3D_GetMaxTextureSize() {
  if (g_targets.maxTextureSize <= 0) GR_D3D_SetMaxTextureSize();
  return g_targets.maxTextureSize;
}

D3DTexture* GR_D3D_CreateTexture(int width, int height, int mipLevels, int flags, int format) {
  auto* t = new D3DTexture;
  t->format = format;
  g_targets.all.push_back(t);
  if (width <= 0 || height <= 0) return t;
  t->renderTarget = (flags & 2) != 0;
  if (t->renderTarget) {
    t->width = width;
    t->height = height;
    t->mipLevels = 0;
    if (flags & 4) t->flags |= D3DTEX_DEPTH | D3DTEX_DEPTH2;
  } else {
    int cap = GR_D3D_GetMaxTextureSize();
    t->width = (flags & 0x200) ? std::min(width, cap) : NextPow2(width, cap);
    t->height = (flags & 0x200) ? std::min(height, cap) : NextPow2(height, cap);
    t->mipLevels = mipLevels;
    t->pixels = new uint8_t[size_t(t->width) * size_t(t->height) * 4 + 16]();
  }
  if (flags & 0x20) t->flags |= D3DTEX_MAY_MIP;
  if (flags & 0x40) t->flags |= D3DTEX_NO_FLUSH;
  return t;
}

D3DTexture* GR_D3D_CreateTextureFromPixels(const void* rgba, int width, int height, D3DTextureInfo* info,
                                           bool exact) {
  if (width <= 0 || height <= 0) return nullptr;
  D3DTexture* t = GR_D3D_CreateTexture(width, height, 1, exact ? 0x200 : 0, 6);
  GR_D3D_UpdateTexture(t, width, height, rgba);
  if (info) *info = {t->width, t->height, 32, 0, 6, -1, 6};
  return t;
}

D3DTexture* GR_D3D_CreateTextureFromData(const uint8_t* block, uint32_t size, D3DTextureInfo* info,
                                         bool allowScaling, bool takeOwnership) {
  if (!block || size < 8) return nullptr;
  const uint32_t magic = ReadU32(block);
  D3DTexture* t = nullptr;
  if (magic == kRawMagic) {
    if (size < 16) return nullptr;
    const uint32_t w = ReadU32(block + 4), h = ReadU32(block + 8), fmt = ReadU32(block + 12);
    const uint32_t bpp = fmt == 1 ? 2 : 4;
    // The pixels must really be there: a damaged header never reads past the block.
    if (w == 0 || h == 0 || w > 0x7fff || h > 0x7fff || uint64_t(w) * h * bpp > uint64_t(size) - 16) {
      WarningConsole->Output("RAW texture block of %u x %u does not fit its %u bytes\n", w, h, size);
      return nullptr;
    }
    t = new D3DTexture;
    g_targets.all.push_back(t);
    // Kept at its own size: page coordinates are fractions of the header's size, and
    // rows are uploaded straight from the block.
    t->width = int(w);
    t->height = int(h);
    t->format = fmt == 1 ? 11 : 6;
    t->flags |= D3DTEX_FULL_SIZE;
    if (info) *info = {t->width, t->height, fmt == 1 ? 16 : 32, 0, t->format, -1, t->format};
  } else if (magic == kPngMagic) {
    t = new D3DTexture;
    g_targets.all.push_back(t);
    t->width = t->height = 1;
    t->format = 6;
    if (!allowScaling) t->flags |= D3DTEX_FULL_SIZE;
    int w = -1, h = -1;
    if (PNG_GetInfo(block, size, &w, &h) && w > 0 && h > 0) {
      t->width = w;
      t->height = h;
    } else {
      WarningConsole->Output("an error occured\n");
    }
    if (info) *info = {t->width, t->height, 32, 0, 6, -1, 6};
  } else {
    return nullptr;
  }
  t->source = block;
  t->sourceSize = size;
  t->ownsSource = takeOwnership;
  return t;
}

bool GR_D3D_EntryOpaque(const D3DTexture* t, const TexturePageEntry* entry) {
  return t && entry && std::binary_search(t->opaqueEntries.begin(), t->opaqueEntries.end(), entry);
}

void GR_D3D_ForgetOpacity(D3DTexture* t) {
  if (t) t->opaqueEntries.clear();
}

bool GR_D3D_UpdateTexture(D3DTexture* t, int w, int h, const void* pixels) {
  if (!t || w <= 0 || h <= 0 || !pixels || t->format == 11 || !t->pixels) return true;
  GR_D3D_ForgetOpacity(t);
  const int cw = std::min(w, t->width), ch = std::min(h, t->height);
  const auto* src = static_cast<const uint8_t*>(pixels);
  const size_t stride = size_t(t->width) * 4;
  for (int y = 0; y < ch; ++y) {
    uint8_t* row = t->pixels + size_t(y) * stride;
    std::memcpy(row, src + size_t(y) * w * 4, size_t(cw) * 4);
    // Filtering at the image's edge reads the padding: it repeats the last column.
    if (cw < t->width) std::memcpy(row + size_t(cw) * 4, row + size_t(cw - 1) * 4, 4);
  }
  if (ch < t->height) {
    uint8_t* row = t->pixels + size_t(ch) * stride;
    std::memcpy(row, t->pixels + size_t(ch - 1) * stride, size_t(cw) * 4);
    if (cw < t->width) std::memcpy(row + size_t(cw) * 4, t->pixels + (size_t(ch - 1) * t->width + cw - 1) * 4, 4);
  }
  if (t->tex && GR_D3D_Device) {
    // Draws asked for before read the old pixels.
    if (g_GRTextureHooks.flushBatch) g_GRTextureHooks.flushBatch();
    if (t->resFlags & D3DRES_HAS_MIPS)
      ReleaseDevice(t);  // the next use builds the chain again from the new pixels
    else
      GR_D3D_Device->UpdateTexture(t->tex, 0, 0, 0, t->width, t->height, t->pixels, t->width * 4);
  }
  return true;
}

bool GR_D3D_UpdateTextureRegion(D3DTexture* t, int x, int y, int w, int h) {
  if (!t || !t->pixels) return false;
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, t->width), y1 = std::min(y + h, t->height);
  if (x1 <= x0 || y1 <= y0) return true;
  GR_D3D_ForgetOpacity(t);
  if (t->tex && GR_D3D_Device && g_GRTextureHooks.flushBatch) g_GRTextureHooks.flushBatch();
  if (t->tex && GR_D3D_Device)
    GR_D3D_Device->UpdateTexture(t->tex, 0, x0, y0, x1 - x0, y1 - y0, t->pixels + (size_t(y0) * t->width + x0) * 4,
                                 t->width * 4);
  return true;
}

// ---- set-up -------------------------------------------------------------------------------------

void SetupD3DTexture(D3DTexture* t, int mipMode) {
  gpu::Device* d = GR_D3D_Device;
  if (!d || !t) return;
  const uint8_t* px = nullptr;
  int w = t->width, h = t->height;
  bool decoded = false;
  if (t->source) {
    const uint32_t magic = t->sourceSize >= 4 ? ReadU32(t->source) : 0;
    if (magic == kRawMagic) {
      px = t->source + 16;
    } else if (magic == kPngMagic) {
      // Full size and one level: rows go to the device as they are decoded. (The width
      // and height are the header's, so the oversize check below holds for it too.)
      const bool fullSize = (t->flags & D3DTEX_FULL_SIZE) || PNG_GetTextureScale() <= 1;
      if (fullSize && MipLevelsFor(t, w, h, mipMode) == 1 && w <= kAbsoluteMaxSide && h <= kAbsoluteMaxSide &&
          SetUpPngInBands(t, d)) {
        if (t->tex) NoteUnpacked(t);
        return;
      }
      px = PNG_Decode(t->source, t->sourceSize, &w, &h, !(t->flags & D3DTEX_FULL_SIZE));
      decoded = true;
      if (!px || w <= 0 || h <= 0) {
        PNG_Free();
        return;
      }
    } else {
      // The block was RAW or PNG when the texture was made: one that is neither now (its
      // file cut short or changed since) is damaged, and gets no device texture.
      ReleaseDevice(t);
      return;
    }
  } else {
    px = t->pixels;
  }
  if (t->width > kAbsoluteMaxSide || t->height > kAbsoluteMaxSide) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
                  "maximum allowable dimension (%d)\n",
                  t->width, t->height, kAbsoluteMaxSide);
    Dialog_Message(text);
    t->oversized = true;
    if (decoded) PNG_Free();
    return;
  }
  ReleaseDevice(t);
  gpu::TextureDesc desc;
  desc.width = w;
  desc.height = h;
  desc.format = DeviceFormat(t->format);
  desc.renderTarget = t->renderTarget;
  uint32_t res = MayHaveMips(t) ? uint32_t(D3DRES_MAY_MIP) : 0u;
  const int levels = px ? MipLevelsFor(t, w, h, mipMode) : 1;
  desc.mipLevels = levels;
  if (t->renderTarget && g_GRDisplay.multisampleCount > 1) {
    if (d->SupportsSamples(desc.format, g_GRDisplay.multisampleCount)) {
      desc.samples = g_GRDisplay.multisampleCount;
      res |= D3DRES_MULTISAMPLED;
    }
  }
  const int pitch = gpu::IsCompressed(desc.format) ? 0 : w * BytesPerPixel(t->format);
  // A picture of white pixels (a font's glyphs) takes a quarter of the memory as its
  // alpha alone, which the device samples as the same RGBA values.
  if (px && levels == 1 && !t->renderTarget && desc.format == gpu::Format::RGBA8 && !decoded && t->source &&
      AllWhite(px, w, h)) {
    std::vector<uint8_t> alpha(size_t(w) * size_t(h));
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = px[4 * i + 3];
    gpu::TextureDesc a = desc;
    a.format = gpu::Format::A8;
    t->tex = d->CreateTexture(a, alpha.data(), w);
    if (t->tex) t->greyChannels = 1;
  }
  if (!t->tex) t->tex = d->CreateTexture(desc, px, px ? pitch : 0);
  if (!t->tex) {
    GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    if (decoded) PNG_Free();
    return;
  }
  if (levels > 1) {
    // The chain is built on the CPU once, at set-up.
    const bool isFloat = desc.format == gpu::Format::R32F;
    std::vector<uint8_t> prev(px, px + size_t(w) * h * 4), next;
    int pw = w, ph = h;
    for (int level = 1; level < levels; ++level) {
      int nw = std::max(1, pw / 2), nh = std::max(1, ph / 2);
      next.assign(size_t(nw) * nh * 4, 0);
      if (isFloat)
        Reduce<float, float>(reinterpret_cast<const float*>(prev.data()), pw, ph,
                             reinterpret_cast<float*>(next.data()), nw, nh, 1);
      else
        Reduce<uint8_t, unsigned>(prev.data(), pw, ph, next.data(), nw, nh, 4);
      d->UpdateTexture(t->tex, level, 0, 0, nw, nh, next.data(), nw * 4);
      prev.swap(next);
      pw = nw;
      ph = nh;
    }
    res |= D3DRES_HAS_MIPS;
  }
  if (px && !gpu::IsCompressed(desc.format)) {
    EntryOpacity opacity(t, w, h, levels);
    opacity.Rows(0, h, px, size_t(pitch));
    opacity.Finish();
  }
  if (t->renderTarget && (t->flags & (D3DTEX_DEPTH | D3DTEX_DEPTH2))) {
    gpu::TextureDesc dd = desc;
    dd.format = gpu::Format::D24S8;
    dd.mipLevels = 1;
    t->depth = d->CreateTexture(dd, nullptr, 0);
    if (!t->depth) GR_D3D_CheckHResult(GR_E_FAIL, "GR_D3D_Device->CreateDepthStencilView", __FILE__, __LINE__);
  }
  t->resFlags = res;
  t->deviceWidth = w;
  t->deviceHeight = h;
  t->generation = g_GRDisplay.deviceCount;
  if (decoded) PNG_Free();
  NoteUnpacked(t);
}

void GR_D3D_FrameEndedReturnHeap() {
  if (g_targets.framesUntilHeapReturn > 0 && --g_targets.framesUntilHeapReturn == 0) {
    os::ReturnFreeHeapToSystem();
    return;
  }
  if (--g_targets.framesUntilHeapCheck > 0) return;
  g_targets.framesUntilHeapCheck = kHeapCheckFrames;
  os::ReturnFreeHeapWhenGrown(kHeapRegrowthBytes);
}

void GR_D3D_EnsureResident(D3DTexture* t, bool /*resolve*/, int mipMode) {
  if (!GR_D3D_Device || !t || t->width <= 0 || t->height <= 0 || t->oversized) return;
  if (t->tex && t->generation == g_GRDisplay.deviceCount) {
    if (!(t->resFlags & D3DRES_MAY_MIP)) return;
    // Made with the other mip choice: only a texture with pixels can have a chain.
    const bool hasPixels = t->pixels || t->source;
    const bool want = hasPixels && MipLevelsFor(t, t->deviceWidth, t->deviceHeight, mipMode) > 1;
    if (want == ((t->resFlags & D3DRES_HAS_MIPS) != 0)) return;
  }
  SetupD3DTexture(t, mipMode);
  // A block read in place from the data file's mapping: its pages may go until next time.
  if (t->source && !t->ownsSource && g_GRTextureHooks.sourceRead) g_GRTextureHooks.sourceRead();
}

void GR_D3D_FlushTexture(D3DTexture* t) {
  if (!t) return;
  if (g_GRTextureHooks.forgetBatchTexture) g_GRTextureHooks.forgetBatchTexture(t);
  ForgetBinding(t);
  const bool hadResources = bool(t->tex);
  const int64_t deviceBytes = hadResources ? int64_t(t->deviceWidth) * t->deviceHeight * 4 : 0;
  ReleaseDevice(t);
  // The driver keeps texture storage in the process heap, which keeps freed blocks (see
  // os::TuneHeap): a flushed page's megabytes go back to the system once the driver has
  // let go of them, after the next frame has bound other textures.
  if (deviceBytes >= kHeapReturnBytes) g_targets.framesUntilHeapReturn = 2;
  // A target being drawn into is made again at once (empty) rather than left bound
  // to the device after its release.
  if (hadResources)
    for (D3DTexture* c : g_targets.levels[g_targets.level].colour)
      if (c == t) {
        GR_D3D_BindTargets();
        break;
      }
  if (t->flags & D3DTEX_UNPACKED) {
    t->flags &= ~D3DTEX_UNPACKED;
    LogTextureEvent("flushed", t);
  }
}

bool GR_D3D_IsTarget(const D3DTexture* t) {
  if (!t) return false;
  for (int l = 0; l <= g_targets.level; ++l)
    for (const D3DTexture* c : g_targets.levels[l].colour)
      if (c == t) return true;
  return false;
}

void GR_D3D_FreeTexture(D3DTexture* t) {
  if (!t) return;
  if (g_GRTextureHooks.forgetBatchTexture) g_GRTextureHooks.forgetBatchTexture(t);
  if (t != g_GRTextures.screen && GR_D3D_IsTarget(t)) {
    Error_Report("Cannot free this surface - call surface_reset_target before calling surface_free\n", false);
    return;
  }
  for (TargetLevel& l : g_targets.levels) {
    for (D3DTexture*& c : l.colour)
      if (c == t) c = nullptr;
    if (l.depth == t) l.depth = nullptr;
  }
  for (int s = 0; s < 8; ++s)
    if (g_GRTextures.bound[s] == t) GR_D3D_SetTexture(s, nullptr);
  ForgetBinding(t);
  ReleaseDevice(t);
  if (t->ownsSource) delete[] t->source;
  delete[] t->pixels;
  Unlink(t);
  delete t;
}

// ---- binding --------------------------------------------------------------------------------------

void GR_D3D_SetTexture(int stage, D3DTexture* t) {
  if (stage < 0 || stage > 7 || g_GRTextures.bound[stage] == t) return;
  if (t && g_targets.level > 0) {
    if (g_targets.levels[g_targets.level].depth == t) {
      DebugConsole->Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
      return;
    }
    for (D3DTexture* c : g_targets.levels[g_targets.level].colour)
      if (c == t) {
        DebugConsole->Output("Trying to set texture that is also bound as surface - bailing...\n");
        return;
      }
  }
  gpu::Device* d = GR_D3D_Device;
  if (!d) return;
  if (!g_GRTextures.bound[stage]) GR_Shadow_MarkStale(GR_STALE_SAMPLER0 << stage);
  g_GRTextures.bound[stage] = t;
  D3DTexture* use = t;
  if (t) {
    GR_D3D_EnsureResident(t, true, MipModeOfStage(stage, true));
    if (!t->tex) {
      use = g_GRTextures.blank;
      g_GRTextures.bound[stage] = nullptr;
    }
  } else {
    use = g_GRTextures.blank;
  }
  if (use && use != t) GR_D3D_EnsureResident(use);
  ++g_GRTextures.binds;
  d->SetTexture(stage, use ? use->tex : gpu::TextureH{});
}

D3DTexture* GR_D3D_GetTexture(int stage) { return stage >= 0 && stage < 8 ? g_GRTextures.bound[stage] : nullptr; }
bool GR_D3D_IsStageBound(int stage) { return stage >= 0 && stage < 8 && g_GRTextures.bound[stage] != nullptr; }

void GR_D3D_UnbindAllTextures() {
  gpu::Device* d = GR_D3D_Device;
  if (g_GRTextures.blank) GR_D3D_EnsureResident(g_GRTextures.blank);
  for (int s = 0; s < 8; ++s) {
    g_GRTextures.bound[s] = nullptr;
    if (d) d->SetTexture(s, g_GRTextures.blank ? g_GRTextures.blank->tex : gpu::TextureH{});
  }
}

// ---- the target stack -------------------------------------------------------------------------------

bool GR_D3D_SetRenderTarget(int slot, D3DTexture* t) {
  if (g_GRTextureHooks.flushBatch) g_GRTextureHooks.flushBatch();
  if (slot < 0 || slot > 3) return false;
  g_targets.levels[g_targets.level].colour[slot] = t;
  if (slot == 0) g_targets.levels[g_targets.level].depth = t;
  GR_D3D_BindTargets();
  return true;
}

bool GR_D3D_PushTargets() {
  if (g_targets.level >= GR_TARGET_LEVELS - 1) return false;
  g_targets.levels[g_targets.level + 1] = g_targets.levels[g_targets.level];
  ++g_targets.level;
  return true;
}

bool GR_D3D_PopTargets() {
  if (g_GRTextureHooks.flushBatch) g_GRTextureHooks.flushBatch();
  if (g_targets.level > 0) --g_targets.level;
  GR_D3D_BindTargets();
  return true;
}

void GR_D3D_BindTargets() {
  gpu::Device* d = GR_D3D_Device;
  if (!d) return;
  const TargetLevel& l = g_targets.levels[g_targets.level];
  gpu::TextureH colours[4];
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    D3DTexture* t = l.colour[i];
    if (!t) continue;
    GR_D3D_EnsureResident(t, false, -1);
    if (!t->tex) continue;
    for (int s = 0; s < 8; ++s)
      if (g_GRTextures.bound[s] == t) GR_D3D_SetTexture(s, nullptr);
    colours[i] = t->tex;
    count = i + 1;
  }
  gpu::TextureH depth = l.depth && l.depth->depth ? l.depth->depth : gpu::TextureH{};
  d->SetRenderTargets(colours, count, depth);
}

D3DTexture* GR_D3D_GetRenderTarget(int slot) {
  return slot >= 0 && slot < 4 ? g_targets.levels[g_targets.level].colour[slot] : nullptr;
}
D3DTexture* GR_D3D_GetDepthTarget() { return g_targets.levels[g_targets.level].depth; }
int GR_D3D_TargetLevel() { return g_targets.level; }

// ---- screen textures ------------------------------------------------------------------------------

void GR_D3D_CreateScreenTextures() {
  GR_D3D_FreeScreenTextures();
  GR_D3D_SetMaxTextureSize();
  const int size = std::min(16, GR_D3D_GetMaxTextureSize());
  g_GRTextures.blank = GR_D3D_CreateTexture(size, size, 1, 0, 6);
  std::memset(g_GRTextures.blank->pixels, 0xFF, size_t(g_GRTextures.blank->width) * g_GRTextures.blank->height * 4);
  GR_D3D_RecreateScreenTexture();
}

void GR_D3D_RecreateScreenTexture() {
  if (g_GRTextures.screen) {
    for (TargetLevel& l : g_targets.levels) {
      for (D3DTexture*& c : l.colour)
        if (c == g_GRTextures.screen) c = nullptr;
      if (l.depth == g_GRTextures.screen) l.depth = nullptr;
    }
    D3DTexture* old = g_GRTextures.screen;
    g_GRTextures.screen = nullptr;
    GR_D3D_FreeTexture(old);
  }
  int w = std::max(1, g_GRDisplay.windowWidth), h = std::max(1, g_GRDisplay.windowHeight);
  g_GRTextures.screen = GR_D3D_CreateTexture(w, h, 1, 0x42, 6);
  GR_D3D_EnsureResident(g_GRTextures.screen);
}

void GR_D3D_FreeScreenTextures() {
  D3DTexture* s = g_GRTextures.screen;
  D3DTexture* b = g_GRTextures.blank;
  g_GRTextures.screen = nullptr;
  g_GRTextures.blank = nullptr;
  if (s) {
    for (TargetLevel& l : g_targets.levels) {
      for (D3DTexture*& c : l.colour)
        if (c == s) c = nullptr;
      if (l.depth == s) l.depth = nullptr;
    }
    GR_D3D_FreeTexture(s);
  }
  if (b) GR_D3D_FreeTexture(b);
}

void GR_D3D_ReleaseDeviceTextures() {
  for (D3DTexture* t : g_targets.all) ReleaseDevice(t);
  for (D3DTexture*& b : g_GRTextures.bound) b = nullptr;
}

int GR_D3D_TextureCount() { return int(g_targets.all.size()); }
D3DTexture* GR_D3D_TextureAt(int index) {
  const std::vector<D3DTexture*>& all = g_targets.all;
  return index >= 0 && index < int(all.size()) ? all[all.size() - 1 - size_t(index)] : nullptr;
}
