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
#include "gfx/gfx_services.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device_state.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
#include "gfx/image.h"
#include "gfx/matrix.h"

namespace {

struct Timer {
  uint64_t start = 0, end = 0;
  uint32_t colour = 0;
  const char* name = nullptr;
};

// A hidden click sequence: cells of a 10 x 10 grid over the window, each with a tolerance.
struct SequenceStep {
  int8_t x, y, tolerance;
};
// The banner: the four corners, then the centre, then back to the top corners.
constexpr SequenceStep kBannerSequence[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1}, {4, 4, 1}, {0, 0, 1}, {9, 0, 1}};
// The switch menu: down the left edge, then across the bottom.
constexpr SequenceStep kMenuSequence[8] = {{0, 0, 1}, {0, 3, 1}, {0, 6, 1}, {0, 9, 1},
                                           {3, 9, 1}, {6, 9, 1}, {9, 9, 1}, {9, 0, 1}};

struct Overlay {
  Timer timers[kOverlayMaxTimers];
  int count = 0;
  int stack[kOverlayMaxTimers];
  int depth = 0;
  uint64_t frameStart = 0;
  bool started = false;
  float frameRate = 0.0f;
  float scale = 66666.664f;
  D3DTexture* font = nullptr;
  int fontDevice = -1;  // the device generation the font texture belongs to
  int lineHeight = 10;
  int bannerStep = 0, menuStep = 0;
  uint64_t drawCallsAtStart = 0;
  uint64_t allocationsAtStart = 0;
};
Overlay g_o;

uint32_t& Flags() { return reinterpret_cast<uint32_t&>(g_Options.overlayFlags); }

// Vertex colours are 0xAABBGGRR; the overlay's are 0xAARRGGBB.
uint32_t VertexColour(uint32_t argb) {
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// The font texture of the current device; a texture of an earlier device went with it.
void EnsureFont() {
  if (!GR_D3D_Device) return;
  if (g_o.fontDevice != g_GRDisplay.deviceCount) {
    g_o.font = nullptr;
    g_o.fontDevice = g_GRDisplay.deviceCount;
    g_o.lineHeight = int(BuiltinImage_FontGlyph('A').h) + 2;
  }
  if (g_o.font) return;
  const uint8_t* data = nullptr;
  int size = 0;
  if (!BuiltinImage_Get(BUILTIN_IMAGE_FONT, &data, &size) || size < 16) return;
  uint32_t head[4];
  std::memcpy(head, data, 16);
  const int w = int(head[1]), h = int(head[2]);
  if (head[0] != 0x20574152u || w <= 0 || h <= 0 || int64_t(w) * h * 4 + 16 > size) return;
  g_o.font = GR_D3D_CreateTextureFromPixels(data + 16, w, h, nullptr);
}

void Quad(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, 16, 6));
  if (!v) return;
  const uint32_t c = VertexColour(colour);
  v[0] = {x0, y0, z, c};
  v[1] = {x1, y0, z, c};
  v[2] = {x1, y1, z, c};
  v[3] = {x1, y1, z, c};
  v[4] = {x0, y1, z, c};
  v[5] = {x0, y0, z, c};
}

void DrawBars(int width) {
  const float w = float(width);
  for (int k = 0; k < g_o.count; ++k) {
    const Timer& t = g_o.timers[k];
    const float x0 = float(int64_t(t.start - g_o.frameStart)) / g_o.scale * w;
    const float x1 = float(int64_t(t.end - g_o.frameStart)) / g_o.scale * w;
    Quad(x0, 10.0f, x1, 20.0f, 0.5f, t.colour);
  }
  auto* v = static_cast<GRVertexColour*>(GR_Batch_Alloc(PR_LINELIST, nullptr, 16, 10));
  if (!v) return;
  const int ticks[5] = {0, width / 4, width / 2, 3 * width / 4, width};
  for (int k = 0; k < 5; ++k) {
    v[2 * k] = {float(ticks[k]), 8.0f, 0.4f, 0xFFFFFFFFu};
    v[2 * k + 1] = {float(ticks[k]), 20.0f, 0.4f, 0xFFFFFFFFu};
  }
}

float VPrint(float x, float y, uint32_t colour, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  return DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, text, int(std::strlen(text)));
}

void PrintCentred(float y, int width, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
void PrintCentred(float y, int width, uint32_t colour, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const int n = int(std::strlen(text));
  DebugOverlay_DrawText((float(width) - DebugOverlay_TextWidth(text, n)) / 2.0f, y, 1.0f, 1.0f, colour, text, n);
}

void DrawBanner(int width) {
  Quad(0.0f, 0.0f, float(width), 100.0f, 0.6f, 0xC0000000u);
  PrintCentred(40.0f, width, 0xFFFFFFFFu, "Vexa Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
               Gfx_GetServices().overlayMarker() ? '*' : ' ');
  if (GameData_Loaded())
    PrintCentred(54.0f, width, 0xFFFFFFFFu, "Game : %s v%d.%d", Game_Name().c_str(), g_GameOptions.versionMajor,
                 g_GameOptions.versionMinor);
  DebugOverlay_Print(float(width - 80), 80.0f, 0xFFFFFFFFu, "CLOSE");
  if (Flags() & OVERLAY_SWITCHES) {
    DebugOverlay_Print(10.0f, 10.0f, 0xFFFFFFFFu, "FPS : %s", (Flags() & OVERLAY_FRAME_RATE) ? "ON" : "OFF");
    DebugOverlay_Print(10.0f, 30.0f, 0xFFFFFFFFu, "AUDIO : %s", (Flags() & OVERLAY_AUDIO) ? "ON" : "OFF");
  }
}

// Advances a click sequence; true when the click completed it.
bool Advance(const SequenceStep* steps, int count, int* at, int cx, int cy) {
  const SequenceStep& s = steps[*at];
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
      f &= ~(OVERLAY_BANNER | OVERLAY_SWITCHES);
      return;
    }
    if (f & OVERLAY_SWITCHES) {
      if (mx >= 11 && mx <= 73 && my >= 11 && my <= 25) f ^= OVERLAY_FRAME_RATE;
      else if (mx > 10 && mx < 74 && my > 30 && my < 46) f ^= OVERLAY_AUDIO;
      return;
    }
  }
  if (mx < 0 || my < 0 || mx >= width || my >= height) return;
  const int cx = mx * 10 / width, cy = my * 10 / height;
  if (!(f & OVERLAY_BANNER)) {
    if (Advance(kBannerSequence, 7, &g_o.bannerStep, cx, cy)) f |= OVERLAY_BANNER;
  } else if (Advance(kMenuSequence, 8, &g_o.menuStep, cx, cy)) {
    f |= OVERLAY_SWITCHES;
  }
}

}  // namespace

