// Joints between two instances' bodies: the registry that gives scripts their joint ids,
// the nine creators, the value getter and setter, motors and deletion.
//
// Box2D 2.4 has no rope joint and keeps springs as stiffness and damping: a rope is a
// distance joint that may shorten down to nothing and stretch to its maximum length, and
// the frequency and damping ratio a game gives are kept here and turned into stiffness
// and damping for Box2D.
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "physics/physics_internal.h"
#include "scene/object.h"

namespace {
constexpr float kPi = 3.1415927f;
// Owns every joint record: PhysicsJoint_Create allocates one, and PhysicsJoint_Delete or
// PhysicsJoint_FreeAll frees it. A CPhysicsJoint pointer taken from here must not be kept across a
// deletion; hold the id and look it up again.
std::unordered_map<int32_t, CPhysicsJoint*> g_joints;
// Raised before use, so the first id is 1. A deleted joint's id is not handed out again until
// PhysicsJoint_FreeAll resets the counter.
int32_t g_lastJointId = 0;

const char* const kNoWorld = "The current room does not have a physics world representation";
const char* const kNoJoint = "A joint does not exist";

// A spring of `frequency` Hz and `ratio` on a distance or wheel joint's linear stiffness.
void LinearSpring(b2Joint* j, float frequency, float ratio, float* stiffness, float* damping) {
  *stiffness = 0.0f;
  *damping = 0.0f;
  // Box2D derives both values from the masses of the two bodies at this moment, so a later mass
  // change has no effect until the spring is applied again. For an effective mass of 1, a
  // frequency of 2 and a ratio of 0.5, the angular rate is about 12.57, stiffness about 158 and
  // damping about 12.57. A frequency of zero or less leaves both at zero.
  if (frequency > 0.0f) b2LinearStiffness(*stiffness, *damping, frequency, ratio, j->GetBodyA(), j->GetBodyB());
}

// Runs at creation and again after each change of length, frequency or ratio, because the allowed
// length range depends on the first two. Frequency alone decides between rod and spring; a damping
// ratio without a frequency does nothing.
void ApplyDistanceSpring(CPhysicsJoint* r) {
  auto* d = static_cast<b2DistanceJoint*>(r->joint);
  float k, c;
  LinearSpring(d, r->frequency, r->dampingRatio, &k, &c);
  d->SetStiffness(k);
  d->SetDamping(c);
  // A rigid rod keeps its length exactly; a spring may stretch and shrink freely.
  if (r->frequency > 0.0f) {
    d->SetMinLength(0.0f);
    d->SetMaxLength(b2_maxFloat);
  } else {
    // Each bound is clamped by the other: open the range first.
    d->SetMaxLength(b2_maxFloat);
    // With the old maximum still in place, a rod going from length 2 to 5 would have its new
    // minimum clamped back to 2. Once the range is open, the minimum becomes 5 and then the
    // maximum closes down onto it.
    d->SetMinLength(d->GetLength());
    d->SetMaxLength(d->GetLength());
  }
}

void ApplyWheelSpring(CPhysicsJoint* r) {
  auto* w = static_cast<b2WheelJoint*>(r->joint);
  float k, c;
  LinearSpring(w, r->frequency, r->dampingRatio, &k, &c);
  w->SetStiffness(k);
  w->SetDamping(c);
}

// A weld's spring acts on rotation, so the conversion uses the bodies' rotational inertia instead
// of their masses. Zero stiffness makes the weld rigid.
void ApplyWeldSpring(CPhysicsJoint* r) {
  auto* w = static_cast<b2WeldJoint*>(r->joint);
  float k = 0.0f, c = 0.0f;
  if (r->frequency > 0.0f) b2AngularStiffness(k, c, r->frequency, r->dampingRatio, w->GetBodyA(), w->GetBodyB());
  w->SetStiffness(k);
  w->SetDamping(c);
}

// Kinds without a spring fall through untouched, which lets CreateJoint call this for every joint.
// Rope must stay out of the list although it is a b2DistanceJoint too: its frequency is zero, so
// ApplyDistanceSpring would pin it to a fixed length.
void ApplySpring(CPhysicsJoint* r) {
  if (r->kind == JointKind::Distance) ApplyDistanceSpring(r);
  else if (r->kind == JointKind::Wheel) ApplyWheelSpring(r);
  else if (r->kind == JointKind::Weld) ApplyWeldSpring(r);
}
}  // namespace

