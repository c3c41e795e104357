// The keyboard and mouse input's state: one instance, g_Input, owned by input_state.cpp.
// Fields only, no functions, so the input files that hold the state include no code of
// each other's through it.
// Internal to src/input: everything outside it reads and writes input through input.h.
// Main thread only, so nothing in it needs a lock.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "input/input.h"

// What game code sees during a frame.
struct IOFrameCopy {
  uint32_t lastChar;                        // the last character typed
  uint32_t string[IO_STRING_CAPACITY];      // the keyboard string, zero-terminated
  uint32_t lastKey;                         // the last key that went down
  uint32_t key;                             // the key held now; 0: none
  uint8_t held[IO_KEY_COUNT];               // per key: down
  uint8_t pressed[IO_KEY_COUNT];            // per key: went down this frame
  uint8_t released[IO_KEY_COUNT];           // per key: went up this frame
  int32_t mouseLastButton[IO_MOUSE_DEVICES];  // per device: the last button that went down
  int32_t mouseButton[IO_MOUSE_DEVICES];      // per device: the button held; 0: none
  // Per device and button (ButtonSlot): down, went up this frame, went down this frame.
  uint8_t buttonHeld[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t buttonReleased[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t buttonPressed[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t wheelUp[IO_MOUSE_DEVICES];        // per device: the wheel turned up this frame
  uint8_t wheelDown[IO_MOUSE_DEVICES];      // per device: the wheel turned down this frame
  int32_t screenX, screenY;                 // the cursor on the screen
  int32_t windowX, windowY;                 // the mouse in the window
  int32_t deviceX[IO_MOUSE_DEVICES];        // per device: its position in the window
  int32_t deviceY[IO_MOUSE_DEVICES];
};

// What the window handlers write; pressed and released mean "since the last merge".
struct IOIncomingCopy {
  uint32_t lastChar;                    // the last character typed
  uint32_t string[IO_STRING_CAPACITY];  // the keyboard string, zero-terminated
  uint32_t lastKey;                     // the last key that went down
  uint32_t key;                         // the key held now; 0: none
  uint32_t previousKey;                 // the key before `key`: `key` again, if held, when it goes up
  uint8_t held[IO_KEY_COUNT];           // per key: down
  uint8_t pressed[IO_KEY_COUNT];        // per key: went down
  uint8_t released[IO_KEY_COUNT];       // per key: went up
  int32_t lastButton;                   // the mouse's last button that went down
  int32_t button;                       // the mouse's button held; 0: none
  uint8_t buttonHeld[IO_MOUSE_BUTTONS];      // per button of the mouse: down
  uint8_t buttonPressed[IO_MOUSE_BUTTONS];   // went down
  uint8_t buttonReleased[IO_MOUSE_BUTTONS];  // went up
  // A button that went up before its press was merged: the merge shows the press (held),
  // and the release follows right after it, for the next merge.
  uint8_t buttonReleaseDeferred[IO_MOUSE_BUTTONS];
  uint8_t wheelUp, wheelDown;  // the wheel turned
};

// What the touch handlers write for the touch devices 1..9 (device 0 is the mouse's).
struct IOTouchIncoming {
  uint8_t held, pressed, released;  // the finger: down, went down, went up
  uint8_t releaseDeferred;          // as the mouse's: a tap shorter than a frame
  int32_t x, y;                     // the finger's last position in the window
};

// The one-frame flags of the frame copy that something has asked about since the merge.
// The frame's keyboard and mouse stages ask about all of them; a frame that ends before
// its stages (a room change asked for in Begin Step, a game frozen while inactive) leaves
// the rest unasked, and those are handed to the next frame instead of being dropped.
struct IOSeenFlags {  // laid out as the frame copy's flags they stand beside
  uint8_t pressed[IO_KEY_COUNT];
  uint8_t released[IO_KEY_COUNT];
  uint8_t buttonPressed[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t buttonReleased[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t wheelUp[IO_MOUSE_DEVICES];
  uint8_t wheelDown[IO_MOUSE_DEVICES];
};

struct InputState {
  IOFrameCopy frame;                        // what game code reads this frame
  IOIncomingCopy incoming;                  // what the window handlers wrote since the merge
  IOTouchIncoming touch[IO_MOUSE_DEVICES];  // the touch devices' incoming state (0 unused)
  IOSeenFlags seen;                         // the one-frame flags asked about this frame
  // The mouse's last position in the window (IO_OnMouseMove); kept across clears, as the
  // mouse stays where it is.
  int windowMouseX = 0, windowMouseY = 0;
  // The pointer is off the window: set by IO_OnMouseLeave, cleared by the next move; the
  // merge copies it into pointerOutsideFrame, which this frame reads.
  bool pointerOutside = false, pointerOutsideFrame = false;
  int32_t stringLength = 0;   // the keyboard string's length, shared by both copies
  bool firstMerge = true;     // the first merge starts the incoming copy from the frame copy
  uint32_t keyMap[IO_KEY_COUNT];                     // key message code -> key (IO_SetKeyMap)
  PointerState pointers[IO_POINTER_COUNT];           // what the button handlers write
  PointerState pointerSnapshot[IO_POINTER_COUNT];    // the frame's copy virtual keys read
  VirtualKeyEntry* virtualKeys = nullptr;  // the virtual-key pool (IO_Init .. IO_End)
  int32_t virtualKeyCount = 0;             // its entries
  uint32_t virtualKeyHits = 0;             // the pool's hit mask at the last update
  std::string virtualKeyTexture;           // the ini's "TEXTURE": kept, drawing does not use it
  std::FILE* recordFile = nullptr;         // the "-record" or "-playback" file, while open
  bool recording = false;                  // frames are written to recordFile
  bool playback = false;                   // frames are read from recordFile
  std::string keyboardStringUtf8;          // what IO_GetKeyboardString last handed out
  bool doubleClickEnabled = false;         // the double-click setting (kept; nothing reads it)
  // The mouse's room position at this frame's mouse stage (the instances under the mouse
  // are found there) and at the last frame's.
  int32_t mouseRoomX = 0, mouseRoomY = 0;
  int32_t previousRoomX = 0, previousRoomY = 0;
};

extern InputState g_Input;
