// The physics particle builtins: single particles, groups assembled step by step, region
// deletion, state, binary export and drawing with a sprite frame. Positions are room
// pixels (× the world's scale into metres); colours are runner colours with an alpha.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "files/buffer.h"
#include "files/buffer_table.h"
#include "physics/physics_internal.h"
#include "physics/physics_particles.h"
#include "visual/sprite.h"

namespace {
constexpr float kPi = 3.1415927f;

// The group being assembled, and the script-visible group slots, of each world.
struct GroupAssembly {
  // The key that Assembly() searches by. The world is not owned.
  CPhysicsWorld* world = nullptr;
  // The settings and the particle template outlive the group made from them: ending a group does
  // not reset them, so they hold until the next begin overwrites them.
  PhysicsParticleGroup settings;
  PhysicsParticleDef particle;
  float angularVelocity = 0.0f;
  // Null until a circle, box or polygon call, and kept after the group is made. A second end
  // without a new shape call therefore makes another group of the same shape.
  std::unique_ptr<b2Shape> shape;
  std::vector<b2Vec2> polygon;  // a polygon's points so far
  // True only while shape was made by the polygon call and takes its points from polygon. A box is
  // also a b2PolygonShape but is complete at once, so it leaves this false.
  bool isPolygon = false;
  // The index is the group id that scripts hold. The pointers are not owned and can outlive their
  // group, so they have to pass GroupAlive before being read through.
  std::vector<PhysicsParticleGroup*> slots;
};
// Held by pointer so that a GroupAssembly& stays valid when another world's entry makes the vector
// grow.
std::vector<std::unique_ptr<GroupAssembly>> g_assemblies;

GroupAssembly& Assembly(CPhysicsWorld* w) {
  for (auto& a : g_assemblies)
    if (a->world == w) return *a;
  // A world seen for the first time (or a new world at an old address): fresh state.
  g_assemblies.push_back(std::make_unique<GroupAssembly>());
  g_assemblies.back()->world = w;
  return *g_assemblies.back();
}

// The world, or the report "<name>() The current room ..." and null.
CPhysicsWorld* World(const char* name) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) {
    const std::string text = std::string(name) + "() The current room does not have a physics world representation";
    Error_Report(text.c_str(), false);
  }
  return w;
}

uint32_t ParticleColour(int32_t colour, float alpha) {
  // The alpha is truncated, not rounded: 0.5 gives 127.5, so 127 (0x7f) in the top byte. It is not
  // clamped either: 2.0 gives 510 (0x1fe), of which 0xfe is kept.
  const uint32_t a = static_cast<uint32_t>(static_cast<int32_t>(alpha * 255.0f)) & 0xff;
  return (static_cast<uint32_t>(colour) & 0xffffff) | a << 24;
}

// A group slot's group, null for a bad or emptied slot (a group gone with its particles
// reads as empty).
PhysicsParticleGroup* Group(CPhysicsWorld* w, int32_t slot) {
  GroupAssembly& a = Assembly(w);
  if (slot < 0 || slot >= static_cast<int32_t>(a.slots.size())) return nullptr;
  PhysicsParticleGroup* g = a.slots[slot];
  // Dead groups are noticed here, on lookup, and their slot is emptied at the same time. The
  // pointer returned is good only until a call that may destroy or join groups, so callers look it
  // up afresh from the slot each time.
  if (g && !w->particles->GroupAlive(g)) a.slots[slot] = g = nullptr;
  return g;
}

// The lowest free slot is taken first, so the id of a group that is gone can come back for a new
// one. The caller must fill the slot, as nothing marks it as taken.
int32_t TakeGroupSlot(GroupAssembly& a) {
  for (size_t k = 0; k < a.slots.size(); ++k)
    if (!a.slots[k] || !a.world->particles->GroupAlive(a.slots[k])) return static_cast<int32_t>(k);
  const size_t first = a.slots.size();
  // Grows by about half: 0, 1, 3, 6, 10 slots. The + 3 makes the first step from 0 reach 1. The
  // old size is the first of the new, empty slots.
  a.slots.resize((a.slots.size() * 3 + 3) / 2, nullptr);
  return static_cast<int32_t>(first);
}

