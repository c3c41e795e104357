// The texture residency builtins: uploading the device textures of sprites, backgrounds
// and texture groups before they are needed and releasing them. Binds the family's rows
// once per run; the texture and texture-group rows exist only in version-2 games.
#pragma once

// sprite_/background_ prefetch and flush, texture_prefetch/flush/is_ready,
// texturegroup_*, texture_debug_messages (draw/texture_residency_builtins.cpp)
void TextureResidency_RegisterBuiltins();
