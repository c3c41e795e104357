// What the runner calls in the audio code: the chunk readers of the second pass and the
// prepare step. Kept apart from the engine so that the audio tests link without the runner.
#include "audio/audio.h"
#include "audio/sound_legacy.h"
#include "core/run_state.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_options.h"

namespace {

// The options chunk (read before the sound chunks) chooses between the audio system and
// the legacy sound layer.
bool AudioSystemSelected() {
  Audio_SetEnabled(g_GameOptions.audioSystem);
  return Audio_IsEnabled();
}

bool ReadSond(const DataImage& image, const Chunk& chunk) {
  if (!AudioSystemSelected()) return Sound_Init(image.data + chunk.offset, chunk.size, image.data, image.size);
  return Audio_Load(image.data + chunk.offset, chunk.size, image.data, image.size);
}

bool ReadAgrp(const DataImage& image, const Chunk& chunk) {
  if (!AudioSystemSelected()) return true;
  return AudioGroup_Load(image.data + chunk.offset, chunk.size, image.data, image.size);
}

bool ReadAudo(const DataImage& image, const Chunk& chunk) {
  if (!AudioSystemSelected()) return Wave_Init(image.data + chunk.offset, chunk.size, image.data, image.size);
  return Audio_WAVs(image.data + chunk.offset, chunk.size, image.data, image.size, 0);
}

}  // namespace

// Registers the readers of SOND, AGRP and AUDO with the second chunk pass.
void Audio_RegisterChunkLoaders() {
  ChunkLoader_Register(ChunkTag("SOND"), ReadSond);
  ChunkLoader_Register(ChunkTag("AGRP"), ReadAgrp);
  ChunkLoader_Register(ChunkTag("AUDO"), ReadAudo);
}

// The prepare step's sound start: opens the AL device once for both sound systems, starts
// the audio system and makes the buffers of audio group 0.
bool Sound_Prepare() {
  AudioSystemSelected();
  Audio_SetNoAudio(g_Options.noAudio);
  Sound_Start();
  if (!Audio_IsEnabled()) Sound_PrepareAll();
  Audio_PrepareSounds();
  return true;
}