// ---- particles -------------------------------------------------------------------------------------
BUILTIN(F_PhysicsParticleCreate) {
  // Set first, so that the early return without a world leaves -1 as the answer. The other
  // builtins that return a value do the same.
  RValue_SetReal(&result, -1);
  CPhysicsWorld* w = World("physics_particle_create");
  if (!w) return;
  // Positions and velocities are both scaled on the way in. With a scale of 0.1, x = 50 pixels is
  // stored as 5 metres.
  const float s = w->scale;
  PhysicsParticleDef d;
  d.flags = VXGU32(arg, 0);
  d.position.Set(VXGF(arg, 1) * s, VXGF(arg, 2) * s);
  d.velocity.Set(VXGF(arg, 3) * s, VXGF(arg, 4) * s);
  d.colour = ParticleColour(VXGI32(arg, 5), VXGF(arg, 6));
  d.userData = VXGI32(arg, 7);
  RValue_SetReal(&result, w->particles->Create(d));
}

BUILTIN(F_PhysicsParticleDelete) {
  if (CPhysicsWorld* w = World("physics_particle_delete")) w->particles->Destroy(VXGI32(arg, 0));
}

BUILTIN(F_PhysicsParticleDeleteRegionCircle) {
  CPhysicsWorld* w = World("physics_particle_delete_region_circle");
  if (!w) return;
  const float s = w->scale;
  b2CircleShape c;
  // The circle stays centred on its own origin and the transform below carries it to the place. A
  // negative radius counts by its size.
  c.m_radius = std::fabs(VXGF(arg, 2) * s);
  w->particles->DestroyInShape(c, b2Transform(b2Vec2(VXGF(arg, 0) * s, VXGF(arg, 1) * s), b2Rot(0.0f)));
}

BUILTIN(F_PhysicsParticleDeleteRegionBox) {
  CPhysicsWorld* w = World("physics_particle_delete_region_box");
  if (!w) return;
  const float s = w->scale;
  b2PolygonShape box;
  // SetAsBox takes half sizes, so arguments 2 and 3 reach that far to each side of the centre: 10
  // clears a strip 20 pixels wide.
  box.SetAsBox(std::fabs(VXGF(arg, 2) * s), std::fabs(VXGF(arg, 3) * s));
  w->particles->DestroyInShape(box, b2Transform(b2Vec2(VXGF(arg, 0) * s, VXGF(arg, 1) * s), b2Rot(0.0f)));
}

BUILTIN(F_PhysicsParticleDeleteRegionPoly) {
  CPhysicsWorld* w = World("physics_particle_delete_region_poly");
  if (!w) return;
  CDS_List* list = DsList_Get(VXGI32(arg, 0));
  if (!list) return Error_Report("Data structure with index does not exist.", false);
  // The list holds x and y in turn. An odd value at the end is ignored, and reading stops at eight
  // points, Box2D's usual limit for a polygon: five values give two points, twenty give eight.
  std::vector<b2Vec2> points;
  for (int32_t k = 0; k + 1 < list->Size() && points.size() < 8; k += 2)
    points.emplace_back(static_cast<float>(RValue_ToReal(list->Get(k))) * w->scale,
                        static_cast<float>(RValue_ToReal(list->Get(k + 1))) * w->scale);
  // Box2D stops the process on a polygon it cannot build: such a region removes nothing.
  if (!Physics_Check(Physics_PolygonUsable(points.data(), static_cast<int32_t>(points.size())), "area > b2_epsilon"))
    return;
  b2PolygonShape poly;
  poly.Set(points.data(), static_cast<int32>(points.size()));
  // The points were already turned into world metres above, so the shape needs no further
  // placement.
  b2Transform identity;
  identity.SetIdentity();
  w->particles->DestroyInShape(poly, identity);
}

