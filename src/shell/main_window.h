// The main window: created at start-up from the header's window size and flags; keeps
// what the rest of the engine reads (handle, sizes, focus, size limits, cursors, the
// display reset countdown) and handles its messages in Window_WndProc, which hands the
// keys, characters, buttons, moves and wheel straight to input's handlers (IO_On*,
// input/input.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/gr_device.h"  // the display's shared bytes (g_SharedSection)
#include "platform/window.h"

// The main window's state: one instance, written by Window_Create, the window procedure and
// the window operations (main thread).
struct MainWindowState {
  win::Handle handle = 0;                         // 0 until created and after destroyed
  uint32_t windowedStyle = 0;                     // the style the header's flags give out of fullscreen
  int requestedWidth = 0, requestedHeight = 0;    // the client size asked for, fitted to the screen
  int outerWidth = 0, outerHeight = 0;            // that size with the style's frame
  int headerWidth = 0, headerHeight = 0;          // the size the game's header asks for
  int windowedWidth = 0, windowedHeight = 0;      // the client size out of fullscreen
  bool sizing = false;                            // the user is dragging the frame (WM_SIZING)
  bool skipNextSize = true;                       // the first WM_SIZE is the creation's own
  int resetCountdown = 0;          // frames until the display is reset (10 size, 1 mode)
  bool sizeChanged = false;        // the renderer's "the window size changed"
  // The window_set_min/max_* limits of the client size; -1: none.
  int minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;
  // Whether the window is the active one: cleared when another window is activated in its
  // place, set again when it is activated. A window never deactivated counts as active
  // (headless displays never activate any).
  bool active = true;
  int captureCount = 0;                           // buttons held since the mouse was captured
  win::CursorHandle cursors[win::CURSOR_COUNT] = {};  // the system cursors, by win::Cursor
  win::CursorHandle currentCursor = 0;            // the one shown over the client area; 0: none
  int currentCursorConstant = 0;                  // the cr_* constant last set
  std::string caption;                 // the title (UTF-8); the dialogs take it too
  uint32_t colour = 0xFF000000u;       // window_set_colour's colour, made opaque
};
extern MainWindowState g_MainWindow;

// What window creation and the procedure read from the game and its options.
struct MainWindowConfig {
  bool fromHeader = true;              // Window_Create reads flags and caption from the game
  uint32_t flags = 0;                  // header information flags
  std::string caption;                 // the header's display name
  bool optionShowCursor = true;        // the options' cursor switch
  bool optionFullscreenToggle = true;  // Alt+Enter switches fullscreen
  bool startedByGameChange = false;    // Alt+F4 then ends this game instead of closing
  bool noDirectInput = false;          // "-nodirectinput"
};
extern MainWindowConfig g_MainWindowConfig;

constexpr const char* kMainWindowClass = "VXTarnwickVX";

// Creates the window (false when it could not be made; the handle then stays 0).
bool Window_Create(int width, int height);
intptr_t Window_WndProc(win::Handle window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
void Window_BringToFront();
void Window_Destroy();
void Window_SetFocus();
// Hands every waiting window message to the window procedure; true when a quit
// message was among them (the pump stops there).
bool Window_PumpMessages();
void Window_PostQuit();
// Counts down to the display reset a size or mode change asked for.
void Window_TickResetCountdown();
// Whether the window is the active one (MainWindowState::active).
bool Window_IsActive();

// ---- window operations (the window builtins act through these) -------------------------------
void Window_SetCaption(const char* text);     // null or "": an empty caption
const std::string& Window_GetCaption();
void Window_SetColour(uint32_t colour);       // stored made opaque
uint32_t Window_GetColour();                  // without the alpha
// Records the cr_* constant; -22 to 0 select their system cursor (shown when the cursor
// option is on); other values change nothing else.
void Window_SetCursor(int cursor);
int Window_GetCursor();
// Into fullscreen the windowed size is remembered; the display reset of this frame
// applies the switch.
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
void Window_SetPosition(int x, int y);        // the client area's top-left; not in fullscreen
// Asks for a client size (both above 0); the display is reset 10 frames later unless the
// window already has that size or is fullscreen.
void Window_SetSize(int width, int height);
void Window_SetRectangle(int x, int y, int width, int height);
void Window_Center();                          // not in fullscreen
void Window_SetMinWidth(int v);                // 0 or less: no limit
void Window_SetMinHeight(int v);
void Window_SetMaxWidth(int v);
void Window_SetMaxHeight(int v);
int Window_GetX();                             // client area's screen position
int Window_GetY();
int Window_GetWidth();                         // client size; 0 when it cannot be read
int Window_GetHeight();
void Window_SetMousePosition(int x, int y);    // client point; only while focused
// Eight values per display: the rectangle clipped to it (zeros when apart), then the
// display's own rectangle.
std::vector<double> Window_GetVisibleRects(double left, double top, double right, double bottom);
bool Window_HasFocus();

// Binds the window and display builtins, the window's handle, device and title and the
// GUI-size, DPI and focus rows among them.
void Window_RegisterBuiltins();
