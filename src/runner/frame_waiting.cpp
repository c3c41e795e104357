// The least behaviour of each frame call into a subsystem that has not landed yet. Every
// definition is weak: the subsystem's own definition replaces it at link time.
#include "runner/frame_room.h"

#define WAITING __attribute__((weak))

// ---- the current room --------------------------------------------------------------------------------
// The room itself is rooms' own (room_table.cpp). Waiting for views: following an
// object. Waiting for the draw passes: drawing the room.
WAITING void Room_ScrollViews() {}

// ---- other subsystems ----------------------------------------------------------------------------------
// Waiting for the garbage collector.
WAITING void GC_FrameStep() {}
// Waiting for the GPU state record.
WAITING void GPU_RefreshStates() {}
// Waiting for input: no devices, no events.
WAITING void IO_PauseBookkeeping() {}
WAITING void IO_JoystickEvents() {}
// Waiting for networking.
WAITING void Network_Service() {}
// Waiting for Steam services.
WAITING void Steam_RunCallbacks() {}
// Waiting for particles.
WAITING void Particles_Update() {}
// Waiting for physics.
WAITING void Physics_StepWorld(bool anyPath) {}
