// Window operations on the main window (caption, colour, cursor, fullscreen, position,
// size, size limits, focus, the mouse) and the window and display builtins over them.
// Sizes and modes change through the display reset of the frame loop, never inside the
// builtin: a size change 10 frames on (so a run of changes resets once), a fullscreen
// switch and `display_reset` in the same frame.
#include <algorithm>

#include "core/builtins.h"
#include "core/console.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "gfx/gr_device.h"
#include "input/input.h"
#include "scene/draw_room.h"
#include "scene/view_mouse.h"
#include "shell/main_window.h"

namespace {

// A short name for the shared main-window record, the same one that start-up creates the window
// in; changes made through it are seen there too.
MainWindowState& W = g_MainWindow;

// The system cursor each cr_* constant from 0 down to -22 selects.
constexpr int kCursorOf[23] = {
    win::CURSOR_ARROW,       win::CURSOR_NONE,       win::CURSOR_ARROW,    win::CURSOR_CROSS,
    win::CURSOR_IBEAM,       win::CURSOR_NONE,       win::CURSOR_SIZENESW, win::CURSOR_SIZENS,
    win::CURSOR_SIZENWSE,    win::CURSOR_SIZEWE,     win::CURSOR_UPARROW,  win::CURSOR_WAIT,
    win::CURSOR_HAND,        win::CURSOR_NO,         win::CURSOR_NO,       win::CURSOR_NO,
    win::CURSOR_NO,          win::CURSOR_NO,         win::CURSOR_NO,       win::CURSOR_APPSTARTING,
    win::CURSOR_HELP,        win::CURSOR_HAND,       win::CURSOR_SIZEALL,
};

// Reads the requested mode, which changes at once, so calls made between a switch and the display
// reset already see the new mode.
bool Fullscreen() { return g_GRDisplay.fullscreenRequested; }

// Without a window it returns false and leaves both outputs untouched, which is why callers start
// them at 0.
bool ClientSize(int* w, int* h) { return W.handle && win::GetClientSize(W.handle, w, h); }

// Callers store the new limit in W first. Before the window exists nothing is pushed and the limit
// just stays recorded.
void ApplySizeLimits() {
  if (W.handle) win::UpdateSizeLimits(W.handle);
}

// Folds zero and negative values into the single mark -1: 640 stays 640, while 0 and -5 both
// become -1.
int Limit(int v) { return v > 0 ? v : -1; }

}  // namespace

// ---- window operations ---------------------------------------------------------------------------
void Window_SetCaption(const char* text) {
  // A null text counts as an empty caption. The text is kept even before there is a window to show
  // it.
  W.caption = text ? text : "";
  if (W.handle) win::SetTitle(W.handle, W.caption);
}

const std::string& Window_GetCaption() { return W.caption; }

// Stored with the top byte forced to full and returned without it: 0x0000FF is kept as 0xFF0000FF
// and reads back as 0x0000FF.
void Window_SetColour(uint32_t colour) { W.colour = colour | 0xFF000000u; }
uint32_t Window_GetColour() { return W.colour & 0xFFFFFFu; }

void Window_SetCursor(int cursor) {
  // Recorded before any check, so Window_GetCursor returns what was asked for even when the cursor
  // on screen did not change: after a call with 5 it returns 5.
  W.currentCursorConstant = cursor;
  // Guards the table below, which has 23 entries: 0 maps to index 0 and -22 to index 22, the last
  // one.
  if (cursor > 0 || cursor < -22) return;
  const win::CursorHandle chosen = W.cursors[kCursorOf[-cursor]];
  // With the cursor option off, the choice goes no further than the recorded constant; neither the
  // current handle nor the system cursor is touched.
  if (!g_MainWindowConfig.optionShowCursor) return;
  W.currentCursor = chosen;
  win::SetCursor(chosen);
}

int Window_GetCursor() { return W.currentCursorConstant; }

