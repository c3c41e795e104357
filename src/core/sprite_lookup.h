// What instances ask of the sprites: frame counts, collision masks and the mask tests.
// The sprite table fills it (Sprite_RegisterChunkLoader).
//
// A missing entry: no sprite exists. Each default gives the answer noted beside its row.
#pragma once
#include <cstdint>

struct CollisionSprite;
struct PrecisePlace;

struct SpriteLookup {
  int32_t (*frameCount)(int32_t sprite);  // -1 for a sprite that does not exist
  bool (*collisionSprite)(int32_t sprite, CollisionSprite* out);  // false
  // The mask tests: a placed sprite against another (true: the box answer stands),
  // and against a shape of `PreciseShape` with coordinates c (true).
  bool (*preciseInstance)(const PrecisePlace& a, const PrecisePlace& b);
  bool (*preciseShape)(const PrecisePlace& place, int32_t shape, const int32_t c[4]);
};

extern SpriteLookup g_SpriteLookup;  // the live contract
const SpriteLookup& SpriteLookup_Default();
void SpriteLookup_Set(const SpriteLookup& lookup);
