// The draw passes' view of the current room (view_source.h), read from the room record.
#include "scene/view_source.h"

#include "scene/room.h"
#include "scene/layer.h"

bool View_ReadCurrentRoom(RenderRoom* out) {
  const CRoom* room = Room_Current();
  if (!room) return false;
  out->width = room->width;
  out->height = room->height;
  out->colour = uint32_t(room->colour) & 0xFFFFFFu;
  out->showColour = room->showColour;
  out->clearDisplay = room->clearDisplay;
  out->clearViewBackground = room->clearViewBackground;
  out->viewsEnabled = room->viewsEnabled;
  out->hasLayers = Layer_InUse();
  for (int k = 0; k < 8; ++k) {
    const CView& v = room->views[k];
    RenderView& r = out->views[k];
    r.visible = v.visible;
    r.viewX = v.viewX; r.viewY = v.viewY; r.viewW = v.viewW; r.viewH = v.viewH;
    r.portX = v.portX; r.portY = v.portY; r.portW = v.portW; r.portH = v.portH;
    r.angle = v.angle;
    r.hborder = v.hborder; r.vborder = v.vborder;
    r.hspeed = v.hspeed; r.vspeed = v.vspeed;
    r.followObject = v.followObject;
    r.surface = v.surface;
    r.camera = v.camera;
  }
  return true;
}

void View_WriteCurrentRoomViews(const RenderView views[8]) {
  CRoom* room = Room_Current();
  if (!room) return;
  for (int k = 0; k < 8; ++k) {
    room->views[k].viewX = views[k].viewX;
    room->views[k].viewY = views[k].viewY;
  }
}
