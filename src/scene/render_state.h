// The draw stage's settings that the window-to-room mapping shares with it (the
// application surface, port scale, GUI size and offsets), and where the application
// surface lands in the window.
#pragma once
#include <cstdint>

struct RenderState {
  bool appSurfaceEnabled = true;
  bool enabledLastFrame = true;
  int32_t requestedWidth = -1, requestedHeight = -1;
  bool pendingResize = false;
  int32_t pendingWidth = 0, pendingHeight = 0;
  int32_t createdWidth = 0, createdHeight = 0;
  bool drawAutomatically = true;
  float portScaleX = 1, portScaleY = 1;
  int32_t viewCurrent = 0;
  int32_t visible[4] = {0, 0, 0, 0};   // left, top, right, bottom
  int32_t guiWidth = -1, guiHeight = -1;
  bool guiMaximise = false;
  float guiOffsetX = 2147483648.0f, guiOffsetY = 2147483648.0f;
  float guiScaleX = 1, guiScaleY = 1;
  bool inGUI = false;
  bool drawDepthForced = false;
  float forcedDepth = 0;
  uint32_t windowColour = 0;           // the window's clear colour (0x00BBGGRR)
  bool keepAspect = false;
};
extern RenderState g_Render;

// Where the application surface lands in the window: left, top, width and height in window
// pixels; the whole window, or the surface's aspect fitted into it when kept.
void AppSurface_GetWindowArea(float* left, float* top, float* width, float* height);
// The same area as left, top, right, bottom.
void AppSurface_GetWindowRect(int32_t rect[4]);
