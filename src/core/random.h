// The engine's pseudo-random generator (WELL512a): every random builtin and every
// random draw of the game. Seeded with 0 at start-up and at every game start, so a run
// is reproducible until the game reseeds it. Main thread only.
#pragma once
#include <cstdint>

uint32_t Random_SetSeed(uint32_t seed);   // returns seed
uint32_t Random_GetSeed();                // the last seed given to Random_SetSeed
void Random_SetOldVersion(bool old);      // selects the older tempering mask
uint32_t Random_Next();
uint32_t Random_Int(int32_t n);           // 0 .. abs(n) - 1; 0 for n == 0
double Random_Real(double x);             // [0, x)

// The generator's whole state (16 words, the index, the seed), as a saved game keeps it.
struct RandomSnapshot {
  uint32_t words[18];
};
RandomSnapshot Random_GetState();
// False (nothing changed) for an index outside 0..15.
bool Random_SetState(const RandomSnapshot& snapshot);