// ---- the registry ------------------------------------------------------------------------------
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def, JointKind kind) {
  // The spring fields start at zero here. A creator that has a spring stores its values in the
  // returned record and then calls ApplySpring.
  auto* r = new CPhysicsJoint{world, world->world->CreateJoint(&def), ++g_lastJointId, kind};
  g_joints[r->id] = r;
  return r;
}

// Removes the record and destroys its Box2D joint together, so neither outlives the other on this
// path. An unknown id, including one already deleted, changes nothing and gives false.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id) {
  const auto it = g_joints.find(id);
  if (it == g_joints.end()) return false;
  CPhysicsJoint* r = it->second;
  g_joints.erase(it);
  // A record always belongs to the world that made it: its joint is destroyed there.
  (void)world;
  r->world->world->DestroyJoint(r->joint);
  delete r;
  return true;
}

bool CPhysicsWorld::DeleteJoint(int32_t id) { return PhysicsJoint_Delete(this, id); }

CPhysicsJoint* PhysicsJoint_Find(int32_t id) {
  const auto it = g_joints.find(id);
  return it == g_joints.end() ? nullptr : it->second;
}

// The registry is keyed by id, so this is a linear search over all joints. It serves body
// teardown, where only the Box2D pointer is at hand.
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint) {
  for (auto& [id, r] : g_joints)
    if (r->joint == joint) return r;
  return nullptr;
}

void PhysicsJoint_DeleteBodyJoints(CPhysicsWorld* world, b2Body* body) {
  for (b2JointEdge* e = body->GetJointList(); e;) {
    // The edge is stored inside the joint that is about to be destroyed, so the next one has to be
    // read first. A joint with no record is passed over and left to Box2D.
    b2JointEdge* next = e->next;
    if (CPhysicsJoint* r = PhysicsJoint_FindByJoint(e->joint)) PhysicsJoint_Delete(world, r->id);
    e = next;
  }
}

// Frees the records only and makes no call into Box2D, so it does not depend on the worlds still
// being alive. Ids start again from 1 afterwards, so an id saved earlier may then name a different
// joint.
void PhysicsJoint_FreeAll() {
  for (auto& [id, r] : g_joints) delete r;
  g_joints.clear();
  g_lastJointId = 0;
}

