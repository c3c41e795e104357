// PNG decoding (the texture code's shared decoder slot and owned decodes), the texture
// scale's halving, and PNG writing.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/console.h"
#include "files/loadsave.h"
#include "gfx/bitmap.h"
#include "gfx/image.h"

// Pixel blocks come from the C heap (large blocks, which the memory manager would hand to
// the heap anyway) and go back through Image_Free, so the two never mix.

namespace {

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  PngSource* s = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > s->size - s->pos) png_error(png, "read past the end of the block");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

void PngError(png_structp png, png_const_charp msg) {
  DebugConsole->Output("libpng: %s\n", msg);
  png_longjmp(png, 1);
}

// Warnings (unknown chunks, bad ancillary CRCs, sRGB profiles) change nothing we keep.
void PngWarning(png_structp, png_const_charp) {}

// Everything becomes 8-bit RGBA: 16-bit samples are scaled down, low-depth grey is
// widened, and a transparency chunk becomes alpha for every colour type (a grey or RGB
// image with one would otherwise come out with three bytes per pixel). Answers the
// number of interlace passes.
int AskForRgba8(png_structp png, png_infop info) {
  int colour = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  if (depth == 16) png_set_scale_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (hasTrns) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!hasTrns && (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_PALETTE))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4 || png_get_bit_depth(png, info) != 8)
    png_error(png, "unexpected pixel layout");
  return passes;
}

// Decodes a whole PNG block (pixelsOut != null) or just its header. Nothing with a
// destructor lives in this frame: libpng leaves it by longjmp.
bool ReadPNG(const uint8_t* data, size_t size, int* w, int* h, uint8_t** pixelsOut) {
  *w = *h = -1;
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    DebugConsole->Output("Not a PNG\n");
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = png_create_info_struct(png);
  if (!info || !endInfo) {
    png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    return false;
  }
  PngSource src{data, size, 8};
  uint8_t* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(pixels);
    std::free(rows);
    png_destroy_read_struct(&png, &info, &endInfo);
    WarningConsole->Output("ReadPNG :: a PNG error occured\n");
    return false;
  }
  png_set_read_fn(png, &src, PngRead);
  png_set_sig_bytes(png, 8);
  // libpng refuses a larger header before anything is allocated.
  png_set_user_limits(png, kMaxBitmapSide, kMaxBitmapSide);
  png_read_info(png, info);
  int width = int(png_get_image_width(png, info));
  int height = int(png_get_image_height(png, info));
  if (!pixelsOut) {
    png_destroy_read_struct(&png, &info, &endInfo);
    *w = width;
    *h = height;
    return true;
  }

  AskForRgba8(png, info);
  const size_t rowBytes = size_t(width) * 4;
  pixels = static_cast<uint8_t*>(std::malloc(rowBytes * size_t(height)));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(height)));
  if (!pixels || !rows) png_error(png, "out of memory");
  for (int y = 0; y < height; ++y) rows[y] = pixels + size_t(y) * rowBytes;
  png_read_image(png, rows);

  std::free(rows);
  png_destroy_read_struct(&png, &info, &endInfo);
  *pixelsOut = pixels;
  *w = width;
  *h = height;
  return true;
}

// The shared decoder slot of the texture code.
struct PngState {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};
// The decoder slot and the scale PNG pages are read at (main thread only).
struct PngShared {
  PngState* slot = nullptr;  // the image decoded last, kept until PNG_Free (null: none)
  int textureScale = 1;      // PNG pages that allow it are halved until this power of two is reached
};
PngShared g_png;

enum WriteStage { kInitIo, kHeader, kBytes, kEnd };
const char* const kWriteStageError[] = {
    "[write_png_file] Error during init_io\n",
    "[write_png_file] Error during writing header\n",
    "[write_png_file] Error during writing bytes",
    "[write_png_file] Error during end of write",
};

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + n);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void PngFlush(png_structp) {}

