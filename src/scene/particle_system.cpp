// The particle system table, particle creation, the per-step update, emitters and the
// binding of systems to room layers (scene/particle.h).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/profiler.h"
#include "core/error.h"
#include "core/random.h"
#include "gfx/draw_colour.h"
#include "scene/layer.h"
#include "scene/layer_internal.h"
#include "scene/particle.h"
#include "scene/pending.h"
#include "scene/room.h"

namespace {

// Owns the particle systems and runs their simulation. A system is named by its slot in this
// table; a destroyed one leaves a null slot that a later creation may reuse, and the unique_ptr
// keeps a system's address fixed while the table grows. An update ages and spawns particles, moves
// them, refreshes size, colour and alpha, and lastly lets streaming emitters burst. With layers in
// use a system also holds at most one layer element, whose id it records; ParticleSystem_RoomEnd
// removes these and remembers layer names, and ParticleSystem_RoomStart puts the surviving systems
// back.
std::vector<std::unique_ptr<CParticleSystem>>& Systems() {
  static std::vector<std::unique_ptr<CParticleSystem>> systems;
  return systems;
}

// The layer each system was on at the last room end, by system index ("" for none).
std::vector<std::string>& SavedLayerNames() {
  // Carries information from ParticleSystem_RoomEnd to the next ParticleSystem_RoomStart, which
  // empties it.
  static std::vector<std::string> names;
  return names;
}

constexpr float kDegToRad = 3.1415927f / 180.0f;

bool LayersOn() { return Layer_InUse(); }

float R1() { return float(Random_Real(1.0)); }

// a when b - a is not above 0, else uniform in [a, b), in single precision.
float RandomIn(float a, float b) {
  const float range = b - a;
  // An empty or reversed range takes no random number, so giving a type a real range also shifts
  // the random sequence for what follows.
  return range > 0.0f ? a + R1() * range : a;
}

float RandomIn(const ParticleRange& r) { return RandomIn(r.min, r.max); }

// A colour channel drawn from its range, truncated (kept inside the integers).
int32_t RandomChannel(int32_t min, int32_t max) {
  // A float outside the int32_t range has no defined conversion. 2147483520 is the largest float
  // below 2^31, so the clamped value always fits.
  return int32_t(std::clamp(RandomIn(float(min), float(max)), -2147483520.0f, 2147483520.0f));
}

// Sets the colour at birth. Modes 1 and 2 begin at their first colour and are blended on by
// UpdateColourAlpha; modes 3 to 5 make a random choice that normally holds for life.
void InitColour(CParticle& p, const CParticleType& t) {
  switch (t.colourMode) {
    case 0:
    case 1:
    case 2: p.colour = uint32_t(t.colour[0]); break;
    case 3: {
      // The mask wraps instead of clamping: a channel of 300 becomes 44. Mode 4 below clamps, so
      // there 300 becomes 255.
      const uint32_t r = uint32_t(RandomChannel(t.colour[0], t.colour[1])) & 0xFF;
      const uint32_t g = uint32_t(RandomChannel(t.colour[2], t.colour[3])) & 0xFF;
      const uint32_t b = uint32_t(RandomChannel(t.colour[4], t.colour[5])) & 0xFF;
      // Red is the lowest byte.
      p.colour = b << 16 | g << 8 | r;
      break;
    }
    case 4: {
      const float h = float(std::clamp(RandomChannel(t.colour[0], t.colour[1]), 0, 255));
      const float s = float(std::clamp(RandomChannel(t.colour[2], t.colour[3]), 0, 255));
      const float v = float(std::clamp(RandomChannel(t.colour[4], t.colour[5]), 0, 255));
      p.colour = Colour_FromHSVTriple(Colour_MakeHSVTriple(h, s, v));
      break;
    }
    case 5: p.colour = Colour_Merge(uint32_t(t.colour[0]), uint32_t(t.colour[1]), R1()); break;
    default: p.colour = 0; break;
  }
}

void InitParticle(CParticle& p, const CParticleType& t, int32_t type, float x, float y) {
  p = CParticle{};
  p.alive = true;
  p.type = type;
  p.x = p.xprevious = x;
  p.y = p.yprevious = y;
  p.age = 0;
  // The random draws from here down happen in a fixed order; rearranging them gives different
  // particles for the same random seed.
  p.speed = RandomIn(t.speed);
  p.direction = RandomIn(t.direction);
  p.orientation = RandomIn(t.orientation);
  // Truncated, so a draw of 14.9 lives 14 steps. A life of 0 or less ends at the first update.
  p.life = int32_t(RandomIn(float(t.lifeMin), float(t.lifeMax)));
  InitColour(p, t);
  p.alpha = t.alpha1;
  p.size = RandomIn(t.size);
  p.frameStart = t.random ? int32_t(Random_Int(10000)) : 0;
  // Shifts the phase of the wiggle waves so that particles born together do not sway in step.
  p.seed = int32_t(Random_Int(100000));
}

// A count of spawned particles: a negative one is one particle with a chance of 1 in |n|.
int32_t SpawnCount(int32_t n) {
  if (n >= 0) return n;
  // For n = -4 the product lies between 0 and 4 and truncates to 0 when the draw is below 0.25.
  // Negating as a double avoids overflow for the smallest integer.
  return int32_t(R1() * float(-double(n))) == 0 ? 1 : 0;
}

// A triangle wave in -1..1 of period m over the integer phase p.
float Wave(int32_t p, int32_t m) {
  // With m = 24 the phases 0, 6, 12 and 18 give -1, 0, 1 and 0. The phase must not be negative, or
  // the result drops below -1.
  const float t = float(p % m) / (float(m) / 4.0f);
  return (t > 2.0f ? 4.0f - t : t) - 1.0f;
}

void AgeAndSpawn(int32_t s, CParticleSystem& ps) {
  // Only the particles there when the pass starts are visited: types that spawn each
  // other would otherwise make the pass endless.
  const size_t start = ps.particles.size();
  for (size_t i = 0; i < start; ++i) {
    // This reference is good only until something is spawned: ParticleSystem_CreateParticles
    // appends to the same vector and may move its storage. That is why type and position are
    // copied out below and alive is set before the call.
    CParticle& p = ps.particles[i];
    ++p.age;
    const int32_t type = p.type;
    const float x = p.x, y = p.y;
    const CParticleType* t = ParticleType_Get(type);
    // Age was already raised, so a particle with life 1 dies in its first update.
    if (p.age >= p.life) {
      p.alive = false;
      if (t) {
        // A dying particle may spawn its own type; the newcomers lie beyond start and wait for the
        // next update.
        const int32_t n = SpawnCount(t->deathNumber);
        if (n > 0) ParticleSystem_CreateParticles(s, x, y, t->deathType, n);
      }
      continue;
    }
    // A particle whose type was deleted still ages and dies but spawns nothing.
    if (!t) continue;
    const int32_t n = SpawnCount(t->stepNumber);
    if (n <= 0) continue;
    // Spawning itself each step would multiply the type without end, so this is reported and
    // skipped. The particle itself lives on.
    if (t->stepType == type) {
      Error_Report("Error: a particle cannot spawn another of the same type", false);
      continue;
    }
    ParticleSystem_CreateParticles(s, x, y, t->stepType, n);
  }
  auto& v = ps.particles;
  // Keeps the survivors in order of creation, which drawing from old to new or the reverse depends
  // on.
  v.erase(std::remove_if(v.begin(), v.end(), [](const CParticle& p) { return !p.alive; }), v.end());
}

// The direction in degrees (0 right, counter-clockwise, y down) of the velocity (vx, vy).
float VectorToDirection(float vx, float vy) {
  float direction;
  if (vx == 0.0f) {
    direction = vy > 0.0f ? 270.0f : 90.0f;
  } else {
    const float a = std::atan2(vy, vx) * (180.0f / 3.14159265f);
    // atan2 sees y growing downwards, so the angle is flipped: (1, 1), down and right, gives 45
    // and becomes 315.
    direction = a <= 0.0f ? -a : 360.0f - a;
  }
  // Brings a result that rounded up to 360 back to 0.
  return direction - float(int32_t(std::floor(direction / 360.0f))) * 360.0f;
}

void Move(CParticleSystem& ps) {
  const CParticleType* t = nullptr;
  int32_t tIndex = -1;
  float pullX = 0.0f, pullY = 0.0f;  // the type's gravity as a velocity
  for (CParticle& p : ps.particles) {
    // The type and its pull are looked up again only when the type changes from one particle to
    // the next, which saves work on long runs of one type.
    if (p.type != tIndex) {
      tIndex = p.type;
      t = ParticleType_Get(tIndex);
      if (t) {
        const float g = t->gravityDirection * kDegToRad;
        pullX = std::cos(g) * t->gravityAmount;
        // Negated because y grows downwards: direction 270 gives a positive, downward pull.
        pullY = -std::sin(g) * t->gravityAmount;
      }
    }
    if (!t) continue;
    p.xprevious = p.x;
    p.yprevious = p.y;
    p.speed += t->speed.increment;
    if (p.speed < 0.0f) p.speed = 0.0f;
    p.direction += t->direction.increment;
    p.orientation += t->orientation.increment;
    if (t->gravityAmount != 0.0f) {
      const float d = p.direction * kDegToRad;
      // Adds motion and pull as vectors, then turns the sum back into speed and direction. Speed 3
      // to the right with a pull of 4 downwards gives (3, 4): speed 5, direction about 307.
      const float vx = std::cos(d) * p.speed + pullX;
      const float vy = -(std::sin(d) * p.speed) + pullY;
      if (vx == 0.0f && vy == 0.0f) {
        // The pull cancelled the motion: the particle stops and keeps its heading.
        p.speed = 0.0f;
      } else {
        p.direction = VectorToDirection(vx, vy);
        p.speed = std::sqrt(vx * vx + vy * vy);
      }
    }
    // Wiggle is applied to copies; stored in the particle it would add up from step to step.
    float direction = p.direction, speed = p.speed;
    if (t->direction.wiggle != 0.0f) direction += t->direction.wiggle * Wave(p.age + 3 * p.seed, 24);
    if (t->speed.wiggle != 0.0f) speed += t->speed.wiggle * Wave(p.age + 4 * p.seed, 20);
    if (speed == 0.0f) continue;
    const float r = direction * kDegToRad;
    p.x += std::cos(r) * speed;
    p.y -= std::sin(r) * speed;
  }
}

void UpdateColourAlpha(CParticleSystem& ps) {
  const CParticleType* t = nullptr;
  int32_t tIndex = -1;
  for (CParticle& p : ps.particles) {
    if (p.type != tIndex) {
      tIndex = p.type;
      t = ParticleType_Get(tIndex);
    }
    if (!t) continue;
    p.size += t->size.increment;
    if (p.size < 0.0f) p.size = 0.0f;
    // Modes 1 and 2 rewrite the colour from the type here, so a colour given at creation lasts
    // only until the next update for them.
    if (p.age >= 1 && p.life >= 1) {
      if (t->colourMode == 1) {
        p.colour = Colour_Merge(uint32_t(t->colour[0]), uint32_t(t->colour[1]),
                                std::min(1.0f, float(p.age) / float(p.life)));
      } else if (t->colourMode == 2) {
        // k runs from 0 to 2 over the life. At age 5 of 20 it is 0.5, halfway from the first
        // colour to the second; at age 15 it is 1.5, halfway from the second to the third.
        const float k = std::min(2.0f, 2.0f * float(p.age) / float(p.life));
        p.colour = k < 1.0f ? Colour_Merge(uint32_t(t->colour[0]), uint32_t(t->colour[1]), k)
                            : Colour_Merge(uint32_t(t->colour[1]), uint32_t(t->colour[2]), k - 1.0f);
      }
    } else {
      // Reached by particles spawned earlier in this same update, still at age 0. The random modes
      // draw their colour a second time here.
      InitColour(p, *t);
    }
    const float k = p.life >= 1 ? 2.0f * float(p.age) / float(p.life) : 1.0f;
    // The same two-stage blend for alpha: alpha2 is reached at half life, and also used when the
    // life is below 1.
    p.alpha = k < 1.0f ? (1.0f - k) * t->alpha1 + k * t->alpha2 : (2.0f - k) * t->alpha2 + (k - 1.0f) * t->alpha3;
  }
}

void ReturnUnlinked(CLayerParticleElement* e) {
  if (e) Layer_ReturnElement(e);
}

// A new particle element for system `s`, added at `depth` of the room on an automatic
// layer; its id, or -1 (the element back in its pool) when the room has none.
int32_t AddElementAtDepth(CRoom* room, int32_t s, float depth) {
  CLayerParticleElement* e = Layer_NewParticleElement();
  e->particleSystem = s;
  // The depth loses its fraction: 10.7 goes to depth 10. A negative answer means the element was
  // not linked, so it has to be returned here.
  if (Layer_AddElementAtDepth(room, int32_t(depth), e, false, true) < 0) {
    ReturnUnlinked(e);
    return -1;
  }
  return e->id;
}

void DestroyElement(CParticleSystem& ps) {
  if (ps.layerElement == -1) return;
  // The element is looked for in the current room, so this has to run before the room is left;
  // ParticleSystem_RoomEnd sees to that.
  Layer_DestroyElementById(Room_Current(), ps.layerElement, true, false);
  ps.layerElement = -1;
}

}  // namespace