BUILTIN(F_PhysicsParticleSetFlags) {
  CPhysicsWorld* w = World("physics_particle_set_flags");
  if (!w) return;
  const int32_t i = VXGI32(arg, 0);
  // The arrays are indexed directly, so the range has to be checked here. The new flags replace
  // the old ones and are not merged with them.
  if (i >= 0 && i < w->particles->Count()) w->particles->flags[i] = VXGU32(arg, 1);
}

BUILTIN(F_PhysicsParticleSetCategoryFlags) {
  CPhysicsWorld* w = World("physics_particle_set_category_flags");
  if (!w) return;
  // Category 0 matches every particle, so particles whose own userData is 0 cannot be picked out
  // alone. Flags are overwritten whole, as in the single particle call.
  const int32_t category = VXGI32(arg, 0);
  const uint32_t flags = VXGU32(arg, 1);
  PhysicsParticles& p = *w->particles;
  for (int32_t i = 0; i < p.Count(); ++i)
    if (category == 0 || p.userData[i] == category) p.flags[i] = flags;
}

// The particles that a draw selects: flags 0 or sharing a bit with the mask, and of the
// category (0: any).
bool Selected(const PhysicsParticles& p, int32_t i, uint32_t mask, int32_t category) {
  return (p.flags[i] == 0 || (p.flags[i] & mask) != 0) && (category == 0 || p.userData[i] == category);
}

// Shared by both draw builtins. Arguments 4 to 8 exist only for the extended one, so each read of
// them depends on ext; the plain call is registered with four arguments.
void DrawParticles(CPhysicsWorld* w, RValue* arg, bool ext) {
  CSprite* sprite = Sprite_Get(VXGI32(arg, 2));
  if (!sprite || sprite->frameCount <= 0) return;
  const uint32_t mask = VXGU32(arg, 0);
  const int32_t category = VXGI32(arg, 1);
  // Frames wrap in both directions. In C++ the remainder keeps the sign of the left side, so with
  // 5 frames -1 gives -1 and is lifted to 4, while 7 gives 2. The check for an empty sprite above
  // also prevents a division by zero.
  int32_t frame = VXGI32(arg, 3) % sprite->frameCount;
  if (frame < 0) frame += sprite->frameCount;
  const float xs = ext ? VXGF(arg, 4) : 1.0f, ys = ext ? VXGF(arg, 5) : 1.0f;
  float angle = ext ? VXGF(arg, 6) : 0.0f;
  // The limit is in radians, so angles under about 0.057 degrees are drawn as exactly 0.
  if (std::fabs(angle * kPi / 180.0f) < 0.001f) angle = 0.0f;
  const PhysicsParticles& p = *w->particles;
  for (int32_t i = 0; i < p.Count(); ++i) {
    if (!Selected(p, i, mask, category)) continue;
    // The extended call paints all particles in one colour and alpha from its arguments. The plain
    // call unpacks each particle's own, undoing ParticleColour: a top byte of 127 comes back as
    // about 0.498.
    const uint32_t c = ext ? static_cast<uint32_t>(VXGI32(arg, 7)) & 0xffffff : p.colour[i] & 0xffffff;
    const float alpha = ext ? VXGF(arg, 8) : static_cast<float>(p.colour[i] >> 24) / 255.0f;
    sprite->SpriteDraw(static_cast<float>(frame), p.position[i].x / w->scale, p.position[i].y / w->scale, xs, ys, angle,
                       c, alpha);
  }
}

const char* const kDrawNoWorld = "physics_particles_draw() The current room does not have a physics world representation";

BUILTIN(F_PhysicsParticleDraw) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) return Error_Report(kDrawNoWorld, false);
  DrawParticles(w, arg, false);
}
BUILTIN(F_PhysicsParticleDrawExt) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) return Error_Report(kDrawNoWorld, false);
  DrawParticles(w, arg, true);
}

BUILTIN(F_PhysicsParticleCount) {
  RValue_SetReal(&result, -1);
  if (CPhysicsWorld* w = World("physics_particle_count")) RValue_SetReal(&result, w->particles->Count());
}

