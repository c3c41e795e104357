/*
 * Holds the live hook table for instance bodies; it starts out with do-nothing entries, so calls
 * need no null test.
 */
#include "core/physics_bodies.h"

namespace {

constexpr PhysicsBodies kDefault = {.releaseBody = [](CInstance*) {}, .rebuildBody = [](CInstance*) {}};

}  // namespace

PhysicsBodies g_PhysicsBodies = kDefault;

const PhysicsBodies& PhysicsBodies_Default() { return kDefault; }
void PhysicsBodies_Set(const PhysicsBodies& bodies) { g_PhysicsBodies = bodies; }
