/*
 * Keeps one process-wide generator whose sixteen words are filled from a seed and then stepped by
 * each draw. Integer and real draws both go through Random_Next, so they share a single sequence.
 * The mask is separate from the seed and snapshots: neither reseeding nor restoring a state
 * changes it.
 */
#include "core/random.h"

namespace {

struct RandomState {
  uint32_t state[16];
  uint32_t index;
  uint32_t seed;
  uint32_t mask;
};

constexpr void Seed(RandomState& r, uint32_t seed) {
  r.seed = seed;
  uint32_t x = seed;
  for (uint32_t& word : r.state) {
    // Each word is the shifted result of the previous one. Seed 0 gives 2531011 >> 16 = 38 as the
    // first word.
    int32_t lcg = int32_t(x * 214013u + 2531011u);
    x = uint32_t(lcg >> 16) & 0x7FFFFFFFu;
    word = x;
  }
  r.index = 0;
}

constexpr RandomState SeededWithZero() {
  RandomState r{};
  r.mask = 0xDA442D24u;
  Seed(r, 0);
  return r;
}

// Seeded with 0 at compile time, so even a static initialiser elsewhere draws from it.
constinit RandomState g_random = SeededWithZero();

}  // namespace

uint32_t Random_SetSeed(uint32_t seed) {
  Seed(g_random, seed);
  return seed;
}

uint32_t Random_GetSeed() { return g_random.seed; }

void Random_SetOldVersion(bool old) { g_random.mask = old ? 0xDA442D20u : 0xDA442D24u; }

uint32_t Random_Next() {
  uint32_t* st = g_random.state;
  uint32_t i = g_random.index;
  uint32_t a = st[i];
  uint32_t c = st[(i + 13) & 15];
  uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = st[(i + 9) & 15];
  c ^= c >> 11;
  uint32_t d = b ^ c;
  st[i] = d;
  // Steps the index back by one, wrapping 0 to 15.
  i = (i + 15) & 15;
  a = st[i];
  st[i] = a ^ b ^ c ^ (a << 2) ^ (b << 18) ^ (c << 28) ^ ((d << 5) & g_random.mask);
  g_random.index = i;
  return st[i];
}

uint32_t Random_Int(int32_t n) {
  // Returns without a draw, so the sequence does not advance.
  if (n == 0) return 0;
  // Unsigned negation also handles the lowest int32, whose magnitude is 2147483648.
  uint32_t m = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  return Random_Next() % m;
}

double Random_Real(double x) { return double(Random_Next()) * (1.0 / 4294967296.0) * x; }

RandomSnapshot Random_GetState() {
  RandomSnapshot s{};
  for (int i = 0; i < 16; ++i) s.words[i] = g_random.state[i];
  s.words[16] = g_random.index;
  s.words[17] = g_random.seed;
  return s;
}

bool Random_SetState(const RandomSnapshot& s) {
  // Random_Next uses the stored index unmasked, so it is checked before anything is written.
  if (s.words[16] > 15) return false;
  for (int i = 0; i < 16; ++i) g_random.state[i] = s.words[i];
  g_random.index = s.words[16];
  g_random.seed = s.words[17];
  return true;
}
