// The main window: created at start-up from the header's window size and flags; keeps
// what the rest of the engine reads (handle, sizes, focus, size limits, cursors, the
// display reset countdown) and handles its messages in Window_WndProc, which hands the
// keys, characters, buttons, moves and wheel to input through the shell's service table
// (ShellServices, shell/shell_services.h).
#pragma once
#include <cstdint>
#include <string>

#include "gfx/gr_device.h"  // the display's shared bytes (g_SharedSection)
#include "platform/window.h"

struct MainWindowState {
  win::Handle handle = 0;
  uint32_t windowedStyle = 0;
  int requestedWidth = 0, requestedHeight = 0;
  int outerWidth = 0, outerHeight = 0;
  int headerWidth = 0, headerHeight = 0;
  int windowedWidth = 0, windowedHeight = 0;
  bool sizing = false;
  bool skipNextSize = true;
  int resetCountdown = 0;          // frames until the display is reset (10 size, 1 mode)
  bool sizeChanged = false;        // the renderer's "the window size changed"
  int minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;
  // Whether the window is the active one: cleared when another window is activated in its
  // place, set again when it is activated. A window never deactivated counts as active
  // (headless displays never activate any).
  bool active = true;
  int captureCount = 0;
  win::CursorHandle cursors[win::CURSOR_COUNT] = {};
  win::CursorHandle currentCursor = 0;
  int currentCursorConstant = 0;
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