// ---- values ----------------------------------------------------------------------------------------
float CPhysicsJoint::GetValue(int32_t number) const {
  // Numbers 0 to 6 work for every kind and are answered first; the others mean something only for
  // certain kinds. A number the joint's kind does not have reads as 0, with no report.
  const float s = world->scale;
  // This is the inverse of the step time. Box2D keeps the impulse of the last step and multiplies
  // it by this to give a force or torque: an impulse of 0.5 at an update speed of 60 reads as 30.
  // An update speed of zero makes forces and torques read as 0.
  const float invDt = world->updateSpeed != 0 ? static_cast<float>(world->updateSpeed) : 0.0f;
  b2Joint* j = joint;
  switch (number) {
    // Box2D's lengths are the game's multiplied by the world scale, so positions and lengths are
    // divided on the way out. At a scale of 0.1, an anchor at 3.2 reads as 32.
    case 0: return j->GetAnchorA().x / s;
    case 1: return j->GetAnchorA().y / s;
    case 2: return j->GetAnchorB().x / s;
    case 3: return j->GetAnchorB().y / s;
    case 4: return j->GetReactionForce(invDt).x;
    case 5: return j->GetReactionForce(invDt).y;
    case 6: return j->GetReactionTorque(invDt);
  }
  switch (kind) {
    case JointKind::Revolute: {
      auto* r = static_cast<b2RevoluteJoint*>(j);
      switch (number) {
        case 7: return r->GetMotorSpeed();
        case 8: return r->GetJointAngle();
        case 9: return r->GetMotorTorque(invDt);
        case 10: return r->GetMaxMotorTorque();
        // Limits are held in radians and handed out in degrees, the unit SetValue takes for the
        // same numbers, so a value read here can be written back.
        case 19: return r->GetLowerLimit() * 180.0f / kPi;
        case 20: return r->GetUpperLimit() * 180.0f / kPi;
        case 21: return r->IsLimitEnabled() ? 1.0f : 0.0f;
      }
      break;
    }
    case JointKind::Prismatic: {
      auto* p = static_cast<b2PrismaticJoint*>(j);
      switch (number) {
        case 7: return p->GetMotorSpeed();
        case 11: return p->GetJointTranslation() / s;
        case 12: return p->GetJointSpeed();
        case 13: return p->GetMotorForce(invDt);
        case 14: return p->GetMaxMotorForce();
      }
      break;
    }
    case JointKind::Wheel: {
      auto* w = static_cast<b2WheelJoint*>(j);
      switch (number) {
        case 7: return w->GetMotorSpeed();
        case 9: return w->GetMotorTorque(invDt);
        case 10: return w->GetMaxMotorTorque();
        case 11: return w->GetJointTranslation() / s;
        case 12: return w->GetJointLinearSpeed();
        case 17: return dampingRatio;
        case 18: return frequency;
      }
      break;
    }
    case JointKind::Distance:
      // This is the rest length the joint aims for, not the present distance between the anchors.
      // A stretched spring still reports its rest length.
      if (number == 15) return static_cast<b2DistanceJoint*>(j)->GetLength() / s;
      if (number == 17) return dampingRatio;
      if (number == 18) return frequency;
      break;
    case JointKind::Pulley:
      // Both pulley lengths are the ones fixed when the joint was made; they do not follow the
      // bodies as they move.
      if (number == 15) return static_cast<b2PulleyJoint*>(j)->GetLengthA() / s;
      if (number == 16) return static_cast<b2PulleyJoint*>(j)->GetLengthB() / s;
      break;
    case JointKind::Weld:
      // For a weld, number 8 is the fixed reference angle, whereas for a revolute joint the same
      // number is the current angle.
      if (number == 8) return static_cast<b2WeldJoint*>(j)->GetReferenceAngle();
      if (number == 17) return dampingRatio;
      if (number == 18) return frequency;
      break;
    case JointKind::Rope:
      if (number == 22) return static_cast<b2DistanceJoint*>(j)->GetMaxLength() / s;
      break;
    case JointKind::Friction:
      if (number == 23) return static_cast<b2FrictionJoint*>(j)->GetMaxTorque();
      if (number == 24) return static_cast<b2FrictionJoint*>(j)->GetMaxForce();
      break;
    case JointKind::Gear: break;
  }
  return 0.0f;
}

