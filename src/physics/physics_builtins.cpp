// The physics builtin family: worlds, fixture definitions and bodies here, then the joint and
// particle runs, registered in the family's fixed order. Positions and lengths come in room
// pixels and are turned into metres with the current world's scale.
#include <algorithm>
#include <cmath>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "gamedata/game_data.h"
#include "physics/physics.h"
#include "physics/physics_internal.h"
#include "scene/object.h"
#include "scene/room.h"

namespace {
// Each builtin here reads its script arguments, finds what it acts on (the current room's world, a
// fixture definition by id, or the calling instance's body) and passes the work to that object.
// The lookup helpers report a missing target and return null, so the builtins test that pointer
// and otherwise do nothing. Lengths and positions are multiplied by the world's scale on the way
// in, so the objects behind work in metres. A script creates a world first, then defines a fixture
// and gives it a shape, and then binds it to instances. Builtins that return a value mostly set a
// failure result before the lookups, so an early return still leaves one.
constexpr float kPi = 3.1415927f;
const char* const kNoRoom = "No room is available to create a physics world for";
const char* const kNoWorld = "The current room does not have a physics world representation";
const char* const kNoPhysics = "The instance does not have an associated physics representation";
const char* const kNoFixture = "The physics fixture does not exist";
const char* const kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";

// Reports once and returns null when the current room has no world, so callers must test the
// result but need not report again.
CPhysicsWorld* WorldOrReport() {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) Error_Report(kNoWorld, false);
  return w;
}

// ---- worlds -------------------------------------------------------------------------------------
BUILTIN(F_PhysicsWorldCreate) {
  CRoom* room = Room_Current();
  if (!room) return Error_Report(kNoRoom, false);
  const float scale = VXGF(arg, 0);
  const int32_t rate = Physics_Rate();
  // Calling this again keeps the existing world and replaces just its scale and update speed. What
  // is already stored in metres is not converted: a length of 3 metres reads as 30 pixels at scale
  // 0.1 and as 60 at scale 0.05.
  if (room->physicsWorld) {
    room->physicsWorld->scale = scale;
    room->physicsWorld->updateSpeed = rate;
    return;
  }
  room->physicsWorld = new CPhysicsWorld(scale, rate);
}

BUILTIN(F_PhysicsWorldGravity) {
  if (!Room_Current()) return Error_Report(kNoRoom, false);
  // Gravity is handed over as given, without the pixel scale that positions get.
  if (CPhysicsWorld* w = WorldOrReport()) w->SetGravity(VXGF(arg, 0), VXGF(arg, 1));
}

BUILTIN(F_PhysicsWorldUpdateSpeed) {
  if (!Room_Current()) return Error_Report(kNoRoom, false);
  if (CPhysicsWorld* w = WorldOrReport()) w->updateSpeed = VXGI32(arg, 0);
}

BUILTIN(F_PhysicsWorldUpdateIterations) {
  if (!Room_Current()) return Error_Report(kNoRoom, false);
  if (CPhysicsWorld* w = WorldOrReport()) w->iterations = VXGI32(arg, 0);
}

BUILTIN(F_PhysicsWorldDrawDebug) {
  if (CPhysicsWorld* w = WorldOrReport()) w->DrawDebug(VXGU32(arg, 0));
}

BUILTIN(F_PhysicsPauseEnable) {
  // Looks the world up directly rather than through WorldOrReport, because its message carries the
  // builtin's own name.
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) return Error_Report("physics_pause_enable() The current room does not have a physics world representation", false);
  w->paused = VXGB(arg, 0);
}

// ---- fixture definitions ------------------------------------------------------------------------
CPhysicsFixture* FixtureOrReport(RValue* arg) {
  // The definition's id is argument 0 in all builtins that use this helper, so their own values
  // start at argument 1.
  CPhysicsFixture* f = PhysicsFixture_Find(VXGI32(arg, 0));
  if (!f) Error_Report(kNoFixture, false);
  return f;
}

// Ids count up from 1, so 0 and negative numbers do not name a definition.
BUILTIN(F_PhysicsFixtureCreate) { RValue_SetReal(&result, PhysicsFixture_Create()->id); }