// ---- life cycle ---------------------------------------------------------------------------------
void Particle_ClearAll() {
  ParticleType_FreeAll();
  ParticleSystem_FreeAll();
}

int32_t ParticleSystem_CountLoaded() {
  int32_t n = 0;
  for (const auto& s : Systems()) n += s ? 1 : 0;
  return n;
}

int32_t ParticleEmitter_CountLoaded() {
  int32_t n = 0;
  for (const auto& s : Systems())
    if (s)
      for (const CParticleEmitter& e : s->emitters) n += e.alive ? 1 : 0;
  return n;
}

// ---- systems ----------------------------------------------------------------------------------------
CParticleSystem* ParticleSystem_Get(int32_t s) {
  auto& systems = Systems();
  // Null for a negative index, one past the table and a freed slot alike. The other operations
  // rely on this as their index check.
  return s >= 0 && size_t(s) < systems.size() ? systems[size_t(s)].get() : nullptr;
}

bool ParticleSystem_Exists(int32_t s) { return ParticleSystem_Get(s) != nullptr; }

// Counts freed slots too, so loops up to this size must test ParticleSystem_Get for null.
int32_t ParticleSystem_TableSize() { return int32_t(Systems().size()); }

int32_t ParticleSystem_Create(int32_t layer, bool persistent) {
  CLayerParticleElement* element = nullptr;
  bool added = false;
  // The element is placed before a slot is taken, so a failure on the requested layer can return
  // without touching the table.
  if (LayersOn()) {
    CRoom* current = Room_Current();
    element = Layer_NewParticleElement();
    if (layer == -1) {
      // Without a room yet the system joins the first room at its depth.
      added = Layer_AddElementAtDepth(current, 0, element, false, true) >= 0;
    } else {
      CRoom* target = Layer_GetTargetRoom();
      CLayer* l = target ? Layer_FindById(target, layer) : nullptr;
      if (!l) {
        ReturnUnlinked(element);
        return -1;
      }
      // The element can go on the chosen layer only if that layer is in the current room. For
      // another target room it is placed at depth 0 of the current one.
      if (target == current) {
        if (Layer_AddElement(current, l, element, false) < 0) {
          ReturnUnlinked(element);
          return -1;
        }
        added = true;
      } else {
        added = Layer_AddElementAtDepth(current, 0, element, false, true) >= 0;
      }
    }
    // Not an error: the system is made without an element, and ParticleSystem_RoomStart supplies
    // one later.
    if (!added) {
      ReturnUnlinked(element);
      element = nullptr;
    }
  }
  auto& systems = Systems();
  size_t slot = 0;
  while (slot < systems.size() && systems[slot]) ++slot;
  if (slot == systems.size()) systems.emplace_back();
  systems[slot] = std::make_unique<CParticleSystem>();
  const int32_t s = int32_t(slot);
  // Has to precede setting layerElement below, because a reset destroys the element the record
  // names.
  ParticleSystem_Reset(s);
  CParticleSystem& ps = *systems[slot];
  if (LayersOn()) ps.destroyAtRoomEnd = !persistent;
  if (element) {
    // Only now is the index known; until here the placed element did not name this system.
    element->particleSystem = s;
    ps.layerElement = element->id;
    if (layer != -1 && element->layer) ps.depth = float(element->layer->depth);
  }
  return s;
}

