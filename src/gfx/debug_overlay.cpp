/*
 * Times named sections of each frame and draws the results over the finished picture, along with a
 * banner, a switch menu and audio views. A frame runs from DebugOverlay_FrameStart through nested
 * BeginTimer and EndTimer calls to DebugOverlay_FrameEnd, which closes the timing, handles a click
 * and draws whatever is switched on. Timers, click progress and the frame rate live in the shared
 * `g_o`, while the switches are bits in `g_Options`. Hidden click sequences open the banner and
 * then the menu.
 */
#include "gfx/debug_overlay.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/run_state.h"
#include "gamedata/game_data.h"
#include "gamedata/game_options.h"
#include "gfx/debug_overlay_audio.h"
#include "gfx/debug_overlay_draw.h"
#include "gfx/gfx_services.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_frame.h"
#include "gfx/matrix.h"

namespace {

struct Timer {
  uint64_t start = 0, end = 0;
  uint32_t colour = 0;
  const char* name = nullptr;
};

// A hidden click sequence: cells of a 10 x 10 grid over the window, each with a tolerance.
struct SequenceStep {
  // Cells run from 0 to 9, and the tolerance applies to each axis: {9, 0, 1} accepts columns 8 and
  // 9 in rows 0 and 1.
  int8_t x, y, tolerance;
};
// The banner: the four corners, then the centre, then back to the top corners.
constexpr SequenceStep kBannerSequence[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1}, {4, 4, 1}, {0, 0, 1}, {9, 0, 1}};
// The switch menu: down the left edge, then across the bottom.
constexpr SequenceStep kMenuSequence[8] = {{0, 0, 1}, {0, 3, 1}, {0, 6, 1}, {0, 9, 1},
                                           {3, 9, 1}, {6, 9, 1}, {9, 9, 1}, {9, 0, 1}};

// `stack` holds indices into `timers` for the sections still open. Each push also uses up a timer,
// so `depth` never exceeds `count` and the stack cannot overflow.
struct Overlay {
  Timer timers[kOverlayMaxTimers];
  int count = 0;
  int stack[kOverlayMaxTimers];
  int depth = 0;
  uint64_t frameStart = 0;
  bool started = false;
  float frameRate = 0.0f;
  float scale = 66666.664f;
  int bannerStep = 0, menuStep = 0;
  uint64_t drawCallsAtStart = 0;
  uint64_t allocationsAtStart = 0;
};
Overlay g_o;

// Gives the option itself, not a copy, so a toggle made through it changes `g_Options` directly.
uint32_t& Flags() { return reinterpret_cast<uint32_t&>(g_Options.overlayFlags); }

void DrawBars(int width) {
  const float w = float(width);
  for (int k = 0; k < g_o.count; ++k) {
    const Timer& t = g_o.timers[k];
    // `scale` is the time that fills the window's width. With times in microseconds it is a
    // fifteenth of a second, so a 16667 microsecond frame ends at the first quarter tick (60 fps)
    // and a 33333 one at the middle (30 fps).
    const float x0 = float(int64_t(t.start - g_o.frameStart)) / g_o.scale * w;
    const float x1 = float(int64_t(t.end - g_o.frameStart)) / g_o.scale * w;
    DebugOverlay_Quad(x0, 10.0f, x1, 20.0f, 0.5f, t.colour);
  }
  // Ten vertices make five tick lines of two ends each.
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_LINELIST, nullptr, 16, 10));
  if (!v) return;
  const int ticks[5] = {0, width / 4, width / 2, 3 * width / 4, width};
  for (int k = 0; k < 5; ++k) {
    v[2 * k] = {float(ticks[k]), 8.0f, 0.4f, 0xFFFFFFFFu};
    v[2 * k + 1] = {float(ticks[k]), 20.0f, 0.4f, 0xFFFFFFFFu};
  }
}

