// The physics subsystem as the rest of the runner meets it: its start-up, the frame step of
// the current room's world, the builtin family and the instance physics variables. The
// records themselves (worlds, bodies, fixtures, joints, particles over Box2D) are the
// subsystem's own (physics_internal.h).
#pragma once
#include <cstdint>

#include "scene/var_internal.h"

// Fills the rows the lower layers reach physics through: the scene's world and body rows
// (room load, copy and destruction, instances joining a room) and the core's instance
// rows (an instance freed or changing object). Start-up runs it with the shell's rows.
void Physics_InstallServices();

// Debug mode ("-debug", or "Debug" in options.ini): the checks that stand in for Box2D's
// assertions raise what they catch as runtime errors from then on.
void Physics_InstallAssertHandler();

// The motion stage of a room with a world: one frame of the current room's world.
void Physics_StepCurrentWorld(bool anyPath);

// The physics builtin family, registered once at start-up in its fixed order.
void InitPhysicsFunctions();

// Frees the fixture definitions and the joint registry (the run's end).
void Physics_FreeAll();

// ---- the instance physics variables --------------------------------------------------------
// clang-format off
VAR_GETTER(PhyRotation); VAR_SETTER(PhyRotation);
VAR_GETTER(PhyPositionX); VAR_SETTER(PhyPositionX);
VAR_GETTER(PhyPositionY); VAR_SETTER(PhyPositionY);
VAR_GETTER(PhyAngularVelocity); VAR_SETTER(PhyAngularVelocity);
VAR_GETTER(PhyLinearVelocityX); VAR_SETTER(PhyLinearVelocityX);
VAR_GETTER(PhyLinearVelocityY); VAR_SETTER(PhyLinearVelocityY);
VAR_GETTER(PhySpeedX); VAR_SETTER(PhySpeedX);
VAR_GETTER(PhySpeedY); VAR_SETTER(PhySpeedY);
VAR_GETTER(PhyAngularDamping); VAR_SETTER(PhyAngularDamping);
VAR_GETTER(PhyLinearDamping); VAR_SETTER(PhyLinearDamping);
VAR_GETTER(PhyBullet); VAR_SETTER(PhyBullet);
VAR_GETTER(PhyFixedRotation); VAR_SETTER(PhyFixedRotation);
VAR_GETTER(PhyActive); VAR_SETTER(PhyActive);
VAR_GETTER(PhyMass);
VAR_GETTER(PhyInertia);
VAR_GETTER(PhyComX);
VAR_GETTER(PhyComY);
VAR_GETTER(PhySpeed);
VAR_GETTER(PhyDynamic);
VAR_GETTER(PhyKinematic);
VAR_GETTER(PhySleeping);
VAR_GETTER(PhyPositionXprevious);
VAR_GETTER(PhyPositionYprevious);
VAR_GETTER(PhyCollisionPoints);
VAR_GETTER(PhyCollisionX);
VAR_GETTER(PhyCollisionY);
VAR_GETTER(PhyColNormalX);
VAR_GETTER(PhyColNormalY);
// clang-format on