void ParticleSystem_Reset(int32_t s) {
  CParticleSystem* ps = ParticleSystem_Get(s);
  if (!ps) return;
  // Must come before the record is overwritten, or the element's id would be lost and the element
  // left in the room.
  if (LayersOn()) DestroyElement(*ps);
  *ps = CParticleSystem{};
}

void ParticleSystem_Destroy(int32_t s) {
  if (!ParticleSystem_Exists(s)) return;
  ParticleSystem_Reset(s);
  // The slot is emptied but not removed, so the indices of other systems still hold.
  Systems()[size_t(s)].reset();
  auto& names = SavedLayerNames();
  // The slot may be reused before the next room starts; a name left here would put the new system
  // on the old one's layer.
  if (size_t(s) < names.size()) names[size_t(s)].clear();
}

void ParticleSystem_FreeAll() {
  auto& systems = Systems();
  // Resetting first takes the elements out of the room, which clearing the table alone would not
  // do.
  for (size_t s = 0; s < systems.size(); ++s) ParticleSystem_Reset(int32_t(s));
  systems.clear();
  systems.shrink_to_fit();
  SavedLayerNames().clear();
  Effect_ForgetSystems();
}

void ParticleSystem_ClearParticles(int32_t s) {
  if (CParticleSystem* ps = ParticleSystem_Get(s)) {
    ps->particles.clear();
    // clear alone would keep the memory of a large burst.
    ps->particles.shrink_to_fit();
  }
}

