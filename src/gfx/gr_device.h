// The graphics device and display: creates and owns the GPU device of the game window,
// switches fullscreen and windowed presentation, resizes the back buffer, offers the
// display-mode operations behind the display builtins, presents each frame and paces
// it against the display's refresh, and reports failed device calls.
//
// All drawing goes into the screen texture; only at the end of a frame is it drawn onto
// the back buffer and presented.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace gpu { class Device; }

// The device (null before start-up and after shutdown). Everything of the graphics back
// end does nothing while it is null.
extern gpu::Device* GR_D3D_Device;

// Result codes of failed device calls (the Windows numbering the report prints).
constexpr int32_t GR_E_FAIL = int32_t(0x80004005u);
constexpr int32_t GR_E_INVALIDARG = int32_t(0x80070057u);
constexpr int32_t GR_DXGI_ERROR_INVALID_CALL = int32_t(0x887A0001u);
constexpr int32_t GR_DXGI_ERROR_DEVICE_REMOVED = int32_t(0x887A0005u);
constexpr int32_t GR_DXGI_ERROR_DEVICE_RESET = int32_t(0x887A0007u);
constexpr int32_t GR_DXGI_ERROR_NOT_CURRENTLY_AVAILABLE = int32_t(0x887A0022u);
constexpr int32_t GR_DXGI_STATUS_OCCLUDED = 0x087A0001;

// Feature levels (Direct3D numbering); the OpenGL 3.3 device counts as 11_0.
constexpr int GR_FEATURE_LEVEL_9_3 = 0x9300;
constexpr int GR_FEATURE_LEVEL_11_0 = 0xB000;
extern int g_GR_FeatureLevel;
extern uint32_t g_GR_CreationFlags;  // the game header's information flags
extern bool g_GR_Version2;           // version-2 game (layers, cameras, newer layouts)

// Display and pacing state (main thread only).
struct GRDisplayState {
  win::Handle window = 0;
  int backBufferWidth = 0, backBufferHeight = 0;
  int windowWidth = 0, windowHeight = 0;
  int savedWindowedWidth = 0, savedWindowedHeight = 0;
  int initialWindowedWidth = -1, initialWindowedHeight = -1;
  int pendingWidth = -1, pendingHeight = -1;
  int displayWidth = 640, displayHeight = 480;
  bool fullscreenRequested = false;
  bool fullscreenActive = false;
  bool sizeUnchanged = false;
  bool resizing = false;
  bool deviceLost = false;
  bool deviceReady = false;
  int deviceCount = 0;               // devices created so far (the device generation)
  uint32_t multisampleSupport = 0;   // bit n set: n samples supported
  int multisampleCount = 0;
  // Frame pacing.
  bool vsync = true;
  bool sleepTiming = false;          // the game chose sleep-based timing
  bool sleepFallback = false;        // vertical-blank timing failed
  int vblanksPerFrame = 1;
  float refreshRate = 60.0f;
  float compositionRate = 60.0f;
  int64_t lastFrameTime = -1;
  int64_t pacingDebt = 0;
  int64_t waitRing[60] = {};
  int ringRead = 0, ringWrite = 0;
  int longWaits = 0;
  int lastMonitor = -2;              // -2: none seen yet
  int64_t lastVBlankWait = 0;
  bool showWindowPending = false;    // set at window creation; the first present shows it
};
extern GRDisplayState g_GRDisplay;

// The data every running copy of the program once shared: byte 0 the display's
// fullscreen state (the device keeps it), byte 1 the application-has-focus flag (the main
// window's procedure keeps it), the word at offset 4 cleared when the window is destroyed.
// Nothing outside this process reads it here.
struct SharedDisplayBytes { uint8_t fullscreen = 0; uint8_t focus = 0; uint8_t pad[2] = {}; uint32_t word = 0; };
extern SharedDisplayBytes g_SharedSection;

// ---- start-up, rebuild, shutdown ----------------------------------------------------------
bool GR_D3D_Init(win::Handle window, int width, int height, uint32_t flags);
bool GR_D3D_InitDevice(win::Handle window, int width, int height, uint32_t flags);
void GR_D3D_CreateDevice();
void GR_D3D_SetupSwapChain(win::Handle window, int width, int height, uint32_t flags);
void GR_D3D_RecoverDevice();
void GR_D3D_ReleaseAll();
void GR_D3D_Shutdown();
void GR_D3D_Final();
bool GR_Display_Reset();
bool GR_Display_ApplyMode();
void GR_Display_ResizeWindow();
void GR_Display_ApplyPendingWindowSize();

// What the run loop calls: the device on the game's window at its requested size (the
// game header's flags), its release, and the display's pacing.
bool GR_D3D_InitForGame(win::Handle window, int width, int height);
void GR_D3D_Free();
int GR_Display_RefreshRate();
bool GR_Display_VSync();
bool GR_Display_SleepTimingActive();  // the game's own sleep pacing, or the display's fallback
void GR_Display_SetSyncInterval(int interval);

// ---- per frame -------------------------------------------------------------------------------
void GR_D3D_FinishFrame();
bool GR_D3D_ShowWindowOnce();
void GR_D3D_BlitScreenToBackBuffer();
void GR_D3D_Present();
bool GR_D3D_WaitForVBlank();
// Reports a failed call (codes below 0); silent while the device is lost.
void GR_D3D_CheckHResult(int32_t result, const char* call, const char* file, int line);

// ---- display operations ------------------------------------------------------------------------
bool GR_Display_SetMode(int width, int height, int frequency, int bitsPerPixel);
bool GR_Display_TestMode(int width, int height, int frequency, int bitsPerPixel);
bool GR_Display_SetSize(int width, int height);
bool GR_Display_SetColourDepth(int bitsPerPixel);
bool GR_Display_SetFrequency(int frequency);
int GR_Display_GetColourDepth();
int GR_Display_GetFrequency();
int GR_Display_GetMouseX();
int GR_Display_GetMouseY();
void GR_Display_SetMousePos(int x, int y);
int GR_Display_GetWidth();
int GR_Display_GetHeight();
int GR_Window_GetWidth();
int GR_Window_GetHeight();
void GR_D3D_SetMultisample(int count);
void GR_D3D_SetVsync(bool on);
bool GR_D3D_ShadersSupported();
void GR_Display_AfterInit();
void GR_Display_BeforeDialog();
void GR_Display_BeforeShutdown();

