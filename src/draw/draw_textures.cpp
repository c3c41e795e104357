// Texture values of the drawing builtins, resolved through the texture table.
#include "draw/draw_textures.h"

#include "gfx/texture.h"
#include "gfx/tpage.h"

DrawTextureRef DrawTexture_Resolve(intptr_t value) {
  DrawTextureRef r;
  int id = -1;
  TexturePageEntry* entry = nullptr;
  if (!GR_Texture_ResolveValue(value, &id, &entry)) {
    r.kind = DrawTextureRef::Illegal;
    return r;
  }
  if (id < 0) return r;
  GRTexture* t = GR_Texture_Get(id);
  if (!t || !t->inUse || !t->texture) {
    r.kind = DrawTextureRef::Illegal;
    return r;
  }
  r.texture = t->texture;
  // The page's device texture may be padded past the image: map against its real size.
  r.pageWidth = t->texelWidth > 0.0f ? 1.0f / t->texelWidth : 1.0f;
  r.pageHeight = t->texelHeight > 0.0f ? 1.0f / t->texelHeight : 1.0f;
  if (entry) {
    r.kind = DrawTextureRef::Entry;
    r.x = entry->x;
    r.y = entry->y;
    r.cropWidth = entry->cropWidth;
    r.cropHeight = entry->cropHeight;
  } else {
    r.kind = DrawTextureRef::Id;
  }
  return r;
}
