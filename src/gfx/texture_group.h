// Texture groups ("TGIN"): named sets of texture pages with the sprites, fonts and
// tilesets drawn from them, for the texture-group builtins and the texture debug lines.
#pragma once
#include <cstdint>
#include <vector>

struct DataImage;
struct Chunk;

struct TextureGroup {
  const char* name = nullptr;     // in the file image
  int32_t textureCount = 0;
  int32_t spriteCount = 0;
  int32_t skeletonSpriteCount = 0;
  int32_t fontCount = 0;
  int32_t tilesetCount = 0;
  std::vector<int32_t> textures;  // texture ids (page numbers until the pages are read)
  std::vector<int32_t> sprites, skeletonSprites, fonts, tilesets;  // resource indices
  int32_t listCount = 0;          // how many of `textures` came from the chunk's list
  bool pagesMapped = false;
};


bool TextureGroup_Load(const DataImage& image, const Chunk& chunk);
// Page numbers of every group's chunk list become texture ids (once the pages exist).
void TextureGroup_MapPages();
void TextureGroup_Clear();
int TextureGroup_Count();
TextureGroup* TextureGroup_Get(int index);
// Exact name; null for no name or no match.
TextureGroup* TextureGroup_Find(const char* name);
TextureGroup* TextureGroup_FindByTexture(int textureId);
