// Embedded images ("EMBI"): named texture-page entries the runner itself draws (the
// particle shapes and the like).
#pragma once
#include <cstdint>

struct DataImage;
struct Chunk;
struct TexturePageEntry;

struct EmbeddedImage {
  const char* name = nullptr;            // in the file image
  TexturePageEntry* entry = nullptr;     // in the file image; null for none
};

bool EmbeddedImage_Load(const DataImage& image, const Chunk& chunk);
void EmbeddedImage_Clear();
int EmbeddedImage_Count();
EmbeddedImage* EmbeddedImage_Get(int index);
// With `partial` the first entry whose name contains `name`, else the first whose name
// equals it; null for no name or no match.
EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial);
