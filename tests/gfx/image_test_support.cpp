/*
 * Supplies image tests with inputs and an independent reading of the expected result. PNG, JPEG
 * and GIF fixtures are built in memory, with library output appended to or copied into a byte
 * vector, so they need no files. Pixels of files on disk are read back by running ImageMagick's
 * convert and parsing its text output. The functions share no state, and they report failure
 * through empty results rather than exceptions of their own.
 */
#include "gfx/image_test_support.h"

#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/os.h"
#include "support/run_program.h"

namespace imagetest {

std::string CMakeTemplate(const std::string& name) {
  for (const std::string& dir : os::ListDir("/usr/share")) {
    // rfind with position 0 can only match at the start, so this is a prefix test. The first
    // matching folder that holds the file wins, in the order ListDir gives.
    if (dir.rfind("cmake-", 0) != 0) continue;
    std::string path = "/usr/share/" + dir + "/Templates/Windows/" + name;
    if (os::FileExists(path)) return path;
  }
  return "";
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> out;
  os::ReadWholeFile(path, out, true, uint64_t(1) << 30);
  return out;
}

int Run(const std::vector<std::string>& argv, std::string* out) {
  return testsupport::RunProgram(argv, out, true);
}

bool HaveProgram(const std::string& name) {
  // PATH is not consulted: a program installed outside these three folders counts as absent.
  for (const char* dir : {"/usr/local/bin/", "/usr/bin/", "/bin/"})
    if (access((dir + name).c_str(), X_OK) == 0) return true;
  return false;
}

bool HaveConvert() { return HaveProgram("convert"); }

std::optional<Rgba> ConvertPixel(const std::string& path, int x, int y) {
  std::string text;
  // Width x height + offsets: x = 3, y = 5 gives "1x1+3+5", so the output describes one pixel.
  std::string crop = "1x1+" + std::to_string(x) + "+" + std::to_string(y);
  if (Run({"convert", path, "-crop", crop, "txt:-"}, &text) != 0) return std::nullopt;
  // "# ImageMagick pixel enumeration: 1,1,MAX,KIND\n0,0: (v,v,v[,v])  #HEX  name"
  int max = 0;
  char kind[32] = {0};
  const char* head = std::strstr(text.c_str(), "enumeration:");
  // %*d skips width, height and the third number is stored. A match of %31s holds at least one
  // character, which makes the kind[strlen - 1] lookup below valid.
  if (!head || std::sscanf(head, "enumeration: %*d,%*d,%d,%31s", &max, kind) != 2 || max <= 0) return std::nullopt;
  // Searching from head passes over the '#' that opens the header line and finds the one before
  // the hex digits.
  const char* hex = std::strchr(head, '#');
  if (!hex) return std::nullopt;
  ++hex;
  size_t digits = std::strspn(hex, "0123456789ABCDEFabcdef");
  bool alpha = kind[std::strlen(kind) - 1] == 'a';
  size_t channels = alpha ? 4 : 3;
  if (digits == 0 || digits % channels != 0) return std::nullopt;
  // Digits per channel follow from the length: 12 digits over 3 channels is 4 each, so top is
  // 65535 and 8000 hex becomes int(127.502 + 0.5) = 128. With 2 digits top is 255 and values pass
  // through unchanged.
  size_t per = digits / channels;
  // Alpha starts opaque and keeps 255 when the output has no alpha channel.
  int v[4] = {0, 0, 0, 255};
  double top = double((uint64_t(1) << (4 * per)) - 1);
  for (size_t c = 0; c < channels; ++c) {
    unsigned long raw = std::strtoul(std::string(hex + c * per, per).c_str(), nullptr, 16);
    v[c] = int(raw / top * 255.0 + 0.5);
  }
  return Rgba{v[0], v[1], v[2], v[3]};
}

std::vector<uint8_t> EncodePng(int w, int h, int channels, int depth, bool interlaced) {
  // Indexed by channel count, 1 to 4; slot 0 only fills the gap.
  static const int kColour[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                PNG_COLOR_TYPE_RGB_ALPHA};
  // Whole bytes per sample, so depth is 8 or 16. PNG stores 16-bit samples high byte first, which
  // makes b = 0 the high byte.
  const int bytes = depth / 8;
  std::vector<uint8_t> px(size_t(w) * h * channels * bytes);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c)
        for (int b = 0; b < bytes; ++b) px[((size_t(y) * w + x) * channels + c) * bytes + b] = uint8_t(x * 5 + y * 3 + c * 61 + b * 17);
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  // libpng reports errors by jumping back here. The vectors are constructed before this point, so
  // the jump skips no destructor and the return frees them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, kColour[channels],
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) rows[size_t(y)] = &px[size_t(y) * w * channels * bytes];
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> EncodeGreyJpeg(int w, int h, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates and grows one itself; the caller releases it with free.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  // The defaults depend on in_color_space, so it has to be set first.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w));
  while (c.next_scanline < c.image_height) {
    // A horizontal ramp: flat rows survive compression almost exactly.
    for (int x = 0; x < w; ++x) row[size_t(x)] = uint8_t(x * 255 / (w > 1 ? w - 1 : 1));
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  // Finishing flushes the last data and settles mem and size, so the copy into out must come after
  // it.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  std::free(mem);
  return out;
}

namespace {
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  // giflib takes a count other than n as a failed write.
  return n;
}
}  // namespace

std::vector<uint8_t> EncodeGif(int w, int h, const std::vector<uint8_t>& indices, const std::vector<uint8_t>& colours,
                               int transparent, bool flagged, bool interlace, int screenW, int screenH, int left,
                               int top) {
  std::vector<uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  if (!gif) return {};
  // Selects GIF89a, the version that defines graphics-control blocks; it must precede the screen
  // descriptor, which writes the header.
  EGifSetGifVersion(gif, true);
  // giflib accepts only power-of-two colour maps: 5 colours give a table of 8, the last three
  // entries black.
  int count = int(colours.size() / 3), size = 2;
  while (size < count) size *= 2;
  std::vector<GifColorType> table(size_t(size), GifColorType{0, 0, 0});
  for (int i = 0; i < count; ++i) table[size_t(i)] = {colours[size_t(i) * 3], colours[size_t(i) * 3 + 1], colours[size_t(i) * 3 + 2]};
  ColorMapObject* map = GifMakeMapObject(size, table.data());
  EGifPutScreenDesc(gif, screenW ? screenW : w, screenH ? screenH : h, 8, 0, map);
  if (transparent >= 0) {
    // Packed flags, two bytes of delay, then the index. With flagged false the index is still
    // written but bit 0 is clear. The block applies to the image that follows, so it goes before
    // the image descriptor.
    GifByteType gce[4] = {GifByteType(flagged ? 1 : 0), 0, 0, GifByteType(transparent)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  }
  EGifPutImageDesc(gif, left, top, w, h, interlace, nullptr);
  std::vector<int> order;
  if (interlace) {
    // giflib writes lines in the order given, so the four passes are laid out here. For h = 10
    // they are 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = start[p]; y < h; y += step[p]) order.push_back(y);
  } else {
    for (int y = 0; y < h; ++y) order.push_back(y);
  }
  for (int y : order) {
    // EGifPutLine takes a mutable line, hence the copy. indices must hold at least w * h entries.
    std::vector<GifPixelType> line(indices.begin() + ptrdiff_t(y) * w, indices.begin() + ptrdiff_t(y + 1) * w);
    EGifPutLine(gif, line.data(), w);
  }
  // Closing writes the trailer and frees gif, so out is complete only now. The map made above is
  // separate and is freed on its own.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

}  // namespace imagetest