// Particles first..end-1 into the buffer at its position, which is left where it was.
void WriteParticleData(CPhysicsWorld* w, int32_t bufferIndex, uint32_t fields, int32_t first, int32_t end) {
  IBuffer* buffer = Buffer_Lookup(bufferIndex);
  if (!buffer) return Error_Report("Illegal Buffer Index", false);
  const PhysicsParticles& p = *w->particles;
  // The whole range must lie within the live particles or nothing is written. With no particles at
  // all, first = 0 already fails. An empty range with a valid first passes, and the loop then
  // writes nothing.
  if (first < 0 || first >= p.Count() || end < first || end > p.Count()) return;
  const int start = buffer->position;
  const float s = w->scale;
  RValue v;
  // Each value goes through the one RValue v, and the buffer type alone decides how it is stored.
  auto put = [&](int type, double value) {
    RValue_MakeReal(&v, value);
    buffer->Write(type, &v);
  };
  // There is no header or count, so the reader has to know the mask. The fields come in the order
  // below for each particle; with all five bits set that is seven values: flags, x, y, vx, vy,
  // colour, userData.
  for (int32_t i = first; i < end; ++i) {
    if (fields & 1) put(buffer_u32, p.flags[i]);
    if (fields & 2) put(buffer_f32, p.position[i].x / s), put(buffer_f32, p.position[i].y / s);
    if (fields & 4) put(buffer_f32, p.velocity[i].x / s), put(buffer_f32, p.velocity[i].y / s);
    if (fields & 8) {
      // Particles keep red in the low byte, but the buffer gets alpha, red, green, blue from the
      // top byte down. Red with alpha 0x80 is stored as 0x800000ff and written as 0x80ff0000.
      const uint32_t c = p.colour[i];
      const uint32_t r = c & 0xff, g = (c >> 8) & 0xff, b = (c >> 16) & 0xff, a = c >> 24;
      put(buffer_u32, a << 24 | r << 16 | g << 8 | b);
    }
    if (fields & 16) put(buffer_s32, p.userData[i]);
  }
  // The writes move the position on, so it is put back for the script to read the data from where
  // it starts. A second export without a seek in between therefore overwrites the first.
  buffer->Seek(buffer_seek_start, start);
}

BUILTIN(F_PhysicsParticleGetData) {
  RValue_SetReal(&result, -1);
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) return Error_Report("physics_particle_data() The current room does not have a physics world representation", false);
  WriteParticleData(w, VXGI32(arg, 0), VXGU32(arg, 1), 0, w->particles->Count());
}

BUILTIN(F_PhysicsParticleGetDataParticle) {
  RValue_SetReal(&result, -1);
  CPhysicsWorld* w = World("physics_particle_get_data_particle");
  if (!w || argc < 3) return;
  const int32_t i = VXGI32(arg, 0);
  // A range of one particle; WriteParticleData rejects a bad index. The particle comes before the
  // buffer in the arguments, whereas physics_particle_get_data begins with the buffer.
  WriteParticleData(w, VXGI32(arg, 1), VXGU32(arg, 2), i, i + 1);
}

// ---- groups --------------------------------------------------------------------------------------------
BUILTIN(F_PhysicsParticleGroupBegin) {
  CPhysicsWorld* w = World("physics_particle_group_begin");
  if (!w) return;
  const float s = w->scale;
  // Only the settings and the particle template are filled in. A shape or polygon left from an
  // earlier group stays, so a shape call may come before or after this one as long as both precede
  // the end.
  GroupAssembly& a = Assembly(w);
  // The flags go to the group and to the template for its particles, as does userData below. Keep
  // the two copies equal.
  a.particle.flags = a.settings.flags = VXGU32(arg, 0);
  a.settings.groupFlags = VXGU32(arg, 1);
  a.settings.position.Set(VXGF(arg, 2) * s, VXGF(arg, 3) * s);
  // Degrees to radians with the sign turned round: 90 becomes about -1.57.
  a.settings.angle = VXGF(arg, 4) * -kPi / 180.0f;
  a.particle.velocity.Set(VXGF(arg, 5) * s, VXGF(arg, 6) * s);
  a.angularVelocity = VXGF(arg, 7) * kPi / 180.0f;
  a.particle.colour = ParticleColour(VXGI32(arg, 8), VXGF(arg, 9));
  a.settings.strength = VXGF(arg, 10);
  a.particle.userData = a.settings.userData = VXGI32(arg, 11);
}