void PrintCentred(float y, int width, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
void PrintCentred(float y, int width, uint32_t colour, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 511 characters, so the strlen below always finds a terminator.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const int n = int(std::strlen(text));
  DebugOverlay_DrawText((float(width) - DebugOverlay_TextWidth(text, n)) / 2.0f, y, 1.0f, 1.0f, colour, text, n);
}

void DrawBanner(int width) {
  DebugOverlay_Quad(0.0f, 0.0f, float(width), 100.0f, 0.6f, 0xC0000000u);
  PrintCentred(40.0f, width, 0xFFFFFFFFu, "Vexa Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
               Gfx_GetServices().overlayMarker() ? '*' : ' ');
  if (GameData_Loaded())
    PrintCentred(54.0f, width, 0xFFFFFFFFu, "Game : %s v%d.%d", Game_Name().c_str(), g_GameOptions.versionMajor,
                 g_GameOptions.versionMinor);
  // The hit boxes in HandleInput are fixed numbers matching this label and the two switch lines
  // below, so move them together.
  DebugOverlay_Print(float(width - 80), 80.0f, 0xFFFFFFFFu, "CLOSE");
  if (Flags() & OVERLAY_SWITCHES) {
    DebugOverlay_Print(10.0f, 10.0f, 0xFFFFFFFFu, "FPS : %s", (Flags() & OVERLAY_FRAME_RATE) ? "ON" : "OFF");
    DebugOverlay_Print(10.0f, 30.0f, 0xFFFFFFFFu, "AUDIO : %s", (Flags() & OVERLAY_AUDIO) ? "ON" : "OFF");
  }
}

// Advances a click sequence; true when the click completed it.
bool Advance(const SequenceStep* steps, int count, int* at, int cx, int cy) {
  const SequenceStep& s = steps[*at];
  // A hit moves on one step, and the position is kept between clicks. A miss goes back to the
  // first step, and the missed click is not itself tried as that step.
  if (std::abs(cx - s.x) <= s.tolerance && std::abs(cy - s.y) <= s.tolerance) {
    if (++*at < count) return false;
    *at = 0;
    return true;
  }
  *at = 0;
  return false;
}

void HandleInput(int width, int height) {
  int mx = 0, my = 0;
  if (!Gfx_GetServices().overlayClick(&mx, &my) || width <= 0 || height <= 0) return;
  uint32_t& f = Flags();
  if (f & OVERLAY_BANNER) {
    if (mx > width - 80 && mx < width - 16 && my >= 81 && my <= 95) {
      // Closing the banner also hides the switches, so the menu sequence is needed again next
      // time.
      f &= ~(OVERLAY_BANNER | OVERLAY_SWITCHES);
      return;
    }
    if (f & OVERLAY_SWITCHES) {
      if (mx >= 11 && mx <= 73 && my >= 11 && my <= 25) f ^= OVERLAY_FRAME_RATE;
      else if (mx > 10 && mx < 74 && my > 30 && my < 46) f ^= OVERLAY_AUDIO;
      // While the switches show, a click that hits nothing stops here and does not advance the
      // menu sequence.
      return;
    }
  }
  // Keeps both cells within 0 to 9: in an 800 pixel window, x = 799 gives 7990 / 800 = 9.
  if (mx < 0 || my < 0 || mx >= width || my >= height) return;
  const int cx = mx * 10 / width, cy = my * 10 / height;
  if (!(f & OVERLAY_BANNER)) {
    if (Advance(kBannerSequence, 7, &g_o.bannerStep, cx, cy)) f |= OVERLAY_BANNER;
  } else if (Advance(kMenuSequence, 8, &g_o.menuStep, cx, cy)) {
    f |= OVERLAY_SWITCHES;
  }
}

}  // namespace

void DebugOverlay_InstallServices() {
  // Changes a copy of the current table, so the other services stay as they were installed.
  GfxServices s = Gfx_GetServices();
  s.overlayFrameStart = DebugOverlay_FrameStart;
  s.overlayFrameEnd = DebugOverlay_FrameEnd;
  Gfx_SetServices(s);
}

