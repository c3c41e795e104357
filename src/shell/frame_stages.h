// The frame stages: DoAFrame runs one frame's fixed sequence of stages, applying the
// pending instance changes between them, and stops at the first stage boundary after a
// room change was requested.
#pragma once
#include <cstdint>

#include "core/run_state.h"

class CInstance;

void DoAFrame();
void UpdateActiveLists();
// True when the room's physics world stepped in place of the instance motion.
bool HandleInstanceMovement(bool anyPath);
// Advances the image index; fires Animation End when it wraps.
void Instance_Animate(CInstance* instance);

