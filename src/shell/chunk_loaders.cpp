/*
 * Gathers the registration calls of the resource subsystems, so that start-up code needs one call
 * and no knowledge of each subsystem's headers.
 */
#include "shell/chunk_loaders.h"

#include "audio/audio.h"
#include "ext/extension.h"
#include "gfx/shader.h"
#include "gfx/tpage.h"
#include "scene/collision_stage.h"
#include "scene/object.h"
#include "scene/path.h"
#include "scene/room.h"
#include "scene/timeline.h"
#include "visual/background.h"
#include "visual/font.h"
#include "visual/sprite.h"

// Registration replaces a tag's reader, so a restarted run registers again safely.
void Runner_RegisterChunkLoaders() {
  Objects_RegisterChunkLoader();
  Rooms_RegisterChunkLoaders();
  Audio_RegisterChunkLoaders();
  Shaders_RegisterChunkLoader();
  Textures_RegisterChunkLoaders();
  Paths_RegisterChunkLoader();
  TimeLines_RegisterChunkLoader();
  Fonts_RegisterChunkLoader();
  Sprite_RegisterChunkLoader();
  Background_RegisterChunkLoader();
  Extension_RegisterChunkLoader();
  // Installs hooks, not a chunk reader; it is done here so that collision is set up by the same
  // call.
  Collision_InstallHooks();
}
