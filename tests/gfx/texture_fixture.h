// Fixtures for the texture tests: the headless device plus a game data file built by the
// writer (texture packer, TXTR / TPAG / TGIN / EMBI) and read by both chunk passes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "datafile/chunk_txtr.h"
#include "datafile/texture_packer.h"
#include "datafile/writer.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "gr_fixture.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"

// A w x h image, transparent except the rectangle (x0, y0, rw, rh), whose pixels are
// all different (red = column, green = row, blue = `tag`).
inline std::vector<uint32_t> TrimmedImage(int w, int h, int x0, int y0, int rw, int rh, uint8_t tag) {
  std::vector<uint32_t> px(size_t(w) * h, 0);
  for (int y = y0; y < y0 + rh; ++y)
    for (int x = x0; x < x0 + rw; ++x)
      px[size_t(y) * w + x] = 0xFF000000u | uint32_t(tag) << 16 | uint32_t(y * 16) << 8 | uint32_t(x * 16);
  return px;
}

template <class Base>
class TextureDataTestT : public Base {
protected:
  void SetUp() override {
    Base::SetUp();
    g_Error.headless = true;
    ChunkLoader_Clear();
    Textures_RegisterChunkLoaders();
  }
  void TearDown() override {
    GameData_Free();
    GR_Texture_FreeAll();
    ChunkLoader_Clear();
    Error_ResetState();  // releases the last error's text, which the plain reset would drop
    g_Error = ErrorState{};
    Base::TearDown();
  }
  // Both chunk passes over the writer's file; "" or what failed.
  std::string Load(const datafile::DataFileWriter& w) {
    std::string error;
    if (!GameData_LoadImage(w.build(), "", &error)) return "first pass: " + error;
    if (!GameData_SecondPass()) return "second pass failed";
    return "";
  }
  uint32_t Screen(int x, int y) { return GR_GetPixelExt(x, y); }

  datafile::DataFileWriter writer;
};

using TextureDataTest = TextureDataTestT<GrDeviceTest>;
using TextureDataCaptureTest = TextureDataTestT<GrCaptureTest>;
