// The graphics device and display: start-up, swap chain, fullscreen and window size,
// presenting and frame pacing, loss recovery, display modes. See gr_device.h.
//
// OpenGL has no device loss, so recovery is never triggered here; the state machine is
// kept so that a back end that can lose its device only has to report it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/console.h"
#include "core/profiler.h"
#include "core/run_state.h"
#include "gamedata/game_data.h"
#include "gfx/debug_overlay.h"
#include "gfx/gfx_services.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/gr_frame.h"
#include "gfx/gr_shadow.h"
#include "gfx/gr_targets.h"
#include "gfx/matrix.h"
#include "gfx/matrix_transform.h"
#include "gfx/shader_device.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "platform/dialogs.h"
#include "platform/gpu.h"
#include "platform/gpu_backends.h"

namespace {

// The device's own state (main thread only).
struct DeviceOwner {
  std::unique_ptr<gpu::Device> device;  // owns what GR_D3D_Device points at (null: no device)
  bool swapChainMade = false;           // the window's presentation was set up for this device
};
DeviceOwner g_owner;

void ReleaseDeviceResources() {
  GR_D3D_FreeScreenTextures();
  GR_VertexBuilder_Release();
  GR_D3D_ReleaseShaders();
  GR_D3D_ReleaseDeviceTextures();
  StateManager_ReleaseAll();
}

// Centres by the back buffer's size: 1280 x 720 on a 1920 x 1080 screen goes to (320, 180).
// AdjustWindowRect widens the rectangle by the frame of the style, and only the resulting size is
// used, not its moved corner.
void PlaceWindow(uint32_t style) {
  GRDisplayState& D = g_GRDisplay;
  int sw = 0, sh = 0;
  win::GetScreenSize(&sw, &sh);
  int x = (sw - D.backBufferWidth) / 2, y = (sh - D.backBufferHeight) / 2;
  win::Rect r{x, y, x + D.backBufferWidth, y + D.backBufferHeight};
  win::AdjustWindowRect(&r, style);
  win::SetWindowPos(D.window, x, y, r.right - r.left, r.bottom - r.top);
}

// Enters fullscreen when it is asked for; a window something occludes tries again later.
// `leave`: a window not asked to be fullscreen is also taken out of it.
void ApplyFullscreenRequest(win::Handle window, bool leave) {
  GRDisplayState& D = g_GRDisplay;
  if (D.fullscreenRequested) {
    if (!win::SetFullscreen(window, true)) {
      DebugConsole->Output(
          "Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n");
      // fullscreenRequested stays set, which is what makes the next call try again.
      D.fullscreenActive = false;
    } else {
      D.fullscreenActive = true;
    }
  } else {
    if (leave) win::SetFullscreen(window, false);
    D.fullscreenActive = false;
  }
}

}  // namespace

// ---- start-up, rebuild, shutdown ----------------------------------------------------------
void GR_State_Reset() {
  if (!GR_D3D_Device) return;
  // The base-texture slot returns to 0; applying a game shader sets its own.
  GR_Shadow_Reset();
  GR_State_SetRenderState(RS_ALPHABLENDENABLE, 1);
  GR_State_SetRenderState(RS_ZENABLE, GR_Is3DMode() && g_GPULegacy.hidden ? 1 : 0);
  GR_State_SetFog(g_GPULegacy.fogEnable, g_GPULegacy.fogColour, g_GPULegacy.fogStart, g_GPULegacy.fogEnd);
  GR_D3D_SetTexture(0, nullptr);
  GR_State_SetInterpolation((g_GRDevice.creationFlags & 0x8) != 0);
  GR_Batch_Flush();
  GR_State_SetRepeat(g_GPULegacy.repeat[0] != 0);
  GR_State_ApplyAll();
}