int32_t ParticleSystem_ParticleCount(int32_t s) {
  const CParticleSystem* ps = ParticleSystem_Get(s);
  return ps ? int32_t(ps->particles.size()) : 0;
}

void ParticleSystem_SetDrawOrder(int32_t s, bool oldToNew) {
  if (CParticleSystem* ps = ParticleSystem_Get(s)) ps->oldToNew = oldToNew;
}

void ParticleSystem_SetPosition(int32_t s, float x, float y) {
  if (CParticleSystem* ps = ParticleSystem_Get(s)) {
    ps->x = x;
    ps->y = y;
  }
}

void ParticleSystem_SetAutomaticUpdate(int32_t s, bool on) {
  if (CParticleSystem* ps = ParticleSystem_Get(s)) ps->automaticUpdate = on;
}

void ParticleSystem_SetAutomaticDraw(int32_t s, bool on) {
  if (CParticleSystem* ps = ParticleSystem_Get(s)) ps->automaticDraw = on;
}

void ParticleSystem_SetDepth(int32_t s, float depth) {
  CParticleSystem* ps = ParticleSystem_Get(s);
  if (!ps) return;
  ps->depth = depth;
  // The element stays on its old layer for now; the index is queued as pending instead of moving
  // it in the middle of a step.
  Pending_AddParticleSystem(s);
}

