// The random builtins of game code (random, irandom, choose, the seed builtins) and the
// direct entry points the translated game functions call instead of them. The generator
// itself lives in core/random.h; everything here draws from it in a fixed order, so a
// set seed replays the same sequence.
#pragma once
#include <cstdint>

struct RValue;

// Two draws (low word first) make a non-negative 63-bit number, reduced modulo |m| and
// given m's sign: 0 .. m - 1 for m > 0, m + 1 .. 0 for m < 0. m = 0 gives 0 after the
// two draws, so the sequence after it is the same whatever m was.
int64_t Random_Int64(int64_t m);

double Math_Random(double x);                 // [0, x)
double Math_RandomRange(double a, double b);  // between the smaller and the larger
int64_t Math_IRandom(int64_t n);              // 0 .. n inclusive (n .. 0 for negative n)
// result := a copy of one of values[0 .. count); real 0 for no values.
void Math_Choose(RValue* result, int count, RValue** values);

// Seeds from the clock; returns the seed.
uint32_t Random_Randomize();

// Registers random, random_range, irandom, irandom_range, random_use_old_version,
// random_set_seed, random_get_seed, randomize, randomise and choose.
void InitRandomFunctions();