void Window_SetFullscreen(bool on) {
  GRDisplayState& D = g_GRDisplay;
  // Asking for the mode already requested must not cause a display reset.
  if (on == D.fullscreenRequested) return;
  int cw = 0, ch = 0;
  // Runs on the way into fullscreen alone; on the way out the saved size has to survive. An empty
  // client area is not saved, as it would be no size to return to.
  if (on && ClientSize(&cw, &ch) && cw > 0 && ch > 0) {
    // The size to come back to.
    D.initialWindowedWidth = cw;
    D.initialWindowedHeight = ch;
  }
  // Both flags change now, while the window and device follow at the reset. The countdown of 1
  // replaces a longer one left by a size change, so that change is handled by the same reset.
  D.fullscreenRequested = on;
  D.fullscreenActive = on;
  W.resetCountdown = 1;
}

bool Window_GetFullscreen() { return g_GRDisplay.fullscreenRequested; }

// Takes the place for the client area, not for the frame, and works out the frame's corner from
// it. Does nothing in fullscreen or without a window.
void Window_SetPosition(int x, int y) {
  if (Fullscreen() || !W.handle) return;
  win::Rect r;
  int cw = 0, ch = 0;
  if (!win::GetWindowRect(W.handle, &r) || !ClientSize(&cw, &ch)) return;
  const int outerW = r.right - r.left, outerH = r.bottom - r.top;
  // Assumes equal borders left and right. An outer size of 816 by 639 around a client area of 800
  // by 600 gives a border of 8 and a caption of 639 - 600 - 16 = 23. The lower bound of 0 covers a
  // frame that is thicker at the sides than above and below.
  const int border = (outerW - cw) / 2;
  // Whatever the frame holds above the client area besides the border is the caption.
  const int caption = (g_MainWindowConfig.flags & 0x4000) ? 0 : std::max(0, outerH - ch - 2 * border);
  // With those numbers, position 100, 100 puts the frame at 92, 69 and the client area at 100,
  // 100. The outer size is passed back unchanged, so the window moves without resizing.
  win::SetWindowPos(W.handle, x - border, y - border - caption, outerW, outerH);
}

void Window_SetSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  // Stored before the tests below, so a size asked for in fullscreen is still recorded although no
  // reset is scheduled for it.
  g_GRDisplay.pendingWidth = width;
  g_GRDisplay.pendingHeight = height;
  int cw = 0, ch = 0;
  // A window that already has this size needs no reset. When the client size cannot be read, the
  // call goes on and schedules one.
  if ((ClientSize(&cw, &ch) && cw == width && ch == height) || Fullscreen()) return;
  int& c = W.resetCountdown;
  // Restarts the wait at 10 from 0 or from anything between 2 and 10, so with 4 frames left it
  // becomes 10 again. A count of 1 is a reset already due, such as a fullscreen switch, and must
  // not be put off; a count above 10 is kept.
  if (c != 1 && c <= 10) c = 10;
}

void Window_SetRectangle(int x, int y, int width, int height) {
  // The move happens at once with the present outer size; the new size waits for the display
  // reset.
  Window_SetPosition(x, y);
  Window_SetSize(width, height);
  // Set even when both calls above had nothing to do.
  W.sizeChanged = true;
}

// Centres the outer frame, borders and caption included. A frame of 816 by 639 on a screen of 1920
// by 1080 goes to 552, 220, the half pixel being dropped. A frame larger than the screen gets a
// negative corner.
void Window_Center() {
  if (Fullscreen() || !W.handle) return;
  win::Rect r;
  if (!win::GetWindowRect(W.handle, &r)) return;
  int sw = 0, sh = 0;
  win::GetScreenSize(&sw, &sh);
  const int w = r.right - r.left, h = r.bottom - r.top;
  win::SetWindowPos(W.handle, (sw - w) / 2, (sh - h) / 2, w, h);
}

// This and the three setters below follow one pattern: store the cleaned value, then push the
// limits, because the window call is given the handle alone and not the new number.
void Window_SetMinWidth(int v) {
  W.minWidth = Limit(v);
  ApplySizeLimits();
}
void Window_SetMinHeight(int v) {
  W.minHeight = Limit(v);
  ApplySizeLimits();
}
void Window_SetMaxWidth(int v) {
  W.maxWidth = Limit(v);
  ApplySizeLimits();
}
void Window_SetMaxHeight(int v) {
  W.maxHeight = Limit(v);
  ApplySizeLimits();
}