bool GR_D3D_Init(win::Handle window, int width, int height, uint32_t flags) {
  Gfx_InstallServices();
  DebugOverlay_InstallServices();
  GRDisplayState& D = g_GRDisplay;
  // A window size set earlier is kept, and the drawing size is the smaller of the two on each
  // axis: a 1024 x 768 request with an 800 x 600 window draws at 800 x 600.
  if (D.windowWidth <= 0) D.windowWidth = width;
  if (D.windowHeight <= 0) D.windowHeight = height;
  int dw = std::min(width, D.windowWidth), dh = std::min(height, D.windowHeight);
  g_GRFrame.drawWidth = dw;
  g_GRFrame.drawHeight = dh;
  int depth = GR_Display_GetColourDepth();
  // A mode that cannot be read gives -1 and is refused here too, before a device is made.
  if (depth != 16 && depth != 32) {
    Dialog_Message("This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your "
                   "display properties and run again.");
    return false;
  }
  bool ok = GR_D3D_InitDevice(window, dw, dh, flags);
  Matrix id;
  Matrix_SetIdentity(&id);
  GR_SetMatrix(MATRIX_WORLD, &id);
  GR_Texture_ClearTable();
  GR_State_SetDefaults();
  GR_State_Reset();
  GR_Clear(0, 1.0f, 0, 7);
  if (GR_D3D_Device) {
    GR_Batch_Flush();
    GR_SetViewport(0, 0, D.backBufferWidth, D.backBufferHeight);
    GR_SetView2D(0, 0, float(D.backBufferWidth), float(D.backBufferHeight), 0);
  }
  // The blank texture is made with the screen texture (GR_D3D_CreateScreenTextures).
  return ok;
}

// Returns true with or without a device: the steps that need one are skipped when GR_D3D_Device is
// null, and GR_D3D_Init tests that pointer itself.
bool GR_D3D_InitDevice(win::Handle window, int width, int height, uint32_t flags) {
  GRDisplayState& D = g_GRDisplay;
  if (flags & 0x1) {
    // Keeps the windowed size for the first switch out of fullscreen, made in
    // GR_Display_ResizeWindow, because width and height are overwritten with the screen's size
    // just below.
    D.initialWindowedWidth = width;
    D.initialWindowedHeight = height;
    D.fullscreenRequested = D.fullscreenActive = true;
    win::GetScreenSize(&width, &height);
    D.windowWidth = width;
    D.windowHeight = height;
    g_SharedSection.fullscreen = 1;
  } else {
    D.fullscreenRequested = D.fullscreenActive = false;
    g_SharedSection.fullscreen = 0;
  }
  D.multisampleCount = 0;
  D.vsync = (flags & 0x2) != 0;
  GR_D3D_CreateDevice();
  GR_D3D_SetupSwapChain(window, width, height, flags);
  g_GRDevice.creationFlags = flags;
  if (GR_D3D_Device) {
    GR_D3D_CreateScreenTextures();
    GR_VertexBuilder_Init();
    // The game's shaders get their device side again after a device rebuild.
    GR_D3D_RecreateShaders();
    GR_Shadow_MarkStale(0x7FFF);
    D.deviceReady = true;
    D.multisampleSupport = 0;
    // Each count is a power of two and so is its own bit in the mask. The second loop takes out
    // what the depth format cannot do: colour at 2, 4 and 8 with depth at 2 and 4 leaves 2 | 4 =
    // 6.
    for (int n : {2, 4, 8, 16})
      if (GR_D3D_Device->SupportsSamples(gpu::Format::RGBA8, n)) D.multisampleSupport |= uint32_t(n);
    for (int n : {2, 4, 8, 16})
      if (!GR_D3D_Device->SupportsSamples(gpu::Format::D24S8, n)) D.multisampleSupport &= ~uint32_t(n);
  }
  return true;
}

void GR_D3D_CreateDevice() {
  g_GRDisplay.deviceLost = false;
  std::string why;
  g_owner.device = gpu::CreateDevice(g_GRDisplay.window, &why);
  GR_D3D_Device = g_owner.device.get();
  if (!GR_D3D_Device) {
    GR_D3D_CheckHResult(GR_E_FAIL, "", __FILE__, __LINE__);
    return;
  }
  ++g_GRDisplay.deviceCount;
  g_GRDevice.featureLevel = GR_FEATURE_LEVEL_11_0;
  // A device that only stands in for a missing one is this system's "warp" device.
  DebugConsole->Output(GR_D3D_Device->IsReal() ? "DirectX11: Using hardware device\n" : "DirectX11: Using warp device\n");
}

