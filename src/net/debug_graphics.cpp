// The debugger's look at the graphics side: the requested render state and draw colour of
// the paused game, the surface table, and the pixels of a surface or texture.
#include <algorithm>
#include <memory>

#include "gfx/draw_colour.h"
#include "gfx/gr_batch.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_targets.h"
#include "gfx/matrix_transform.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "net/debug_internal.h"

namespace {

// The render states sent: 1 to 35 (state 0 has no meaning).
constexpr int kFirstState = 1;
constexpr int kStatesSent = 35;
// The pixels of one reply stay below this, whatever the request asks for: an entry that
// would pass it answers as unreadable.
constexpr size_t kPixelBudget = size_t(64) << 20;

struct PixelRead {
  int32_t textureId = -1;
  int32_t surfaceId = -1;
  int width = 0;
  int height = 0;
  std::unique_ptr<uint8_t[]> pixels;
};

// The debugger's graphics reads' state: one instance, written on the main thread.
struct DebugGraphicsState {
  bool handedOver = false;  // the main thread handed the device's context over for the "Debugger Thread"
};
DebugGraphicsState g_debugGraphics;

// A surface's (flag 0) or a texture's whole image; no pixels when there is none or no
// device. On the "Debugger Thread" the device's context is taken for the read (the main
// thread gave it up while its dialog is open) and given back after.
PixelRead ReadPixels(int32_t id, bool isTexture, size_t budget) {
  PixelRead p;
  if (isTexture) {
    p.textureId = id;
  } else {
    const Surface* s = Surface_Get(id);
    if (!s) return p;
    p.surfaceId = id;
    p.textureId = s->textureId;
    p.width = s->width;
    p.height = s->height;
  }
  D3DTexture* t = p.textureId >= 0 ? GR_Texture_GetD3D(p.textureId) : nullptr;
  if (!t || !GR_D3D_Device) return p;
  if (isTexture) {
    p.width = t->width;
    p.height = t->height;
  }
  if (p.width <= 0 || p.height <= 0 || size_t(p.width) * size_t(p.height) * 4 > budget) return p;
  const bool borrowed = Debug_OnServiceThread();
  if (borrowed && (!g_debugGraphics.handedOver || !GR_D3D_Device->AcquireCurrent())) return p;
  if (!borrowed) GR_Batch_Flush();
  p.pixels.reset(GR_D3D_ReadPixels(t, 0, 0, p.width, p.height));
  if (borrowed) GR_D3D_Device->ReleaseCurrent();
  return p;
}

}  // namespace

void Debug_HandGraphicsToServiceThread(bool handOver) {
  if (!GR_D3D_Device) return;
  if (handOver && !g_debugGraphics.handedOver) {
    // What the frame has batched so far is drawn before the context leaves this thread.
    GR_Batch_Flush();
    g_debugGraphics.handedOver = GR_D3D_Device->ReleaseCurrent();
  } else if (!handOver && g_debugGraphics.handedOver) {
    g_debugGraphics.handedOver = false;
    GR_D3D_Device->AcquireCurrent();
  }
}

void Debug_WriteGraphicsState(DebugWriter& w, bool asked) {
  if (!asked) {
    w.U32(0);
    return;
  }
  w.U32(kStatesSent + 3);
  for (int i = kFirstState; i < kFirstState + kStatesSent; ++i) w.U32(g_GPUState.requested[i]);
  w.U32(GR_Draw_GetColour());
  w.U32(GR_Draw_GetAlphaByte());
  w.U32(GR_Is3DMode() ? 1u : 0u);
}

void Debug_WriteSurfaceList(DebugWriter& w, bool asked) {
  if (!asked) {
    w.U32(0);
    return;
  }
  const int32_t textures = GR_Texture_Count();
  w.S32(textures);
  if (textures <= 0) return;
  w.S32(g_Surfaces.applicationSurface);
  const size_t at = w.Placeholder();
  struct Visit {
    DebugWriter* w;
    uint32_t n;
  } v{&w, 0};
  Surface_VisitIds(
      [](int32_t id, void* context) {
        Visit* v = static_cast<Visit*>(context);
        v->w->U32(static_cast<uint32_t>(id));
        ++v->n;
      },
      &v);
  w.PatchU32(at, v.n);
}

void Debug_ReadSurfaces(DebugWriter& w, DebugReader& r) {
  const uint32_t n = r.Count(8);
  w.U32(n);
  size_t budget = kPixelBudget;
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t id = r.S32();
    const bool isTexture = r.U32() != 0;
    const PixelRead p = ReadPixels(id, isTexture, budget);
    if (!p.pixels) {
      w.S32(-1);
      continue;
    }
    const size_t bytes = size_t(p.width) * size_t(p.height) * 4;
    budget -= bytes;
    w.S32(p.textureId);
    w.S32(p.surfaceId);
    w.U32(static_cast<uint32_t>(p.width));
    w.U32(static_cast<uint32_t>(p.height));
    w.U32(static_cast<uint32_t>(bytes));
    w.Raw(p.pixels.get(), bytes);
  }
}
