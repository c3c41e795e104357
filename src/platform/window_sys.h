// The window layer's driver contract (internal to src/platform). A driver turns device
// events into `win::sys::Event`s; the core turns those into messages, keeps the handle
// table, the held keys, the posted queue and the default procedure.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window_types.h"

namespace win::sys {

enum class EventKind : uint8_t {
  Key, Text, MouseMove, MouseButton, Wheel, Resized, Minimized, Maximized, Restored,
  FocusGained, FocusLost, Close, DeviceChange, Touch, MouseLeave,
};

struct Event {
  EventKind kind = EventKind::Close;
  Handle window = 0;
  int scancode = 0;         // Key: USB HID usage id
  bool down = false;        // Key, MouseButton
  bool repeat = false;      // Key
  int button = 0;           // MouseButton: 1 left, 2 right, 3 middle
  int x = 0, y = 0;         // client position; Resized: width, height
  int steps = 0;            // Wheel: notches, positive away from the user
  std::string text;         // Text: UTF-8
  int64_t finger = 0;       // Touch: the finger's id (x, y: client position)
  TouchPhase phase = TOUCH_DOWN;
};

// A driver's entry points; a missing (null) hook means "does nothing" or "unsupported".
struct Driver {
  const char* name;
  bool (*init)(std::string* why);
  void (*quit)();
  // Creates the native window for handle `h` (client size width x height).
  bool (*create)(Handle h, const WindowDesc& desc, int clientW, int clientH);
  void (*destroy)(Handle h);
  void (*show)(Handle h, bool show);
  void (*raise)(Handle h);
  void (*setTitle)(Handle h, const std::string& title);
  void (*setStyle)(Handle h, uint32_t style);
  bool (*getClientSize)(Handle h, int* w, int* ht);
  bool (*getPosition)(Handle h, int* x, int* y);
  void (*setPosSize)(Handle h, int x, int y, int w, int ht);
  void (*minimize)(Handle h);
  void (*restore)(Handle h);
  bool (*isMinimized)(Handle h);
  bool (*setFullscreen)(Handle h, bool on, const DisplayMode* exclusive);
  void (*setSizeLimits)(Handle h, int minW, int minH, int maxW, int maxH);  // 0 = none
  void (*setFocus)(Handle h);
  bool (*hasFocus)(Handle h);
  // Appends pending device events through `sink`.
  void (*poll)(void (*sink)(const Event&));
  void (*inject)(const Event& e);
  void (*getCursorPos)(int* x, int* y);
  void (*setCursorPos)(int x, int y);
  void (*captureMouse)(bool on);
  void (*setCursor)(int cursor);                 // -1 hides
  void (*screenSize)(int* w, int* h);
  bool (*currentMode)(DisplayMode* m);
  bool (*closestMode)(const DisplayMode& want, DisplayMode* got);
  int (*displayIndex)(Handle h);
  bool (*numLockOn)();  // the system's NumLock toggle; null: off
  // The system clipboard's text (UTF-8); null: the layer keeps a clipboard of its own.
  bool (*clipboardHasText)();
  std::string (*clipboardGetText)();
  bool (*clipboardSetText)(const std::string& utf8);
  // Desktop rectangles of the displays, first to last; null: the primary screen alone.
  int (*displayRects)(Rect* out, int max);
  // Logical pixels per inch of the primary display; null: 96.
  bool (*displayDpi)(float* x, float* y);
  // The window's icon (R, G, B, A bytes a pixel, rows from the top); null: none shown.
  bool (*setIcon)(Handle h, const uint32_t* rgba, int w, int ht);
};

extern const Driver kSdlDriver;
extern const Driver kNullDriver;

// Core entry for drivers: queue an event (used by the null driver's injection).
void QueueEvent(const Event& e);
// Native SDL_Window* of a window of the SDL driver (for the GL device); null otherwise.
void* SdlWindowOf(Handle h);
const Driver* ActiveDriver();

}  // namespace win::sys
