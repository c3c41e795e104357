// Set-up shared by the benchmarks that draw on a real or null device: the window, the
// device ("gl" or "null", offscreen) and one square sprite (32 x 32 unless asked) on a texture page, loaded from
// a data file the way start-up loads it, and their release. A benchmark that runs game code
// adds its objects and code to the same file (`more`), loaded then as the runner loads a
// game: every builtin family registered and the objects prepared.
#pragma once
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "datafile/chunk_sprt.h"
#include "datafile/texture_packer.h"
#include "datafile/writer.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"
#include "gfx/gr_device.h"
#include "gfx/texture.h"
#include "gfx/tpage.h"
#include "platform/os.h"
#include "platform/window.h"
#include "scene/event.h"
#include "scene/object.h"
#include "shell/builtin_families.h"
#include "shell/builtin_variables.h"
#include "shell/chunk_loaders.h"
#include "shell/main_window.h"
#include "shell/shell_service_rows.h"
#include "visual/sprite.h"

namespace benchdevice {

// False when the device could not be made; sprite 0 is the size x size sprite otherwise.
inline bool Bring(const char* driver, int width = 640, int height = 480, int size = 32,
                  const std::function<bool(datafile::DataFileWriter&)>& more = nullptr) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("VX_GPU_DRIVER", driver, 1);
  os::TuneHeap();  // as the runner's start-up does
  g_MainWindowConfig.fromHeader = false;
  Shell_InstallServices();  // the loop's and the window's rows, as a run has them
  if (!Window_Create(width, height)) return false;
  if (!GR_D3D_Init(g_MainWindow.handle, width, height, 0) || !GR_D3D_Device) return false;
  datafile::DataFileWriter w;
  std::vector<uint32_t> px(size_t(size) * size_t(size), 0xFF3366CCu);
  datafile::TexturePacker packer;
  const int a = packer.add(size, size, px.data());
  const std::vector<int> entries = packer.addTo(w);
  datafile::SpriteRecord s = datafile::BitmapSpriteRecord("spr_bench", size, size, {px.data()}, size / 2, size / 2);
  s.frames = {entries[size_t(a)]};
  datafile::AddSprite(w, s);
  ChunkLoader_Clear();
  std::string error;
  if (more) {
    Variable_BuiltIn_Init();
    Runner_RegisterChunkLoaders();
    if (!more(w)) return false;
    GameLoadOptions options;
    options.registerBuiltins = InitTWLFunctions;
    if (!GameData_LoadImage(w.build(), "", &error, options) || !GameData_SecondPass() || !Object_Prepare()) return false;
  } else {
    Textures_RegisterChunkLoaders();
    Sprite_RegisterChunkLoader();
    if (!GameData_LoadImage(w.build(), "", &error) || !GameData_SecondPass()) return false;
  }
  Sprite_InitTextures();
  return Sprite_Exists(0);
}

inline void Drop() {
  Sprite_Shutdown();
  GameData_Free();
  GR_Texture_FreeAll();
  GR_D3D_Final();
  Window_Destroy();
  win::Shutdown();
  unsetenv("VX_GPU_DRIVER");
}

}  // namespace benchdevice
