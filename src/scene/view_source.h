// The room as the draw passes see it: size, colours, clear flags and the eight views.
//
// The room record (scene/room.h) owns the views; the draw passes read the current room
// through these hooks, by default from Room_Current() (view_room.cpp), and write back the
// view positions that following moved. Tests install their own room. With no room the
// stage draws only what needs none (the GUI passes).
#pragma once
#include <cstdint>

struct RenderView {
  bool visible = false;
  float viewX = 0, viewY = 0, viewW = 640, viewH = 480;
  int32_t portX = 0, portY = 0, portW = 640, portH = 480;
  float angle = 0;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;
  int32_t followObject = -1;
  int32_t surface = -1;
  int32_t camera = -1;
};

struct RenderRoom {
  int32_t width = 640, height = 480;
  uint32_t colour = 0;             // 0x00BBGGRR
  bool showColour = true;
  bool clearDisplay = true;
  bool clearViewBackground = false;
  bool viewsEnabled = false;
  bool hasLayers = false;
  RenderView views[8];
};

struct RenderRoomHooks {
  // Fills *out from the current room; false when there is none.
  bool (*read)(RenderRoom* out) = nullptr;
  // Stores the views back after following moved them.
  void (*writeViews)(const RenderView views[8]) = nullptr;
};
extern RenderRoomHooks g_RenderRoomHooks;

bool View_ReadCurrentRoom(RenderRoom* out);
void View_WriteCurrentRoomViews(const RenderView views[8]);
