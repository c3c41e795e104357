// The graphics device and display: creates and owns the GPU device of the game window,
// switches fullscreen and windowed presentation, resizes the back buffer, offers the
// display-mode operations behind the display builtins, and presents each frame and paces
// it against the display's refresh. The records these fill (the device, the display
// state) and the report of failed device calls are gr_device_state.h's.
//
// All drawing goes into the screen texture; only at the end of a frame is it drawn onto
// the back buffer and presented.
#pragma once
#include "gfx/gr_device_state.h"
#include "platform/window.h"

// ---- start-up, rebuild, shutdown ----------------------------------------------------------
bool GR_D3D_Init(win::Handle window, int width, int height, uint32_t flags);
bool GR_D3D_InitDevice(win::Handle window, int width, int height, uint32_t flags);
void GR_D3D_CreateDevice();
void GR_D3D_SetupSwapChain(win::Handle window, int width, int height, uint32_t flags);
void GR_D3D_RecoverDevice();
void GR_D3D_ReleaseAll();
void GR_D3D_Shutdown();
void GR_D3D_Final();
// The full re-send of every render state after start-up and after a display rebuild of
// an older-format game; nothing without a device.
void GR_State_Reset();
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
// A frame's end: the batch drawn, then presented (or, without `present`, only the wait
// for the vertical blank); false without a device.
bool End_Frame(bool present);
// What the run loop calls at a frame's end: every frame is presented.
void GR_EndFrame(bool roomChangePending);
void GR_D3D_FinishFrame();
bool GR_D3D_ShowWindowOnce();
void GR_D3D_BlitScreenToBackBuffer();
void GR_D3D_Present();
bool GR_D3D_WaitForVBlank();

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

