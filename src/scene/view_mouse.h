// Window positions (the mouse) to room positions and room positions to port pixels,
// through the views drawn in the last frame. The room's draw stage records every room
// view it draws (view rectangle, port, angle, target surface, camera); `mouse_x`,
// `mouse_y`, `device_mouse_x` and `device_mouse_y` map the window mouse through those
// records (Mouse_GetRoomX/Y, input/input_events.h, call View_WindowToRoom), and
// `draw_getpixel` maps a room point back to the pixel of the view being drawn.
#pragma once
#include <cstdint>

constexpr int32_t VIEW_DRAWN_RECORDS = 32;

// Stores record `index` (ignored from 32 on) and marks it in use.
void View_SetDrawnRecord(int32_t index, float portX, float portY, float portW, float portH, float viewX,
                         float viewY, float viewW, float viewH, float angle, int32_t surface, int32_t camera);
void View_ClearDrawnRecord(int32_t index);
// Forgets every record (start-up: no view has been drawn yet).
void View_ResetDrawn();

// The room position of the window position (wx, wy): through the topmost view drawn to
// the screen that shows it, through the room's size when no view is drawn to the screen,
// the window position itself while there is no room.
void View_WindowToRoom(int32_t wx, int32_t wy, int32_t* x, int32_t* y);

// The room position of the window position through drawn view `view` alone; false, with
// the outputs untouched, when that record is not in use or its port is empty. In
// version-2 games a view whose camera is gone gives the port point.
bool View_WindowToRoomInView(int32_t view, int32_t wx, int32_t wy, int32_t* x, int32_t* y);
// The port pixel of the room point (x, y) through drawn view `view`; the rounded room
// point when there is no such record, its view is empty or its camera is gone.
void View_RoomToPortInView(int32_t view, float x, float y, int32_t* px, int32_t* py);
// The topmost view drawn to the screen that shows the window position; -1 when none does.
int32_t View_FindAtPoint(int32_t wx, int32_t wy);
// The mouse of device 0 through drawn view `view`; through the topmost view that shows
// it (as mouse_x and mouse_y) when that view was not drawn.
int32_t View_MouseGetX(int32_t view);
int32_t View_MouseGetY(int32_t view);
// The room position through view `view` (0..7) as drawn in the last frame; through
// View_WindowToRoom for -1 or a view not drawn to the screen.
void View_WindowToRoomThrough(int32_t view, int32_t wx, int32_t wy, int32_t* x, int32_t* y);