// The settable numbers are a subset of those GetValue reads. Anything else, such as an anchor or a
// reaction force, is ignored without a report, and pulley and gear joints accept nothing.
void CPhysicsJoint::SetValue(int32_t number, float value) {
  b2Joint* j = joint;
  // Box2D does not simulate sleeping bodies, so a motor speed given to a joint at rest needs both
  // ends awake to show. This wakes them even when the speed is the same as before.
  auto wake = [j] {
    j->GetBodyA()->SetAwake(true);
    j->GetBodyB()->SetAwake(true);
  };
  switch (kind) {
    case JointKind::Revolute: {
      auto* r = static_cast<b2RevoluteJoint*>(j);
      // Each limit is checked against the other one as it stands now, so the order of two changes
      // matters. With limits of 0 and 45 degrees, setting the lower to 60 is refused, as 1.047 is
      // above 0.785. To reach 60 and 90, raise the upper limit first. A refused change leaves both
      // limits as they were.
      if (number == 7) wake(), r->SetMotorSpeed(value);
      else if (number == 10) r->SetMaxMotorTorque(value);
      // Box2D stops the process on crossed limits: such a change is refused.
      else if (number == 19 && Physics_Check(value * kPi / 180.0f <= r->GetUpperLimit(), "lower <= upper"))
        r->SetLimits(value * kPi / 180.0f, r->GetUpperLimit());
      else if (number == 20 && Physics_Check(value * kPi / 180.0f >= r->GetLowerLimit(), "lower <= upper"))
        r->SetLimits(r->GetLowerLimit(), value * kPi / 180.0f);
      else if (number == 21) r->EnableLimit(value > 0.5f);
      break;
    }
    case JointKind::Prismatic: {
      auto* p = static_cast<b2PrismaticJoint*>(j);
      if (number == 7) wake(), p->SetMotorSpeed(value);
      else if (number == 14) p->SetMaxMotorForce(value);
      break;
    }
    case JointKind::Wheel: {
      auto* w = static_cast<b2WheelJoint*>(j);
      // Stiffness depends on the frequency, and damping on both the frequency and the ratio, so a
      // change to either is stored in the record first and then both Box2D values are worked out
      // again.
      if (number == 7) wake(), w->SetMotorSpeed(value);
      else if (number == 10) w->SetMaxMotorTorque(value);
      else if (number == 17) dampingRatio = value, ApplySpring(this);
      else if (number == 18) frequency = value, ApplySpring(this);
      break;
    }
    case JointKind::Distance:
      // SetLength moves only the rest length. A rigid rod is held by its minimum and maximum, so
      // ApplySpring has to bring those along or the rod would keep its old length.
      if (number == 15) static_cast<b2DistanceJoint*>(j)->SetLength(value), ApplySpring(this);
      else if (number == 17) dampingRatio = value, ApplySpring(this);
      else if (number == 18) frequency = value, ApplySpring(this);
      break;
    case JointKind::Weld:
      if (number == 17) dampingRatio = value, ApplySpring(this);
      else if (number == 18) frequency = value, ApplySpring(this);
      break;
    case JointKind::Rope:
      if (number == 22) static_cast<b2DistanceJoint*>(j)->SetMaxLength(value);
      break;
    case JointKind::Friction:
      // Box2D stops the process on a negative or non-finite maximum: such a change is refused.
      if ((number == 23 || number == 24) &&
          !Physics_Check(value >= 0.0f && std::isfinite(value), number == 23 ? "b2IsValid(torque) && torque >= 0.0f"
                                                                             : "b2IsValid(force) && force >= 0.0f"))
        break;
      // Reached for any number on a friction joint, but a bad value for 23 or 24 has already left
      // the switch. NaN is refused as well, since it fails the comparison with zero.
      if (number == 23) static_cast<b2FrictionJoint*>(j)->SetMaxTorque(value);
      else if (number == 24) static_cast<b2FrictionJoint*>(j)->SetMaxForce(value);
      break;
    default: break;
  }
}

void CPhysicsJoint::EnableMotor(bool on) {
  // The casts below are unchecked, so only the three kinds with a motor may get past this line. It
  // is also what guarantees that the final else is a wheel joint.
  if (kind != JointKind::Revolute && kind != JointKind::Prismatic && kind != JointKind::Wheel) return;
  joint->GetBodyA()->SetAwake(true);
  joint->GetBodyB()->SetAwake(true);
  if (kind == JointKind::Revolute) static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
  else if (kind == JointKind::Prismatic) static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
  else static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
}