BUILTIN(F_PhysicsFixtureSetKinematic) {
  // Takes no value: this builtin can turn the flag on but not off again.
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->kinematic = true;
}
BUILTIN(F_PhysicsFixtureSetAwake) {
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->awake = VXGB(arg, 1);
}
BUILTIN(F_PhysicsFixtureSetDensity) {
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->def.density = VXGF(arg, 1);
}
BUILTIN(F_PhysicsFixtureSetRestitution) {
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->def.restitution = VXGF(arg, 1);
}
BUILTIN(F_PhysicsFixtureSetFriction) {
  // Box2D mixes two frictions as the square root of their product, so a negative one could give a
  // value that is not a number. With 0 as the first operand, std::max also turns a NaN argument
  // into 0.
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->def.friction = std::max(0.0f, VXGF(arg, 1));
}
BUILTIN(F_PhysicsFixtureSetCollisionGroup) {
  // Box2D keeps the group in 16 bits, so values must stay within -32768 to 32767 to keep their
  // sign. The sign matters: fixtures sharing a positive group always collide, those sharing a
  // negative one never do, and 0 leaves it to the category masks.
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->def.filter.groupIndex = static_cast<int16_t>(VXGI32(arg, 1));
}
BUILTIN(F_PhysicsFixtureSetSensor) {
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->def.isSensor = VXGB(arg, 1);
}
BUILTIN(F_PhysicsFixtureSetLinearDamping) {
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->linearDamping = VXGF(arg, 1);
}
BUILTIN(F_PhysicsFixtureSetAngularDamping) {
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->angularDamping = VXGF(arg, 1);
}

BUILTIN(F_PhysicsFixtureSetCircleShape) {
  CPhysicsFixture* f = FixtureOrReport(arg);
  // The world is looked up only when the fixture exists, so a bad call gives one report, not two.
  // The size is converted with the scale of this moment and stored in metres: a radius of 32
  // pixels at scale 0.1 becomes 3.2, and a later change of scale does not resize the definition.
  CPhysicsWorld* w = f ? WorldOrReport() : nullptr;
  if (w) f->SetCircleShape(VXGF(arg, 1) * w->scale);
}
BUILTIN(F_PhysicsFixtureSetBoxShape) {
  CPhysicsFixture* f = FixtureOrReport(arg);
  CPhysicsWorld* w = f ? WorldOrReport() : nullptr;
  // The two sizes are half the width and half the height, so 16 and 16 describe a box of 32 by 32
  // pixels.
  if (w) f->SetBoxShape(VXGF(arg, 1) * w->scale, VXGF(arg, 2) * w->scale);
}
BUILTIN(F_PhysicsFixtureSetEdgeShape) {
  CPhysicsFixture* f = FixtureOrReport(arg);
  CPhysicsWorld* w = f ? WorldOrReport() : nullptr;
  // The 0 is never used as a scale, since the shape is set only when there is a world.
  const float s = w ? w->scale : 0.0f;
  if (w) f->SetEdgeShape(VXGF(arg, 1) * s, VXGF(arg, 2) * s, VXGF(arg, 3) * s, VXGF(arg, 4) * s);
}
BUILTIN(F_PhysicsFixtureSetPolygonShape) {
  // No world is needed yet: the shape starts without points, and F_PhysicsFixtureAddPoint does the
  // scaling as each one arrives.
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->SetPolygonShape();
}
BUILTIN(F_PhysicsFixtureSetChainShape) {
  if (CPhysicsFixture* f = FixtureOrReport(arg)) f->SetChainShape(VXGB(arg, 1));
}
BUILTIN(F_PhysicsFixtureAddPoint) {
  CPhysicsFixture* f = FixtureOrReport(arg);
  CPhysicsWorld* w = f ? WorldOrReport() : nullptr;
  // AddPoint also returns false for a shape that takes no points, such as a circle or a box, so
  // this message covers that case too. Each point is scaled when added, so a change of scale
  // between two points would mix units.
  if (w && !f->AddPoint(VXGF(arg, 1) * w->scale, VXGF(arg, 2) * w->scale))
    Error_Report("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points", false);
}

