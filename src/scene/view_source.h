// The room as the draw passes see it in a frame: size, colours, clear flags and the eight
// views, read from the current room (scene/room.h) when the frame's drawing starts; the
// view positions that following moved are written back to the room.
#pragma once
#include <cstdint>

#include "scene/room.h"

struct RenderRoom {
  int32_t width = 640, height = 480;
  uint32_t colour = 0;             // 0x00BBGGRR
  bool showColour = true;
  bool clearDisplay = true;
  bool clearViewBackground = false;
  bool viewsEnabled = false;
  CView views[8];
};

// Fills *out from the current room; false when there is none.
bool View_ReadCurrentRoom(RenderRoom* out);
// Stores the view positions back into the current room after following moved them.
void View_WriteCurrentRoomViews(const CView views[8]);
