// Keyboard and mouse input: the state game code and the event stages read.
//
// The main window's procedure (shell/main_window.cpp) hands each message to a handler here
// (IO_On*), which writes an incoming copy; IO_StartFrame, once per frame, clears the
// one-frame flags and merges the incoming copy into the frame copy (or, during playback,
// reads the frame copy from the "-playback" file). Everything that reads input during a
// frame reads the frame copy only. Main thread only: the two copies need no lock.
#pragma once
#include <cstdint>

class IBuffer;

constexpr int IO_KEY_COUNT = 256;
constexpr int IO_MOUSE_DEVICES = 10;
constexpr int IO_MOUSE_BUTTONS = 3;          // 1 left, 2 right, 3 middle
constexpr int IO_STRING_CAPACITY = 1025;     // code units, zero-terminated
constexpr int IO_STRING_MAX = 1024;          // characters kept
constexpr int IO_RECORD_FRAME_SIZE = 5086;   // bytes of one frame of a record file
constexpr int32_t IO_SAVE_MARKER = 852;

// ---- window handlers (the window procedure calls these) ----------------------------------
void IO_OnKeyDown(int code, bool autoRepeat);
void IO_OnKeyUp(int code);
void IO_OnChar(uint32_t code);
void IO_OnMouseDown(int button, int x, int y);
void IO_OnMouseUp(int button, int x, int y);
void IO_OnWheelUp();
void IO_OnWheelDown();
void IO_OnMouseMove(int x, int y);  // client pixels; read at the next merge
// The pointer went off the window's client area; its next move over it brings it back.
void IO_OnMouseLeave();
// A finger of touch device 1..9 (device 0's finger is the mouse): its button 1 and its
// position in client pixels.
enum : int { IO_TOUCH_DOWN = 0, IO_TOUCH_MOVE = 1, IO_TOUCH_UP = 2 };
void IO_OnTouch(int device, int phase, int x, int y);
// Another application took the focus: every key, device 0's buttons and the fingers are
// let go.
void IO_OnFocusLost();

// ---- life cycle -----------------------------------------------------------------------
void IO_Init();          // clears, resets the key map, opens "-record"/"-playback", makes the pool
void IO_StartFrame();
void IO_MergeIncoming();
void IO_End();           // gamepads down, record file closed, pool freed
// The run loop's step before every frame: the pointer table into the snapshot.
void IO_CopyStateToPrevious();
void IO_FrameEnd();      // nothing: the frame's input work is all done at its start
// Pre-initialisation: no key held.
void IO_ClearKeyState();

// ---- clearing -------------------------------------------------------------------------
void IO_Clear();
void IO_ClearKeys();
void IO_ClearKey(int code);
void IO_ClearButton(int button, int device);
void IO_ClearDevice(int device);

// ---- queries and setters (frame copy) ---------------------------------------------------
bool IO_KeyDown(int code);
bool IO_KeyPressed(int code);
bool IO_KeyReleased(int code);
bool IO_ButtonDown(int button, int device);
bool IO_ButtonPressed(int button, int device);
bool IO_ButtonReleased(int button, int device);
bool IO_WheelUp(int device);
bool IO_WheelDown(int device);
int32_t IO_MouseButton(int device);
int32_t IO_MouseLastButton(int device);
void IO_SetMouseButton(int button, int device);
void IO_SetMouseLastButton(int button, int device);
int32_t IO_GetKey();
void IO_SetKey(int32_t key);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
uint32_t IO_GetLastChar();
void IO_SetLastChar(char firstByte);  // one byte, sign-extended
void IO_SetLastCharCode(uint32_t code);  // a whole code point
// UTF-8 in a module buffer that the next call reuses.
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* utf8);
uint32_t IO_GetKeyMap(int code);
void IO_SetKeyMap(int code, uint32_t target);
void IO_ResetKeyMap();
// Device positions in window client pixels (the mouse and the fingers); 0 outside 0..9.
int32_t IO_MouseWindowX(int device);
int32_t IO_MouseWindowY(int device);
void IO_ScreenCursor(int32_t* x, int32_t* y);
// Whether the pointer was over the window at the last merge (true until it first leaves).
bool IO_PointerInWindow();

// The same operations under the names the runtime core's builtin variables use.
inline int32_t IO_GetCurrentKey() { return IO_GetKey(); }
inline void IO_SetCurrentKey(int32_t key) { IO_SetKey(key); }
inline int32_t IO_GetLastMouseButton(int device) { return IO_MouseLastButton(device); }
inline void IO_SetLastMouseButton(int button, int device) { IO_SetMouseLastButton(button, device); }

// 0: no key has the flag; 1: any key has it; 2..255: that key's flag; otherwise false.
bool Keyboard_Check(int key);
bool Keyboard_CheckPressed(int key);
bool Keyboard_CheckReleased(int key);

// Flags ORed into the frame copy after the merge (virtual keys): key 1..255, button 1..3
// of device 0..9; anything else is passed over.
void IO_AddKeyFlags(int key, bool pressed, bool held, bool released);
void IO_AddButtonFlags(int button, int device, bool pressed, bool held, bool released);

// For keyboard_wait / mouse_wait: what has arrived from the window since the last merge.
int32_t IO_IncomingLastKey();
int32_t IO_IncomingLastButton();
// Device 0's last button := 0 in both copies (mouse_wait starts from there).
void IO_ClearLastButton();

// ---- saved games: the input piece, last of the save and of the load ----------------------
void IO_SaveState(IBuffer* buffer);
bool IO_LoadState(IBuffer* buffer);   // false when the piece does not start with 852

// ---- pointers and the virtual-key pool ---------------------------------------------------
struct PointerState {
  uint32_t flags;    // bit 31: down
  int32_t x, y;
  uint32_t word3, word4;
};
static_assert(sizeof(PointerState) == 20);
constexpr int IO_POINTER_COUNT = 128;
constexpr uint32_t POINTER_DOWN = 0x80000000u;
PointerState* IO_Pointers();          // the table the button handlers write
PointerState* IO_PointerSnapshot();   // the frame's copy that virtual keys read

struct VirtualKeyEntry {
  uint16_t flags;    // 1 in use, 2 visible
  uint16_t slot;     // its position in the pool
  int32_t left, top, right, bottom;
  int32_t width, height;
  int32_t u, v;
  int32_t key;
  int32_t button;
};
static_assert(sizeof(VirtualKeyEntry) == 44);
constexpr int IO_VIRTUAL_KEY_POOL = 128;
VirtualKeyEntry* IO_VirtualKeys();    // null before IO_Init and after IO_End
int32_t IO_VirtualKeyCount();

// ---- recording --------------------------------------------------------------------------
bool IO_IsRecording();
bool IO_IsPlayingBack();

// ---- the frame's mouse events (input_events.cpp) ---------------------------------------------