// Binds definition f to every live instance the target names; the last bind's fixture id.
void BindToTarget(RValue& result, CInstance* self, int32_t id, int32_t target, float ox, float oy) {
  // The failure result goes in first, so a missing fixture, a missing world and a target without
  // live instances all give -1.
  RValue_SetReal(&result, -1);
  CPhysicsFixture* f = PhysicsFixture_Find(id);
  if (!f) return Error_Report(kNoFixture, false);
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) return Error_Report(kNoBindWorld, false);
  // "other" names the calling instance here too.
  CInstanceIterator it(target, self, self, false);
  // One definition can be bound to many instances in a single call, but just the last fixture id
  // is returned. With three live targets the first two ids are not handed back to the script.
  int32_t last = -1;
  for (CInstance* i; (i = it.Current()) != nullptr; it.Next())
    if (i->Live()) last = w->BindFixture(f, i, ox, oy);
  RValue_SetReal(&result, last);
}

// Without offsets the fixture is bound at 0, 0. Both bind builtins pass offsets on unscaled,
// unlike the shape builtins.
BUILTIN(F_PhysicsFixtureBind) { BindToTarget(result, self, VXGI32(arg, 0), VXGI32(arg, 1), 0.0f, 0.0f); }
BUILTIN(F_PhysicsFixtureBindExt) {
  BindToTarget(result, self, VXGI32(arg, 0), VXGI32(arg, 1), VXGF(arg, 2), VXGF(arg, 3));
}
// Deleting an unknown id is silent: the false that comes back is dropped.
BUILTIN(F_PhysicsFixtureDelete) { PhysicsFixture_Delete(VXGI32(arg, 0)); }

// ---- bodies ---------------------------------------------------------------------------------------
CPhysicsObject* SelfObject(CInstance* self) {
  CPhysicsObject* o = Physics_Object(self);
  if (!o) Error_Report(kNoPhysics, false);
  return o;
}

// The calling instance's object in the current world, with both reports.
CPhysicsObject* SelfObjectInWorld(CInstance* self, CPhysicsWorld** world) {
  // The object is checked before the world, so one failure gives one report. A non-null return
  // guarantees that *world is set too, which lets callers use the scale without a test of their
  // own.
  CPhysicsObject* o = SelfObject(self);
  if (!o) return nullptr;
  *world = WorldOrReport();
  return *world ? o : nullptr;
}

using ApplyAt = void (CPhysicsObject::*)(float, float, float, float);
// Shared body of the four force and impulse builtins. Only the point of application is a position
// and gets scaled; the force or impulse goes through as given. At scale 0.1, the point 100, 50
// with force 0, 20 arrives as 10, 5 with force 0, 20.
void Apply(CInstance* self, RValue* arg, ApplyAt apply) {
  CPhysicsWorld* w = nullptr;
  if (CPhysicsObject* o = SelfObjectInWorld(self, &w))
    (o->*apply)(VXGF(arg, 0) * w->scale, VXGF(arg, 1) * w->scale, VXGF(arg, 2), VXGF(arg, 3));
}

