// Builtin variables of the current room: its index and the room order's ends, the
// transition variables, size, caption, speed, persistence, its instances, the eight
// legacy backgrounds and the eight views. With no current room (before the first room
// starts) reads give 0 and writes change nothing.
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "gamedata/game_data.h"
#include "gfx/gr_frame.h"
#include "scene/draw_room.h"
#include "gamedata/game_options.h"
#include "scene/room.h"
#include "scene/var_internal.h"
#include "visual/background.h"

namespace {

// Answers script reads and writes of room state from the live CRoom, which is looked up again on
// each access, so no room pointer is kept between calls. A getter leaves its number in `result`
// through Real. Setters of room fields convert `value` first and then look for the room, except
// the caption, which needs the room before it copies text. Indexed variables reach their slot
// through Background or View, and the macros below stamp out the matching getter and setter pairs.
// Changing the room itself leaves a request in g_RunState instead of touching a CRoom.
bool Real(RValue* result, double d) {
  RValue_SetReal(result, d);
  return true;
}

// The entry number is used as a subscript with no further check, so BuiltinVar_Entry(arrayIndex,
// 8) has to yield 0 to 7. The pointer leads into the room's own array: use it at once and do not
// keep it past the room.
RoomBackground* Background(int32_t arrayIndex) {
  CRoom* room = Room_Current();
  return room ? &room->backgrounds[BuiltinVar_Entry(arrayIndex, 8)] : nullptr;
}

CView* View(int32_t arrayIndex) {
  CRoom* room = Room_Current();
  return room ? &room->views[BuiltinVar_Entry(arrayIndex, 8)] : nullptr;
}

// Copies by length, so the source needs no terminator of its own; the extra byte holds the one
// added here. An empty text still gives a one-byte buffer, which is distinct from a null caption.
char* CopyText(const char* text, size_t length) {
  char* copy = new char[length + 1];  // the room frees its caption with delete[]
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

}  // namespace

// ---- room -------------------------------------------------------------------------------------
VAR_GETTER(Room) { return Real(result, Room_CurrentIndex()); }
// The room change itself happens at the end of the frame; a room that does not exist
// stops the run here, before any event of the frame could run against it.
VAR_SETTER(Room) {
  const int32_t room = BuiltinVar_Int(value);
  // Cleared before the room is checked, so a request for a room that does not exist drops the
  // pending transition kind too.
  g_GameGlobals.transitionKind = 0;
  if (!Room_Exists(room)) {
    // Large enough for any int32_t: 24 characters of text, up to 11 for the number with its sign,
    // and the terminator make 36.
    char text[64];
    snprintf(text, sizeof text, "Unexisting room number: %d", room);
    Error_Report(text, true);
    // The same field carries either a room index or this stop marker, so whatever reads
    // roomRequest must test for the marker before using it as an index.
    g_RunState.roomRequest = kRoomStopRun;
    return true;
  }
  // Reading `room` straight after this still gives the old index, because the getter asks
  // Room_CurrentIndex. A second write before the request is served replaces the first, so the last
  // one wins.
  g_RunState.roomRequest = room;
  return true;
}
VAR_GETTER(RoomFirst) { return Real(result, Room_First()); }
VAR_GETTER(RoomLast) { return Real(result, Room_Last()); }

VAR_GETTER(TransitionKind) { return Real(result, g_GameGlobals.transitionKind); }
// Transitions are not drawn: the kind is accepted and dropped, as games expect.
VAR_SETTER(TransitionKind) {
  g_GameGlobals.transitionKind = BuiltinVar_Int(value);
  DebugConsole->Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
  g_GameGlobals.transitionKind = 0;
  return true;
}
VAR_GETTER(TransitionSteps) { return Real(result, 0.0); }
// The value is not even converted, so a value of the wrong kind passes without a conversion error
// here.
VAR_SETTER(TransitionSteps) { return true; }

VAR_GETTER(RoomWidth) {
  const CRoom* room = Room_Current();
  return Real(result, room ? room->width : 0);
}
VAR_SETTER(RoomWidth) {
  const int32_t v = BuiltinVar_Int(value);
  if (CRoom* room = Room_Current()) room->width = v;
  return true;
}
VAR_GETTER(RoomHeight) {
  const CRoom* room = Room_Current();
  return Real(result, room ? room->height : 0);
}
VAR_SETTER(RoomHeight) {
  const int32_t v = BuiltinVar_Int(value);
  if (CRoom* room = Room_Current()) room->height = v;
  return true;
}

VAR_GETTER(RoomCaption) {
  const CRoom* room = Room_Current();
  // The caption pointer is null until a text is set or after a non-string was assigned; both read
  // as an empty string.
  RValue_SetString(result, room && room->caption ? room->caption : "");
  return true;
}
// A string replaces the caption with a private copy. Any other kind clears it to null instead of
// being turned into text.
VAR_SETTER(RoomCaption) {
  CRoom* room = Room_Current();
  if (!room) return true;
  char* text = nullptr;
  if (value->Kind() == VALUE_STRING && value->str && value->str->text) {
    text = CopyText(value->str->text, static_cast<size_t>(value->str->length));
  }
  // Freed after the copy is made: if the allocation throws, the room still owns its old caption
  // and no dangling pointer is left behind.
  delete[] room->caption;
  room->caption = text;
  return true;
}

// Version-2 games keep one speed in the game clock, so there the answer does not depend on a room;
// in other games each room has its own.
VAR_GETTER(RoomSpeed) {
  if (Game_IsVersion2()) return Real(result, g_GameClock.GetFPS());
  const CRoom* room = Room_Current();
  return Real(result, room ? room->speed : 0);
}
// Values that convert to less than 1 are refused with a non-fatal report, and neither the clock
// nor the room is changed. This is the one path among these accessors that returns false.
VAR_SETTER(RoomSpeed) {
  if (BuiltinVar_Int(value) < 1) {
    Error_Report("Trying to set the room speed to a value <= 0.", false);
    return false;
  }
  if (Game_IsVersion2()) {
    // The clock gets the number with its fraction, so 59.94 is not cut to 59, whereas the room
    // field below takes a truncated value. This branch also works while there is no current room.
    g_GameClock.SetFPS(BuiltinVar_Number(value));
  } else if (CRoom* room = Room_Current()) {
    room->speed = BuiltinVar_Trunc(value);
  }
  return true;
}

VAR_GETTER(RoomPersistent) {
  const CRoom* room = Room_Current();
  return Real(result, room && room->persistent ? 1 : 0);
}
VAR_SETTER(RoomPersistent) {
  const bool on = BuiltinVar_RuleA(value);
  if (CRoom* room = Room_Current()) room->persistent = on;
  return true;
}

VAR_GETTER(InstanceCount) {
  const CRoom* room = Room_Current();
  return Real(result, room && room->active ? room->active->count : 0);
}
// Finds the instance by walking the active list from its head, so entry 2 follows two links. A
// script loop over four instances costs 0+1+2+3 = 6 steps, and the cost grows with the square of
// the count. Positions are those of the list at the moment of the read: if the list changes during
// such a loop, entries shift.
VAR_GETTER(InstanceId) {
  const CRoom* room = Room_Current();
  const int32_t count = room && room->active ? room->active->count : 0;
  // Also covers a missing room or list, where count is 0 and no index can pass. Past this line
  // `room` and `room->active` are therefore known to be non-null.
  if (arrayIndex < 0 || arrayIndex >= count) return Real(result, -4.0);
  const CInstance* i = room->active->head;
  // The test on `i` ends the walk if the links run out before the count does; the read then gives
  // -4, as for an index out of range.
  for (int32_t k = 0; i && k < arrayIndex; ++k) i = i->next;
  return Real(result, i ? i->id : -4);
}

// ---- backgrounds --------------------------------------------------------------------------------
#define BACKGROUND_BOOL(Name, field)                            \
  VAR_GETTER(Name) {                                            \
    const RoomBackground* b = Background(arrayIndex);           \
    return Real(result, b && b->field ? 1 : 0);                 \
  }                                                             \
  VAR_SETTER(Name) {                                            \
    const bool on = BuiltinVar_RuleA(value);                    \
    if (RoomBackground* b = Background(arrayIndex)) b->field = on; \
    return true;                                                \
  }
// `convert` names the function that turns the script value into a number. `auto` keeps that
// function's own return type, so a float converter loses nothing before the assignment to the
// field. Reads widen the field to double.
#define BACKGROUND_VALUE(Name, field, convert)                  \
  VAR_GETTER(Name) {                                            \
    const RoomBackground* b = Background(arrayIndex);           \
    return Real(result, b ? static_cast<double>(b->field) : 0.0); \
  }                                                             \
  VAR_SETTER(Name) {                                            \
    const auto v = convert(value);                              \
    if (RoomBackground* b = Background(arrayIndex)) b->field = v; \
    return true;                                                \
  }
// Each line expands to two complete functions, hence no semicolons. The converter must suit the
// field: positions, scales, speeds and alpha keep fractions, while the index and the blend colour
// are whole numbers.
BACKGROUND_BOOL(BackgroundVisible, visible)
BACKGROUND_BOOL(BackgroundForeground, foreground)
BACKGROUND_VALUE(BackgroundIndex, index, BuiltinVar_Int)
BACKGROUND_VALUE(BackgroundX, x, BuiltinVar_Float)
BACKGROUND_VALUE(BackgroundY, y, BuiltinVar_Float)
BACKGROUND_BOOL(BackgroundHtiled, tileH)
BACKGROUND_BOOL(BackgroundVtiled, tileV)
BACKGROUND_VALUE(BackgroundXscale, xscale, BuiltinVar_Float)
BACKGROUND_VALUE(BackgroundYscale, yscale, BuiltinVar_Float)
BACKGROUND_VALUE(BackgroundHspeed, hspeed, BuiltinVar_Float)
BACKGROUND_VALUE(BackgroundVspeed, vspeed, BuiltinVar_Float)
BACKGROUND_VALUE(BackgroundBlend, blend, BuiltinVar_Int)
BACKGROUND_VALUE(BackgroundAlpha, alpha, BuiltinVar_Float)
VAR_GETTER(BackgroundWidth) {
  // The size comes from the background resource that the slot's index names, not from the room,
  // and the slot's xscale is not applied. An index that names no background gives 0.
  const RoomBackground* b = Background(arrayIndex);
  return Real(result, b && Background_Exists(b->index) ? Background_Get(b->index)->GetWidth() : 0);
}
VAR_GETTER(BackgroundHeight) {
  const RoomBackground* b = Background(arrayIndex);
  return Real(result, b && Background_Exists(b->index) ? Background_Get(b->index)->GetHeight() : 0);
}

// The unsigned cast keeps a colour with its top bit set positive: the bits 0xFF000000 read as
// 4278190080, not -16777216.
VAR_GETTER(BackgroundColor) {
  const CRoom* room = Room_Current();
  return Real(result, room ? static_cast<uint32_t>(room->colour) : 0u);
}
VAR_SETTER(BackgroundColor) {
  const int32_t v = BuiltinVar_Int(value);
  if (CRoom* room = Room_Current()) room->colour = v;
  return true;
}
VAR_GETTER(BackgroundShowcolor) {
  const CRoom* room = Room_Current();
  return Real(result, room && room->showColour ? 1 : 0);
}
// Switches the flag alone; the stored colour is kept and can be read or changed while the flag is
// off.
VAR_SETTER(BackgroundShowcolor) {
  const bool on = BuiltinVar_RuleA(value);
  if (CRoom* room = Room_Current()) room->showColour = on;
  return true;
}

// ---- views -------------------------------------------------------------------------------------------
#define VIEW_VALUE(Name, field, convert, invalidate)            \
  VAR_GETTER(Name) {                                            \
    const CView* v = View(arrayIndex);                          \
    return Real(result, v ? static_cast<double>(v->field) : 0.0); \
  }                                                             \
  VAR_SETTER(Name) {                                            \
    const auto n = convert(value);                              \
    if (CView* v = View(arrayIndex)) {                          \
      v->field = n;                                             \
      if (invalidate) GR_InvalidateCullBounds();                \
    }                                                           \
    return true;                                                \
  }
VAR_GETTER(ViewVisible) {
  const CView* v = View(arrayIndex);
  return Real(result, v && v->visible ? 1 : 0);
}
// Unlike the view's rectangle, port and angle, this flag does not invalidate the cull bounds.
VAR_SETTER(ViewVisible) {
  const bool on = BuiltinVar_RuleA(value);
  if (CView* v = View(arrayIndex)) v->visible = on;
  return true;
}
// The last argument says whether a write must call GR_InvalidateCullBounds. It is true for the
// nine fields that place, size or turn the view and its port, and false for following, speed,
// surface and camera settings. Passing false for a field of the first group would leave bounds
// worked out from the old value in use. The call is made even when the new value equals the old
// one.
VIEW_VALUE(ViewXview, viewX, BuiltinVar_Float, true)
VIEW_VALUE(ViewYview, viewY, BuiltinVar_Float, true)
VIEW_VALUE(ViewWview, viewW, BuiltinVar_Float, true)
VIEW_VALUE(ViewHview, viewH, BuiltinVar_Float, true)
VIEW_VALUE(ViewXport, portX, BuiltinVar_Int, true)
VIEW_VALUE(ViewYport, portY, BuiltinVar_Int, true)
VIEW_VALUE(ViewWport, portW, BuiltinVar_Int, true)
VIEW_VALUE(ViewHport, portH, BuiltinVar_Int, true)
VIEW_VALUE(ViewAngle, angle, BuiltinVar_Float, true)
VIEW_VALUE(ViewHborder, hborder, BuiltinVar_Int, false)
VIEW_VALUE(ViewVborder, vborder, BuiltinVar_Int, false)
VIEW_VALUE(ViewHspeed, hspeed, BuiltinVar_Int, false)
VIEW_VALUE(ViewVspeed, vspeed, BuiltinVar_Int, false)
VIEW_VALUE(ViewObject, followObject, BuiltinVar_Int, false)
VIEW_VALUE(ViewSurfaceId, surface, BuiltinVar_Int, false)
VIEW_VALUE(ViewCamera, camera, BuiltinVar_Int, false)

VAR_GETTER(ViewEnabled) {
  const CRoom* room = Room_Current();
  return Real(result, room && room->viewsEnabled ? 1 : 0);
}
// One switch for the whole room; the `visible` flags of the single views stay as they were.
VAR_SETTER(ViewEnabled) {
  const bool on = BuiltinVar_RuleA(value);
  if (CRoom* room = Room_Current()) room->viewsEnabled = on;
  return true;
}
// Taken from the render state, not from the room, so this read has no check for a current room.
VAR_GETTER(ViewCurrent) { return Real(result, g_Render.viewCurrent); }
