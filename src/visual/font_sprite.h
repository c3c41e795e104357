// What a sprite font needs of its sprite: the sprite table's answers. The fonts ask
// through the visual service table's font sprite rows (visual/visual_services.h), which
// start as these and which tests replace.
#pragma once
#include <cstdint>

bool FontSprite_Info(int sprite, int* frames, int* width, int* height, bool* hasPageEntry);
bool FontSprite_FrameExtent(int sprite, int frame, int* left, int* right);
void FontSprite_Draw(int sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha);
void FontSprite_DrawGeneral(int sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                            uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