BUILTIN(F_PhysicsParticleGroupCircle) {
  CPhysicsWorld* w = World("physics_particle_group_circle");
  if (!w) return;
  GroupAssembly& a = Assembly(w);
  auto c = std::make_unique<b2CircleShape>();
  c->m_radius = std::fabs(VXGF(arg, 0) * w->scale);
  // The new shape replaces, and frees, any shape chosen before it. Clearing isPolygon has to go
  // with it, or the end call would cast this circle to a polygon.
  a.shape = std::move(c);
  a.isPolygon = false;
}

BUILTIN(F_PhysicsParticleGroupBox) {
  CPhysicsWorld* w = World("physics_particle_group_box");
  if (!w) return;
  GroupAssembly& a = Assembly(w);
  float hw = VXGF(arg, 0), hh = VXGF(arg, 1);
  // A half size of 0 would give a box without area, so it becomes 1 pixel. This is done before
  // scaling: with a scale of 0.1, 0 ends up as 0.1 metres.
  if (hw == 0.0f) hw = 1.0f;
  if (hh == 0.0f) hh = 1.0f;
  auto box = std::make_unique<b2PolygonShape>();
  box->SetAsBox(std::fabs(hw * w->scale), std::fabs(hh * w->scale));
  a.shape = std::move(box);
  a.isPolygon = false;
}

BUILTIN(F_PhysicsParticleGroupPolygon) {
  CPhysicsWorld* w = World("physics_particle_group_polygon");
  if (!w) return;
  GroupAssembly& a = Assembly(w);
  // The shape is only a placeholder until the end call gives it the collected points. Clearing the
  // list keeps an earlier polygon's points out of this one.
  a.shape = std::make_unique<b2PolygonShape>();
  a.polygon.clear();
  a.isPolygon = true;
}

BUILTIN(F_PhysicsParticleGroupAddPoint) {
  CPhysicsWorld* w = World("physics_particle_group_add_point");
  if (!w) return;
  GroupAssembly& a = Assembly(w);
  // Points are dropped without a report when the current shape is a circle or box, and from the
  // ninth on.
  if (a.isPolygon && a.polygon.size() < 8) a.polygon.emplace_back(VXGF(arg, 0) * w->scale, VXGF(arg, 1) * w->scale);
}

BUILTIN(F_PhysicsParticleGroupEnd) {
  RValue_SetReal(&result, -1);
  CPhysicsWorld* w = World("physics_particle_group_end");
  if (!w) return;
  GroupAssembly& a = Assembly(w);
  // Without a shape there is nothing to build and the answer stays -1, as it does for an unusable
  // polygon or when CreateGroup returns null.
  if (!a.shape) return;
  if (a.isPolygon) {
    // Box2D stops the process on a polygon it cannot build: such a group is not made.
    if (!Physics_Check(Physics_PolygonUsable(a.polygon.data(), static_cast<int32_t>(a.polygon.size())),
                       "area > b2_epsilon"))
      return;
    // The cast relies on isPolygon being set only beside a b2PolygonShape and cleared by the
    // circle and box calls. A new shape call has to keep that rule.
    static_cast<b2PolygonShape*>(a.shape.get())->Set(a.polygon.data(), static_cast<int32>(a.polygon.size()));
  }
  PhysicsParticleGroup* g = w->particles->CreateGroup(a.settings, a.particle, *a.shape, a.angularVelocity);
  if (!g) return;
  // A slot is looked for only after the group exists, so a failed creation uses up no id. The
  // slots may be resized here, which is why an index is handed back and not a pointer.
  const int32_t slot = TakeGroupSlot(a);
  a.slots[slot] = g;
  RValue_SetReal(&result, slot);
}

