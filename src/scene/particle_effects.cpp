// The built-in effects: twelve ready-made particle effects in three sizes, drawn by two
// private systems above and below everything else (scene/particle.h). Each effect sets
// its private type anew and makes its particles in the effect's colour; speeds and
// increments scale with the speed factor and lifetimes with its inverse, so effects keep
// their look at frame rates above 30.
#include <cmath>
#include <cstdint>

#include "core/random.h"
#include "core/run_state.h"
#include "scene/current_room.h"
#include "scene/layer.h"
#include "scene/particle.h"
#include "scene/room.h"

namespace {

// Plays ready-made effects by configuring private particle types and spawning them into one of two
// private systems. Effect_Create first runs Init, which makes missing systems and types, then
// packs position, colour, size and speed factor into a Context and dispatches on the kind. The
// kind numbers arrive from callers as plain integers and also feed the arithmetic in FirstType, so
// the order of this enum must not change. Types are shared between effects of the same kind and
// size, and live particles go on reading them, so a new effect also alters those still in flight.
enum EffectKind {
  kExplosion, kRing, kEllipse, kFirework, kSmoke, kSmokeUp, kStar, kSpark, kFlare, kCloud, kRain, kSnow,
};

// The 35 private types: explosion 2 x 3, then three sizes of each kind up to cloud, then
// one each for rain and snow.
constexpr int kTypeCount = 35;
// Type ids, meaningful only while g_typesMade is true; Init fills the whole table at once.
int32_t g_types[kTypeCount];
bool g_typesMade = false;
// -1 stands for "not made yet" and fails ParticleSystem_Exists, which makes Init create the
// system.
int32_t g_below = -1, g_above = -1;

// The first private type of a kind; sizes follow it (explosion: 3 first types, then 3
// second types).
int FirstType(int kind) {
  if (kind == kExplosion) return 0;
  // Ring gives 6 and cloud, kind 9, gives 6 + 8 * 3 = 30, so cloud's sizes use 30 to 32 and rain
  // follows at 33.
  if (kind <= kCloud) return 6 + (kind - 1) * 3;
  return kind == kRain ? 33 : 34;
}

// 0 small, 1 medium, 2 large.
int SizeIndex(int32_t size) { return size == 0 ? 0 : size == 2 ? 2 : 1; }

bool LayersOn() { return Layer_InUse(); }

// Runs before each effect. Systems are checked one by one because either may have been destroyed
// since; the types rely on the flag alone.
void Init() {
  if (!ParticleSystem_Exists(g_below)) {
    g_below = ParticleSystem_Create(-1, true);
    // Depth queries go from the largest value down, so the larger depth comes first and ends up
    // behind the rest.
    ParticleSystem_SetDepth(g_below, LayersOn() ? 50.0f : 100000.0f);
  }
  if (!ParticleSystem_Exists(g_above)) {
    g_above = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(g_above, LayersOn() ? -15000.0f : -100000.0f);
  }
  if (!g_typesMade) {
    for (int32_t& t : g_types) t = ParticleType_Create();
    g_typesMade = true;
  }
}

// Lifetimes in steps: v / e rounded to the nearest, ties to even.
int32_t L(double v, float e) { return int32_t(std::nearbyint(v / double(e))); }

// What one effect call hands to its maker. The size is already an index into the three-entry
// tables, so makers use it unchecked.
struct Context {
  int32_t system;
  float x, y;
  uint32_t colour;
  int size;  // 0..2
  float e;
};

// The effect's colour replaces the one the type would have given.
void Make(const Context& c, int32_t type, int32_t n) {
  ParticleSystem_CreateParticlesColour(c.system, c.x, c.y, type, c.colour, n);
}

void Explosion(const Context& c) {
  static const float kSize[] = {0.1f, 0.3f, 0.4f}, kSizeInc[] = {0.05f, 0.1f, 0.2f};
  static const float kSpeed[] = {2, 4, 7}, kSpeedInc[] = {-0.1f, -0.18f, -0.2f};
  static const int kLifeMin[] = {10, 12, 15}, kLifeMax[] = {15, 17, 20};
  static const float kSize2Inc[] = {0.1f, 0.2f, 0.4f};
  static const int kLife2[] = {15, 17, 20};
  const int k = c.size;
  const float e = c.e;
  // The medium explosion, k = 1, uses types 1 and 4.
  const int32_t first = g_types[k], second = g_types[3 + k];
  ParticleType_Shape(first, 10);
  ParticleType_Orientation(first, 0, 360, 0, 0, false);
  ParticleType_Direction(first, 0, 360, 0, 0);
  ParticleType_Alpha2(first, 0.6f, 0);
  ParticleType_Size(first, kSize[k], kSize[k], kSizeInc[k] * e, 0);
  ParticleType_Speed(first, kSpeed[k] * e, kSpeed[k] * e, kSpeedInc[k] * e, 0);
  // Speed is multiplied by e and life divided by it: at e = 0.5 a life of 10 to 15 becomes 20 to
  // 30 steps at half the speed, which covers the same distance.
  ParticleType_Life(first, L(kLifeMin[k], e), L(kLifeMax[k], e));
  Make(c, first, 20);
  ParticleType_Shape(second, 10);
  ParticleType_Orientation(second, 0, 360, 0, 0, false);
  ParticleType_Alpha2(second, 0.8f, 0);
  ParticleType_Size(second, kSize[k], kSize[k], kSize2Inc[k] * e, 0);
  ParticleType_Life(second, L(kLife2[k], e), L(kLife2[k], e));
  // Colour 0, not the effect's colour: one black particle that grows twice as fast as the twenty
  // coloured ones.
  ParticleSystem_CreateParticlesColour(c.system, c.x, c.y, second, 0, 1);
}

void RingOrEllipse(const Context& c, bool ellipse) {
  static const float kRingInc[] = {0.15f, 0.25f, 0.4f}, kEllipseInc[] = {0.2f, 0.35f, 0.6f};
  static const int kLifeMin[] = {10, 13, 18}, kLifeMax[] = {12, 15, 20};
  const int k = c.size;
  const int32_t t = g_types[FirstType(ellipse ? kEllipse : kRing) + k];
  ParticleType_Shape(t, 6);
  ParticleType_Alpha2(t, 1, 0);
  ParticleType_Size(t, 0, 0, (ellipse ? kEllipseInc[k] : kRingInc[k]) * c.e, 0);
  // Ring and ellipse have separate types, so this squash to half height never reaches a ring.
  if (ellipse) ParticleType_Scale(t, 1, 0.5f);
  ParticleType_Life(t, L(kLifeMin[k], c.e), L(kLifeMax[k], c.e));
  Make(c, t, 1);
}

void Firework(const Context& c) {
  static const int kCount[] = {75, 150, 250};
  static const float kSpeedMax[] = {3, 6, 8}, kGravity[] = {0.1f, 0.15f, 0.17f};
  static const int kLifeMin[] = {15, 20, 30}, kLifeMax[] = {25, 30, 40};
  const int k = c.size;
  const float e = c.e;
  // One type serves every size.
  const int32_t t = g_types[FirstType(kFirework) + 1];
  ParticleType_Shape(t, 8);
  ParticleType_Size(t, 0.1f, 0.2f, 0, 0);
  ParticleType_Direction(t, 0, 360, 0, 0);
  ParticleType_Alpha2(t, 1, 0.4f);
  ParticleType_Speed(t, 0.5f * e, kSpeedMax[k] * e, 0, 0);
  // Direction 270 pulls down the screen. Gravity is read from the type at each move, so a firework
  // of another size changes the fall of sparks already flying.
  ParticleType_Gravity(t, kGravity[k] * e, 270);
  ParticleType_Life(t, L(kLifeMin[k], e), L(kLifeMax[k], e));
  Make(c, t, kCount[k]);
}

void Smoke(const Context& c, bool up) {
  static const int kCount[] = {6, 11, 16}, kSpread[] = {10, 30, 60};
  static const float kSizeMin[] = {0.2f, 0.4f, 0.4f}, kSizeMax[] = {0.4f, 0.7f, 1.0f};
  static const int kLife[] = {25, 30, 50};
  static const float kSpeedMin[] = {3, 5, 6}, kSpeedMax[] = {4, 6, 7};
  const int k = c.size;
  const float e = c.e;
  const int32_t t = g_types[FirstType(up ? kSmokeUp : kSmoke) + k];
  ParticleType_Shape(t, 10);
  ParticleType_Alpha2(t, 0.4f, 0);
  ParticleType_Size(t, kSizeMin[k], kSizeMax[k], -0.01f * e, 0);
  ParticleType_Life(t, L(kLife[k], e), L(kLife[k], e));
  if (up) {
    ParticleType_Direction(t, 90, 90, 0, 0);
    ParticleType_Speed(t, kSpeedMin[k] * e, kSpeedMax[k] * e, 0, 0);
  }
  // Centres the offsets: with a spread of 30, a draw of 0 gives -15 and a draw of 29 gives 14.
  const int32_t half = kSpread[k] / 2;
  for (int n = 0; n < kCount[k]; ++n) {
    const int32_t oy = int32_t(Random_Int(kSpread[k])) - half;
    const int32_t ox = int32_t(Random_Int(kSpread[k])) - half;
    // Spawned one at a time because a single call puts its whole count on one point.
    ParticleSystem_CreateParticlesColour(c.system, c.x + float(ox), c.y + float(oy), t, c.colour, 1);
  }
}

// Star, spark and flare: one shrinking particle.
void Glint(const Context& c, int kind) {
  static const float kSize[] = {0.4f, 0.75f, 1.2f}, kInc[] = {-0.02f, -0.03f, -0.04f};
  static const int kLife[] = {20, 25, 30};
  const int k = c.size;
  const int32_t t = g_types[FirstType(kind) + k];
  ParticleType_Shape(t, kind == kStar ? 4 : kind == kSpark ? 9 : 8);
  ParticleType_Orientation(t, 0, 360, 0, 0, false);
  // The small star's range is given upside down, so every star starts at its minimum.
  const float max = kind == kStar && k == 0 ? 0.3f : kSize[k];
  // The shrink is matched to the lifetime: 0.4 - 20 * 0.02, 0.75 - 25 * 0.03 and 1.2 - 30 * 0.04
  // are all zero, so the glint vanishes as it dies. Changing one table means changing the other.
  ParticleType_Size(t, kSize[k], max, kInc[k] * c.e, 0);
  ParticleType_Life(t, L(kLife[k], c.e), L(kLife[k], c.e));
  Make(c, t, 1);
}

void Cloud(const Context& c) {
  static const float kSize[] = {2, 4, 8};
  const int32_t t = g_types[FirstType(kCloud) + c.size];
  ParticleType_Shape(t, 10);
  ParticleType_Scale(t, 1, 0.5f);
  // Fades in to 0.3 at half life, then out again.
  ParticleType_Alpha3(t, 0, 0.3f, 0);
  ParticleType_Life(t, L(100, c.e), L(100, c.e));
  ParticleType_Size(t, kSize[c.size], kSize[c.size], 0, 0);
  Make(c, t, 1);
}

// Rain and snow fall over the whole current room from above its top edge.
void Weather(const Context& c, bool snow) {
  static const int kRain[] = {2, 5, 9}, kSnow[] = {1, 3, 7};
  const float e = c.e;
  const float width = float(Room_Width()), height = float(Room_Height());
  const int32_t t = g_types[snow ? 34 : 33];
  if (snow) {
    ParticleType_Shape(t, 13);
    ParticleType_Size(t, 0.1f, 0.25f, 0, 0);
    ParticleType_Alpha1(t, 0.6f);
    ParticleType_Orientation(t, 0, 360, 0, 0, false);
    ParticleType_Speed(t, 2.5f * e, 3.0f * e, 0, 0);
    ParticleType_Direction(t, 240, 300, 0, 20);
    // A room 480 high gives 240 steps at e = 1, a path of about 600 to 720 pixels, enough to cross
    // it.
    const int32_t life = L(double(height) * 0.5, e);
    ParticleType_Life(t, life, life);
  } else {
    ParticleType_Shape(t, 3);
    ParticleType_Size(t, 0.2f, 0.3f, 0, 0);
    // Relative orientation adds the direction of travel, so the streak lies along its fall.
    ParticleType_Orientation(t, 0, 0, 0, 0, true);
    ParticleType_Speed(t, 7 * e, 7 * e, 0, 0);
    ParticleType_Direction(t, 260, 260, 0, 0);
    ParticleType_Alpha1(t, 0.4f);
    const int32_t life = L(double(height) * 0.2, e);
    ParticleType_Life(t, life, life);
  }
  const int count = snow ? kSnow[c.size] : kRain[c.size];
  for (int n = 0; n < count; ++n) {
    const float y = float(Random_Real(20.0)) - 30.0f;
    // The range is 1.2 room widths. For a width of 1000 rain starts between 0 and 1200, which
    // makes up for its drift to the left, and snow between -60 and 1140.
    const float x = float(Random_Real(1.0)) * 1.2f * width - (snow ? 60.0f : 0.0f);
    ParticleSystem_CreateParticlesColour(c.system, x, y, t, c.colour, 1);
  }
}

}  // namespace

