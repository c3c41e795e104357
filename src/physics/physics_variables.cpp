// The phy_ instance variables: the body of an instance read and steered from script code,
// in room pixels and degrees, and the contact points of the collision being handled.
#include <cmath>

#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "gamedata/game_data.h"
#include "physics/physics.h"
#include "physics/physics_internal.h"
#include "scene/object.h"

namespace {
// Reads and writes a body's state for script code, converting between Box2D's metres and radians
// and the script's pixels and degrees. Getters go through BodyRead or ScaledRead, which answer
// undefined when the body, or the world whose scale is needed, is absent. Setters first pass
// Writable, which raises a fatal error and makes them return false when a requirement is missing.
// Contact values come from the current world's collision queries instead of the body. Nothing is
// cached here, so each access looks the body and world up again.
constexpr float kPi = 3.1415927f;

bool Number(RValue* result, double d) {
  RValue_SetReal(result, d);
  return true;
}
bool Undefined(RValue* result) {
  RValue_SetUndefined(result);
  return true;
}

// Accepts a null instance, since Physics_Object turns that into null.
b2Body* Body(CInstance* self) {
  CPhysicsObject* o = Physics_Object(self);
  return o ? o->body : nullptr;
}

// A read of the body's own state, undefined without a body.
template <typename Read>
bool BodyRead(CInstance* self, RValue* result, Read read) {
  b2Body* b = Body(self);
  return b ? Number(result, read(b)) : Undefined(result);
}

bool Version2Game() { return GameData_Loaded() && GameData_Version2(); }

// The checks every setter makes: the world first for the rows that need it, then the body.
CPhysicsObject* Writable(CInstance* self, bool needsWorld) {
  // Setters that pass true may use Physics_CurrentWorld() without checking it again; the others
  // must not rely on a world.
  if (needsWorld && !Physics_CurrentWorld()) {
    Error_Fatal("Can not set any physics properties as physics has not been in this room.");
    return nullptr;
  }
  CPhysicsObject* o = Physics_Object(self);
  if (!o) {
    Error_Fatal("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                self ? Object_Name(self->objectIndex) : "");
    return nullptr;
  }
  return o;
}

float F(RValue* v) { return static_cast<float>(RValue_ToReal(v)); }

// Reads of body state scaled to pixels, undefined without a body or a world.
template <typename Read>
bool ScaledRead(CInstance* self, RValue* result, Read read) {
  // scale is metres per pixel, so readers divide by it: at 0.1, 3 metres read as 30 pixels.
  b2Body* b = Body(self);
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!b || !w) return Undefined(result);
  return Number(result, read(b, w->scale));
}

// phy_speed_x / phy_speed_y: pixels per second over the frame rate.
double SpeedComponent(float metresPerSecond, float scale, bool keepFloat) {
  // At 6 metres per second, scale 0.1 and rate 60, this is 60 pixels a second, or 1 pixel a step.
  // The two divisions below differ only in precision: double for version-2 games unless keepFloat
  // is set, float otherwise.
  const float pixels = metresPerSecond / scale;
  const int32_t rate = Physics_Rate();
  if (Version2Game() && !keepFloat) return static_cast<double>(pixels) / static_cast<double>(rate);
  return static_cast<double>(pixels / static_cast<float>(rate));
}

// The contact queries: undefined without a world; left unset when the query finds nothing.
bool ContactRead(CInstance* self, int32_t arrayIndex, RValue* result, bool normal, bool y) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (!w) return Undefined(result);
  // A plain read without an index means the first contact.
  const int32_t n = arrayIndex == ARRAY_INDEX_NONE ? 0 : arrayIndex;
  float px = 0.0f, py = 0.0f;
  // Both queries fill x and y together; the y flag then picks the one to return.
  const bool found = normal ? w->GetCollisionNormal(self, n, &px, &py) : w->GetCollisionPoint(self, n, &px, &py);
  if (found) RValue_SetReal(result, y ? py : px);
  return true;
}
}  // namespace

VAR_GETTER(PhyActive) {
  return BodyRead(self, result, [](b2Body* b) { return double(b->IsEnabled() ? 1 : 0); });
}
VAR_SETTER(PhyActive) {
  CPhysicsObject* o = Writable(self, false);
  if (!o) return false;
  // Script numbers count as true only above 0.5, so 0.5 itself disables the body.
  o->body->SetEnabled(RValue_ToReal(value) > 0.5);
  return true;
}