// The left edge of the outer frame on the screen, not of the client area. A result of 0 can also
// mean that there is no window or that the query failed.
int Window_GetX() {
  win::Rect r;
  return W.handle && win::GetWindowRect(W.handle, &r) ? r.left : 0;
}

int Window_GetY() {
  win::Rect r;
  return W.handle && win::GetWindowRect(W.handle, &r) ? r.top : 0;
}

// Measures the client area, unlike the position getters, which use the outer frame.
int Window_GetWidth() {
  int cw = 0, ch = 0;
  if (ClientSize(&cw, &ch)) return cw;
  // The number is fixed text in the log, not an error code read from the system. Window_GetHeight
  // fails without a message.
  DebugConsole->Output("GetClientRect failed (%d)\n", 1400);  // an invalid window handle
  return 0;
}

int Window_GetHeight() {
  int cw = 0, ch = 0;
  return ClientSize(&cw, &ch) ? ch : 0;
}

void Window_SetMousePosition(int x, int y) {
  // Without focus the pointer is left alone, so a game in the background does not pull the mouse
  // away from another program.
  if (!g_SharedSection.focus || !W.handle) return;
  win::Rect r;
  if (!win::GetWindowRect(W.handle, &r)) r = {};
  // The offset counts from the outer frame's corner. If that could not be read, the default
  // rectangle takes its place.
  win::SetCursorPos(r.left + x, r.top + y);
}

// Gives eight numbers for each display: the part of the given area on it, then the display's own
// rectangle. For 100, 100, 2000, 500 and a display of 0, 0, 1920, 1080 the first four are 100,
// 100, 1920, 500.
std::vector<double> Window_GetVisibleRects(double left, double top, double right, double bottom) {
  std::vector<double> out;
  for (const win::Rect& d : win::GetDisplayRects()) {
    // Strict comparisons: an area that just touches a display's edge does not count as being on
    // it.
    const bool overlap = right > d.left && left < d.right && bottom > d.top && top < d.bottom;
    if (overlap) {
      out.insert(out.end(), {std::max(left, double(d.left)), std::max(top, double(d.top)),
                             std::min(right, double(d.right)), std::min(bottom, double(d.bottom))});
    } else {
      // Zeros fill the place of a missing overlap, so display i still starts at index 8 * i.
      out.insert(out.end(), {0.0, 0.0, 0.0, 0.0});
    }
    out.insert(out.end(), {double(d.left), double(d.top), double(d.right), double(d.bottom)});
  }
  return out;
}

bool Window_HasFocus() { return W.handle && win::HasFocus(W.handle); }

// ---- the builtins ------------------------------------------------------------------------------------
namespace {

// Lets the builtins below pass integers of several types, which are widened to the script's number
// type here.
void Real(RValue& r, double v) { RValue_SetReal(&r, v); }

BUILTIN(F_DisplayGetWidth) { Real(result, GR_Display_GetWidth()); }
BUILTIN(F_DisplayGetHeight) { Real(result, GR_Display_GetHeight()); }
BUILTIN(F_DisplayGetColourDepth) { Real(result, GR_Display_GetColourDepth()); }
BUILTIN(F_DisplayGetFrequency) { Real(result, GR_Display_GetFrequency()); }
// Shared by the getters and setters in the table whose feature has no effect here; a script that
// calls them gets 0.
BUILTIN(F_Zero) { Real(result, 0); }

// A mode change rebuilds the display whether or not it was accepted.
void ModeResult(RValue& result, bool ok) {
  // The mode call is an argument of this function, so it has finished before the reset starts.
  GR_Display_Reset();
  Real(result, ok ? 1 : 0);
}
BUILTIN(F_DisplaySetSize) { ModeResult(result, GR_Display_SetSize(VXGI32(arg, 0), VXGI32(arg, 1))); }
BUILTIN(F_DisplaySetColourDepth) { ModeResult(result, GR_Display_SetColourDepth(VXGI32(arg, 0))); }
BUILTIN(F_DisplaySetFrequency) { ModeResult(result, GR_Display_SetFrequency(VXGI32(arg, 0))); }
BUILTIN(F_DisplaySetAll) {
  ModeResult(result, GR_Display_SetMode(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3)));
}
// Asks whether the mode would be accepted; nothing is changed, so there is no reset.
BUILTIN(F_DisplayTestAll) {
  Real(result, GR_Display_TestMode(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3)) ? 1 : 0);
}
BUILTIN(F_DisplayReset) {
  // Keeps the low byte. The unsigned step makes negative input well defined: 260 gives 4, 256
  // gives 0 and -1 gives 255.
  GR_D3D_SetMultisample(int(uint32_t(VXGI32(arg, 0)) % 256));
  GR_D3D_SetVsync(VXGB(arg, 1));
  // Makes the reset due at once, ahead of any size change that is still waiting.
  W.resetCountdown = 1;
}
BUILTIN(F_DisplayMouseGetX) { Real(result, GR_Display_GetMouseX()); }
BUILTIN(F_DisplayMouseGetY) { Real(result, GR_Display_GetMouseY()); }
BUILTIN(F_DisplayMouseSet) { GR_Display_SetMousePos(VXGI32(arg, 0), VXGI32(arg, 1)); }