void ParticleSystem_MoveToDepthLayer(int32_t s) {
  CParticleSystem* ps = ParticleSystem_Get(s);
  if (!ps || !LayersOn()) return;
  DestroyElement(*ps);
  ps->layerElement = AddElementAtDepth(Room_Current(), s, ps->depth);
}

void ParticleSystem_SetLayer(int32_t s, int32_t layer) {
  CParticleSystem* ps = ParticleSystem_Get(s);
  if (!ps || !LayersOn()) return;
  CRoom* current = Room_Current();
  // The old element goes first, so that a system never has two and is not drawn twice.
  DestroyElement(*ps);
  CRoom* target = Layer_GetTargetRoom();
  CLayer* l = target ? Layer_FindById(target, layer) : nullptr;
  // A layer that is missing or lies in another room does not fail the call: the system is placed
  // by its own depth.
  if (!l || target != current) {
    ps->layerElement = AddElementAtDepth(current, s, ps->depth);
    return;
  }
  CLayerParticleElement* e = Layer_NewParticleElement();
  e->particleSystem = s;
  // On failure the system is left without an element, since the old one is already gone.
  if (Layer_AddElement(current, l, e, false) < 0) {
    ReturnUnlinked(e);
    return;
  }
  ps->layerElement = e->id;
  ps->depth = float(l->depth);
}

