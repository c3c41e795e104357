/*
 * Holds the live sprite table; until a set replaces it whole, frame counts are -1 and both mask
 * tests answer true, which lets a box hit stand.
 */
#include "core/sprite_lookup.h"

namespace {

constexpr SpriteLookup kDefault = {
    .frameCount = [](int32_t) { return int32_t(-1); },
    .collisionSprite = [](int32_t, CollisionSprite*) { return false; },
    .preciseInstance = [](const PrecisePlace&, const PrecisePlace&) { return true; },
    .preciseShape = [](const PrecisePlace&, int32_t, const int32_t*) { return true; },
};

}  // namespace

SpriteLookup g_SpriteLookup = kDefault;

const SpriteLookup& SpriteLookup_Default() { return kDefault; }
void SpriteLookup_Set(const SpriteLookup& lookup) { g_SpriteLookup = lookup; }
