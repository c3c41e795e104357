// The room's draw stage: the application surface, Pre-Draw, the room once per visible
// view (Draw Begin, Draw, Draw End), Post-Draw, the application surface onto the window,
// the GUI passes and the cursor. Also the GUI transform, per-view camera set-up and the
// screen-size update at room start.
#pragma once
#include <cstdint>

#include "scene/render_state.h"

class CCamera;
class CInstance;

void DrawRoom();
void DrawTheRoom(const int32_t rect[4]);
void Render_UpdateScreenSize();
void Render_BuildGUIView(float view[16], float inverse[16], float* sx, float* sy, float* ox, float* oy);
void Render_SetGUIView();
// The window-to-GUI transform (the GUI view's inverse), for mouse positions in the GUI:
// 4 x 4, column order (gx = m0 x + m4 y + m12, gy = m1 x + m5 y + m13).
void Render_GetWindowToGUI(float m[16]);
void Render_BeginGUI();
// A view rectangle onto `camera` (cached set-ups for 2D cameras); nothing without one.
void Render_SetCameraView(float x, float y, float w, float h, float angle, CCamera* camera);
void Render_SetDefaultCameraView(float x, float y, float w, float h, float angle);
void Render_RememberDefaultCamera();
// Forgets the per-game state (tests, game restart).
void Render_Reset();

// The room's content between Draw Begin and Draw End is its layers (Layer_DrawRoom,
// scene/layer.h), or in a room without layers its instances: each visible one, deepest
// first, through its Draw event or, without one, drawing its own sprite.
void Room_DrawInstances(const int32_t rect[4]);
// The cursor sprite (`cursor_sprite`) at the mouse's window position; nothing without one.
void Room_DrawCursor();