// Sizes and flags are recorded before the test for a device, so the display state follows a resize
// even without one. swapChainMade tells the first set-up from a later resize; GR_D3D_RecoverDevice
// clears it so that its new device takes the first path again.
void GR_D3D_SetupSwapChain(win::Handle window, int width, int height, uint32_t flags) {
  GRDisplayState& D = g_GRDisplay;
  gpu::Device* d = GR_D3D_Device;
  D.window = window;
  g_GRDevice.creationFlags = flags;
  D.backBufferWidth = width;
  D.backBufferHeight = height;
  if (!d) return;
  if (g_owner.swapChainMade) {
    DebugConsole->Output("Resizing swap chain...");
    D.resizing = true;
    d->SetRenderTargets(nullptr, 0, {});
    d->ResizeBackBuffer(width, height);
    ApplyFullscreenRequest(window, true);
    d->ResizeBackBuffer(width, height);
    D.resizing = false;
  } else {
    d->SetRenderTargets(nullptr, 0, {});
    d->Flush();
    // Read on the set-up path only, so GR_Display_GetWidth and GR_Display_GetHeight keep returning
    // this size after a later resize.
    win::GetScreenSize(&D.displayWidth, &D.displayHeight);
    ApplyFullscreenRequest(window, false);
    g_owner.swapChainMade = true;
  }
  GR_D3D_SetViewport(0, 0, width, height);
  d->SetRenderTargets(nullptr, 0, {});
  const float black[4] = {0, 0, 0, 1};
  d->ClearColour(0, black);
  D.pendingWidth = D.pendingHeight = -1;
}

// The order matters: surfaces and device objects are released while their device still exists,
// then the device goes, and only then is a new one made. deviceReady is false meanwhile and stays
// so when no new device comes, as the function returns before setting it.
void GR_D3D_RecoverDevice() {
  GRDisplayState& D = g_GRDisplay;
  Surface_FreeAll();
  ReleaseDeviceResources();
  D.deviceReady = false;
  g_owner.device.reset();
  GR_D3D_Device = nullptr;
  g_owner.swapChainMade = false;
  GR_D3D_CreateDevice();
  GR_D3D_SetupSwapChain(D.window, D.backBufferWidth, D.backBufferHeight, g_GRDevice.creationFlags);
  if (!GR_D3D_Device) return;
  GR_D3D_CreateScreenTextures();
  GR_VertexBuilder_Init();
  GR_Shadow_MarkStale(0x7FFF);
  D.deviceReady = true;
}

void GR_D3D_ReleaseAll() {
  ReleaseDeviceResources();
  GR_D3D_Device = nullptr;
  g_GRDisplay.deviceReady = false;
}

void GR_D3D_Shutdown() {
  if (GR_D3D_Device) {
    GR_D3D_Device->SetRenderTargets(nullptr, 0, {});
    GR_D3D_Device->Flush();
    Surface_FreeAll();
  }
  ReleaseDeviceResources();
  g_owner.device.reset();
  GR_D3D_ReleaseAll();
  g_owner.swapChainMade = false;
}

void GR_D3D_Final() {
  // The blank texture goes with the screen textures and every surface with the device.
  GR_D3D_Shutdown();
}

// A version 2 game has its current states applied again; for others GR_State_Reset sets them anew
// from the legacy settings.
bool GR_Display_Reset() {
  Surface_FreeAll();
  if (!GR_Display_ApplyMode()) return false;
  GR_Clear(0, 1.0f, 0, 7);
  if (g_GRDevice.version2) GR_State_ApplyAll();
  else GR_State_Reset();
  return true;
}

bool GR_Display_ApplyMode() {
  GR_Display_ResizeWindow();
  return true;
}

