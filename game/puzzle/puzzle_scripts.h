// The scripts of the puzzle as typed C++ functions: what other game code calls. The
// function table's twl_Script_... entries unbox their arguments and call these.
#pragma once
#include <cstdint>

#include "kit/kit.h"

namespace puzzle {

// Whether difficulty step `step` is on; step 1, the plain puzzle, is on when no other is.
bool StepOn(int32_t step);
// Turns every difficulty step off.
void DisableDistractions();
// A shuffle run's fixed pair of steps for the level being played (endless play keeps the
// player's choice).
void SetShuffleDistractions();

// One `object` entering at a random edge along a lane of the caller's grid and moving
// across: it starts `startoffset` outside the left or top edge or `endoffset` outside the
// right or bottom one, at `speed`, `headstart` steps ahead; the row and column offsets
// shift the lanes. Two or three seeded draws.
void CreateMovingObject(CInstance* self, CInstance* other, int32_t object, double startoffset, double endoffset,
                        double speed, double headstart = 0, double rowoffset = 0, double columnoffset = 0);

// The player's pick at (x, y) judged: verdict 1 is a found faker, anything else a miss.
// Marks the place, scores the round and, outside endless play, saves.
void Judge(CInstance* self, CInstance* other, double x, double y, double verdict);

// Whether the automatic play-through runs.
bool IsAutoplaying();

// The room of a shuffle run's next level (`type` the run's entry room), avoiding the
// current one by one more draw; 0 (the start room) when no level of the pool is open yet.
int32_t ChooseShuffleLevel(CInstance* self, CInstance* other, double type);

}  // namespace puzzle
