// The draw passes' view of the current room (view_source.h), read from the room record.
#include "scene/view_source.h"

#include "scene/room.h"

// Copies the current room's size, colour, flags and views into *out, left untouched without a
// room, and later stores moved view positions back.
bool View_ReadCurrentRoom(RenderRoom* out) {
  const CRoom* room = Room_Current();
  if (!room) return false;
  out->width = room->width;
  out->height = room->height;
  // Clears the top byte: 0xFF112233 becomes 0x112233.
  out->colour = uint32_t(room->colour) & 0xFFFFFFu;
  out->showColour = room->showColour;
  out->clearDisplay = room->clearDisplay;
  out->clearViewBackground = room->clearViewBackground;
  out->viewsEnabled = room->viewsEnabled;
  for (int k = 0; k < 8; ++k) out->views[k] = room->views[k];
  return true;
}

void View_WriteCurrentRoomViews(const CView views[8]) {
  CRoom* room = Room_Current();
  if (!room) return;
  for (int k = 0; k < 8; ++k) {
    // Only the positions go back; the room's other view fields keep their values.
    room->views[k].viewX = views[k].viewX;
    room->views[k].viewY = views[k].viewY;
  }
}
