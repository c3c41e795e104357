// The main window: created at start-up from the header's window size and flags; keeps
// what the rest of the engine reads (handle, sizes, focus, size limits, cursors, the
// display reset countdown) and handles its messages in Window_WndProc.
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
  int mouseX = 0, mouseY = 0;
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

// The input layer and its neighbours take the window's input through these hooks; null
// hooks drop it. Input installs its own (IO_InstallWindowHooks).
// Waiting for gamepads: the joystick and gamepad hooks stay null.
// Waiting for the achievement cache: the pause-event hook stays null.
struct MainWindowHooks {
  void (*keyDown)(int key, bool repeat);
  void (*keyUp)(int key, int modifiers);           // 1 shift, 2 alt, 4 control
  void (*character)(uint32_t code);
  void (*buttonDown)(int button, int x, int y);    // 1 left, 2 right, 3 middle
  void (*buttonUp)(int button, int x, int y);
  bool (*wheel)(uintptr_t buttonsAndDelta, int x, int y);   // true: taken
  void (*dropHeld)();
  void (*pauseEvent)();
  void (*joystickPoll)();
  void (*gamepadsRescan)();
  void (*directInputEnumerate)();
  void (*gamepadsCreate)();
  void (*gamepadsFinishSetUp)();
  void (*gameEnd)();                               // game_end, for Alt+F4 after a game change
  void (*setFullscreen)(bool on);                  // the window operations' fullscreen switch
};
extern MainWindowHooks g_MainWindowHooks;

constexpr const char* kMainWindowClass = "VXTarnwickVX";

// Creates the window (false when it could not be made; the handle then stays 0).
bool Window_Create(int width, int height);
intptr_t Window_WndProc(win::Handle window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
void Window_BringToFront();
void Window_Destroy();