// Settles the new size first, as the swap chain, the window's place and the screen size all read
// the back buffer fields. A pendingWidth of -1 means no size was asked for. A run started
// fullscreen at 1024 x 768 on a 1920 x 1080 screen, switched to a window, gets 1024 x 768 as its
// pending size: sizeUnchanged becomes false, the back buffer takes that size and the window is
// centred.
void GR_Display_ResizeWindow() {
  GRDisplayState& D = g_GRDisplay;
  D.sleepFallback = false;
  bool restoreStyle = false;
  if (!D.fullscreenRequested && D.initialWindowedWidth != -1) {
    restoreStyle = true;
    if (D.pendingWidth == -1) {
      D.pendingWidth = D.initialWindowedWidth;
      D.pendingHeight = D.initialWindowedHeight;
    }
    D.initialWindowedWidth = D.initialWindowedHeight = -1;
  }
  bool pending = D.pendingWidth != -1;
  int tw = pending ? D.pendingWidth : D.backBufferWidth;
  int th = pending ? D.pendingHeight : D.backBufferHeight;
  // Has to be worked out before the back buffer fields are overwritten below. With no pending size
  // both sides are equal and this is true.
  D.sizeUnchanged = tw == D.backBufferWidth && th == D.backBufferHeight;
  if (D.fullscreenRequested) {
    win::SetStyle(D.window, win::WS_POPUP | win::WS_VISIBLE);
    g_SharedSection.fullscreen = 1;
    int sw = 0, sh = 0;
    win::GetScreenSize(&sw, &sh);
    D.backBufferWidth = D.windowWidth = sw;
    D.backBufferHeight = D.windowHeight = sh;
  } else {
    if (restoreStyle) win::SetStyle(D.window, Gfx_GetServices().windowedStyle() | win::WS_VISIBLE);
    g_SharedSection.fullscreen = 0;
    if (!pending && !D.sizeUnchanged) {
      D.windowWidth = D.savedWindowedWidth;
      D.windowHeight = D.savedWindowedHeight;
    }
    // The window's icons stay the system's (WM_SETICON has nothing to set here).
  }
  if (pending) {
    D.savedWindowedWidth = D.pendingWidth;
    D.savedWindowedHeight = D.pendingHeight;
    if (!D.fullscreenRequested) {
      D.backBufferWidth = D.pendingWidth;
      D.backBufferHeight = D.pendingHeight;
    }
  }
  if (D.fullscreenRequested) {
    if (!D.sizeUnchanged) {
      DebugConsole->Output("Resizing fullscreen window...");
      PlaceWindow(0);
    }
    GR_D3D_SetupSwapChain(D.window, D.backBufferWidth, D.backBufferHeight, g_GRDevice.creationFlags);
  } else {
    if (!D.sizeUnchanged) {
      D.windowWidth = D.backBufferWidth = D.savedWindowedWidth;
      D.windowHeight = D.backBufferHeight = D.savedWindowedHeight;
    }
    GR_D3D_SetupSwapChain(D.window, D.backBufferWidth, D.backBufferHeight, g_GRDevice.creationFlags);
    if (!D.sizeUnchanged) {
      DebugConsole->Output("Resizing window...");
      PlaceWindow(Gfx_GetServices().windowedStyle());
    }
  }
  D.sizeUnchanged = false;
  GR_D3D_RecreateScreenTexture();
  GR_SetScreenSize(D.backBufferWidth, D.backBufferHeight);
  GR_Clear(0, 1.0f, 0, 7);
  // GR_D3D_SetupSwapChain clears these only when there is a device; clearing them here too keeps a
  // request from being served twice without one.
  D.pendingWidth = D.pendingHeight = -1;
}

void GR_Display_ApplyPendingWindowSize() {
  GRDisplayState& D = g_GRDisplay;
  if (D.fullscreenRequested || D.pendingWidth == -1) return;
  win::Rect r;
  if (!win::GetWindowRect(D.window, &r)) return;
  // The top-left corner stays where it is and only the size changes, widened by the frame of the
  // windowed style. The pending size is not cleared, so GR_Display_ResizeWindow still finds it and
  // fits the back buffer to it.
  win::Rect a{r.left, r.top, r.left + D.pendingWidth, r.top + D.pendingHeight};
  win::AdjustWindowRect(&a, Gfx_GetServices().windowedStyle());
  win::SetWindowPos(D.window, r.left, r.top, a.right - a.left, a.bottom - a.top);
  GR_SetScreenSize(D.pendingWidth, D.pendingHeight);
}

// ---- per frame ---------------------------------------------------------------------------------
bool End_Frame(bool present) {
  if (!GR_D3D_Device) return false;
  ProfileScope section(PROF_END_FRAME);
  GR_D3D_EndFrame();
  // A frame that is not shown goes through the same pacing, so skipping the picture does not speed
  // the game up.
  if (present) GR_D3D_FinishFrame();
  else GR_D3D_WaitForVBlank();
  GR_D3D_FrameEndedReturnHeap();
  return true;
}

// Every frame is presented, a room change's too: with drawing switched off the screen
// texture still holds the last picture drawn, so presenting it shows nothing new.
void GR_EndFrame(bool) { End_Frame(true); }

