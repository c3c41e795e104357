// The room distractions a room start lays over a level: the Ultimate Shuffle's one per
// level, and the automatic play-through's one per round.
#pragma once
#include <cstdint>

class CInstance;

namespace puzzle {

// Room distraction kinds, as the room start numbers them.
enum RoomDistraction : int32_t {
  kDistractionRings = 1,     // rings gliding along a path, on a layer of their own
  kDistractionOrb = 2,       // an orb covering the pointer
  kDistractionFlashlight = 3,  // darkness but for a moving spot, on a layer of its own
  kDistractionBars = 4,      // slowly scrolling bars (they make their own layer)
  kDistractionSwitcher = 5,  // the step switcher, which flips a difficulty step now and then
};

// Creates the distraction of `kind` in the current room; any other kind creates nothing.
// Rings replace the room's own rings, `rings` of them.
void CreateRoomDistraction(CInstance* self, CInstance* other, int32_t kind, int rings = 2);

}  // namespace puzzle
