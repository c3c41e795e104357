/*
 * Has each subsystem register its readers for the game file's chunks, then lets collision install
 * its hooks. It has to run before the chunks are read, since a tag's reader must be in place when
 * that tag comes up.
 */
#include "runner/chunk_loaders.h"

#include "audio/audio.h"
#include "gfx/shader.h"
#include "gfx/tpage.h"
#include "runner/collision.h"
#include "runner/object.h"
#include "runner/path.h"
#include "runner/room.h"
#include "runner/timeline.h"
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
  Collision_InstallHooks();
}