// Switches other platforms honour: the argument is not read.
BUILTIN(F_Nothing) {}
// Answers true for a state that scripts cannot change here, the window's visibility.
BUILTIN(F_One) { Real(result, 1); }
BUILTIN(F_DisplaySetTimingMethod) {
  const int32_t method = VXGI32(arg, 0);
  // Method 0 turns sleep timing on and 1 turns it off; any other number leaves the current method
  // alone. The getter below reverses the same mapping.
  if (method == 0 || method == 1) g_GRDisplay.sleepTiming = method == 0;
}
BUILTIN(F_DisplayGetTimingMethod) { Real(result, g_GRDisplay.sleepTiming ? 0 : 1); }
BUILTIN(F_DisplaySetSleepMargin) { g_FrameTiming.sleepMargin = VXGI32(arg, 0); }
// Read back as unsigned: a margin set to -1 is returned as 4294967295.
BUILTIN(F_DisplayGetSleepMargin) { Real(result, double(uint32_t(g_FrameTiming.sleepMargin))); }

BUILTIN(F_WindowSetFullscreen) { Window_SetFullscreen(VXGB(arg, 0)); }
BUILTIN(F_WindowGetFullscreen) { Real(result, Window_GetFullscreen() ? 1 : 0); }
BUILTIN(F_WindowSetCaption) { Window_SetCaption(VXGS(arg, 0)); }
BUILTIN(F_WindowGetCaption) { RValue_SetString(&result, Window_GetCaption().c_str()); }
BUILTIN(F_WindowSetCursor) { Window_SetCursor(VXGI32(arg, 0)); }
BUILTIN(F_WindowGetCursor) { Real(result, Window_GetCursor()); }
// The script's number is read as signed and then reinterpreted, so a value with the top bit set
// keeps its bits. Window_SetColour overwrites the top byte anyway.
BUILTIN(F_WindowSetColour) { Window_SetColour(uint32_t(VXGI32(arg, 0))); }
BUILTIN(F_WindowGetColour) { Real(result, Window_GetColour()); }
BUILTIN(F_WindowSetMinWidth) { Window_SetMinWidth(VXGI32(arg, 0)); }
BUILTIN(F_WindowSetMaxWidth) { Window_SetMaxWidth(VXGI32(arg, 0)); }
BUILTIN(F_WindowSetMinHeight) { Window_SetMinHeight(VXGI32(arg, 0)); }
BUILTIN(F_WindowSetMaxHeight) { Window_SetMaxHeight(VXGI32(arg, 0)); }
BUILTIN(F_WindowSetPosition) { Window_SetPosition(VXGI32(arg, 0), VXGI32(arg, 1)); }
BUILTIN(F_WindowSetSize) { Window_SetSize(VXGI32(arg, 0), VXGI32(arg, 1)); }
BUILTIN(F_WindowSetRectangle) { Window_SetRectangle(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3)); }
BUILTIN(F_WindowCenter) { Window_Center(); }
BUILTIN(F_WindowGetX) { Real(result, Window_GetX()); }
BUILTIN(F_WindowGetY) { Real(result, Window_GetY()); }
BUILTIN(F_WindowGetWidth) { Real(result, Window_GetWidth()); }
BUILTIN(F_WindowGetHeight) { Real(result, Window_GetHeight()); }
BUILTIN(F_WindowGetVisibleRects) {
  const std::vector<double> v = Window_GetVisibleRects(VXGR(arg, 0), VXGR(arg, 1), VXGR(arg, 2), VXGR(arg, 3));
  // The list is complete before the old result is released, and the release must come before the
  // array is put in its place.
  RValue_Free(&result);
  RValue_MakeRealArray(&result, int(v.size()), v.data());
}
BUILTIN(F_WindowMouseGetX) { Real(result, IO_MouseWindowX(0)); }
BUILTIN(F_WindowMouseGetY) { Real(result, IO_MouseWindowY(0)); }
BUILTIN(F_WindowMouseSet) { Window_SetMousePosition(VXGI32(arg, 0), VXGI32(arg, 1)); }
BUILTIN(F_WindowViewMouseGetX) { Real(result, View_MouseGetX(VXGI32(arg, 0))); }
BUILTIN(F_WindowViewMouseGetY) { Real(result, View_MouseGetY(VXGI32(arg, 0))); }
// Maps the pointer through the views and yields both coordinates at once; the two builtins below
// each keep one of them.
void ViewsMouse(int32_t* x, int32_t* y) { View_WindowToRoom(IO_MouseWindowX(0), IO_MouseWindowY(0), x, y); }
BUILTIN(F_WindowViewsMouseGetX) {
  // Both start at 0 so that the result is defined even if the mapping writes nothing.
  int32_t x = 0, y = 0;
  ViewsMouse(&x, &y);
  Real(result, x);
}
BUILTIN(F_WindowViewsMouseGetY) {
  int32_t x = 0, y = 0;
  ViewsMouse(&x, &y);
  Real(result, y);
}

