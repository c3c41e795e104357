// What a texture value handed to the drawing builtins names: nothing, a texture id or a
// texture-page entry. Texture values are checked handles: one that names neither a live
// texture nor a live page entry is illegal, never dereferenced.
#pragma once
#include <cstdint>

struct D3DTexture;

struct DrawTextureRef {
  enum Kind { None, Id, Entry, Illegal } kind = None;
  D3DTexture* texture = nullptr;       // the device texture (the page's for an entry)
  float pageWidth = 1.0f, pageHeight = 1.0f;
  // An entry's rectangle on its page and its size in the full image.
  int x = 0, y = 0, cropWidth = 0, cropHeight = 0;
};

DrawTextureRef DrawTexture_Resolve(intptr_t value);