void DebugOverlay_FrameStart() {
  g_o.depth = 0;
  g_o.count = 0;
  // Has to be set before BeginTimer, which would otherwise call back into this function without
  // end.
  g_o.started = true;
  g_o.frameStart = uint64_t(Timing_Time());
  g_o.drawCallsAtStart = g_GRBatchStats.drawCalls;
  g_o.allocationsAtStart = g_GRBatchStats.allocations;
  // Total must be the first timer: FrameEnd takes the frame's length from index 0.
  DebugOverlay_BeginTimer("Total", 0xFF000080u);
}

void DebugOverlay_BeginTimer(const char* name, uint32_t colour) {
  if (!g_o.started) DebugOverlay_FrameStart();
  // Once the table is full, further sections are not recorded.
  if (g_o.count >= kOverlayMaxTimers) return;
  Timer& t = g_o.timers[g_o.count];
  // The end starts equal to the start, so a section that is never closed draws as a bar of no
  // width.
  t.start = t.end = uint64_t(Timing_Time());
  t.colour = colour;
  t.name = name;
  g_o.stack[g_o.depth++] = g_o.count++;
}

void DebugOverlay_EndTimer() {
  // Closes the section opened last; a call with nothing open is ignored.
  if (g_o.depth <= 0) return;
  g_o.timers[g_o.stack[--g_o.depth]].end = uint64_t(Timing_Time());
}

void DebugOverlay_FrameEnd() {
  if (!g_o.started) DebugOverlay_FrameStart();
  // When the Begin and End calls are balanced, only Total is still open here.
  if (g_o.depth > 0) DebugOverlay_EndTimer();
  g_o.depth = 0;
  const uint64_t frameTime = g_o.count > 0 ? g_o.timers[0].end - g_o.timers[0].start : 0;
  int width = 0, height = 0;
  GR_GetScreenSize(&width, &height);
  // Runs before the flags are read below, so a click takes effect in the same frame's drawing.
  HandleInput(width, height);

  // The rate shown is the previous frame's, saved before this frame's replaces it.
  const float shown = g_o.frameRate;
  g_o.frameRate = frameTime > 0 ? 1000000.0f / float(frameTime) : 0.0f;
  const uint32_t flags = Flags();
  if (GR_D3D_Device && (flags & (OVERLAY_BANNER | OVERLAY_FRAME_RATE | OVERLAY_AUDIO | OVERLAY_AUDIO_STREAMS))) {
    DebugOverlay_EnsureFont();
    // Draws what is already queued before the state and view change beneath it.
    GR_Batch_Flush();
    GR_State_Push();
    Matrix view, projection;
    GR_GetMatrix(MATRIX_VIEW, &view);
    GR_GetMatrix(MATRIX_PROJECTION, &projection);
    float view2D[5];
    std::memcpy(view2D, g_GRFrame.view2D, sizeof view2D);
    // Window pixels, x right and y down.
    GR_SetView2D(0.0f, 0.0f, float(width), float(height), 0.0f);
    GR_State_SetRenderState(12, 1);
    if (flags & OVERLAY_FRAME_RATE) {
      DrawBars(width);
      DebugOverlay_PrintOutlined(0.0f, 0.0f, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", int(shown),
                                 int(g_GRBatchStats.allocations - g_o.allocationsAtStart),
                                 int(g_GRBatchStats.drawCalls - g_o.drawCallsAtStart));
    }
    if (flags & OVERLAY_BANNER) DrawBanner(width);
    if (flags & OVERLAY_AUDIO) DebugOverlay_DrawAudio();
    if (flags & OVERLAY_AUDIO_STREAMS) DebugOverlay_DrawSyncGroup();
    // The overlay's own vertices must go out before the saved matrices return, or they would be
    // drawn with the game's view.
    GR_Batch_Flush();
    GR_SetMatrix(MATRIX_VIEW, &view);
    GR_SetMatrix(MATRIX_PROJECTION, &projection);
    std::memcpy(g_GRFrame.view2D, view2D, sizeof view2D);
    GR_State_Pop();
  }
  // The timers themselves stay until the next start. A BeginTimer that comes before FrameStart now
  // opens a new frame by itself.
  g_o.started = false;
}

float DebugOverlay_FrameRate() { return g_o.frameRate; }
int32_t DebugOverlay_TimerCount() { return g_o.count; }