void DebugOverlay_FrameStart() {
  g_o.depth = 0;
  g_o.count = 0;
  g_o.started = true;
  g_o.frameStart = uint64_t(Timing_Time());
  g_o.drawCallsAtStart = g_GRBatchStats.drawCalls;
  g_o.allocationsAtStart = g_GRBatchStats.allocations;
  DebugOverlay_BeginTimer("Total", 0xFF000080u);
}

void DebugOverlay_BeginTimer(const char* name, uint32_t colour) {
  if (!g_o.started) DebugOverlay_FrameStart();
  if (g_o.count >= kOverlayMaxTimers) return;
  Timer& t = g_o.timers[g_o.count];
  t.start = t.end = uint64_t(Timing_Time());
  t.colour = colour;
  t.name = name;
  g_o.stack[g_o.depth++] = g_o.count++;
}

void DebugOverlay_EndTimer() {
  if (g_o.depth <= 0) return;
  g_o.timers[g_o.stack[--g_o.depth]].end = uint64_t(Timing_Time());
}

void DebugOverlay_FrameEnd() {
  if (!g_o.started) DebugOverlay_FrameStart();
  if (g_o.depth > 0) DebugOverlay_EndTimer();
  g_o.depth = 0;
  const uint64_t frameTime = g_o.count > 0 ? g_o.timers[0].end - g_o.timers[0].start : 0;
  int width = 0, height = 0;
  GR_GetScreenSize(&width, &height);
  HandleInput(width, height);

  const float shown = g_o.frameRate;
  g_o.frameRate = frameTime > 0 ? 1000000.0f / float(frameTime) : 0.0f;
  const uint32_t flags = Flags();
  if (GR_D3D_Device && (flags & (OVERLAY_BANNER | OVERLAY_FRAME_RATE | OVERLAY_AUDIO | OVERLAY_AUDIO_STREAMS))) {
    EnsureFont();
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
    GR_Batch_Flush();
    GR_SetMatrix(MATRIX_VIEW, &view);
    GR_SetMatrix(MATRIX_PROJECTION, &projection);
    std::memcpy(g_GRFrame.view2D, view2D, sizeof view2D);
    GR_State_Pop();
  }
  g_o.started = false;
}

float DebugOverlay_FrameRate() { return g_o.frameRate; }
int32_t DebugOverlay_TimerCount() { return g_o.count; }
int DebugOverlay_LineHeight() { return g_o.lineHeight; }

void DebugOverlay_DrawRect(float x, float y, float width, float height, uint32_t colour) {
  Quad(x, y, x + width, y + height, 0.5f, colour);
}

float DebugOverlay_TextWidth(const char* text, int length) {
  float w = 0.0f;
  for (int k = 0; k < length && text[k]; ++k) w += BuiltinImage_FontGlyph(uint8_t(text[k])).w;
  return w;
}

float DebugOverlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                            int length) {
  const float start = float(int(x));
  float pen = start;
  const uint32_t c = VertexColour(colour);
  for (int k = 0; k < length && text[k]; ++k) {
    const int ch = uint8_t(text[k]);
    if (ch == '\t') {
      pen = float((int(pen) / 64 + 1) * 64);
      continue;
    }
    const BuiltinGlyph g = BuiltinImage_FontGlyph(ch);
    const float advance = float(g.w) * xscale;
    if (ch != ' ' && ch <= 136 && g.w > 0 && g_o.font) {
      auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, g_o.font, 24, 6));
      if (v) {
        const float u0 = g.u / 256.0f, v0 = g.v / 128.0f, u1 = (g.u + g.w) / 256.0f, v1 = (g.v + g.h) / 128.0f;
        const float x1 = pen + advance, y1 = y + float(g.h) * yscale;
        v[0] = {u0, v0, c, pen, y, 0.7f};
        v[1] = {u1, v0, c, x1, y, 0.7f};
        v[2] = {u1, v1, c, x1, y1, 0.7f};
        v[3] = {u1, v1, c, x1, y1, 0.7f};
        v[4] = {u0, v1, c, pen, y1, 0.7f};
        v[5] = {u0, v0, c, pen, y, 0.7f};
      }
    }
    pen += advance;
  }
  return pen - start;
}

float DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const float advance = VPrint(x, y, colour, format, args);
  va_end(args);
  return advance;
}

float DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const int n = int(std::strlen(text));
  const float offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& o : offsets) DebugOverlay_DrawText(x + o[0], y + o[1], 1.0f, 1.0f, outline, text, n);
  return DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, text, n) + 2.0f;
}