int32_t ParticleSystem_GetLayer(int32_t s) {
  const CParticleSystem* ps = ParticleSystem_Get(s);
  if (!ps || ps->layerElement == -1) return -1;
  // Stays null if the element is not found in the current room, which gives -1.
  CLayer* l = nullptr;
  Layer_FindElement(Room_Current(), ps->layerElement, &l);
  return l ? l->id : -1;
}

void ParticleSystem_CreateParticles(int32_t s, float x, float y, int32_t type, int32_t n) {
  CParticleSystem* ps = ParticleSystem_Get(s);
  if (!ps) {
    DebugConsole->Output("part_particles_create :: particle system does not exist!\n");
    return;
  }
  const CParticleType* t = ParticleType_Get(type);
  if (!t) {
    DebugConsole->Output("part_particles_create :: particle type does not exist!\n");
    return;
  }
  for (int32_t k = 0; k < n; ++k) {
    ps->particles.emplace_back();
    InitParticle(ps->particles.back(), *t, type, x, y);
  }
}

void ParticleSystem_CreateParticlesColour(int32_t s, float x, float y, int32_t type, uint32_t colour, int32_t n) {
  // New particles are appended, so those from this position on are the ones to colour. If creation
  // fails, the range is empty.
  const int32_t before = ParticleSystem_ParticleCount(s);
  ParticleSystem_CreateParticles(s, x, y, type, n);
  if (CParticleSystem* ps = ParticleSystem_Get(s))
    for (size_t k = size_t(before); k < ps->particles.size(); ++k) ps->particles[k].colour = colour;
}

void ParticleSystem_Update(int32_t s) {
  CParticleSystem* ps = ParticleSystem_Get(s);
  if (!ps) return;
  AgeAndSpawn(s, *ps);
  // Particles spawned during ageing are moved in the same update.
  Move(*ps);
  UpdateColourAlpha(*ps);
  // Emitters come last, so streamed particles are first drawn at age 0, exactly where they were
  // emitted.
  for (size_t e = 0; e < ps->emitters.size(); ++e) {
    const CParticleEmitter& em = ps->emitters[e];
    if (em.alive && em.streamNumber != 0) ParticleEmitter_Burst(s, int32_t(e), em.streamType, em.streamNumber);
  }
}

void ParticleSystem_UpdateAll() {
  ProfileScope section(PROF_PARTICLES_UPDATE);
  auto& systems = Systems();
  for (size_t s = 0; s < systems.size(); ++s)
    if (systems[s] && systems[s]->automaticUpdate) ParticleSystem_Update(int32_t(s));
}

void ParticleSystem_RoomEnd() {
  if (!LayersOn()) return;
  CRoom* room = Room_Current();
  auto& systems = Systems();
  auto& names = SavedLayerNames();
  // Starts over with one empty name per slot, so names from an earlier room end cannot linger.
  names.assign(systems.size(), std::string());
  for (size_t s = 0; s < systems.size(); ++s) {
    CParticleSystem* ps = systems[s].get();
    if (!ps) continue;
    std::string name;
    if (ps->layerElement != -1) {
      CLayer* l = nullptr;
      Layer_FindElement(room, ps->layerElement, &l);
      // Systems on automatic layers get no name and are placed by depth in the next room. The name
      // is copied, as the layer may not outlive the room.
      if (l && !l->automatic && l->name) name = l->name;
      DestroyElement(*ps);
    }
    if (ps->destroyAtRoomEnd) ParticleSystem_Destroy(int32_t(s));
    else names[s] = name;
  }
}

