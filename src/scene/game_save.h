// Saved games: game_save writes the running game's state (the game-wide values, the
// globals, the cameras, every live room with its backgrounds, views, tiles, layers and
// instances, the virtual keys and the random generator) into a file of the save area or a
// binary buffer; game_load and game_load_buffer queue such a state, applied at the start
// of the next frame.
//
// The file is written atomically. Before a queued state is applied, the whole of it is
// checked against the bytes present (every count, size and text end): a cut or forged
// file is refused whole and the game keeps running as it was. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

class IBuffer;

bool GameSave_ToFile(const char* name);  // false when nothing could be written
bool GameSave_ToBuffer(int32_t buffer);  // false for a missing buffer
// Writes the save into the buffer at its position.
void GameSave_Write(IBuffer* buffer);

void GameLoad_FromFile(const char* name);
bool GameLoad_Queue(int32_t buffer);
bool GameLoad_Queued();
// The frame start: applies a queued state when there is one. False when there was none or
// it was refused.
bool GameLoad_Perform();
void GameLoad_FreePending();  // shutdown: a queued file's bytes

// Whether `size` bytes hold one whole saved game this game can take, every count and size
// inside them and nothing after the last block.
bool GameSave_Check(const uint8_t* data, size_t size);