BUILTIN(F_PhysicsParticleGroupJoin) {
  CPhysicsWorld* w = World("physics_particle_group_join");
  if (!w) return;
  const int32_t sa = VXGI32(arg, 0), sb = VXGI32(arg, 1);
  PhysicsParticleGroup* a = Group(w, sa);
  PhysicsParticleGroup* b = Group(w, sb);
  // Joining a group to itself is refused, since emptying the slot for b would then lose the group
  // that was meant to stay.
  if (!a || !b || a == b) return;
  w->particles->JoinGroups(a, b);
  // The joined group lives on under the first id and the second id becomes free for reuse. Group()
  // has already shown sb to be in range, so indexing is fine.
  Assembly(w).slots[sb] = nullptr;
}

BUILTIN(F_PhysicsParticleGroupDelete) {
  CPhysicsWorld* w = World("physics_particle_group_delete");
  if (!w) return;
  const int32_t slot = VXGI32(arg, 0);
  if (PhysicsParticleGroup* g = Group(w, slot)) {
    w->particles->DestroyGroup(g);
    // Emptied at once, so the slot no longer holds a pointer to the destroyed group. An invalid or
    // empty slot never gets here.
    Assembly(w).slots[slot] = nullptr;
  }
}

BUILTIN(F_PhysicsParticleGroupCount) {
  RValue_SetReal(&result, -1);
  CPhysicsWorld* w = World("physics_particle_group_count");
  if (!w) return;
  PhysicsParticleGroup* g = Group(w, VXGI32(arg, 0));
  // Scripts can tell the two failures apart: -1 means no world, 0 a group that is gone or was
  // never there.
  RValue_SetReal(&result, g ? w->particles->GroupCount(g) : 0);
}

BUILTIN(F_PhysicsParticleGroupGetData) {
  RValue_SetReal(&result, -1);
  CPhysicsWorld* w = World("physics_particle_group_get_data");
  if (!w) return;
  PhysicsParticleGroup* g = Group(w, VXGI32(arg, 0));
  if (!g) return;
  // This relies on a group's particles lying side by side in the arrays. A first of 20 and a count
  // of 5 export particles 20 to 24.
  const int32_t first = w->particles->GroupFirst(g);
  WriteParticleData(w, VXGI32(arg, 1), VXGU32(arg, 2), first, first + w->particles->GroupCount(g));
}

// A group getter: its value, 0 for a bad group, -1 (and the report) without a world.
template <typename Read>
void GroupValue(RValue& result, RValue* arg, const char* name, Read read) {
  // The group getters share this path and differ only in read, which gets the particles, the group
  // and the scale. It runs only for a live group, so it may use g without a check.
  RValue_SetReal(&result, -1);
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) {
    // World() is called just for its report, as it is known to fail here. A null name picks the
    // report without a function name, used by the angular velocity and group flags getters.
    if (name) World(name);
    else Error_Report("The current room does not have a physics world representation", false);
    return;
  }
  PhysicsParticleGroup* g = Group(w, VXGI32(arg, 0));
  RValue_SetReal(&result, g ? read(*w->particles, g, w->scale) : 0.0);
}