void ParticleSystem_RoomStart(CRoom* room) {
  if (!LayersOn() || !room) return;
  auto& systems = Systems();
  auto& names = SavedLayerNames();
  for (size_t s = 0; s < systems.size(); ++s) {
    CParticleSystem* ps = systems[s].get();
    // A system that already has an element is left alone, so it does not get a second one.
    if (!ps || ps->layerElement != -1) continue;
    if (s < names.size() && !names[s].empty()) {
      CLayer* l = Layer_FindByName(room, names[s].c_str());
      // The new room may lack the layer; it is then made under the same name at the system's
      // depth.
      if (!l) l = Layer_Create(room, int32_t(ps->depth), names[s].c_str());
      CLayerParticleElement* e = Layer_NewParticleElement();
      e->particleSystem = int32_t(s);
      if (Layer_AddElement(room, l, e, false) >= 0) ps->layerElement = e->id;
      else ReturnUnlinked(e);
    }
    // Covers systems with no saved name and those whose named layer did not accept the element.
    if (ps->layerElement == -1) ps->layerElement = AddElementAtDepth(room, int32_t(s), ps->depth);
  }
  names.clear();
}

// ---- emitters -------------------------------------------------------------------------------------
namespace {

CParticleEmitter* Emitter(int32_t s, int32_t e) {
  CParticleSystem* ps = ParticleSystem_Get(s);
  // A dead slot counts as no emitter. The pointer returned goes stale when the emitter table grows
  // or is cleared.
  if (!ps || e < 0 || size_t(e) >= ps->emitters.size() || !ps->emitters[size_t(e)].alive) return nullptr;
  return &ps->emitters[size_t(e)];
}

}  // namespace

int32_t ParticleEmitter_Create(int32_t s) {
  CParticleSystem* ps = ParticleSystem_Get(s);
  if (!ps) return -1;
  size_t slot = 0;
  while (slot < ps->emitters.size() && ps->emitters[slot].alive) ++slot;
  if (slot == ps->emitters.size()) ps->emitters.emplace_back();
  // A reused slot starts from the defaults, so the old region and stream do not carry over.
  ps->emitters[slot] = CParticleEmitter{};
  ps->emitters[slot].alive = true;
  return int32_t(slot);
}

void ParticleEmitter_Destroy(int32_t s, int32_t e) {
  if (CParticleEmitter* em = Emitter(s, e)) em->alive = false;
}

void ParticleEmitter_DestroyAll(int32_t s) {
  if (CParticleSystem* ps = ParticleSystem_Get(s)) {
    ps->emitters.clear();
    ps->emitters.shrink_to_fit();
  }
}

bool ParticleEmitter_Exists(int32_t s, int32_t e) { return Emitter(s, e) != nullptr; }

void ParticleEmitter_Clear(int32_t s, int32_t e) {
  if (CParticleEmitter* em = Emitter(s, e)) {
    *em = CParticleEmitter{};
    // The overwrite resets this flag as well, so it is set afterwards to keep the emitter in
    // existence.
    em->alive = true;
  }
}

void ParticleEmitter_Region(int32_t s, int32_t e, float xmin, float xmax, float ymin, float ymax, int32_t shape,
                            int32_t distribution) {
  if (CParticleEmitter* em = Emitter(s, e)) {
    // The bounds are not put in order. Burst interpolates between them, so 100 to 0 works too: a
    // factor of 0.25 lands on 75.
    em->xmin = xmin;
    em->xmax = xmax;
    em->ymin = ymin;
    em->ymax = ymax;
    em->shape = shape;
    em->distribution = distribution;
  }
}

