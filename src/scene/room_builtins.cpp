// The room rows of the resource family: they query and edit the stored rooms (entering a
// room builds the running room from its record), add, duplicate and copy whole rooms, and
// add instance and tile definitions.
#include "scene/resource_builtins.h"

#include <algorithm>

#include "core/builtins.h"
#include "core/error.h"
#include "core/resource_builtins.h"
#include "draw/graphic_functions.h"
#include "gamedata/game_data.h"
#include "scene/camera.h"
#include "scene/room.h"
#include "visual/background.h"

namespace {

using resource::Real;

int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }
float F(RValue* arg, int i) { return VXGF(arg, i); }
CRoom* RoomArg(RValue* arg) { return Room_Find(I(arg, 0)); }

// Background slot or view `which` (argument 1) of the room named by argument 0; null for
// a missing room or a number outside 0..7.
RoomBackground* SlotArg(RValue* arg) {
  CRoom* r = RoomArg(arg);
  const int32_t which = I(arg, 1);
  return r && which >= 0 && which < 8 ? &r->backgrounds[which] : nullptr;
}
CView* ViewArg(RValue* arg) {
  CRoom* r = RoomArg(arg);
  const int32_t which = I(arg, 1);
  return r && which >= 0 && which < 8 ? &r->views[which] : nullptr;
}

BUILTIN(F_RoomExists) { resource::Yes(result, Room_Exists(I(arg, 0))); }
BUILTIN(F_RoomGetName) { resource::Text(result, Room_Name(I(arg, 0))); }

BUILTIN(F_RoomSetWidth) {
  if (CRoom* r = RoomArg(arg)) r->width = I(arg, 1);
}
BUILTIN(F_RoomSetHeight) {
  if (CRoom* r = RoomArg(arg)) r->height = I(arg, 1);
}
BUILTIN(F_RoomSetCaption) {
  if (CRoom* r = RoomArg(arg)) r->SetCaption(VXGS(arg, 1));
}
BUILTIN(F_RoomSetPersistent) {
  if (CRoom* r = RoomArg(arg)) r->persistent = VXGB(arg, 1);
}
BUILTIN(F_RoomSetCode) {
  if (CRoom* r = RoomArg(arg)) r->SetCreationCodeText(VXGS(arg, 1));
}
BUILTIN(F_RoomSetBackgroundColour) {
  CRoom* r = RoomArg(arg);
  if (!r) return;
  r->colour = I(arg, 1);
  r->showColour = VXGB(arg, 2);
}

// The slot takes scale 1 and keeps its blend colour.
BUILTIN(F_RoomSetBackground) {
  RoomBackground* b = SlotArg(arg);
  if (!b) return;
  b->visible = VXGB(arg, 2);
  b->foreground = VXGB(arg, 3);
  b->index = I(arg, 4);
  b->x = F(arg, 5);
  b->y = F(arg, 6);
  b->tileH = VXGB(arg, 7);
  b->tileV = VXGB(arg, 8);
  b->hspeed = F(arg, 9);
  b->vspeed = F(arg, 10);
  b->xscale = b->yscale = 1.0f;
  b->alpha = F(arg, 11);
}

BUILTIN(F_RoomSetViewEnabled) {
  if (CRoom* r = RoomArg(arg)) r->viewsEnabled = VXGB(arg, 1);
}

// The view's angle, surface and camera stay.
BUILTIN(F_RoomSetView) {
  CView* v = ViewArg(arg);
  if (!v) return;
  v->visible = VXGB(arg, 2);
  v->viewX = F(arg, 3);
  v->viewY = F(arg, 4);
  v->viewW = F(arg, 5);
  v->viewH = F(arg, 6);
  v->portX = I(arg, 7);
  v->portY = I(arg, 8);
  v->portW = I(arg, 9);
  v->portH = I(arg, 10);
  v->hborder = I(arg, 11);
  v->vborder = I(arg, 12);
  v->hspeed = I(arg, 13);
  v->vspeed = I(arg, 14);
  v->followObject = I(arg, 15);
}

BUILTIN(F_RoomSetViewport) {
  CView* v = ViewArg(arg);
  if (!v) return;
  v->visible = VXGB(arg, 2);
  v->portX = I(arg, 3);
  v->portY = I(arg, 4);
  v->portW = I(arg, 5);
  v->portH = I(arg, 6);
}

BUILTIN(F_RoomGetViewport) {
  const CView* v = ViewArg(arg);
  double port[5] = {0, 0, 0, 0, 0};
  if (v) {
    port[0] = v->visible ? 1.0 : 0.0;
    port[1] = v->portX;
    port[2] = v->portY;
    port[3] = v->portW;
    port[4] = v->portH;
  }
  RValue_Free(&result);
  RValue_MakeRealArray(&result, 5, port);
}

