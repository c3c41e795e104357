// Sprite tests: the headless device, a data file with sprites on texture pages built by
// the writer (texture packer + SPRT), and frames made of solid colours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/chunk_sprt.h"
#include "draw/draw_state.h"
#include "gfx/gpu_state.h"
#include "gfx/texture_fixture.h"
#include "visual/sprite.h"

// A w x h frame of one opaque colour (0xAABBGGRR words: bytes red, green, blue, alpha).
inline std::vector<uint32_t> SolidFrame(int w, int h, uint32_t rgba) { return std::vector<uint32_t>(size_t(w) * h, rgba); }

template <class Base>
class SpriteTestT : public TextureDataTestT<Base> {
protected:
  void SetUp() override {
    TextureDataTestT<Base>::SetUp();
    Sprite_RegisterChunkLoader();
    GR_State_SetInterpolation(false);
    GR_Draw_ResetColour();
    GR_Draw_SetAlpha(1.0f);
    GR_Clear(0xFF000000u, 1.0f, 0, 7);
  }
  void TearDown() override {
    Sprite_Shutdown();
    TextureDataTestT<Base>::TearDown();
  }

  // Adds a bitmap sprite whose frames are packed onto a page; answers its index.
  int AddSprite(const std::string& name, int w, int h, const std::vector<std::vector<uint32_t>>& frames, int xo = 0,
                int yo = 0, bool trim = false) {
    datafile::PackOptions o;
    o.trim = trim;
    datafile::TexturePacker packer(o);
    std::vector<const void*> pixels;
    std::vector<int> added;
    for (const auto& f : frames) {
      pixels.push_back(f.data());
      added.push_back(packer.add(w, h, f.data()));
    }
    const std::vector<int> entries = packer.addTo(this->writer);
    datafile::SpriteRecord s = datafile::BitmapSpriteRecord(name, w, h, pixels, xo, yo);
    for (int a : added) s.frames.push_back(entries[size_t(a)]);
    return datafile::AddSprite(this->writer, s);
  }

  // Loads the file and makes the sprites' textures, as start-up does.
  std::string LoadSprites() {
    const std::string e = this->Load(this->writer);
    if (e.empty()) Sprite_InitTextures();
    return e;
  }
};

using SpriteTest = SpriteTestT<GrDeviceTest>;
using SpriteCaptureTest = SpriteTestT<GrCaptureTest>;
