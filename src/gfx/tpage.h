// Texture pages of the game data file: the "TXTR" page blocks read into textures, the
// "TPAG" entries fixed up to name them, and the chunk readers of the pages, the texture
// groups and the embedded images. The entries, their handles and the page table are
// tpage_entry.h's.
#pragma once
#include <cstdint>

#include "gfx/tpage_entry.h"

struct DataImage;
struct Chunk;


// Chunk readers ("TPAG" is only remembered by the chunk pass and fixed up here).
bool TexturePages_Load(const DataImage& image, const Chunk& chunk);
// Frees the page textures and forgets the pages, entries, groups and embedded images
// (before a data file is read again).
void TexturePages_Reset();
// Registers the TXTR, TGIN and EMBI readers and the reset.
void Textures_RegisterChunkLoaders();