// libpng's own error text is already logged by PngError; this adds which step failed.
bool EncodeSteps(png_structp png, png_infop info, const uint8_t* rgba, int w, int h, std::vector<uint8_t>* out,
                 png_bytep* rows) {
  volatile int stage = kInitIo;
  if (setjmp(png_jmpbuf(png))) {
    DebugConsole->Output("%s", kWriteStageError[stage]);
    return false;
  }
  png_set_write_fn(png, out, PngWrite, PngFlush);
  stage = kHeader;
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  stage = kBytes;
  for (int y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(rgba + size_t(y) * size_t(w) * 4);
  png_write_image(png, rows);
  stage = kEnd;
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// ---- decoding ------------------------------------------------------------------------------------

uint8_t* PNG_Decode(const void* block, size_t size, int* w, int* h, bool allowScaling) {
  if (!g_png.slot) {
    uint8_t* pixels = nullptr;
    int width, height;
    if (!ReadPNG(static_cast<const uint8_t*>(block), size, &width, &height, &pixels)) {
      *w = *h = -1;
      return nullptr;
    }
    g_png.slot = new PngState{pixels, width, height};
    int n = allowScaling ? g_png.textureScale : 1;
    PngState* s = g_png.slot;
    while (n >= 2 && s->width >= 2 && s->height >= 2) {
      PNG_Halve(s->width / 2, s->height / 2, s->pixels, s->width, s->height, s->pixels);
      s->width /= 2;
      s->height /= 2;
      n /= 2;
    }
  }
  *w = g_png.slot->width;
  *h = g_png.slot->height;
  return g_png.slot->pixels;
}

PngBands PNG_DecodeInBands(const void* block, size_t size, size_t bandBytes, const PngBandSink& sink) {
  const auto* data = static_cast<const uint8_t*>(block);
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    DebugConsole->Output("Not a PNG\n");
    return PngBands::kFailed;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return PngBands::kFailed;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return PngBands::kFailed;
  }
  // Nothing with a destructor lives in this frame: libpng leaves it by longjmp.
  PngSource src{data, size, 8};
  uint8_t* volatile band = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(band);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    WarningConsole->Output("ReadPNG :: a PNG error occured\n");
    return PngBands::kFailed;
  }
  png_set_read_fn(png, &src, PngRead);
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, kMaxBitmapSide, kMaxBitmapSide);
  png_read_info(png, info);
  const int width = int(png_get_image_width(png, info));
  const int height = int(png_get_image_height(png, info));
  const int colourType = png_get_color_type(png, info);
  PngGrey grey = PngGrey::kColour;
  if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    grey = PngGrey::kGreyAlpha;
  else if (colourType == PNG_COLOR_TYPE_GRAY)
    grey = png_get_valid(png, info, PNG_INFO_tRNS) ? PngGrey::kGreyAlpha : PngGrey::kGrey;
  if (AskForRgba8(png, info) > 1) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PngBands::kNotStreamable;
  }
  if (!sink.begin(sink.context, width, height, grey)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PngBands::kFailed;
  }
  const size_t rowBytes = size_t(width) * 4;
  const int bandRows = int(std::max<size_t>(1, std::min<size_t>(bandBytes / rowBytes, size_t(height))));
  band = static_cast<uint8_t*>(std::malloc(rowBytes * size_t(bandRows)));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(bandRows)));
  if (!band || !rows) png_error(png, "out of memory");
  for (int r = 0; r < bandRows; ++r) rows[r] = band + size_t(r) * rowBytes;
  for (int y = 0; y < height; y += bandRows) {
    const int count = std::min(bandRows, height - y);
    png_read_rows(png, rows, nullptr, png_uint_32(count));
    sink.rows(sink.context, y, count, band);
  }
  std::free(band);
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return PngBands::kDone;
}

void PNG_Free() {
  if (!g_png.slot) return;
  std::free(g_png.slot->pixels);
  delete g_png.slot;
  g_png.slot = nullptr;
}

bool PNG_GetInfo(const void* block, size_t size, int* w, int* h) {
  return ReadPNG(static_cast<const uint8_t*>(block), size, w, h, nullptr);
}

void PNG_SetTextureScale(int scale) { g_png.textureScale = scale < 1 ? 1 : scale; }
int PNG_GetTextureScale() { return g_png.textureScale; }

void PNG_Halve(int dw, int dh, uint8_t* dst, int sw, int sh, const uint8_t* src) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  int64_t xstep = int64_t(sw) * 65536 / dw;
  int64_t ystep = int64_t(sh) * 65536 / dh;
  for (int j = 0; j < dh; ++j) {
    int y0 = int((j * ystep) >> 16);
    if (y0 > sh - 1) y0 = sh - 1;
    int y1 = y0 + 1 < sh ? y0 + 1 : y0;
    for (int i = 0; i < dw; ++i) {
      int x0 = int((i * xstep) >> 16);
      if (x0 > sw - 1) x0 = sw - 1;
      int x1 = x0 + 1 < sw ? x0 + 1 : x0;
      const uint8_t* a = src + (size_t(y0) * sw + x0) * 4;
      const uint8_t* b = src + (size_t(y0) * sw + x1) * 4;
      const uint8_t* c = src + (size_t(y1) * sw + x0) * 4;
      const uint8_t* d = src + (size_t(y1) * sw + x1) * 4;
      uint8_t px[4];
      for (int k = 0; k < 4; ++k) px[k] = uint8_t((a[k] + b[k] + c[k] + d[k]) / 4);
      std::memcpy(dst + (size_t(j) * dw + i) * 4, px, 4);
    }
  }
}

uint8_t* PNG_DecodeOwned(const void* block, size_t size, int* w, int* h) {
  uint8_t* pixels = nullptr;
  if (!ReadPNG(static_cast<const uint8_t*>(block), size, w, h, &pixels)) return nullptr;
  return pixels;
}

void Image_Free(void* pixels) { std::free(pixels); }

uint8_t* Image_Decode(const void* block, size_t size, int* w, int* h) {
  *w = *h = -1;
  const uint8_t* p = static_cast<const uint8_t*>(block);
  if (!p) return nullptr;
  if (size >= 8 && png_sig_cmp(p, 0, 8) == 0) return PNG_DecodeOwned(block, size, w, h);
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return JPEG_Decode(block, size, w, h);
  if (size >= 6 && std::memcmp(p, "GIF8", 4) == 0) return GIF_Decode(block, size, w, h);
  return nullptr;
}

// ---- writing --------------------------------------------------------------------------------------

bool PNG_Encode(const void* rgba, int w, int h, std::vector<uint8_t>& out) {
  out.clear();
  if (!rgba || w <= 0 || h <= 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) {
    DebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    DebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_bytep* rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(h)));
  bool ok = rows && EncodeSteps(png, info, static_cast<const uint8_t*>(rgba), w, h, &out, rows);
  std::free(rows);
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return ok;
}

bool write_png_file(const char* name, const void* rgba, int w, int h) {
  if (!name) return false;
  std::vector<uint8_t> png;
  if (!PNG_Encode(rgba, w, h, png)) return false;
  // The file layer resolves the name inside the save area, makes the folders and
  // replaces the file in one rename.
  return LoadSave_WriteFile(name, png.data(), int(png.size()));
}
