// Helpers of the image tests: sample images from Debian packages, a second decoder
// (ImageMagick's convert, run with an argument vector) to check pixels against, and
// small encoders for fixtures a test has to shape itself.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace imagetest {

// Where the Debian packages that scripts/setup installs put their sample images.
// libsdl2-image-tests: a 23 x 42 picture as RGB PNG, progressive JPEG, GIF87a, BMPs.
constexpr const char* kSdlImageDir = "/usr/libexec/installed-tests/SDL2_image/";
// cmake-data's Windows templates (the folder carries cmake's version): PNGs with a
// palette and tRNS, 16-bit grey+alpha, 8-bit RGBA.
std::string CMakeTemplate(const std::string& name);  // "" when absent
// imagemagick-6.q16's icons: 16-bit RGBA PNGs.
constexpr const char* kMagickIcon16 = "/usr/share/icons/hicolor/16x16/apps/display-im6.q16.png";

std::vector<uint8_t> ReadBytes(const std::string& path);  // empty when unreadable

struct Rgba {
  int r, g, b, a;
};

// The pixel at (x, y) as ImageMagick's convert reads it, scaled to 0..255; nothing when
// convert is missing or fails.
std::optional<Rgba> ConvertPixel(const std::string& path, int x, int y);
bool HaveConvert();
// Runs a program with an argument vector (no shell); stdout into *out. The exit status.
int Run(const std::vector<std::string>& argv, std::string* out);
bool HaveProgram(const std::string& name);

// Fixture encoders.
// A PNG of `channels` samples a pixel at `depth` bits (1 grey, 2 grey + alpha, 3 RGB,
// 4 RGBA), Adam7-interlaced or not; samples vary with x, y and the channel.
std::vector<uint8_t> EncodePng(int w, int h, int channels, int depth, bool interlaced);
std::vector<uint8_t> EncodeGreyJpeg(int w, int h, int quality);
// A GIF of w x h indices over `colours` (RGB triples); transparent < 0 writes no
// graphics-control block; `flagged` false writes one with the transparency bit clear.
std::vector<uint8_t> EncodeGif(int w, int h, const std::vector<uint8_t>& indices, const std::vector<uint8_t>& colours,
                               int transparent, bool flagged = true, bool interlace = false, int screenW = 0,
                               int screenH = 0, int left = 0, int top = 0);

inline uint32_t Word(const uint8_t* px, size_t i) {
  return px[i * 4] | px[i * 4 + 1] << 8 | px[i * 4 + 2] << 16 | uint32_t(px[i * 4 + 3]) << 24;
}

}  // namespace imagetest
