// An instance's physics body, which follows the instance's life. The physics layer fills
// it (Physics_InstallServices).
//
// A missing entry: nothing (no instance has a body).
#pragma once

class CInstance;

struct PhysicsBodies {
  void (*releaseBody)(CInstance* instance);  // the instance is freed: its body goes
  void (*rebuildBody)(CInstance* instance);  // the instance changed object: a new body
};

extern PhysicsBodies g_PhysicsBodies;  // the live contract
const PhysicsBodies& PhysicsBodies_Default();
void PhysicsBodies_Set(const PhysicsBodies& bodies);
