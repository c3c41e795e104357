// The debug overlay drawn over the finished frame: a row of coloured timing bars showing
// how long each named stage of the frame took, a frame-rate line, and a banner with the
// runner's and the game's versions and two switches. Hidden at start ("-debug" or
// show_debug_overlay turn the frame-rate display on); a hidden click sequence on the window
// opens the banner. The flags word is g_Options.overlayFlags. Main thread only.
#pragma once
#include <cstdint>

#include "gfx/debug_overlay_draw.h"

enum : uint32_t {
  OVERLAY_BANNER = 0x1,
  OVERLAY_FRAME_RATE = 0x2,
  OVERLAY_SWITCHES = 0x8,
  OVERLAY_AUDIO = 0x10,
  OVERLAY_AUDIO_STREAMS = 0x20,
};
constexpr int kOverlayMaxTimers = 1024;

// Fills the graphics service table's frame rows with the overlay's frame start and end
// (the device start calls it).
void DebugOverlay_InstallServices();
void DebugOverlay_FrameStart();  // a frame opens: the "Total" bar starts
// Starts the frame first when it was not started; the 1025th timer of a frame is ignored.
void DebugOverlay_BeginTimer(const char* name, uint32_t colour);
void DebugOverlay_EndTimer();  // closes the innermost open timer; nothing when none is
void DebugOverlay_FrameEnd();  // input, then drawing; the render state is put back after

// The measured frame rate: 10^6 / the last frame's length (0 before one was measured).
float DebugOverlay_FrameRate();
int32_t DebugOverlay_TimerCount();  // timers recorded in the current frame