void GR_D3D_FinishFrame() {
  GRDisplayState& D = g_GRDisplay;
  GR_D3D_ShowWindowOnce();
  GR_D3D_BlitScreenToBackBuffer();
  GR_D3D_Present();
  // The compositor's rate and the display mode's rate, the smaller when they differ by
  // more than 1 percent. A rate of 0 (virtual displays) leaves the last one standing.
  win::DisplayMode mode;
  bool haveMode = win::GetCurrentDisplayMode(&mode);
  if (haveMode && mode.refreshRate > 0) D.compositionRate = D.refreshRate = float(mode.refreshRate);
  int monitor = win::GetDisplayIndex(D.window);
  // Another monitor may have usable vertical-blank timing, so the fallback to sleeping is lifted
  // and the record of long waits starts empty.
  if (monitor != D.lastMonitor) {
    D.lastMonitor = monitor;
    D.sleepFallback = false;
    D.longWaits = D.ringRead = D.ringWrite = 0;
  }
  if (haveMode && mode.refreshRate != 0) {
    float f = float(mode.refreshRate);
    if (std::max(D.refreshRate, f) / std::min(D.refreshRate, f) > 1.01f) D.refreshRate = f;
  }
  D.refreshRate = std::min(D.refreshRate, D.compositionRate);
}

// Pumping messages after each call lets the window act on being shown before the first picture is
// presented. The flag is cleared after the loop, so later frames return at once.
bool GR_D3D_ShowWindowOnce() {
  GRDisplayState& D = g_GRDisplay;
  if (!D.showWindowPending) return false;
  int times = (g_GRDevice.creationFlags & 0x4000) ? 1 : 10;
  for (int i = 0; i < times; ++i) {
    win::ShowWindow(D.window, true);
    Gfx_GetServices().pumpMessages();
  }
  D.showWindowPending = false;
  return true;
}

void GR_D3D_BlitScreenToBackBuffer() {
  GRDisplayState& D = g_GRDisplay;
  if (!GR_D3D_Device || !g_GRTextures.screen) return;
  GR_Batch_Flush();
  // The direct copy is the short way; when the device reports that it did not copy, the quad below
  // draws the picture instead.
  if (GR_D3D_Device->CopyToBackBuffer(g_GRTextures.screen->tex)) return;
  GR_D3D_PushTargets();
  for (int i = 3; i >= 0; --i) GR_D3D_SetRenderTarget(i, nullptr);
  const Matrix* slots = g_GRFrame.matrices;
  Matrix saved[3] = {slots[MATRIX_WORLD], slots[MATRIX_VIEW], slots[MATRIX_PROJECTION]};
  Matrix id;
  Matrix_SetIdentity(&id);
  GR_SetMatrices(&id, &id, &id);
  // Set ahead of the save, so the restore below does not bring blending back; it is turned on
  // again by hand after it.
  GR_Shadow_SetRenderState(RS_ALPHABLENDENABLE, 0);
  GR_Shadow_Save();
  GR_Shadow_SetRenderState(RS_COLORWRITEENABLE, 15);
  GR_Shadow_SetRenderState(RS_ALPHATESTENABLE, 0);
  GR_Shadow_SetRenderState(RS_CULLMODE, 0);
  GR_Shadow_SetRenderState(RS_ZENABLE, 0);
  GR_D3D_SetViewport(0, 0, D.backBufferWidth, D.backBufferHeight);
  auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLESTRIP, g_GRTextures.screen, 24, 4));
  // With identity matrices the positions are clip coordinates, so a strip from -1 to 1 fills the
  // back buffer. The second texture coordinate is 1 at the bottom (y = -1) and 0 at the top, which
  // keeps the picture upright, and white vertices leave the texels as they are.
  v[0] = {0, 1, 0xFFFFFFFFu, -1, -1, 0};
  v[1] = {0, 0, 0xFFFFFFFFu, -1, 1, 0};
  v[2] = {1, 1, 0xFFFFFFFFu, 1, -1, 0};
  v[3] = {1, 0, 0xFFFFFFFFu, 1, 1, 0};
  // Must come before the restores: the vertices only wait in the batch until now, and would
  // otherwise be drawn with the game's matrices and states.
  GR_Batch_Flush();
  GR_SetMatrices(&saved[0], &saved[1], &saved[2]);
  GR_Shadow_Restore();
  GR_Shadow_SetRenderState(RS_ALPHABLENDENABLE, 1);
  GR_D3D_SetViewport(0, 0, D.backBufferWidth, D.backBufferHeight);
  GR_D3D_PopTargets();
}

