// A full-screen tilemap per frame: 640 x 480 of 16 x 16 tiles (40 x 30 cells, every fourth
// cell mirrored, flipped or turned) from a tileset on a texture page built by the writer,
// drawn with the tilemap draw operation. The yardstick, from the same run: the same 1,200
// tiles drawn as 1,200 sprite draws of a 16 x 16 sprite. The real OpenGL device offscreen
// presents every frame; the null device shows the CPU side alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "datafile/chunk_bgnd.h"
#include "datafile/chunk_sprt.h"
#include "datafile/texture_packer.h"
#include "datafile/writer.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "platform/window.h"
#include "shell/main_window.h"
#include "shell/shell_service_rows.h"
#include "visual/background.h"
#include "visual/sprite.h"
#include "visual/tilemap_draw.h"

namespace {

// 40 x 16 = 640 and 30 x 16 = 480, so the grid fills the window exactly. Changing one of these
// means changing the window and view sizes too.
constexpr int kColumns = 40, kRows = 30, kTile = 16;

bool Bring(const char* driver) {
  // The last argument 0 keeps a video driver already set in the environment, while the 1 on the
  // next call forces the device this benchmark asks for.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("VX_GPU_DRIVER", driver, 1);
  g_MainWindowConfig.fromHeader = false;
  Shell_InstallServices();
  if (!Window_Create(640, 480)) return false;
  if (!GR_D3D_Init(g_MainWindow.handle, 640, 480, 0) || !GR_D3D_Device) return false;
  // A tileset of 4 x 4 tiles of 16 pixels and a sprite of one such tile.
  datafile::DataFileWriter w;
  std::vector<uint32_t> sheet(64 * 64);
  // Scatters the pixel number into a varied colour, with the top byte forced to 0xFF. Pixel 1
  // gives 0x9E3779B1 >> 8 = 0x9E3779, stored as 0xFF9E3779.
  for (size_t k = 0; k < sheet.size(); ++k) sheet[k] = 0xFF000000u | uint32_t(k * 2654435761u >> 8);
  std::vector<uint32_t> tile(kTile * kTile, 0xFF3366CCu);
  datafile::TexturePacker packer;
  const int a = packer.add(64, 64, sheet.data());
  const int b = packer.add(kTile, kTile, tile.data());
  // The packer's own numbers `a` and `b` are not the file's: `entries` translates them to the
  // texture entries that the tileset and sprite records must name.
  const std::vector<int> entries = packer.addTo(w);
  datafile::BackgroundRecord set;
  set.name = "ts_bench";
  set.tpagEntry = entries[size_t(a)];
  set.tileWidth = set.tileHeight = kTile;
  // The 64-pixel sheet holds 4 tiles across and 4 down, hence 16 tiles. With one frame per tile,
  // the frame list below simply maps each tile to itself.
  set.columns = 4;
  set.framesPerTile = 1;
  set.tileCount = 16;
  set.frameLength = 1000000;
  for (uint32_t k = 0; k < 16; ++k) set.frameIds.push_back(k);
  datafile::AddBackground(w, set);
  datafile::SpriteRecord s = datafile::BitmapSpriteRecord("spr_tile", kTile, kTile, {tile.data()});
  s.frames = {entries[size_t(b)]};
  datafile::AddSprite(w, s);
  // Loaders left from an earlier benchmark are dropped, then the three kinds this file needs are
  // registered. This must come before the load, which reads the data through them.
  ChunkLoader_Clear();
  Textures_RegisterChunkLoaders();
  Background_RegisterChunkLoader();
  Sprite_RegisterChunkLoader();
  std::string error;
  if (!GameData_LoadImage(w.build(), "", &error) || !GameData_SecondPass()) return false;
  Background_InitTextures();
  Sprite_InitTextures();
  return Background_Get(0) && Sprite_Exists(0);
}

// Releases in reverse of Bring: sprites and backgrounds before the data they came from, textures
// before the device, the device before its window. Clearing the driver variable leaves nothing for
// the next benchmark to inherit.
void Drop() {
  Sprite_Shutdown();
  Background_Shutdown();
  GameData_Free();
  GR_Texture_FreeAll();
  GR_D3D_Final();
  Window_Destroy();
  win::Shutdown();
  unsetenv("VX_GPU_DRIVER");
}

// The library may call this several times while it settles the iteration count, so each call sets
// up and releases everything itself.
void TilemapFrames(benchmark::State& state, const char* driver) {
  if (!Bring(driver)) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<uint32_t> cells(size_t(kColumns) * kRows);
  for (size_t k = 0; k < cells.size(); ++k) {
    const uint32_t orient[4] = {0, TILE_MIRROR, TILE_FLIP, TILE_ROTATE};
    // Tile numbers run 1 to 15, never 0, and the orientation cycles every 4 cells with the first
    // one plain. Cell 17 is tile 3 mirrored; the pattern repeats after 60 cells.
    cells[k] = (1 + uint32_t(k % 15)) | orient[k % 4];
  }
  const int32_t view[4] = {0, 0, 640, 480};
  for (auto _ : state) {
    Start_Frame();
    Tilemap_Draw(view, 0, cells.data(), kColumns, kRows, 0x7FFFFFFFu, 0, 0, 0);
    End_Frame(true);
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
  Drop();
}

void SpriteFrames(benchmark::State& state, const char* driver) {
  if (!Bring(driver)) {
    state.SkipWithError("no device");
    return;
  }
  // Owned by the sprite table, so the pointer must not be used after Drop.
  CSprite* s = Sprite_Get(0);
  for (auto _ : state) {
    Start_Frame();
    // Row by row, the same order as the cell array. Sprites are all drawn upright, without the
    // map's orientations.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) s->SpriteDraw(0, float(c * kTile), float(r * kTile), 1, 1, 0, 0xFFFFFF, 1);
    End_Frame(true);
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
  Drop();
}

void BM_TilemapFullScreenGl(benchmark::State& state) { TilemapFrames(state, "gl"); }
void BM_TilemapFullScreenNull(benchmark::State& state) { TilemapFrames(state, "null"); }
void BM_SameTilesAsSpritesGl(benchmark::State& state) { SpriteFrames(state, "gl"); }
void BM_SameTilesAsSpritesNull(benchmark::State& state) { SpriteFrames(state, "null"); }

// Wall-clock time, so waiting on the device in the present counts, not just this thread's CPU
// time.
BENCHMARK(BM_TilemapFullScreenGl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SameTilesAsSpritesGl)->Unit(benchmark::kMillisecond)->UseRealTime();
// The null device's results are in microseconds: divide by 1,000 to set them beside the OpenGL
// ones.
BENCHMARK(BM_TilemapFullScreenNull)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SameTilesAsSpritesNull)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
