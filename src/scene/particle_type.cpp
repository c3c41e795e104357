// The particle type table and the type setters (scene/particle.h).
#include <initializer_list>
#include <memory>
#include <vector>

#include "scene/particle.h"

namespace {

// The index into this vector is the type id the functions below take, and a null entry marks a
// destroyed type. Each type has its own heap allocation, so a pointer from ParticleType_Get stays
// good when the vector grows and moves its entries.
std::vector<std::unique_ptr<CParticleType>>& Types() {
  static std::vector<std::unique_ptr<CParticleType>> types;
  return types;
}

}  // namespace

CParticleType* ParticleType_Get(int32_t t) {
  auto& types = Types();
  // The sign test must come before the cast, since a negative id would turn into a huge index. An
  // id past the end and an emptied slot both give null, which is how the setters below come to
  // ignore unknown ids silently.
  return t >= 0 && size_t(t) < types.size() ? types[size_t(t)].get() : nullptr;
}

bool ParticleType_Exists(int32_t t) { return ParticleType_Get(t) != nullptr; }

int32_t ParticleType_Create() {
  auto& types = Types();
  // Takes the lowest empty slot before growing the table: with 0 and 2 in use and 1 destroyed, the
  // new type gets id 1. An id kept after its type was destroyed can therefore come to mean a
  // different type.
  size_t slot = 0;
  while (slot < types.size() && types[slot]) ++slot;
  if (slot == types.size()) types.emplace_back();
  types[slot] = std::make_unique<CParticleType>();
  return int32_t(slot);
}

void ParticleType_Destroy(int32_t t) {
  if (!ParticleType_Exists(t)) return;
  // Only the object goes; the slot stays as null, so the ids of later types don't shift.
  Types()[size_t(t)].reset();
}

void ParticleType_Clear(int32_t t) {
  CParticleType* p = ParticleType_Get(t);
  if (!p) return;
  // The last three colour values and the blend flag outlive a clear.
  const int32_t kept[3] = {p->colour[3], p->colour[4], p->colour[5]};
  // Like the colours, the flag has to be copied out before the whole object is overwritten with
  // defaults. The overwrite happens in place, so the id and pointers to the type remain valid.
  const bool additive = p->additive;
  *p = CParticleType{};
  for (int k = 0; k < 3; ++k) p->colour[3 + k] = kept[k];
  p->additive = additive;
}

void ParticleType_FreeAll() {
  // Emptying the vector itself, unlike a destroy, makes ids start again from 0.
  Types().clear();
  Types().shrink_to_fit();
  Effect_ForgetTypes();
}

int32_t ParticleType_CountLoaded() {
  int32_t n = 0;
  // Counts filled slots rather than table size: three types created and one destroyed gives 2.
  for (const auto& t : Types()) n += t ? 1 : 0;
  return n;
}

void ParticleType_Shape(int32_t t, int32_t shape) {
  if (CParticleType* p = ParticleType_Get(t)) {
    p->shape = shape;
    // Choosing a shape drops the sprite, while ParticleType_Sprite leaves the shape alone, so the
    // order of the two calls matters.
    p->sprite = -1;
  }
}

void ParticleType_Sprite(int32_t t, int32_t sprite, bool animate, bool stretch, bool random) {
  if (CParticleType* p = ParticleType_Get(t)) {
    p->sprite = sprite;
    p->animate = animate;
    p->stretch = stretch;
    p->random = random;
  }
}

void ParticleType_Size(int32_t t, float min, float max, float increment, float wiggle) {
  if (CParticleType* p = ParticleType_Get(t)) p->size = {min, max, increment, wiggle};
}

void ParticleType_Scale(int32_t t, float x, float y) {
  if (CParticleType* p = ParticleType_Get(t)) {
    p->xscale = x;
    p->yscale = y;
  }
}

void ParticleType_Life(int32_t t, int32_t min, int32_t max) {
  if (CParticleType* p = ParticleType_Get(t)) {
    p->lifeMin = min;
    p->lifeMax = max;
  }
}

void ParticleType_Speed(int32_t t, float min, float max, float increment, float wiggle) {
  if (CParticleType* p = ParticleType_Get(t)) p->speed = {min, max, increment, wiggle};
}

void ParticleType_Direction(int32_t t, float min, float max, float increment, float wiggle) {
  if (CParticleType* p = ParticleType_Get(t)) p->direction = {min, max, increment, wiggle};
}

void ParticleType_Gravity(int32_t t, float amount, float direction) {
  if (CParticleType* p = ParticleType_Get(t)) {
    p->gravityAmount = amount;
    p->gravityDirection = direction;
  }
}

void ParticleType_Orientation(int32_t t, float min, float max, float increment, float wiggle, bool relative) {
  if (CParticleType* p = ParticleType_Get(t)) {
    p->orientation = {min, max, increment, wiggle};
    p->orientationRelative = relative;
  }
}

void ParticleType_Step(int32_t t, int32_t number, int32_t type) {
  if (CParticleType* p = ParticleType_Get(t)) {
    // The type id is stored without a lookup, so it may name a type that is created later.
    p->stepNumber = number;
    p->stepType = type;
  }
}

void ParticleType_Death(int32_t t, int32_t number, int32_t type) {
  if (CParticleType* p = ParticleType_Get(t)) {
    p->deathNumber = number;
    p->deathType = type;
  }
}

namespace {

void SetColours(int32_t t, int32_t mode, std::initializer_list<int32_t> values) {
  CParticleType* p = ParticleType_Get(t);
  if (!p) return;
  p->colourMode = mode;
  int k = 0;
  // Writes only as many entries as the mode supplies and leaves the rest as they were: a
  // one-colour call after an RGB one changes colour[0] and keeps colour[1] to colour[5]. No caller
  // passes more than six values.
  for (int32_t v : values) p->colour[k++] = v;
}

}  // namespace

void ParticleType_Colour1(int32_t t, int32_t c1) { SetColours(t, 0, {c1}); }
void ParticleType_Colour2(int32_t t, int32_t c1, int32_t c2) { SetColours(t, 1, {c1, c2}); }
void ParticleType_Colour3(int32_t t, int32_t c1, int32_t c2, int32_t c3) { SetColours(t, 2, {c1, c2, c3}); }
void ParticleType_ColourRGB(int32_t t, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax) {
  SetColours(t, 3, {rmin, rmax, gmin, gmax, bmin, bmax});
}
void ParticleType_ColourHSV(int32_t t, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax) {
  SetColours(t, 4, {hmin, hmax, smin, smax, vmin, vmax});
}
// Stores the same two values as ParticleType_Colour2; only the mode number tells them apart.
void ParticleType_ColourMix(int32_t t, int32_t c1, int32_t c2) { SetColours(t, 5, {c1, c2}); }

void ParticleType_Alpha1(int32_t t, float a) { ParticleType_Alpha3(t, a, a, a); }
// The middle value is the mean of the ends, so 1 and 0 become 1, 0.5, 0.
void ParticleType_Alpha2(int32_t t, float a1, float a2) { ParticleType_Alpha3(t, a1, (a1 + a2) * 0.5f, a2); }
void ParticleType_Alpha3(int32_t t, float a1, float a2, float a3) {
  if (CParticleType* p = ParticleType_Get(t)) {
    p->alpha1 = a1;
    p->alpha2 = a2;
    p->alpha3 = a3;
  }
}

void ParticleType_Blend(int32_t t, bool additive) {
  // ParticleType_Clear keeps this flag, so going back to normal blending takes a call with false.
  if (CParticleType* p = ParticleType_Get(t)) p->additive = additive;
}
