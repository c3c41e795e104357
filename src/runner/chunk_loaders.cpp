#include "runner/chunk_loaders.h"

#include "audio/audio.h"
#include "runner/object.h"

// Registration replaces a tag's reader, so a restarted run registers again safely.
void Runner_RegisterChunkLoaders() {
  Objects_RegisterChunkLoader();
  Audio_RegisterChunkLoaders();
}