// ---- builtins --------------------------------------------------------------------------------------
namespace {

// Turns a script's target into one instance: -1 is the caller, -2 the other instance, 100000 and
// above an instance id. Any lower number goes to the iterator, and only the first instance it
// yields is used. The result is null when nothing matches.
CInstance* FindJointInstance(int32_t target, CInstance* self, CInstance* other) {
  if (target == -1) return self;
  if (target == -2) return other;
  if (target >= 100000) return Instance_Find(target);
  CInstanceIterator it(target, self, other, false);
  return it.Current();
}

// The two instances' bodies in the current world, with the checks and reports every creator
// makes in order; null when the joint cannot be made.
CPhysicsWorld* JointBodies(RValue* arg, CInstance* self, CInstance* other, const char* noPhysics, b2Body** a,
                           b2Body** b) {
  const int32_t t1 = VXGI32(arg, 0), t2 = VXGI32(arg, 1);
  CInstance* i1 = FindJointInstance(t1, self, other);
  CInstance* i2 = FindJointInstance(t2, self, other);
  char text[128];
  if (!i1 || !i2) {
    // Names the first target that failed: the second one is reported only when the first was
    // found.
    std::snprintf(text, sizeof text, "Unable to find instance: %d", i1 ? t2 : t1);
    Error_Report(text, false);
    return nullptr;
  }
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (!world) {
    Error_Report(kNoWorld, false);
    return nullptr;
  }
  // The last check before the outputs are written. On every failure `a` and `b` stay unset, so a
  // caller must test the returned world before touching them.
  if (!i1->physicsObject || !i2->physicsObject) {
    Error_Report(noPhysics, false);
    return nullptr;
  }
  *a = i1->physicsObject->body;
  *b = i2->physicsObject->body;
  (*a)->SetAwake(true);
  (*b)->SetAwake(true);
  return world;
}

// The creators but the gear's: the checks of JointBodies, then the definition `fill` makes
// from the two bodies and the world's scale; the result is the joint id or -1.
template <typename Def, typename Fill>
void CreateJoint(RValue& result, CInstance* self, CInstance* other, RValue* arg, const char* name, JointKind kind,
                 Fill fill) {
  // Set before anything can fail, so each early return below leaves the script with -1 and not a
  // valid id.
  RValue_SetReal(&result, -1);
  const std::string noPhysics = std::string(name) + ": An instance does not have an associated physics representation";
  b2Body *a, *b;
  CPhysicsWorld* w = JointBodies(arg, self, other, noPhysics.c_str(), &a, &b);
  if (!w) return;
  Def d;
  float frequency = 0.0f, ratio = 0.0f;
  // A `fill` that gives false has refused the arguments. No joint or record has been made by then,
  // so there is nothing to undo.
  if (!fill(d, a, b, w->scale, &frequency, &ratio)) return;
  CPhysicsJoint* r = PhysicsJoint_Create(w, d, kind);
  // The spring conversion needs the bodies of a finished joint, so it comes after creation, and
  // the record must hold both values before ApplySpring reads them. For a distance joint both are
  // zero here, which makes it a rigid rod until a script sets a frequency.
  r->frequency = frequency;
  r->dampingRatio = ratio;
  ApplySpring(r);
  RValue_SetReal(&result, r->id);
}

// Reads two neighbouring arguments as x and y. Positions pass the world scale: 320 and 200 at a
// scale of 0.1 become (32, 20). Directions pass 1, as scaling them has no meaning.
b2Vec2 Point(RValue* arg, int index, float s) { return b2Vec2(VXGF(arg, index) * s, VXGF(arg, index + 1) * s); }

BUILTIN(F_PhysicsJointDistanceCreate) {
  CreateJoint<b2DistanceJointDef>(result, self, other, arg, "physics_joint_distance_create", JointKind::Distance,
                                  [arg](b2DistanceJointDef& d, b2Body* a, b2Body* b, float s, float*, float*) {
                                    // The anchors are world positions, and the distance between
                                    // them becomes the rest length. Anchors at (0, 0) and (30, 40)
                                    // with a scale of 0.1 give a length of 5.
                                    d.Initialize(a, b, Point(arg, 2, s), Point(arg, 4, s));
                                    d.collideConnected = VXGB(arg, 6);
                                    return true;
                                  });
}

BUILTIN(F_PhysicsJointRopeCreate) {
  CreateJoint<b2DistanceJointDef>(result, self, other, arg, "physics_rope_distance_create", JointKind::Rope,
                                  [arg](b2DistanceJointDef& d, b2Body* a, b2Body* b, float s, float*, float*) {
                                    // The definition is filled by hand because Initialize would
                                    // take the length from the distance between the anchors, while
                                    // a rope's length is an argument of its own. The anchors must
                                    // therefore be converted to each body's local space here.
                                    d.bodyA = a;
                                    d.bodyB = b;
                                    d.localAnchorA = a->GetLocalPoint(Point(arg, 2, s));
                                    d.localAnchorB = b->GetLocalPoint(Point(arg, 4, s));
                                    // Slack down to nothing, taut at the maximum length.
                                    d.maxLength = d.length = VXGF(arg, 6) * s;
                                    d.minLength = 0.0f;
                                    // Without stiffness nothing pulls the bodies towards the rest
                                    // length, so the maximum length is the only constraint that
                                    // acts.
                                    d.stiffness = d.damping = 0.0f;
                                    d.collideConnected = VXGB(arg, 7);
                                    return true;
                                  });
}

BUILTIN(F_PhysicsJointRevoluteCreate) {
  CreateJoint<b2RevoluteJointDef>(result, self, other, arg, "physics_joint_revolute_create", JointKind::Revolute,
                                  [arg](b2RevoluteJointDef& d, b2Body* a, b2Body* b, float s, float*, float*) {
                                    // One shared world point serves both bodies. Initialize also
                                    // records their present relative angle as the joint's zero, so
                                    // the limits below are measured from the pose at creation.
                                    d.Initialize(a, b, Point(arg, 2, s));
                                    d.lowerAngle = VXGF(arg, 4) * kPi / 180.0f;
                                    d.upperAngle = VXGF(arg, 5) * kPi / 180.0f;
                                    // Box2D stops the process on crossed limits.
                                    if (!Physics_Check(d.lowerAngle <= d.upperAngle, "def->lowerAngle <= def->upperAngle"))
                                      std::swap(d.lowerAngle, d.upperAngle);
                                    // Limits given the wrong way round, such as 90 and -90, have
                                    // been exchanged by now, so creation still succeeds. SetValue
                                    // treats the same mistake differently and refuses the change.
                                    d.enableLimit = VXGB(arg, 6);
                                    d.maxMotorTorque = VXGF(arg, 7);
                                    d.motorSpeed = VXGF(arg, 8);
                                    d.enableMotor = VXGB(arg, 9);
                                    d.collideConnected = VXGB(arg, 10);
                                    return true;
                                  });
}

BUILTIN(F_PhysicsJointPrismaticCreate) {
  CreateJoint<b2PrismaticJointDef>(result, self, other, arg, "physics_joint_prismatic_create", JointKind::Prismatic,
                                   [arg](b2PrismaticJointDef& d, b2Body* a, b2Body* b, float s, float*, float*) {
                                     // The second point is the sliding axis, a direction in world
                                     // space, so it is not scaled. The translation limits that
                                     // follow are distances along it and are.
                                     d.Initialize(a, b, Point(arg, 2, s), Point(arg, 4, 1.0f));
                                     d.lowerTranslation = VXGF(arg, 6) * s;
                                     d.upperTranslation = VXGF(arg, 7) * s;
                                     if (!Physics_Check(d.lowerTranslation <= d.upperTranslation,
                                                        "def->lowerTranslation <= def->upperTranslation"))
                                       std::swap(d.lowerTranslation, d.upperTranslation);
                                     d.enableLimit = VXGB(arg, 8);
                                     d.maxMotorForce = VXGF(arg, 9);
                                     d.motorSpeed = VXGF(arg, 10);
                                     d.enableMotor = VXGB(arg, 11);
                                     d.collideConnected = VXGB(arg, 12);
                                     return true;
                                   });
}

BUILTIN(F_PhysicsJointPulleyCreate) {
  CreateJoint<b2PulleyJointDef>(result, self, other, arg, "physics_joint_pulley_create", JointKind::Pulley,
                                [arg](b2PulleyJointDef& d, b2Body* a, b2Body* b, float s, float*, float*) {
                                  const b2Vec2 groundA = Point(arg, 2, s), groundB = Point(arg, 4, s);
                                  // The body anchors are given relative to each body, but
                                  // Initialize expects world points, so they are converted through
                                  // the body's present position and rotation.
                                  const b2Vec2 anchorA = a->GetWorldPoint(Point(arg, 6, 1.0f));
                                  const b2Vec2 anchorB = b->GetWorldPoint(Point(arg, 8, 1.0f));
                                  // The joint keeps length A plus ratio times length B constant:
                                  // with a ratio of 2, side B shortening by 1 lets side A lengthen
                                  // by 2. A ratio or rope length that fails the checks ends in a
                                  // result of -1.
                                  const float ratio = VXGF(arg, 10);
                                  // Box2D stops the process without a positive ratio and two ropes.
                                  if (!Physics_Check(ratio > b2_epsilon, "ratio > b2_epsilon") ||
                                      !Physics_Check(b2DistanceSquared(groundA, anchorA) > b2_epsilon &&
                                                         b2DistanceSquared(groundB, anchorB) > b2_epsilon,
                                                     "lengthA > b2_epsilon && lengthB > b2_epsilon"))
                                    return false;
                                  d.Initialize(a, b, groundA, groundB, anchorA, anchorB, ratio);
                                  d.collideConnected = VXGB(arg, 11);
                                  return true;
                                });
}

BUILTIN(F_PhysicsJointWheelCreate) {
  CreateJoint<b2WheelJointDef>(result, self, other, arg, "physics_joint_wheel_create", JointKind::Wheel,
                               [arg](b2WheelJointDef& d, b2Body* a, b2Body* b, float s, float* frequency, float* ratio) {
                                 // The suspension axis is a direction, so it is taken unscaled.
                                 // The spring's frequency and ratio go out through the two
                                 // pointers and not into `d`, whose fields are stiffness and
                                 // damping.
                                 d.Initialize(a, b, Point(arg, 2, s), Point(arg, 4, 1.0f));
                                 d.enableMotor = VXGB(arg, 6);
                                 d.maxMotorTorque = VXGF(arg, 7);
                                 d.motorSpeed = VXGF(arg, 8);
                                 *frequency = VXGF(arg, 9);
                                 *ratio = VXGF(arg, 10);
                                 d.collideConnected = VXGB(arg, 11);
                                 return true;
                               });
}

// Does not go through CreateJoint because two joint ids must be resolved as well, and their check
// sits between those for the instances and the world. That order decides which message a script
// sees when several things are wrong.
BUILTIN(F_PhysicsJointGearCreate) {
  RValue_SetReal(&result, -1);
  const int32_t t1 = VXGI32(arg, 0), t2 = VXGI32(arg, 1);
  CInstance* i1 = FindJointInstance(t1, self, other);
  CInstance* i2 = FindJointInstance(t2, self, other);
  char text[128];
  if (!i1 || !i2) {
    std::snprintf(text, sizeof text, "Unable to find instance: %d", i1 ? t2 : t1);
    Error_Report(text, false);
    return;
  }
  CPhysicsJoint* j1 = PhysicsJoint_Find(VXGI32(arg, 2));
  CPhysicsJoint* j2 = PhysicsJoint_Find(VXGI32(arg, 3));
  if (!j1 || !j2) {
    Error_Report(kNoJoint, false);
    return;
  }
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (!world) {
    Error_Report(kNoWorld, false);
    return;
  }
  if (!i1->physicsObject || !i2->physicsObject) {
    Error_Report("physics_joint_gear_create: An instance does not have an associated physics representation", false);
    return;
  }
  auto gearable = [](const CPhysicsJoint* j) { return j->kind == JointKind::Revolute || j->kind == JointKind::Prismatic; };
  // Box2D builds gears only from revolute and prismatic joints, and both must live in the world
  // that will hold the gear. A mismatch returns -1 without a report.
  if (!gearable(j1) || !gearable(j2) || j1->world != world || j2->world != world) return;
  b2GearJointDef d;
  d.bodyA = i1->physicsObject->body;
  d.bodyB = i2->physicsObject->body;
  d.joint1 = j1->joint;
  d.joint2 = j2->joint;
  d.ratio = VXGF(arg, 4);
  d.collideConnected = false;
  d.bodyA->SetAwake(true);
  d.bodyB->SetAwake(true);
  // A gear has no spring, so the record's zero frequency and ratio stand and ApplySpring is not
  // needed.
  RValue_SetReal(&result, PhysicsJoint_Create(world, d, JointKind::Gear)->id);
}

BUILTIN(F_PhysicsJointWeldCreate) {
  CreateJoint<b2WeldJointDef>(result, self, other, arg, "physics_joint_weld_create", JointKind::Weld,
                              [arg](b2WeldJointDef& d, b2Body* a, b2Body* b, float s, float* frequency, float* ratio) {
                                d.Initialize(a, b, Point(arg, 2, s));
                                // Has to follow Initialize, which sets the reference angle from
                                // the bodies' current rotations; this replaces it with the
                                // script's angle. Degrees are turned into radians with the sign
                                // reversed, so 90 becomes about -1.571.
                                d.referenceAngle = VXGF(arg, 4) * -kPi / 180.0f;
                                *frequency = VXGF(arg, 5);
                                *ratio = VXGF(arg, 6);
                                d.collideConnected = VXGB(arg, 7);
                                return true;
                              });
}

BUILTIN(F_PhysicsJointFrictionCreate) {
  CreateJoint<b2FrictionJointDef>(result, self, other, arg, "physics_joint_friction_create", JointKind::Friction,
                                  [arg](b2FrictionJointDef& d, b2Body* a, b2Body* b, float s, float*, float*) {
                                    d.Initialize(a, b, Point(arg, 2, s));
                                    // Box2D stops the process on a negative maximum.
                                    d.maxForce = VXGF(arg, 4);
                                    d.maxTorque = VXGF(arg, 5);
                                    // A bad maximum is replaced by 0 and the joint is still made,
                                    // unlike in SetValue, where the change is dropped. NaN fails
                                    // the comparison too and so also becomes 0.
                                    if (!Physics_Check(d.maxForce >= 0.0f, "b2IsValid(force) && force >= 0.0f"))
                                      d.maxForce = 0.0f;
                                    if (!Physics_Check(d.maxTorque >= 0.0f, "b2IsValid(torque) && torque >= 0.0f"))
                                      d.maxTorque = 0.0f;
                                    d.collideConnected = VXGB(arg, 6);
                                    return true;
                                  });
}

BUILTIN(F_PhysicsJointEnableMotor) {
  CPhysicsJoint* r = PhysicsJoint_Find(VXGI32(arg, 0));
  if (!r) return Error_Report(kNoJoint, false);
  r->EnableMotor(VXGB(arg, 1));
}

BUILTIN(F_PhysicsJointGetValue) {
  // A missing joint reads as 0 along with the error, the same value as a number its kind does not
  // have.
  RValue_SetReal(&result, 0);
  CPhysicsJoint* r = PhysicsJoint_Find(VXGI32(arg, 0));
  if (!r) return Error_Report(kNoJoint, false);
  RValue_SetReal(&result, r->GetValue(VXGI32(arg, 1)));
}

BUILTIN(F_PhysicsJointSetValue) {
  CPhysicsJoint* r = PhysicsJoint_Find(VXGI32(arg, 0));
  if (!r) return Error_Report(kNoJoint, false);
  r->SetValue(VXGI32(arg, 1), VXGF(arg, 2));
}

BUILTIN(F_PhysicsJointDelete) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) return Error_Report(kNoWorld, false);
  // The answer is dropped, so deleting an unknown id is silent, unlike the other calls that take a
  // joint id. The current world is required, yet the joint is destroyed in the world its record
  // names.
  w->DeleteJoint(VXGI32(arg, 0));
}

}  // namespace

// The last argument is the number of script arguments and must stay one above the highest index
// the builtin reads. The revolute creator reads up to 10 and so registers 11; reading a further
// argument means raising the count here.
void Physics_RegisterJointBuiltins() {
  Function_Add("physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7);
  Function_Add("physics_joint_rope_create", F_PhysicsJointRopeCreate, 8);
  Function_Add("physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11);
  Function_Add("physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13);
  Function_Add("physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12);
  Function_Add("physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12);
  Function_Add("physics_joint_gear_create", F_PhysicsJointGearCreate, 5);
  Function_Add("physics_joint_weld_create", F_PhysicsJointWeldCreate, 8);
  Function_Add("physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7);
  Function_Add("physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2);
  Function_Add("physics_joint_get_value", F_PhysicsJointGetValue, 2);
  Function_Add("physics_joint_set_value", F_PhysicsJointSetValue, 3);
  Function_Add("physics_joint_delete", F_PhysicsJointDelete, 1);
}