using P = const PhysicsParticles&;
using G = const PhysicsParticleGroup*;
BUILTIN(F_PhysicsParticleGroupGetMass) {
  // Mass, and inertia below, are returned in the world's own units. Only positions and velocities
  // are divided by the scale to give pixels.
  GroupValue(result, arg, "physics_particle_group_get_mass", [](P p, G g, float) { return p.GroupMass(g); });
}
BUILTIN(F_PhysicsParticleGroupGetInertia) {
  GroupValue(result, arg, "physics_particle_group_get_inertia", [](P p, G g, float) { return p.GroupInertia(g); });
}
BUILTIN(F_PhysicsParticleGroupGetCentreX) {
  GroupValue(result, arg, "physics_particle_group_get_centre_x", [](P p, G g, float s) { return p.GroupCentre(g).x / s; });
}
BUILTIN(F_PhysicsParticleGroupGetCentreY) {
  GroupValue(result, arg, "physics_particle_group_get_centre_y", [](P p, G g, float s) { return p.GroupCentre(g).y / s; });
}
BUILTIN(F_PhysicsParticleGroupGetVelX) {
  GroupValue(result, arg, "physics_particle_group_get_vel_x", [](P p, G g, float s) { return p.GroupVelocity(g).x / s; });
}
BUILTIN(F_PhysicsParticleGroupGetVelY) {
  GroupValue(result, arg, "physics_particle_group_get_vel_y", [](P p, G g, float s) { return p.GroupVelocity(g).y / s; });
}
BUILTIN(F_PhysicsParticleGroupGetAngVel) {
  // Radians to degrees; the scale plays no part in angles.
  GroupValue(result, arg, nullptr, [](P p, G g, float) { return p.GroupAngularVelocity(g) * 180.0f / kPi; });
}
// A group's position follows its centre from where it was made.
BUILTIN(F_PhysicsParticleGroupGetX) {
  // Read from the group's stored position, unlike the centre getters, which ask the particle
  // system for it.
  GroupValue(result, arg, "physics_particle_group_get_x", [](P p, G g, float s) { return g->position.x / s; });
}
BUILTIN(F_PhysicsParticleGroupGetY) {
  GroupValue(result, arg, "physics_particle_group_get_y", [](P p, G g, float s) { return g->position.y / s; });
}
BUILTIN(F_PhysicsParticleGroupGetAngle) {
  GroupValue(result, arg, "physics_particle_group_get_angle", [](P, G g, float) { return g->angle * 180.0f / kPi; });
}

BUILTIN(F_PhysicsParticleSetGroupFlags) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) return Error_Report("The current room does not have a physics world representation", false);
  // A bad or emptied slot is ignored without a report. The given flags replace all the group's
  // flags, so to change one bit a script has to read them first.
  if (PhysicsParticleGroup* g = Group(w, VXGI32(arg, 0))) g->groupFlags = VXGU32(arg, 1);
}
BUILTIN(F_PhysicsParticleGetGroupFlags) {
  GroupValue(result, arg, nullptr, [](P, G g, float) { return static_cast<double>(g->groupFlags); });
}

// ---- the particle system's settings ------------------------------------------------------------------
template <typename Read>
void SystemValue(RValue& result, const char* report, Read read) {
  // The counterpart of GroupValue for settings of the whole particle system: no group is looked
  // up, so the only failure is a missing world, which leaves -1.
  RValue_SetReal(&result, -1);
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) {
    const std::string text = std::string(report) + "() The current room does not have a physics world representation";
    return Error_Report(text.c_str(), false);
  }
  RValue_SetReal(&result, read(*w->particles, w->scale));
}

BUILTIN(F_PhysicsParticleGetMaxCount) {
  SystemValue(result, "physics_particle_max_count", [](P p, float) { return double(p.maxCount); });
}
BUILTIN(F_PhysicsParticleGetRadius) {
  // The radius is kept in metres, so it is divided by the scale here and multiplied in its setter:
  // 5 pixels at a scale of 0.1 are stored as 0.5 and read back as 5.
  SystemValue(result, "physics_particle_radius", [](P p, float s) { return double(p.radius / s); });
}
BUILTIN(F_PhysicsParticleGetDensity) {
  SystemValue(result, "physics_particle_density", [](P p, float) { return double(p.density); });
}
BUILTIN(F_PhysicsParticleGetDamping) {
  SystemValue(result, "physics_particle_damping", [](P p, float) { return double(p.damping); });
}
BUILTIN(F_PhysicsParticleGetGravityScale) {
  SystemValue(result, "physics_particle_gravity_scale", [](P p, float) { return double(p.gravityScale); });
}