BUILTIN(F_PhysicsApplyForce) { Apply(self, arg, &CPhysicsObject::ApplyForce); }
BUILTIN(F_PhysicsApplyImpulse) { Apply(self, arg, &CPhysicsObject::ApplyImpulse); }
BUILTIN(F_PhysicsApplyLocalForce) { Apply(self, arg, &CPhysicsObject::ApplyLocalForce); }
BUILTIN(F_PhysicsApplyLocalImpulse) { Apply(self, arg, &CPhysicsObject::ApplyLocalImpulse); }
BUILTIN(F_PhysicsApplyAngularImpulse) {
  CPhysicsWorld* w = nullptr;
  // The world's value is not used here; the lookup is there so that a missing world is reported.
  if (CPhysicsObject* o = SelfObjectInWorld(self, &w)) o->ApplyAngularImpulse(VXGF(arg, 0));
}
BUILTIN(F_PhysicsApplyTorque) {
  if (CPhysicsObject* o = SelfObject(self)) o->ApplyTorque(VXGF(arg, 0));
}
BUILTIN(F_PhysicsMassProperties) {
  CPhysicsWorld* w = nullptr;
  CPhysicsObject* o = SelfObjectInWorld(self, &w);
  if (!o) return;
  const float mass = VXGF(arg, 0), cx = VXGF(arg, 1) * w->scale, cy = VXGF(arg, 2) * w->scale;
  // The inertia is taken about the body's origin, so the mass times the squared distance of the
  // centre is subtracted to get it about the centre of mass. With mass 2 and a centre 3 metres
  // from the origin, the inertia must be greater than 18. An inertia of 0 or less skips the check
  // and is passed on unchanged.
  float inertia = VXGF(arg, 3);
  // Box2D stops the process when the inertia about the centre of mass is not positive: such
  // a body gets none (it does not turn).
  if (inertia > 0.0f && !Physics_Check(inertia - mass * (cx * cx + cy * cy) > 0.0f, "m_I > 0.0f")) inertia = 0.0f;
  o->SetMassProperties(mass, cx, cy, inertia);
}
BUILTIN(F_PhysicsDrawDebug) {
  CPhysicsWorld* w = WorldOrReport();
  if (!w) return;
  // An instance without physics is skipped silently, so this can be called from a draw event
  // shared by objects of both kinds. The factor turns metres into pixels: scale 0.1 gives 10
  // pixels per metre.
  if (CPhysicsObject* o = Physics_Object(self)) o->DrawDebug(1.0f / w->scale);
}

BUILTIN(F_PhysicsTestOverlap) {
  RValue_SetReal(&result, 0);
  CPhysicsWorld* w = nullptr;
  // The caller needs a body and a world even though the target decides what is tested; otherwise
  // the result stays 0.
  if (!SelfObjectInWorld(self, &w)) return;
  int32_t target = VXGI32(arg, 3);
  // -1 means the caller itself, and is replaced by its instance id before the iterator sees it.
  if (target == -1) target = self->id;
  // The angle comes in degrees and is turned into radians, so 90 becomes about 1.5708.
  const float x = VXGF(arg, 0) * w->scale, y = VXGF(arg, 1) * w->scale, a = VXGF(arg, 2) * kPi / 180.0f;
  CInstanceIterator it(target, self, other, false);
  for (CInstance* i; (i = it.Current()) != nullptr; it.Next()) {
    // The first overlap settles the answer, so the remaining instances are not tested.
    if (i->Live() && CPhysicsObject::TestOverlap(self, i, x, y, a)) {
      RValue_SetReal(&result, 1);
      return;
    }
  }
}

BUILTIN(F_PhysicsRemoveFixture) {
  RValue_SetReal(&result, -1);
  // The calling instance must have physics itself, even when the fixture is removed from other
  // instances.
  if (!SelfObject(self)) return;
  if (!Physics_CurrentWorld()) return Error_Report(kNoBindWorld, false);
  // The target comes first and the fixture id second, the reverse of the bind builtins.
  const int32_t id = VXGI32(arg, 1);
  CInstanceIterator it(VXGI32(arg, 0), self, other, false);
  // Each matching instance overwrites the result, so it tells whether the last one held the
  // fixture. It stays -1 when no live target has a physics object.
  for (CInstance* i; (i = it.Current()) != nullptr; it.Next())
    if (i->Live() && i->physicsObject) RValue_SetReal(&result, i->physicsObject->RemoveFixture(id) ? 1 : 0);
}

using FixtureGet = float (CPhysicsObject::*)(int32_t) const;
void GetFixture(RValue& result, CInstance* self, RValue* arg, FixtureGet get) {
  // -1 is the answer when the caller has no physics object; otherwise the getter's own value
  // replaces it.
  RValue_SetReal(&result, -1);
  if (CPhysicsObject* o = SelfObject(self)) RValue_SetReal(&result, (o->*get)(VXGI32(arg, 0)));
}
using FixtureSet = void (CPhysicsObject::*)(int32_t, float);
void SetFixture(RValue& result, CInstance* self, RValue* arg, FixtureSet set, float value) {
  // The result is 0 whether or not the value was set, so a script cannot read success from it.
  RValue_SetReal(&result, 0);
  if (CPhysicsObject* o = SelfObject(self)) (o->*set)(VXGI32(arg, 0), value);
}

