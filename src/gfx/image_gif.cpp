// GIF decoding through giflib: the first image only, placed on its logical screen.
#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "gfx/bitmap.h"
#include "gfx/image.h"

namespace {

struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  GifSource* s = static_cast<GifSource*>(gif->UserData);
  if (n <= 0) return 0;
  size_t take = size_t(n) < s->size - s->pos ? size_t(n) : s->size - s->pos;
  std::memcpy(out, s->data + s->pos, take);
  s->pos += take;
  return int(take);
}

// Reads records up to the first image's descriptor, noting a graphics-control block's
// transparent index on the way. False when the file ends or breaks first.
bool SeekFirstImage(GifFileType* gif, int* transparent) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
    // ext[0] is the sub-block's length: {flags, delay low, delay high, index}.
    if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] == 4) *transparent = (ext[1] & 1) ? ext[4] : -1;
    while (ext) {
      if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
    }
  }
}

}  // namespace

uint8_t* GIF_Decode(const void* block, size_t size, int* w, int* h) {
  *w = *h = -1;
  if (!block || size == 0) return nullptr;
  GifSource src{static_cast<const uint8_t*>(block), size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, GifRead, &error);
  if (!gif) {
    WarningConsole->Output("GIF_Decode :: %s\n", GifErrorString(error));
    return nullptr;
  }
  uint8_t* pixels = nullptr;
  auto fail = [&](const char* why) {
    WarningConsole->Output("GIF_Decode :: %s\n", why);
    std::free(pixels);
    DGifCloseFile(gif, &error);
    return nullptr;
  };

  int sw = gif->SWidth, sh = gif->SHeight;
  if (sw <= 0 || sh <= 0 || sw > kMaxBitmapSide || sh > kMaxBitmapSide) return fail("bad screen size");
  int transparent = -1;
  if (!SeekFirstImage(gif, &transparent)) return fail("no readable image");

  pixels = static_cast<uint8_t*>(std::calloc(size_t(sw) * size_t(sh), 4));
  if (!pixels) return fail("out of memory");
  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (map && desc.Width > 0 && desc.Height > 0) {
    std::vector<GifPixelType> line(size_t(desc.Width));
    // Interlaced images arrive in four passes of rows.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      int first = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
      for (int row = first; row < desc.Height; row += step) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return fail("image data is damaged or cut short");
        int y = desc.Top + row;
        if (y < 0 || y >= sh) continue;
        for (int col = 0; col < desc.Width; ++col) {
          int x = desc.Left + col;
          int index = line[size_t(col)];
          if (index >= map->ColorCount) return fail("colour index outside the colour table");
          if (x < 0 || x >= sw) continue;
          const GifColorType& c = map->Colors[index];
          uint8_t* out = pixels + (size_t(y) * sw + x) * 4;
          out[0] = c.Red;
          out[1] = c.Green;
          out[2] = c.Blue;
          out[3] = index == transparent ? 0 : 0xFF;
        }
      }
    }
  }
  DGifCloseFile(gif, &error);
  *w = sw;
  *h = sh;
  return pixels;
}