BUILTIN(F_RoomGetCamera) {
  const CView* v = ViewArg(arg);
  Real(result, v ? v->camera : -1.0);
}

BUILTIN(F_RoomSetCamera) {
  if (CView* v = ViewArg(arg)) v->camera = I(arg, 2);
}

// ---- whole rooms --------------------------------------------------------------------------------------
BUILTIN(F_RoomAdd) { Real(result, Room_Add()); }

BUILTIN(F_RoomDuplicate) {
  const int32_t index = Room_Duplicate(I(arg, 0));
  Real(result, index);
  const CRoom* r = Room_Find(index);
  if (!r) return;
  // The copy's cameras are its own for good: the clean-up at a room's end frees only
  // cameras still marked as a live room's copies.
  for (const CView& v : r->views)
    if (v.camera != -1)
      if (CCamera* c = g_CM.GetCamera(v.camera)) c->roomCopy = false;
}

BUILTIN(F_RoomAssign) {
  const int32_t index = I(arg, 0), from = I(arg, 1);
  if (!Room_Exists(index) || !Room_Exists(from) || !Room_Assign(index, from))
    Error_Report("Error assigning a room.", false);
}

BUILTIN(F_RoomInstanceAdd) {
  CRoom* r = RoomArg(arg);
  Real(result, r ? r->AddInstanceDefinition(F(arg, 1), F(arg, 2), I(arg, 3)) : -1.0);
}

BUILTIN(F_RoomInstanceClear) {}

// The background is checked before the room.
void AddTile(RValue& result, RValue* arg, float xscale, float yscale, uint32_t colour) {
  Real(result, -1.0);
  if (!Background_Exists(I(arg, 1))) {
    Error_Report("Background does not exist.", false);
    return;
  }
  CRoom* r = RoomArg(arg);
  if (!r) return;
  Real(result, r->AddTileDefinition(I(arg, 1), I(arg, 2), I(arg, 3), I(arg, 4), I(arg, 5), I(arg, 6), I(arg, 7),
                                    I(arg, 8), xscale, yscale, colour));
}

BUILTIN(F_RoomTileAdd) { AddTile(result, arg, 1.0f, 1.0f, 0xFFFFFFFFu); }

// The alpha (clamped to 0..1) goes into the blend colour's top byte over white.
BUILTIN(F_RoomTileAddExt) {
  const float alpha = std::clamp(F(arg, 11), 0.0f, 1.0f);
  const uint32_t a = static_cast<uint32_t>(alpha * 255.0f);
  AddTile(result, arg, F(arg, 9), F(arg, 10), a << 24 | 0xFFFFFFu);
}

BUILTIN(F_RoomTileClear) {
  if (CRoom* r = RoomArg(arg)) r->ClearTileDefinitions();
}

}  // namespace

void Room_RegisterBuiltins() {
  const bool version2 = GameData_Version2();  // the header is read when the families bind
#define ROW(name, Name, count) Function_Add(name, F_##Name, count)
  ROW("room_exists", RoomExists, 1);
  ROW("room_name", RoomGetName, 1);
  ROW("room_get_name", RoomGetName, 1);
  ROW("room_set_width", RoomSetWidth, 2);
  ROW("room_set_height", RoomSetHeight, 2);
  ROW("room_set_caption", RoomSetCaption, 2);
  ROW("room_set_persistent", RoomSetPersistent, 2);
  ROW("room_set_code", RoomSetCode, 2);
  ROW("room_set_background_color", RoomSetBackgroundColour, 3);
  ROW("room_set_background_colour", RoomSetBackgroundColour, 3);
  ROW("room_set_background", RoomSetBackground, 12);
  ROW("room_set_view_enabled", RoomSetViewEnabled, 2);
  if (!version2) ROW("room_set_view", RoomSetView, 16);
  if (version2) {
    ROW("room_set_viewport", RoomSetViewport, 7);
    ROW("room_get_viewport", RoomGetViewport, 2);
    ROW("room_get_camera", RoomGetCamera, 2);
    ROW("room_set_camera", RoomSetCamera, 3);
  }
  ROW("room_add", RoomAdd, 0);
  ROW("room_duplicate", RoomDuplicate, 1);
  ROW("room_assign", RoomAssign, 2);
  ROW("room_instance_add", RoomInstanceAdd, 4);
  ROW("room_instance_clear", RoomInstanceClear, 1);
  ROW("room_tile_add", RoomTileAdd, 9);
  ROW("room_tile_add_ext", RoomTileAddExt, 12);
  ROW("room_tile_clear", RoomTileClear, 1);
#undef ROW
}
