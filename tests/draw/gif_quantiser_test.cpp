// The recorder's two colour reductions: the fixed 3-3-2 palette and the NeuQuant network.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/error_capture.h"
#include "draw/gif_recorder.h"
#include "draw/neuquant.h"

namespace {

TEST(GifFixedPalette, ColoursMapToTheirThreeThreeTwoEntry) {
  struct Case {
    uint8_t r, g, b;
    int32_t entry;
  } const cases[] = {
      {0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 255, 3}, {255, 0, 0, 224},
      {0, 255, 0, 28}, {31, 32, 63, 4}, {32, 31, 64, 33}, {128, 128, 128, 146},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Gif_FixedPaletteIndex(c.r, c.g, c.b), c.entry) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

std::vector<uint8_t> Stripes(int width, int height, const std::vector<std::vector<uint8_t>>& colours) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto& c = colours[size_t(x * int(colours.size()) / width)];
      uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
      p[3] = 255;
    }
  return pixels;
}

// Each colour of a few-colour frame comes back from its own map entry within a step of
// the network's rounding, at every sample factor.
TEST(NeuQuant, AFewColoursAreLearnedAndFoundAgain) {
  const std::vector<std::vector<uint8_t>> colours = {
      {200, 30, 40}, {20, 180, 60}, {40, 70, 220}, {250, 240, 10}, {128, 128, 128}, {90, 10, 160}};
  const std::vector<uint8_t> pixels = Stripes(60, 40, colours);
  for (int factor : {1, 10, 30}) {
    SCOPED_TRACE(factor);
    NeuQuant quant(factor);
    ASSERT_TRUE(quant.Init(pixels.data(), 60, 40));
    quant.Process();
    for (const auto& c : colours) {
      const int at = quant.InxSearch(c[2], c[1], c[0]);
      ASSERT_GE(at, 0);
      ASSERT_LT(at, 256);
      uint8_t r, g, b;
      quant.Colour(at, &r, &g, &b);
      EXPECT_LE(std::abs(r - c[0]) + std::abs(g - c[1]) + std::abs(b - c[2]), 6)
          << int(c[0]) << "," << int(c[1]) << "," << int(c[2]) << " -> " << int(r) << "," << int(g) << "," << int(b);
    }
  }
}

// Black and white stay reserved whatever the frame holds.
TEST(NeuQuant, BlackAndWhiteAreAlwaysExact) {
  const std::vector<uint8_t> pixels = Stripes(32, 32, {{10, 200, 30}, {0, 0, 0}, {255, 255, 255}});
  NeuQuant quant(10);
  ASSERT_TRUE(quant.Init(pixels.data(), 32, 32));
  quant.Process();
  for (uint8_t v : {uint8_t(0), uint8_t(255)}) {
    uint8_t r, g, b;
    quant.Colour(quant.InxSearch(v, v, v), &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{v, v, v}));
  }
}

// Frames too small to sample and sample factors outside 1..30 are fatal runtime errors.
TEST(NeuQuant, TooSmallFramesAndBadSampleFactorsAreRuntimeErrors) {
  ErrorCapture errors;
  const std::vector<uint8_t> pixels = Stripes(20, 20, {{1, 2, 3}});
  NeuQuant small(10);
  EXPECT_FALSE(small.Init(pixels.data(), 20, 20));
  EXPECT_TRUE(errors.One("Gif too small"));
  errors.Clear();
  NeuQuant bad(31);
  EXPECT_TRUE(errors.One("Sample must be 1..30"));
}

}  // namespace
