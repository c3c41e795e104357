// Where physics meets the rest of the runner: the rows of the scene's and the core's
// service tables (room worlds, instance bodies), the frame step of the current room's
// world, and the body an instance gets from its object's physics settings.
#include <cmath>
#include <cstdio>

#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/physics_bodies.h"
#include "core/run_state.h"
#include "gamedata/game_data.h"
#include "physics/physics.h"
#include "physics/physics_internal.h"
#include "scene/object.h"
#include "scene/room.h"
#include "scene/scene_services.h"
#include "visual/sprite.h"

CPhysicsWorld* Physics_CurrentWorld() {
  CRoom* room = Room_Current();
  return room ? room->physicsWorld : nullptr;
}

CPhysicsObject* Physics_Object(CInstance* instance) { return instance ? instance->physicsObject : nullptr; }

int32_t Physics_Rate() {
  if (GameData_Loaded() && GameData_Version2()) return static_cast<int32_t>(g_GameClock.GetFPS());
  CRoom* room = Room_Current();
  return room ? room->speed : 0;
}

void Physics_StepCurrentWorld(bool anyPath) {
  if (CPhysicsWorld* w = Physics_CurrentWorld()) w->Update(Physics_Rate(), anyPath);
}

namespace {

// The body an instance gets when it joins a room with a world: a fixture made for the
// moment from its object's physics settings, scaled by the world and the instance's image
// scale, bound at the shape's own offset.
void CreatePhysicsBody(CInstance* instance, CRoom* room) {
  CPhysicsWorld* world = room ? room->physicsWorld : nullptr;
  const CObject* o = instance ? Object_Find(instance->objectIndex) : nullptr;
  if (!world || !o || !o->usesPhysics || !Sprite_Exists(instance->spriteIndex)) return;
  CPhysicsFixture def;
  def.def.density = o->density;
  def.def.restitution = o->restitution;
  def.def.filter.groupIndex = static_cast<int16_t>(o->group);
  def.def.friction = o->friction;
  def.def.isSensor = o->isSensor;
  def.linearDamping = o->linearDamping;
  def.angularDamping = o->angularDamping;
  def.awake = o->awake;
  def.kinematic = o->kinematic;
  const float s = world->scale;
  const float xs = instance->imageXScale, ys = instance->imageYScale;
  float ox = 0.0f, oy = 0.0f;
  if (o->collisionShape == 0) {
    if (o->pointCount < 2 || !o->physicsPoints) {
      char text[512];
      std::snprintf(text, sizeof text, "Corrupt shape data for %s\n", Object_Name(instance->objectIndex));
      Error_Report(text, false);
      return;
    }
    float factor = xs;
    if (std::fabs(xs - ys) >= 0.0001f) {
      char text[512];
      std::snprintf(text, sizeof text,
                    "Image scale for physics object using circle collision should not vary across axes: %s\n",
                    Object_Name(instance->objectIndex));
      Error_Report(text, false);
      factor = 1.0f;
    }
    def.SetCircleShape(o->physicsPoints[1].x * s * factor);
    ox = -(o->physicsPoints[0].x * factor);
    oy = -(o->physicsPoints[0].y * factor);
  } else {
    def.SetPolygonShape();
    const bool mirrored = xs * ys < 0.0f;
    for (int32_t k = 0; k < o->pointCount && o->physicsPoints; ++k) {
      const PhysicsPoint& p = o->physicsPoints[mirrored ? o->pointCount - 1 - k : k];
      def.points.emplace_back(p.x * s * xs, p.y * s * ys);
    }
  }
  world->BindFixture(&def, instance, ox, oy);
}

void CreateWorld(CRoom* room) {
  if (room->physicsWorld) return;
  // Version-2 games run at the game's speed; the header has it before the clock does.
  int32_t rate = room->speed;
  if (GameData_Loaded() && GameData_Version2())
    rate = static_cast<int32_t>(GameData_Header().hasGameSpeed ? GameData_Header().gameSpeed : g_GameClock.GetFPS());
  room->physicsWorld = new CPhysicsWorld(room->pixelsToMetres, rate);
  room->physicsWorld->SetGravity(static_cast<float>(room->gravityX), static_cast<float>(room->gravityY));
}

void CopyWorld(CRoom* room, const CRoom* source) {
  if (!room->physicsWorld && source->physicsWorld) room->physicsWorld = new CPhysicsWorld(*source->physicsWorld);
}

void DestroyWorld(CRoom* room) {
  CPhysicsWorld* world = room->physicsWorld;
  room->physicsWorld = nullptr;
  delete world;
}

void ReleaseBody(CInstance* instance) {
  delete instance->physicsObject;
  instance->physicsObject = nullptr;
}

void RebuildBody(CInstance* instance) {
  ReleaseBody(instance);
  if (CRoom* room = Room_Current()) CreatePhysicsBody(instance, room);
}

}  // namespace

void Physics_InstallServices() {
  SceneServices scene = Scene_GetServices();
  scene.physicsCreateWorld = CreateWorld;
  scene.physicsCopyWorld = CopyWorld;
  scene.physicsDestroyWorld = DestroyWorld;
  scene.physicsCreateBody = CreatePhysicsBody;
  Scene_SetServices(scene);
  PhysicsBodies bodies = g_PhysicsBodies;
  bodies.releaseBody = ReleaseBody;
  bodies.rebuildBody = RebuildBody;
  PhysicsBodies_Set(bodies);
}

void Physics_FreeAll() {
  PhysicsJoint_FreeAll();
  PhysicsFixture_FreeAll();
  Physics_SetAssertHook(nullptr);  // the next run installs its own
}