void GR_D3D_Present() {
  GRDisplayState& D = g_GRDisplay;
  D.lastVBlankWait = 0;
  if (Gfx_GetServices().displayResetDue() || !GR_D3D_Device) return;
  int sync;
  // Paced by sleeping, an unchanged frame need not reach the window again.
  const bool sleepPaced = D.sleepTiming || D.sleepFallback;
  if (!sleepPaced) {
    int64_t t0 = Timing_Time();
    bool r = GR_D3D_WaitForVBlank();
    D.lastVBlankWait = Timing_Time() - t0;
    // Comes to 0 only when vblanksPerFrame is 0: a completed wait returns false and gives 1, and
    // so does a late frame that has an interval set.
    sync = !r ? 1 : (D.vblanksPerFrame != 0 ? 1 : 0);
  } else {
    sync = D.vsync ? 1 : 0;
  }
  const bool presented = sleepPaced ? GR_D3D_Device->PresentIfChanged(sync) : GR_D3D_Device->Present(sync);
  if (!presented) GR_D3D_CheckHResult(GR_E_FAIL, "", __FILE__, __LINE__);
}

// Sleeps for the bulk of the time left, then catches a vertical blank. Returns true when no wait
// was needed (the frame is late, or vblanksPerFrame is 0 or less); false when it waited, found the
// blank unsupported, or a display reset is due. pacingDebt carries each frame's timing error into
// the next call.
bool GR_D3D_WaitForVBlank() {
  GRDisplayState& D = g_GRDisplay;
  int64_t period = 1'000'000 / std::max(1, g_FrameTiming.targetRate);
  float refreshPeriod = 1'000'000.0f / std::max(1.0f, D.refreshRate);
  int64_t previous = D.lastFrameTime;
  int64_t now = Timing_Time();
  if (D.lastFrameTime == -1) D.lastFrameTime = now;
  bool result = false;
  const GfxServices& services = Gfx_GetServices();
  if (!services.displayResetDue()) {
    int64_t elapsed = now - D.lastFrameTime;
    if (D.vblanksPerFrame <= 0) {
      result = true;
    } else if (elapsed - D.pacingDebt >= period) {
      result = true;   // late already: no wait
    } else {
      // Stops 0.9 of a refresh short of the due time, leaving the rest to the vertical blank. At a
      // target of 30 on a 60 Hz display, 5000 microseconds after the last frame and with no debt,
      // it sleeps about 33333 - 15000 - 5000 = 13333 microseconds. The clamp turns a negative
      // result into no sleep.
      float w = float(period) - 0.9f * refreshPeriod - float(elapsed) + float(D.pacingDebt);
      int64_t wait = std::clamp<int64_t>(int64_t(w), 0, 1'000'000);
      services.waitMicroseconds(wait);
      const int64_t t0 = Timing_Time();
      if (!services.waitForVBlank()) {
        NoticeConsole->Output("Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
        D.sleepFallback = true;
        D.longWaits = D.ringRead = D.ringWrite = 0;
      } else {
        int64_t d = Timing_Time() - t0;
        // One of the 60 slots stays free to tell a full ring from an empty one, so it holds the
        // last 59 waits. When it is full, the oldest leaves first and is taken off longWaits if it
        // was long, so that the count covers only waits still in the ring. At 60 Hz, long means
        // above about 18333 microseconds.
        int next = (D.ringWrite + 1) % 60;
        if (next == D.ringRead) {
          if (float(D.waitRing[D.ringRead]) > 1.1f * refreshPeriod) --D.longWaits;
          D.ringRead = (D.ringRead + 1) % 60;
        }
        D.waitRing[D.ringWrite] = d;
        if (float(d) > 1.1f * refreshPeriod) ++D.longWaits;
        D.ringWrite = next;
        // Ten long waits among those kept are enough to give up on the vertical blank. The
        // fallback lasts until the window changes monitor or GR_Display_ResizeWindow runs.
        if (D.longWaits >= 10) {
          NoticeConsole->Output("Vsync wait times out of bounds - reverting to sleep based timing\n");
          D.sleepFallback = true;
          D.longWaits = D.ringRead = D.ringWrite = 0;
        }
      }
    }
  }
  int64_t now2 = Timing_Time();
  D.lastFrameTime = now2;
  if (previous != -1) {
    int64_t p = int64_t(refreshPeriod);
    // Adds the period less the time the frame really took: 17000 microseconds against a period of
    // 16666 adds -334, which shortens the next wait by as much. The limit of one refresh either
    // way keeps a long stall from being made up by a run of rushed frames.
    D.pacingDebt = std::clamp<int64_t>(D.pacingDebt + (previous - now2) + period, -p, p);
  }
  return result;
}

// ---- display operations --------------------------------------------------------------------------
namespace {
bool ChangeMode(int width, int height, int frequency, int bits, bool test) {
  win::DisplayMode m;
  m.width = width;
  m.height = height;
  m.refreshRate = frequency;
  m.bitsPerPixel = bits;
  return win::SetDisplayMode(m, test);
}
}  // namespace

bool GR_Display_SetMode(int w, int h, int f, int b) { return ChangeMode(w, h, f, b, false); }
bool GR_Display_TestMode(int w, int h, int f, int b) { return ChangeMode(w, h, f, b, true); }
bool GR_Display_SetSize(int w, int h) { return ChangeMode(w, h, 0, 0, false); }
bool GR_Display_SetColourDepth(int b) { return ChangeMode(0, 0, 0, b, false); }
bool GR_Display_SetFrequency(int f) { return ChangeMode(0, 0, f, 0, false); }

int GR_Display_GetColourDepth() {
  win::DisplayMode m;
  return win::GetCurrentDisplayMode(&m) ? m.bitsPerPixel : -1;
}

int GR_Display_GetFrequency() {
  win::DisplayMode m;
  return win::GetCurrentDisplayMode(&m) ? m.refreshRate : -1;
}

int GR_Display_GetMouseX() { int x, y; win::GetCursorPos(&x, &y); return x; }
int GR_Display_GetMouseY() { int x, y; win::GetCursorPos(&x, &y); return y; }

// Ignored without focus, so a game in the background does not move the user's pointer.
void GR_Display_SetMousePos(int x, int y) {
  if (g_SharedSection.focus) win::SetCursorPos(x, y);
}

int GR_Display_GetWidth() { return g_GRDisplay.displayWidth; }
int GR_Display_GetHeight() { return g_GRDisplay.displayHeight; }
int GR_Window_GetWidth() { return g_GRDisplay.windowWidth; }
int GR_Window_GetHeight() { return g_GRDisplay.windowHeight; }

void GR_D3D_SetMultisample(int count) {
  // The list of counts is needed besides the mask: with a mask of 6, a count of 6 would pass the
  // bit test though it is no valid count. A count that fails either test becomes 0.
  bool known = count == 2 || count == 4 || count == 8 || count == 16;
  g_GRDisplay.multisampleCount = (count == 0 || (known && (g_GRDisplay.multisampleSupport & uint32_t(count)))) ? count : 0;
}

// Read by GR_D3D_Present only while frames are paced by sleeping; on the vertical-blank path
// vblanksPerFrame decides instead.
void GR_D3D_SetVsync(bool on) { g_GRDisplay.vsync = on; }
bool GR_D3D_ShadersSupported() { return true; }
void GR_Display_AfterInit() {}
void GR_Display_BeforeDialog() {}
void GR_Display_BeforeShutdown() {}

// ---- what the run loop calls ---------------------------------------------------------------------
bool GR_D3D_InitForGame(win::Handle window, int width, int height) {
  g_GRDevice.version2 = Game_IsVersion2();
  return GR_D3D_Init(window, width, height, Game_InfoFlags());
}

void GR_D3D_Free() { GR_D3D_Final(); }

int GR_Display_RefreshRate() { return int(g_GRDisplay.refreshRate); }
bool GR_Display_VSync() { return g_GRDisplay.vsync; }
bool GR_Display_SleepTimingActive() { return g_GRDisplay.sleepTiming || g_GRDisplay.sleepFallback; }
// An interval of 0 or less makes GR_D3D_WaitForVBlank return without waiting, and exactly 0 also
// makes GR_D3D_Present pass a sync of 0 on the vertical-blank path.
void GR_Display_SetSyncInterval(int interval) { g_GRDisplay.vblanksPerFrame = interval; }