VAR_GETTER(PhyRotation) {
  // Not wrapped to one turn: a body that has spun round twice reads 720.
  return BodyRead(self, result, [](b2Body* b) { return double(b->GetAngle() * 180.0f / kPi); });
}
VAR_SETTER(PhyRotation) {
  CPhysicsObject* o = Writable(self, false);
  if (!o) return false;
  // Passes the script's number on unconverted, unlike the getter, which converts radians itself.
  o->SetRotation(F(value));
  return true;
}

VAR_GETTER(PhyAngularVelocity) {
  // Radians per second to degrees per second, so pi reads as 180.
  return BodyRead(self, result, [](b2Body* b) { return double(b->GetAngularVelocity() * 180.0f / kPi); });
}
VAR_SETTER(PhyAngularVelocity) {
  CPhysicsObject* o = Writable(self, false);
  if (!o) return false;
  o->SetAngularVelocity(F(value));
  return true;
}

VAR_GETTER(PhyAngularDamping) {
  // Damping has no pixel or degree form, so it passes through unscaled both ways.
  return BodyRead(self, result, [](b2Body* b) { return double(b->GetAngularDamping()); });
}
VAR_SETTER(PhyAngularDamping) {
  CPhysicsObject* o = Writable(self, false);
  if (!o) return false;
  o->body->SetAngularDamping(F(value));
  return true;
}
VAR_GETTER(PhyLinearDamping) {
  return BodyRead(self, result, [](b2Body* b) { return double(b->GetLinearDamping()); });
}
VAR_SETTER(PhyLinearDamping) {
  CPhysicsObject* o = Writable(self, false);
  if (!o) return false;
  o->body->SetLinearDamping(F(value));
  return true;
}

VAR_GETTER(PhyBullet) {
  return BodyRead(self, result, [](b2Body* b) { return double(b->IsBullet() ? 1 : 0); });
}
VAR_SETTER(PhyBullet) {
  CPhysicsObject* o = Writable(self, false);
  if (!o) return false;
  o->body->SetBullet(RValue_ToReal(value) > 0.5);
  return true;
}
VAR_GETTER(PhyFixedRotation) {
  return BodyRead(self, result, [](b2Body* b) { return double(b->IsFixedRotation() ? 1 : 0); });
}
VAR_SETTER(PhyFixedRotation) {
  CPhysicsObject* o = Writable(self, false);
  if (!o) return false;
  // When the flag changes, Box2D also clears the angular velocity and recomputes the mass data.
  o->body->SetFixedRotation(RValue_ToReal(value) > 0.5);
  return true;
}

VAR_GETTER(PhySleeping) {
  // Inverted: Box2D reports awake, the script asks for asleep.
  return BodyRead(self, result, [](b2Body* b) { return double(b->IsAwake() ? 0 : 1); });
}
VAR_GETTER(PhyDynamic) {
  // A static body reads 0 both here and in PhyKinematic.
  return BodyRead(self, result, [](b2Body* b) { return double(b->GetType() == b2_dynamicBody ? 1 : 0); });
}
VAR_GETTER(PhyKinematic) {
  return BodyRead(self, result, [](b2Body* b) { return double(b->GetType() == b2_kinematicBody ? 1 : 0); });
}
VAR_GETTER(PhyMass) {
  // Box2D gives 0 for bodies that are not dynamic.
  return BodyRead(self, result, [](b2Body* b) { return double(b->GetMass()); });
}
VAR_GETTER(PhyInertia) {
  b2Body* b = Body(self);
  if (!b) return Undefined(result);
  const b2Vec2 c = b->GetLocalCenter();
  // Takes off the mass times squared offset to reach the inertia about the centre of mass; the
  // return puts the same term back, so scripts get the value about the body's origin.
  const float centre = b->GetInertia() - b->GetMass() * b2Dot(c, c);  // Box2D's is about the origin
  return Number(result, centre + b->GetMass() * (c.x * c.x + c.y * c.y));
}