// The GUI layer's size: given, or following the back buffer; the maximised GUI scales
// and offsets the layer instead. A change while the GUI draws applies at once.
void GUIDefaults() {
  // Both GUI setters call this first, so a scale or offset left by an earlier call does not leak
  // into the new setting.
  g_Render.guiScaleX = g_Render.guiScaleY = 1.0f;
  g_Render.guiOffsetX = g_Render.guiOffsetY = 2147483648.0f;
}
void GUIChanged() {
  // Outside the GUI stage the values are just stored in g_Render and no view is rebuilt here.
  if (g_Render.inGUI) Render_SetGUIView();
}
BUILTIN(F_DisplayGetDpiX) {
  // 96 is the platform's standard density and serves as the answer if the query leaves the value
  // unset.
  float x = 96, y = 96;
  win::GetDisplayDpi(&x, &y);
  Real(result, x);
}
BUILTIN(F_DisplayGetDpiY) {
  float x = 96, y = 96;
  win::GetDisplayDpi(&x, &y);
  Real(result, y);
}
BUILTIN(F_DisplayGetGUIWidth) {
  // A negative width means that none was given. A width of 0 counts as given and is returned as 0.
  Real(result, g_Render.guiWidth >= 0 ? g_Render.guiWidth : g_GRDisplay.backBufferWidth);
}
BUILTIN(F_DisplayGetGUIHeight) {
  Real(result, g_Render.guiHeight >= 0 ? g_Render.guiHeight : g_GRDisplay.backBufferHeight);
}
// Each axis is taken as passed, so a negative number makes that axis follow the back buffer again.
// An earlier maximise is switched off.
BUILTIN(F_DisplaySetGUISize) {
  g_Render.guiWidth = VXGI32(arg, 0);
  g_Render.guiHeight = VXGI32(arg, 1);
  g_Render.guiMaximise = false;
  GUIDefaults();
  GUIChanged();
  Real(result, 0);
}
// Registered with 2 arguments; takes as many of x scale, y scale, x offset and y offset as
// were passed.
BUILTIN(F_DisplaySetGUIMaximise) {
  g_Render.guiMaximise = true;
  // Drops a size set earlier, so the size getters report the back buffer while the GUI is
  // maximised.
  g_Render.guiWidth = g_Render.guiHeight = -1;
  GUIDefaults();
  float* const fields[] = {&g_Render.guiScaleX, &g_Render.guiScaleY, &g_Render.guiOffsetX, &g_Render.guiOffsetY};
  // The defaults are already in place, so arguments that were not passed keep them: a call with 2,
  // 2 scales both axes by two and leaves the offsets at their defaults. The order of the fields is
  // the order of the script's arguments, and extra arguments are ignored.
  for (int i = 0; i < argc && i < 4; ++i) *fields[i] = VXGF(arg, i);
  GUIChanged();
}
BUILTIN(F_WindowHasFocus) { Real(result, Window_HasFocus() ? 1 : 0); }