void ParticleEmitter_Stream(int32_t s, int32_t e, int32_t type, int32_t number) {
  CParticleSystem* ps = ParticleSystem_Get(s);
  if (!ps) {
    DebugConsole->Output("part_emitter_stream :: particle system does not exist!\n");
    return;
  }
  // A dead emitter's slot still takes the stream; it streams once it is made again.
  if (e < 0 || size_t(e) >= ps->emitters.size()) {
    DebugConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
    return;
  }
  // Only stored; ParticleSystem_Update does the emitting, and a number of 0 turns it off.
  ps->emitters[size_t(e)].streamType = type;
  ps->emitters[size_t(e)].streamNumber = number;
}

void ParticleEmitter_Burst(int32_t s, int32_t e, int32_t type, int32_t number) {
  const CParticleEmitter* found = Emitter(s, e);
  if (!found) return;
  const CParticleEmitter em = *found;
  int32_t n = number;
  if (n < 0) {
    // For -4 one particle is made when the draw is 0, otherwise none.
    if (Random_Int(-n) != 0) return;
    n = 1;
  }
  CParticleSystem* ps = ParticleSystem_Get(s);
  // Room for the burst ahead of time (bounded: the count comes from game code).
  const size_t want = ps->particles.size() + size_t(std::min(n, 1 << 20));
  // At least doubling keeps small bursts from moving the whole array each time. The cap of 1 << 20
  // limits the reservation, not the number of particles made.
  if (ps->particles.capacity() < want) ps->particles.reserve(std::max(want, ps->particles.capacity() * 2));
  // made rises only when a point is accepted, so rejected points are drawn again and the full
  // count is reached.
  for (int32_t made = 0; made < n;) {
    float u = Particle_RandomByDistribution(0.0f, 1.0f, em.distribution);
    float v = Particle_RandomByDistribution(0.0f, 1.0f, em.distribution);
    // Distribution 2 favours the ends of both axes, which would crowd the corners. Making one axis
    // uniform, chosen by a coin toss, spreads the particles along the edges.
    if (em.distribution == 2 && em.shape != 3) {
      if (R1() < 0.5f) u = R1();
      else v = R1();
    }
    const float du = u - 0.5f, dv = v - 0.5f;
    // Keeps points within 0.5 of the centre, an ellipse once stretched over the region: u = v =
    // 0.9 gives 0.32 and is rejected.
    if (em.shape == 1 && du * du + dv * dv > 0.25f) continue;
    // Keeps a diamond: u = 0.9 with v = 0.5 gives 0.4 and passes, u = v = 0.9 gives 0.8 and does
    // not.
    if (em.shape == 2 && std::fabs(du) + std::fabs(dv) > 0.5f) continue;
    // One factor for both axes puts the point on the line from (xmin, ymin) to (xmax, ymax).
    if (em.shape == 3) v = u;
    ParticleSystem_CreateParticles(s, em.xmin + (em.xmax - em.xmin) * u, em.ymin + (em.ymax - em.ymin) * v, type, 1);
    ++made;
  }
}

float Particle_RandomByDistribution(float a, float b, int32_t distribution) {
  const float range = b - a;
  // Written with a negation so that a NaN range also returns a.
  if (!(range > 0.0f)) return a;
  if (distribution != 1 && distribution != 2) return a + R1() * range;
  float x;
  for (;;) {
    // Draws x evenly from -3 to 3 and keeps it with a probability following the bell curve, so
    // values near 0 are kept most often.
    x = (R1() - 0.5f) * 6.0f;
    const double p = std::exp(-0.5 * double(x) * double(x));
    if (p > Random_Real(1.0)) break;
  }
  // Distribution 1 shifts the peak to 3, the middle of 0 to 6. Distribution 2 moves the negative
  // half up instead, so -1 becomes 5 and 1 stays, and the peaks lie at both ends.
  if (distribution == 1) x += 3.0f;
  else if (x < 0.0f) x += 6.0f;
  // The factor is one sixth: for distribution 1, x = -1.5 became 1.5 and lands a quarter of the
  // way from a to b.
  return x * 0.16666667f * range + a;
}