VAR_GETTER(PhyComX) {
  // The centre of mass, which differs from the origin read by PhyPositionX when the fixtures sit
  // off-centre.
  return ScaledRead(self, result, [](b2Body* b, float s) { return b->GetWorldCenter().x / s; });
}
VAR_GETTER(PhyComY) {
  return ScaledRead(self, result, [](b2Body* b, float s) { return b->GetWorldCenter().y / s; });
}
VAR_GETTER(PhyPositionX) {
  return ScaledRead(self, result, [](b2Body* b, float s) { return b->GetPosition().x / s; });
}
VAR_GETTER(PhyPositionY) {
  return ScaledRead(self, result, [](b2Body* b, float s) { return b->GetPosition().y / s; });
}
VAR_GETTER(PhyPositionXprevious) {
  CPhysicsObject* o = Physics_Object(self);
  // The lambda runs only after ScaledRead has found a body, and that body comes from this same
  // object, so o is not null there.
  return ScaledRead(self, result, [o](b2Body*, float s) { return o->previousX / s; });
}
VAR_GETTER(PhyPositionYprevious) {
  CPhysicsObject* o = Physics_Object(self);
  return ScaledRead(self, result, [o](b2Body*, float s) { return o->previousY / s; });
}
VAR_GETTER(PhyLinearVelocityX) {
  // Pixels per second; PhySpeedX gives the same motion per step.
  return ScaledRead(self, result, [](b2Body* b, float s) { return b->GetLinearVelocity().x / s; });
}
VAR_GETTER(PhyLinearVelocityY) {
  return ScaledRead(self, result, [](b2Body* b, float s) { return b->GetLinearVelocity().y / s; });
}
VAR_GETTER(PhySpeedX) {
  return ScaledRead(self, result, [](b2Body* b, float s) { return SpeedComponent(b->GetLinearVelocity().x, s, false); });
}
VAR_GETTER(PhySpeedY) {
  return ScaledRead(self, result, [](b2Body* b, float s) { return SpeedComponent(b->GetLinearVelocity().y, s, false); });
}
VAR_GETTER(PhySpeed) {
  // Keeps both components in float up to the root, whatever the game version: 3 and 4 give 5.
  return ScaledRead(self, result, [](b2Body* b, float s) {
    const float sx = static_cast<float>(SpeedComponent(b->GetLinearVelocity().x, s, true));
    const float sy = static_cast<float>(SpeedComponent(b->GetLinearVelocity().y, s, true));
    return static_cast<double>(static_cast<float>(std::sqrt(sx * sx + sy * sy)));
  });
}

namespace {
// The world-needing setters: pixels (per second) to metres, the other component kept.
bool SetVelocity(CInstance* self, RValue* value, bool y, bool perFrame) {
  // Asking for the world here is what lets the next lines read its scale directly.
  CPhysicsObject* o = Writable(self, true);
  if (!o) return false;
  const float s = Physics_CurrentWorld()->scale;
  float v = F(value) * s;
  // The reverse of SpeedComponent: 2 pixels a step at scale 0.1 and rate 60 becomes 12 metres per
  // second. The two branches multiply in a different order, which can change the float rounding.
  if (perFrame) {
    const float rate = static_cast<float>(Physics_Rate());
    v = Version2Game() ? rate * (F(value) * s) : F(value) * s * rate;
  }
  // Box2D takes the velocity as a whole vector, so the untouched component is read back and passed
  // along.
  const b2Vec2 now = o->body->GetLinearVelocity();
  o->SetLinearVelocity(y ? now.x : v, y ? v : now.y);
  return true;
}
bool SetPositionComponent(CInstance* self, RValue* value, bool y) {
  CPhysicsObject* o = Writable(self, true);
  if (!o) return false;
  const float v = F(value) * Physics_CurrentWorld()->scale;
  // Same pattern as SetVelocity: only one axis changes, and the value is in metres by now.
  const b2Vec2 now = o->body->GetPosition();
  o->SetPosition(y ? now.x : v, y ? v : now.y);
  return true;
}
}  // namespace

// The first flag picks the y axis, the second says the value is per step instead of per second.
VAR_SETTER(PhyLinearVelocityX) { return SetVelocity(self, value, false, false); }
VAR_SETTER(PhyLinearVelocityY) { return SetVelocity(self, value, true, false); }
VAR_SETTER(PhySpeedX) { return SetVelocity(self, value, false, true); }
VAR_SETTER(PhySpeedY) { return SetVelocity(self, value, true, true); }
VAR_SETTER(PhyPositionX) { return SetPositionComponent(self, value, false); }
VAR_SETTER(PhyPositionY) { return SetPositionComponent(self, value, true); }

// Needs a world but no body check, as the count comes from the world's own query.
VAR_GETTER(PhyCollisionPoints) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  return w ? Number(result, w->GetCollisionPointCount(self)) : Undefined(result);
}
// The flags choose the normal over the point, then y over x.
VAR_GETTER(PhyCollisionX) { return ContactRead(self, arrayIndex, result, false, false); }
VAR_GETTER(PhyCollisionY) { return ContactRead(self, arrayIndex, result, false, true); }
VAR_GETTER(PhyColNormalX) { return ContactRead(self, arrayIndex, result, true, false); }
VAR_GETTER(PhyColNormalY) { return ContactRead(self, arrayIndex, result, true, true); }