// The misc family's rows that reach the window and the device.
BUILTIN(F_WindowHandle) { RValue_SetPtr(&result, reinterpret_cast<void*>(uintptr_t(W.handle))); }
// Hands out the device pointer as it is now; it is null while no device exists.
BUILTIN(F_WindowDevice) { RValue_SetPtr(&result, GR_D3D_Device); }
BUILTIN(F_SetApplicationTitle) {
  const char* text = VXGS(arg, 0);
  // Changes the title bar without storing the text, so window_get_caption still returns the
  // caption set before.
  if (W.handle) win::SetTitle(W.handle, text ? text : "");
}

// One builtin: its script name, the function behind it and the argument count it is registered
// with.
struct Row {
  const char* name;
  BuiltinFunction function;
  int32_t argc;
};

// Several names may share a function, as with the "color" and "colour" spellings. Rows that lead
// to F_Nothing, F_Zero or F_One keep a name callable where nothing is done, so a game that uses it
// still finds it.
constexpr Row kRows[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_colordepth", F_DisplayGetColourDepth, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_Zero, 0},
    {"display_set_size", F_DisplaySetSize, 2},
    {"display_set_colordepth", F_DisplaySetColourDepth, 1},
    {"display_set_frequency", F_DisplaySetFrequency, 1},
    {"display_set_all", F_DisplaySetAll, 4},
    {"display_test_all", F_DisplayTestAll, 4},
    {"display_reset", F_DisplayReset, 2},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"display_get_windows_vertex_buffer_method", F_Zero, 0},
    {"display_get_windows_alternate_sync", F_Zero, 0},
    {"display_set_windows_vertex_buffer_method", F_Zero, 1},
    {"display_set_windows_alternate_sync", F_Zero, 1},
    {"display_set_ui_visibility", F_Zero, 1},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0},
    {"window_set_visible", F_Nothing, 1},
    {"window_get_visible", F_One, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showborder", F_Nothing, 1},
    {"window_get_showborder", F_Zero, 0},
    {"window_set_showicons", F_Nothing, 1},
    {"window_get_showicons", F_Zero, 0},
    {"window_set_stayontop", F_Nothing, 1},
    {"window_get_stayontop", F_Zero, 0},
    {"window_set_sizeable", F_Nothing, 1},
    {"window_get_sizeable", F_Zero, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColour, 1},
    {"window_set_colour", F_WindowSetColour, 1},
    {"window_get_color", F_WindowGetColour, 0},
    {"window_get_colour", F_WindowGetColour, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_default", F_Nothing, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_Nothing, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_Nothing, 2},
    {"window_handle", F_WindowHandle, 0},
    {"window_device", F_WindowDevice, 0},
    // the platform family's
    {"display_get_dpi_x", F_DisplayGetDpiX, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0},
    {"display_set_gui_size", F_DisplaySetGUISize, 2},
    {"display_get_gui_width", F_DisplayGetGUIWidth, 0},
    {"display_get_gui_height", F_DisplayGetGUIHeight, 0},
    {"display_set_gui_maximise", F_DisplaySetGUIMaximise, 2},
    {"display_set_gui_maximize", F_DisplaySetGUIMaximise, 2},
    {"window_has_focus", F_WindowHasFocus, 0},
    {"set_application_title", F_SetApplicationTitle, 1},
};

}  // namespace

// Has to run before the game's code is bound to builtins by name; the first chunk pass registers
// the builtin families, ahead of the binding in LoadGameChunks.
void Window_RegisterBuiltins() {
  for (const Row& row : kRows) Function_Add(row.name, row.function, row.argc);
}