float Effect_SpeedFactor() {
  int32_t target = 0;
  if (LayersOn()) {
    target = int32_t(g_GameClock.GetFPS());
  } else {
    int speed = 0;
    // Without a current speed the target stays 0 and the factor comes out as 1.
    if (Room_CurrentSpeed(speed)) target = speed;
  }
  const int32_t measured = g_FrameTiming.fps;
  if (target <= 30 || measured <= 30) return 1.0f;
  // Target 60 and measured 60 give 30 / 60 = 0.5. Measured 40 makes the ratio 1.5, so the real
  // rate is used instead: 30 / 40 = 0.75.
  return float(target) / float(measured) < 1.2f ? 30.0f / float(target) : 30.0f / float(measured);
}

void Effect_Create(bool above, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
  // Must come before the Context, which copies the system index.
  Init();
  const Context c{above ? g_above : g_below, x, y, colour, SizeIndex(size), Effect_SpeedFactor()};
  switch (kind) {
    case kExplosion: Explosion(c); break;
    case kRing: RingOrEllipse(c, false); break;
    case kEllipse: RingOrEllipse(c, true); break;
    case kFirework: Firework(c); break;
    case kSmoke: Smoke(c, false); break;
    case kSmokeUp: Smoke(c, true); break;
    case kStar:
    case kSpark:
    case kFlare: Glint(c, kind); break;
    case kCloud: Cloud(c); break;
    case kRain: Weather(c, false); break;
    case kSnow: Weather(c, true); break;
    default: break;
  }
}

void Effect_Clear() {
  ParticleSystem_ClearParticles(g_below);
  ParticleSystem_ClearParticles(g_above);
}

// Needed whenever the type table is freed, or g_types would name types that are gone. The old ids
// are simply overwritten by the next Init.
void Effect_ForgetTypes() { g_typesMade = false; }

// ParticleSystem_FreeAll calls this, since an old index could later belong to another system.
void Effect_ForgetSystems() { g_below = g_above = -1; }

int32_t Effect_SystemBelow() { return g_below; }
int32_t Effect_SystemAbove() { return g_above; }
