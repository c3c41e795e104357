// The frame stages: DoAFrame runs one frame's fixed sequence of stages, applying the
// pending instance changes between them, and stops at the first stage boundary after a
// room change was requested.
#pragma once
#include <cstdint>

class CInstance;

void DoAFrame();
void UpdateActiveLists();
// True when the room's physics world stepped in place of the instance motion.
bool HandleInstanceMovement(bool anyPath);
// Advances the image index; fires Animation End when it wraps.
void Instance_Animate(CInstance* instance);

struct FrameState {
  int64_t lastFrameStart = 0;
  int64_t frameDelta = 0;       // microseconds; the `delta_time` builtin variable
  bool resizeEvent = false;
  int64_t roomFrame = 0;        // frames since the room or game started
  bool freezeWhenInactive = false;  // game option bit 0x8000
  bool drawEnabled = true;          // draw_enable_drawevent
};
extern FrameState g_Frame;
