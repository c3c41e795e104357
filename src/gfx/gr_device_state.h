// The graphics device's shared records: the device every part of the back end checks, the
// codes and the report of failed device calls, the feature level, the game's creation
// flags, and the display and pacing state. The parts below the device's own start-up,
// presentation and display operations (gr_device.h) read and write only these.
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
// What the device was made for (main thread only; the device start and the game's
// load write it).
struct GRDeviceInfo {
  int featureLevel = GR_FEATURE_LEVEL_11_0;  // Direct3D numbering (GR_FEATURE_LEVEL_*); sizes the textures
  uint32_t creationFlags = 0;                // the game header's information flags the device was made with
  bool version2 = false;                     // version-2 game (layers, cameras, newer layouts)
};
extern GRDeviceInfo g_GRDevice;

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

// Reports a failed call (codes below 0); silent while the device is lost.
void GR_D3D_CheckHResult(int32_t result, const char* call, const char* file, int line);