BUILTIN(F_PhysicsGetFriction) { GetFixture(result, self, arg, &CPhysicsObject::GetFixtureFriction); }
BUILTIN(F_PhysicsGetDensity) { GetFixture(result, self, arg, &CPhysicsObject::GetFixtureDensity); }
BUILTIN(F_PhysicsGetRestitution) { GetFixture(result, self, arg, &CPhysicsObject::GetFixtureRestitution); }
BUILTIN(F_PhysicsSetFriction) {
  // The same clamp as for a definition's friction, applied here to a fixture already on the body.
  SetFixture(result, self, arg, &CPhysicsObject::SetFixtureFriction, std::max(0.0f, VXGF(arg, 1)));
}
BUILTIN(F_PhysicsSetDensity) {
  // Box2D stops the process on a negative density: it counts as none.
  const float density = VXGF(arg, 1);
  // A NaN fails this comparison as well, so it ends up as density 0 just like a negative value.
  const bool usable = Physics_Check(density >= 0.0f, "b2IsValid(density) && density >= 0.0f");
  SetFixture(result, self, arg, &CPhysicsObject::SetFixtureDensity, usable ? density : 0.0f);
}
BUILTIN(F_PhysicsSetRestitution) {
  SetFixture(result, self, arg, &CPhysicsObject::SetFixtureRestitution, VXGF(arg, 1));
}

}  // namespace

// The last number of each row is the argument count and must cover the highest index the builtin
// reads: the edge shape reads arguments 0 to 4, so it has 5. Keep the order of the rows, as the
// family is registered in a fixed order, and add the count and the name together when a builtin
// changes.
void InitPhysicsFunctions() {
  Function_Add("physics_world_create", F_PhysicsWorldCreate, 1);
  Function_Add("physics_world_gravity", F_PhysicsWorldGravity, 2);
  Function_Add("physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1);
  Function_Add("physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1);
  Function_Add("physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1);
  Function_Add("physics_pause_enable", F_PhysicsPauseEnable, 1);
  Function_Add("physics_fixture_create", F_PhysicsFixtureCreate, 0);
  Function_Add("physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1);
  Function_Add("physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2);
  Function_Add("physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2);
  Function_Add("physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2);
  Function_Add("physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2);
  Function_Add("physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2);
  Function_Add("physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2);
  Function_Add("physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2);
  Function_Add("physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2);
  Function_Add("physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2);
  Function_Add("physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3);
  Function_Add("physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5);
  Function_Add("physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1);
  Function_Add("physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2);
  Function_Add("physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3);
  Function_Add("physics_fixture_bind", F_PhysicsFixtureBind, 2);
  Function_Add("physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4);
  Function_Add("physics_fixture_delete", F_PhysicsFixtureDelete, 1);
  Function_Add("physics_apply_force", F_PhysicsApplyForce, 4);
  Function_Add("physics_apply_impulse", F_PhysicsApplyImpulse, 4);
  Function_Add("physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1);
  Function_Add("physics_apply_local_force", F_PhysicsApplyLocalForce, 4);
  Function_Add("physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4);
  Function_Add("physics_apply_torque", F_PhysicsApplyTorque, 1);
  Function_Add("physics_mass_properties", F_PhysicsMassProperties, 4);
  Function_Add("physics_draw_debug", F_PhysicsDrawDebug, 0);
  Function_Add("physics_test_overlap", F_PhysicsTestOverlap, 4);
  Function_Add("physics_remove_fixture", F_PhysicsRemoveFixture, 2);
  Function_Add("physics_get_friction", F_PhysicsGetFriction, 1);
  Function_Add("physics_get_density", F_PhysicsGetDensity, 1);
  Function_Add("physics_get_restitution", F_PhysicsGetRestitution, 1);
  Function_Add("physics_set_friction", F_PhysicsSetFriction, 2);
  Function_Add("physics_set_density", F_PhysicsSetDensity, 2);
  Function_Add("physics_set_restitution", F_PhysicsSetRestitution, 2);
  // The joint and particle runs come after the rows above, joints first, which is part of the same
  // fixed order.
  Physics_RegisterJointBuiltins();
  Physics_RegisterParticleBuiltins();
}
