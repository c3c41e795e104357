// Animated GIF recordings of surfaces: gif_open starts a recording of a fixed size,
// gif_add_surface appends a surface's pixels as a frame (reduced to 256 colours with the
// fixed 3-3-2 palette or the NeuQuant quantiser), gif_save and gif_save_buffer encode the
// whole file with giflib into a grow buffer and then store it through the file sandbox or
// hand the buffer to the caller.
#pragma once
#include <cstdint>

// The fixed palette's entry for a colour.
int32_t Gif_FixedPaletteIndex(uint8_t r, uint8_t g, uint8_t b);

// Puts the recorder into the miscellaneous family's gif_* rows (registered there in their
// order), in the family's step.
void Gif_RegisterBuiltins();

// Forgets every unfinished recording, releasing its buffer (game restart, tests).
void Gif_FreeAll();