BUILTIN(F_PhysicsParticleSetMaxCount) {
  // A negative limit is stored as 0.
  if (CPhysicsWorld* w = World("physics_particle_set_max_count")) w->particles->maxCount = std::max(0, VXGI32(arg, 0));
}
BUILTIN(F_PhysicsParticleSetRadius) {
  // The sign is dropped, so the stored radius is never negative. Density, damping and gravity
  // scale are stored just as given.
  if (CPhysicsWorld* w = World("physics_particle_set_radius")) w->particles->radius = std::fabs(VXGF(arg, 0) * w->scale);
}
BUILTIN(F_PhysicsParticleSetDensity) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) return Error_Report("The current room does not have a physics world representation", false);
  w->particles->density = VXGF(arg, 0);
}
BUILTIN(F_PhysicsParticleSetDamping) {
  if (CPhysicsWorld* w = World("physics_particle_set_damping")) w->particles->damping = VXGF(arg, 0);
}
BUILTIN(F_PhysicsParticleSetGravityScale) {
  if (CPhysicsWorld* w = World("physics_particle_set_gravity_scale")) w->particles->gravityScale = VXGF(arg, 0);
}

}  // namespace

// A world going away takes its group slots and assembly with it.
void Physics_ForgetParticleGroups(CPhysicsWorld* world) {
  // Entries are found by address alone, so this must run before another world can be created at
  // the same address; otherwise that world would inherit old slots and a half built group. The
  // groups themselves are not destroyed here, as the slots do not own them.
  for (size_t k = 0; k < g_assemblies.size(); ++k) {
    if (g_assemblies[k]->world == world) {
      // Erasing moves the later entries down and would upset the loop, but it returns straight
      // away. There is at most one entry per world, because Assembly() adds one only after finding
      // none.
      g_assemblies.erase(g_assemblies.begin() + static_cast<std::ptrdiff_t>(k));
      return;
    }
  }
}

// The number in each entry is the argument count, and no handler reads an arg index at or beyond
// it: physics_particle_create reads 0 to 7 and is given 8. A handler that starts reading a further
// argument needs its number raised to match.
void Physics_RegisterParticleBuiltins() {
  Function_Add("physics_particle_create", F_PhysicsParticleCreate, 8);
  Function_Add("physics_particle_delete", F_PhysicsParticleDelete, 1);
  Function_Add("physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3);
  Function_Add("physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4);
  Function_Add("physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1);
  Function_Add("physics_particle_set_flags", F_PhysicsParticleSetFlags, 2);
  Function_Add("physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2);
  Function_Add("physics_particle_draw", F_PhysicsParticleDraw, 4);
  Function_Add("physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9);
  Function_Add("physics_particle_count", F_PhysicsParticleCount, 0);
  Function_Add("physics_particle_get_data", F_PhysicsParticleGetData, 2);
  Function_Add("physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 3);
  Function_Add("physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12);
  Function_Add("physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2);
  Function_Add("physics_particle_group_box", F_PhysicsParticleGroupBox, 3);
  Function_Add("physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1);
  Function_Add("physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3);
  Function_Add("physics_particle_group_end", F_PhysicsParticleGroupEnd, 0);
  Function_Add("physics_particle_group_join", F_PhysicsParticleGroupJoin, 2);
  Function_Add("physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1);
  Function_Add("physics_particle_group_count", F_PhysicsParticleGroupCount, 1);
  Function_Add("physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3);
  Function_Add("physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1);
  Function_Add("physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1);
  Function_Add("physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1);
  Function_Add("physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1);
  Function_Add("physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1);
  Function_Add("physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1);
  Function_Add("physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1);
  Function_Add("physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1);
  Function_Add("physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1);
  Function_Add("physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1);
  Function_Add("physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2);
  Function_Add("physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1);
  Function_Add("physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0);
  Function_Add("physics_particle_get_radius", F_PhysicsParticleGetRadius, 0);
  Function_Add("physics_particle_get_density", F_PhysicsParticleGetDensity, 0);
  Function_Add("physics_particle_get_damping", F_PhysicsParticleGetDamping, 0);
  Function_Add("physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0);
  Function_Add("physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1);
  Function_Add("physics_particle_set_radius", F_PhysicsParticleSetRadius, 1);
  Function_Add("physics_particle_set_density", F_PhysicsParticleSetDensity, 1);
  Function_Add("physics_particle_set_damping", F_PhysicsParticleSetDamping, 1);
  Function_Add("physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1);
}
