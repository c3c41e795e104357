// The contact sheet: every sprite, every frame, labelled, as one PNG for people to look at.
// Each sprite is a block: its label on the left, its frames on a checkerboard to the right
// (shrunk to fit, small ones enlarged), with the origin marked by a red cross. Blocks are
// drawn and written one at a time, so the sheet never sits in memory whole.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "art.h"
#include "canvas.h"
#include "png_writer.h"

namespace gameart {

namespace {

constexpr int kSheetWidth = 2000;
constexpr int kLabelWidth = 280;
constexpr int kMaxFrameW = 380, kMaxFrameH = 200;
constexpr int kGap = 10, kCaption = 14, kBlockPad = 8;

double DisplayScale(const Sprite& s) {
  double scale = std::min({1.0, double(kMaxFrameW) / s.width, double(kMaxFrameH) / s.height});
  int longest = std::max(s.width, s.height);
  if (longest < 64) scale = std::min(4, 128 / longest);  // small ones enlarged, whole pixels
  return scale;
}

struct Placement {
  int x, y;
};

// Lays the frames of one sprite out in rows; returns the block's height.
int LayOutFrames(const Sprite& s, std::vector<Placement>* out) {
  double scale = DisplayScale(s);
  int fw = std::max(1, int(s.width * scale + 0.5)), fh = std::max(1, int(s.height * scale + 0.5));
  int x = kLabelWidth, y = kBlockPad, rowH = fh + kCaption;
  for (size_t f = 0; f < s.frames.size(); ++f) {
    if (x + fw > kSheetWidth - kGap && x > kLabelWidth) {
      x = kLabelWidth;
      y += rowH + kGap;
    }
    out->push_back({x, y});
    x += fw + kGap;
  }
  return std::max(y + rowH + kBlockPad, 56);
}

std::string Describe(const Sprite& s) {
  std::string d = std::to_string(s.width) + "x" + std::to_string(s.height) + "  o(" +
                  std::to_string(s.originX) + "," + std::to_string(s.originY) + ")  " +
                  std::to_string(s.frames.size()) + " fr";
  if (s.preciseMask) d += "  precise";
  if (s.tiled) d += "  tiled";
  if (s.magnified) d += "  magnified";
  return d;
}

void PaintBlock(Canvas& c, const Sprite& s, const std::vector<Placement>& at) {
  c.Clear(Rgb(0x26282B));
  c.FillRect(0, c.Height() - 1, c.Width(), 1, Rgb(0x3A3D42));
  c.Text("#" + std::to_string(s.index), 10, 26, 20, Face::kSansBold, Align::kLeft, Solid(Rgb(0x5CD6C9)));
  c.Text(s.name, 70, 26, 13, Face::kSans, Align::kLeft, Solid(Rgb(0xF0F0F0)));
  c.Text(Describe(s), 10, 46, 11, Face::kSans, Align::kLeft, Solid(Rgb(0xA8ADB4)));
  if (!s.textureGroup.empty())
    c.Text("group " + s.textureGroup, 10, 62, 11, Face::kSans, Align::kLeft, Solid(Rgb(0xA8ADB4)));
  double scale = DisplayScale(s);
  int fw = std::max(1, int(s.width * scale + 0.5)), fh = std::max(1, int(s.height * scale + 0.5));
  for (size_t f = 0; f < s.frames.size(); ++f) {
    int x = at[f].x, y = at[f].y;
    // A checkerboard between light and dark greys shows white, black and transparency.
    for (int cy = 0; cy < fh; cy += 8)
      for (int cx = 0; cx < fw; cx += 8)
        c.FillRect(x + cx, y + cy, std::min(8, fw - cx), std::min(8, fh - cy),
                   ((cx + cy) / 8) % 2 ? Rgb(0x6E7378) : Rgb(0x8A8F94));
    c.DrawFrame(s.frames[f], s.width, s.height, x, y, scale);
    c.Stroke(Path().Rect(x - 0.5, y - 0.5, fw + 1, fh + 1), Rgb(0x4A4E54), 1);
    double ox = x + s.originX * scale, oy = y + s.originY * scale;
    c.Line(ox - 4, oy, ox + 4, oy, Rgb(0xFF3030, 0.8f), 1);
    c.Line(ox, oy - 4, ox, oy + 4, Rgb(0xFF3030, 0.8f), 1);
    c.Text(std::to_string(f), x, y + fh + 11, 10, Face::kSans, Align::kLeft, Solid(Rgb(0xA8ADB4)));
  }
}

}  // namespace

bool WritePng(const std::string& path, int w, int h, bool alpha,
              const std::function<void(int y, uint32_t* pixels)>& row) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint32_t> pixels(static_cast<size_t>(w));
  std::vector<png_byte> bytes(static_cast<size_t>(w) * 4);
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  int channels = alpha ? 4 : 3;
  for (int y = 0; y < h; ++y) {
    row(y, pixels.data());
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < channels; ++k) bytes[x * channels + k] = (pixels[x] >> (8 * k)) & 0xFF;
    png_write_row(png, bytes.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

bool WriteFramePng(const std::string& path, const Frame& f, int w, int h) {
  if (w <= 0 || h <= 0 || f.size() < static_cast<size_t>(w) * h) return false;
  return WritePng(path, w, h, true, [&](int y, uint32_t* px) {
    std::copy_n(&f[static_cast<size_t>(y) * w], w, px);
  });
}

bool WriteContactSheet(const std::vector<Sprite>& sprites, const std::string& pngPath) {
  std::vector<std::vector<Placement>> places(sprites.size());
  std::vector<int> heights(sprites.size());
  int total = 0;
  for (size_t i = 0; i < sprites.size(); ++i) {
    heights[i] = LayOutFrames(sprites[i], &places[i]);
    total += heights[i];
  }
  if (sprites.empty()) return false;
  // Blocks are drawn as their rows are asked for, one block at a time.
  size_t block = 0;
  int blockTop = 0;
  Frame pixels;
  auto drawBlock = [&](size_t i) {
    Canvas c(kSheetWidth, heights[i]);
    PaintBlock(c, sprites[i], places[i]);
    pixels = c.ToFrame();
  };
  drawBlock(0);
  return WritePng(pngPath, kSheetWidth, total, false, [&](int y, uint32_t* px) {
    while (y >= blockTop + heights[block]) {
      blockTop += heights[block];
      drawBlock(++block);
    }
    std::copy_n(&pixels[static_cast<size_t>(y - blockTop) * kSheetWidth], kSheetWidth, px);
  });
}

}  // namespace gameart
