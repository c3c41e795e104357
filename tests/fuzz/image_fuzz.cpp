// libFuzzer entry: every image reader on the same bytes. A bad image must fail that
// decode and nothing else: no crash, no read outside the input, no leak.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gfx/bitmap.h"
#include "gfx/bitmap32.h"
#include "gfx/image.h"

namespace {

// Keeps the fuzzer's memory in bounds: images whose header claims more than this are
// valid to refuse later anyway, but would make every run allocate hundreds of MB.
constexpr int kMaxFuzzPixels = 1 << 22;

void Touch(const uint8_t* px, int w, int h) {
  if (!px || w <= 0 || h <= 0) return;
  uint8_t sink = 0;
  size_t n = size_t(w) * size_t(h) * 4;
  for (size_t i = 0; i < n; i += 4099) sink ^= px[i];
  sink ^= px[n - 1];
  asm volatile("" : : "r"(sink));  // keeps the reads (the point is to touch every page)
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int w = 0, h = 0;
  if (!PNG_GetInfo(data, size, &w, &h) || int64_t(w) * h <= kMaxFuzzPixels) {
    uint8_t* png = PNG_DecodeOwned(data, size, &w, &h);
    Touch(png, w, h);
    Image_Free(png);
  }
  uint8_t* jpg = JPEG_Decode(data, size, &w, &h);
  Touch(jpg, w, h);
  Image_Free(jpg);
  uint8_t* gif = GIF_Decode(data, size, &w, &h);
  Touch(gif, w, h);
  Image_Free(gif);

  TBitmap bmp;
  if (bmp.LoadBMP(data, size)) {
    CBitmap32 b = CBitmap32::CBitmap32_FromBitmap(&bmp, true, true, bmp.GetFormat() == BITMAP_32BIT);
    if (b.IsValid()) b.GetOpaqueBounds();
  }

  std::unique_ptr<uint8_t[]> copy(new uint8_t[size + 1]);
  for (size_t i = 0; i < size; ++i) copy[i] = data[i];
  if (BuiltinImage_SetTable(copy.get(), size)) {
    const uint8_t* entry;
    int bytes;
    uint8_t sink = 0;
    for (int i = 0; i < 4 && BuiltinImage_Get(i, &entry, &bytes); ++i)
      if (bytes > 0) sink ^= entry[0] ^ entry[bytes - 1];
    asm volatile("" : : "r"(sink));
  }
  BuiltinImage_SetTable(nullptr, 0);
  return 0;
}
