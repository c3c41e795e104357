// The input state: incoming and frame copies, the merge, the key map, the pointer table,
// the virtual-key pool, the "-record"/"-playback" file and the saved-game piece.
#include "input/input.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "files/buffer.h"
#include "input/gamepad.h"
#include "input/input_events.h"
#include "input/input_services.h"
#include "input/joystick.h"
#include "input/virtual_keys.h"
#include "platform/os.h"
#include "platform/window.h"

namespace {

// What game code sees during a frame.
struct FrameCopy {
  uint32_t lastChar;
  uint32_t string[IO_STRING_CAPACITY];
  uint32_t lastKey;
  uint32_t key;
  uint8_t held[IO_KEY_COUNT];
  uint8_t pressed[IO_KEY_COUNT];
  uint8_t released[IO_KEY_COUNT];
  int32_t mouseLastButton[IO_MOUSE_DEVICES];
  int32_t mouseButton[IO_MOUSE_DEVICES];
  uint8_t buttonHeld[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t buttonReleased[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t buttonPressed[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t wheelUp[IO_MOUSE_DEVICES];
  uint8_t wheelDown[IO_MOUSE_DEVICES];
  int32_t screenX, screenY;
  int32_t windowX, windowY;
  int32_t deviceX[IO_MOUSE_DEVICES];
  int32_t deviceY[IO_MOUSE_DEVICES];
};

// What the window handlers write; pressed and released mean "since the last merge".
struct IncomingCopy {
  uint32_t lastChar;
  uint32_t string[IO_STRING_CAPACITY];
  uint32_t lastKey;
  uint32_t key;
  uint32_t previousKey;
  uint8_t held[IO_KEY_COUNT];
  uint8_t pressed[IO_KEY_COUNT];
  uint8_t released[IO_KEY_COUNT];
  int32_t lastButton;
  int32_t button;
  uint8_t buttonHeld[IO_MOUSE_BUTTONS];
  uint8_t buttonPressed[IO_MOUSE_BUTTONS];
  uint8_t buttonReleased[IO_MOUSE_BUTTONS];
  // A button that went up before its press was merged: the merge shows the press (held),
  // and the release follows right after it, for the next merge.
  uint8_t buttonReleaseDeferred[IO_MOUSE_BUTTONS];
  uint8_t wheelUp, wheelDown;
};

// What the touch handlers write for the touch devices 1..9 (device 0 is the mouse's).
struct TouchIncoming {
  uint8_t held, pressed, released;
  uint8_t releaseDeferred;  // as the mouse's: a tap shorter than a frame
  int32_t x, y;
};

// The one-frame flags of the frame copy that something has asked about since the merge.
// The frame's keyboard and mouse stages ask about all of them; a frame that ends before
// its stages (a room change asked for in Begin Step, a game frozen while inactive) leaves
// the rest unasked, and those are handed to the next frame instead of being dropped.
struct SeenFlags {
  uint8_t pressed[IO_KEY_COUNT];
  uint8_t released[IO_KEY_COUNT];
  uint8_t buttonPressed[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t buttonReleased[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
  uint8_t wheelUp[IO_MOUSE_DEVICES];
  uint8_t wheelDown[IO_MOUSE_DEVICES];
};

FrameCopy g_frame;
IncomingCopy g_in;
TouchIncoming g_touch[IO_MOUSE_DEVICES];
SeenFlags g_seen;
// The mouse's last position in the window (IO_OnMouseMove); kept across clears, as the
// mouse stays where it is.
int g_windowMouseX = 0, g_windowMouseY = 0;
int32_t g_stringLength = 0;  // shared by both copies
bool g_firstMerge = true;
uint32_t g_keyMap[IO_KEY_COUNT];
PointerState g_pointers[IO_POINTER_COUNT];
PointerState g_pointerSnapshot[IO_POINTER_COUNT];
VirtualKeyEntry* g_pool = nullptr;
int32_t g_poolSize = 0;
std::FILE* g_recordFile = nullptr;
bool g_recording = false;
bool g_playback = false;
std::string g_utf8;

constexpr int kLeftShift = 160, kRightShift = 161;

inline bool ValidButton(int button) { return button >= 1 && button <= IO_MOUSE_BUTTONS; }
inline bool ValidDevice(int device) { return device >= 0 && device < IO_MOUSE_DEVICES; }
inline int ButtonSlot(int button, int device) { return device * IO_MOUSE_BUTTONS + button - 1; }

// A key message's code through the key map; above 255 means "ignore".
uint32_t MapKey(int code) {
  uint32_t c = static_cast<uint32_t>(code);
  return c < IO_KEY_COUNT ? g_keyMap[c] : c;
}

void ClearDevice0Incoming() {
  g_in.lastButton = g_in.button = 0;
  std::memset(g_in.buttonHeld, 0, sizeof g_in.buttonHeld);
  std::memset(g_in.buttonPressed, 0, sizeof g_in.buttonPressed);
  std::memset(g_in.buttonReleased, 0, sizeof g_in.buttonReleased);
  std::memset(g_in.buttonReleaseDeferred, 0, sizeof g_in.buttonReleaseDeferred);
  g_in.wheelUp = g_in.wheelDown = 0;
}

// The frame's one-frame flags that nothing asked about (the same flags, set where unseen):
// they go to the next frame.
struct Unseen : SeenFlags {
  bool any = false;
};

// Only what the keyboard and mouse stages ask about whenever they run (the keys from 8 up,
// the mouse's buttons and wheel) is handed on: anything else, left unasked by a whole
// frame, would otherwise come back in every frame after it.
void TakeUnseen(Unseen& u) {
  auto take = [&u](uint8_t* out, const uint8_t* flags, const uint8_t* seen, int first, int end) {
    for (int i = first; i < end; ++i)
      if (flags[i] && !seen[i]) out[i] = 1, u.any = true;
  };
  take(u.pressed, g_frame.pressed, g_seen.pressed, 8, IO_KEY_COUNT);
  take(u.released, g_frame.released, g_seen.released, 8, IO_KEY_COUNT);
  take(u.buttonPressed, g_frame.buttonPressed, g_seen.buttonPressed, 0, IO_MOUSE_BUTTONS);
  take(u.buttonReleased, g_frame.buttonReleased, g_seen.buttonReleased, 0, IO_MOUSE_BUTTONS);
  take(u.wheelUp, g_frame.wheelUp, g_seen.wheelUp, 0, 1);
  take(u.wheelDown, g_frame.wheelDown, g_seen.wheelDown, 0, 1);
}

void GiveUnseen(const Unseen& u) {
  if (!u.any) return;
  auto give = [](uint8_t* flags, const uint8_t* from, int n) {
    for (int i = 0; i < n; ++i) flags[i] |= from[i];
  };
  give(g_frame.pressed, u.pressed, IO_KEY_COUNT);
  give(g_frame.released, u.released, IO_KEY_COUNT);
  give(g_frame.buttonPressed, u.buttonPressed, IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS);
  give(g_frame.buttonReleased, u.buttonReleased, IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS);
  give(g_frame.wheelUp, u.wheelUp, IO_MOUSE_DEVICES);
  give(g_frame.wheelDown, u.wheelDown, IO_MOUSE_DEVICES);
}

// Reads of a one-frame flag: the flag has reached the game.
inline bool Seen(uint8_t& seen, uint8_t flag) {
  seen = 1;
  return flag != 0;
}

// ---- the record file's frame layout (little-endian, no header) -----------------------------
struct Writer {
  uint8_t* p;
  void U32(uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
    p += 4;
  }
  void Bytes(const uint8_t* src, size_t n) { std::memcpy(p, src, n); p += n; }
};
struct Reader {
  const uint8_t* p;
  uint32_t U32() {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return v;
  }
  void Bytes(uint8_t* dst, size_t n) { std::memcpy(dst, p, n); p += n; }
};

void EncodeFrame(const FrameCopy& f, uint8_t* out) {
  Writer w{out};
  w.U32(f.lastChar);
  for (uint32_t u : f.string) w.U32(u);
  w.U32(f.lastKey);
  w.U32(f.key);
  w.Bytes(f.held, IO_KEY_COUNT);
  w.Bytes(f.released, IO_KEY_COUNT);
  w.Bytes(f.pressed, IO_KEY_COUNT);
  for (int32_t v : f.mouseLastButton) w.U32(uint32_t(v));
  for (int32_t v : f.mouseButton) w.U32(uint32_t(v));
  w.Bytes(f.buttonHeld, sizeof f.buttonHeld);
  w.Bytes(f.buttonReleased, sizeof f.buttonReleased);
  w.Bytes(f.buttonPressed, sizeof f.buttonPressed);
  w.Bytes(f.wheelUp, IO_MOUSE_DEVICES);
  w.Bytes(f.wheelDown, IO_MOUSE_DEVICES);
  w.U32(uint32_t(f.screenX));
  w.U32(uint32_t(f.screenY));
  w.U32(uint32_t(f.windowX));
  w.U32(uint32_t(f.windowY));
}

void DecodeFrame(const uint8_t* in, FrameCopy& f) {
  Reader r{in};
  f.lastChar = r.U32();
  for (uint32_t& u : f.string) u = r.U32();
  // The file may come from anywhere: the string ends inside its array whatever it holds.
  f.string[IO_STRING_CAPACITY - 1] = 0;
  f.lastKey = r.U32();
  f.key = r.U32();
  r.Bytes(f.held, IO_KEY_COUNT);
  r.Bytes(f.released, IO_KEY_COUNT);
  r.Bytes(f.pressed, IO_KEY_COUNT);
  for (int32_t& v : f.mouseLastButton) v = int32_t(r.U32());
  for (int32_t& v : f.mouseButton) v = int32_t(r.U32());
  r.Bytes(f.buttonHeld, sizeof f.buttonHeld);
  r.Bytes(f.buttonReleased, sizeof f.buttonReleased);
  r.Bytes(f.buttonPressed, sizeof f.buttonPressed);
  r.Bytes(f.wheelUp, IO_MOUSE_DEVICES);
  r.Bytes(f.wheelDown, IO_MOUSE_DEVICES);
  f.screenX = int32_t(r.U32());
  f.screenY = int32_t(r.U32());
  f.windowX = int32_t(r.U32());
  f.windowY = int32_t(r.U32());
}

int32_t StringLength(const uint32_t* s) {
  int32_t n = 0;
  while (n < IO_STRING_MAX && s[n] != 0) ++n;
  return n;
}

void CloseRecordFile() {
  if (g_recordFile) std::fclose(g_recordFile);
  g_recordFile = nullptr;
}

// Playback: one whole frame, or nothing at the end of the file (a cut-off last frame
// counts as the end).
void ReadRecordedFrame() {
  uint8_t bytes[IO_RECORD_FRAME_SIZE];
  if (std::fread(bytes, 1, sizeof bytes, g_recordFile) != sizeof bytes) return;
  // The device positions are not in the file: they keep their live values.
  int32_t deviceX[IO_MOUSE_DEVICES], deviceY[IO_MOUSE_DEVICES];
  std::memcpy(deviceX, g_frame.deviceX, sizeof deviceX);
  std::memcpy(deviceY, g_frame.deviceY, sizeof deviceY);
  DecodeFrame(bytes, g_frame);
  std::memcpy(g_frame.deviceX, deviceX, sizeof deviceX);
  std::memcpy(g_frame.deviceY, deviceY, sizeof deviceY);
  g_stringLength = StringLength(g_frame.string);
}

void WriteRecordedFrame() {
  uint8_t bytes[IO_RECORD_FRAME_SIZE];
  EncodeFrame(g_frame, bytes);
  std::fwrite(bytes, 1, sizeof bytes, g_recordFile);
  std::fflush(g_recordFile);
}

}  // namespace

static_assert(4 + 4100 + 4 + 4 + 3 * 256 + 80 + 90 + 20 + 8 + 8 == IO_RECORD_FRAME_SIZE);

// ---- window handlers -------------------------------------------------------------------------
void IO_OnKeyDown(int code, bool autoRepeat) {
  uint32_t c = MapKey(code);
  if (c >= IO_KEY_COUNT) return;
  g_in.previousKey = g_in.key;
  g_in.lastKey = c;
  g_in.key = c;
  if (g_in.held[c] != 1 && !autoRepeat) g_in.pressed[c] = 1;
  g_in.held[c] = 1;
}

void IO_OnKeyUp(int code) {
  uint32_t c = MapKey(code);
  if (c >= IO_KEY_COUNT) return;
  if (g_in.key == c) {
    uint32_t prev = g_in.previousKey;
    g_in.key = (prev != c && prev < IO_KEY_COUNT && g_in.held[prev]) ? prev : 0;
  }
  g_in.held[c] = 0;
  g_in.released[c] = 1;
}

void IO_OnChar(uint32_t code) {
  g_in.lastChar = code;
  if (g_stringLength > IO_STRING_MAX) g_stringLength = IO_STRING_MAX;
  if (g_stringLength >= IO_STRING_MAX - 1) {
    g_in.string[0] = g_in.string[g_stringLength - 1];
    g_stringLength = 1;
    g_in.string[1] = 0;
  }
  if (code == 8) {
    if (g_stringLength > 0) --g_stringLength;
  } else if (code >= 32) {
    g_in.string[g_stringLength++] = code;
  }
  g_in.string[g_stringLength] = 0;
}

void IO_OnMouseDown(int button, int x, int y) {
  if (!ValidButton(button)) return;
  const int b = button - 1;
  g_in.lastButton = button;
  g_in.button = button;
  if (!g_in.buttonHeld[b]) g_in.buttonPressed[b] = 1;
  g_in.buttonHeld[b] = 1;
  // Down again before the merge: the button is held, the release in between is dropped.
  g_in.buttonReleaseDeferred[b] = 0;
  if (button == 1) g_pointers[0] = PointerState{0x80000003u, x, y, g_pointers[0].word3, 0};
}

void IO_OnMouseUp(int button, int x, int y) {
  if (!ValidButton(button)) return;
  const int b = button - 1;
  if (button == 1) g_pointers[0] = PointerState{0, x, y, g_pointers[0].word3, 0};
  if (g_in.buttonPressed[b]) {
    // A click shorter than a frame (a touchpad's tap sends both at once): the press still
    // counts in the frame it is merged in, held for that frame, and the release comes
    // in the next one, as a click held for one frame would.
    g_in.buttonReleaseDeferred[b] = 1;
    return;
  }
  g_in.button = 0;
  g_in.buttonHeld[b] = 0;
  g_in.buttonReleased[b] = 1;
}

void IO_OnWheelUp() { g_in.wheelUp = 1; }
void IO_OnWheelDown() { g_in.wheelDown = 1; }

void IO_OnMouseMove(int x, int y) {
  g_windowMouseX = x;
  g_windowMouseY = y;
}

void IO_OnTouch(int device, int phase, int x, int y) {
  if (device < 1 || device >= IO_MOUSE_DEVICES) return;
  TouchIncoming& t = g_touch[device];
  t.x = x;
  t.y = y;
  if (phase == IO_TOUCH_DOWN) {
    if (!t.held) t.pressed = 1;
    t.held = 1;
    t.releaseDeferred = 0;
    g_pointers[device] = PointerState{0x80000003u, x, y, g_pointers[device].word3, 0};
  } else if (phase == IO_TOUCH_UP) {
    g_pointers[device] = PointerState{0, x, y, g_pointers[device].word3, 0};
    if (t.pressed) {
      t.releaseDeferred = 1;  // as for the mouse: the tap's press counts, its release follows
      return;
    }
    t.held = 0;
    t.released = 1;
  }
}

void IO_OnFocusLost() {
  IO_ClearKeys();
  IO_ClearDevice(0);
  // The fingers' releases never come once the focus has gone.
  for (int d = 1; d < IO_MOUSE_DEVICES; ++d) {
    TouchIncoming& t = g_touch[d];
    if (!t.held) continue;
    t.held = t.pressed = t.releaseDeferred = 0;
    t.released = 1;
    g_pointers[d] = PointerState{0, t.x, t.y, g_pointers[d].word3, 0};
  }
}

// ---- life cycle ---------------------------------------------------------------------------------

void IO_ClearKeyState() { IO_ClearKeys(); }

void IO_Init() {
  std::memset(g_pointerSnapshot, 0, sizeof g_pointerSnapshot);
  IO_Clear();
  IO_ResetKeyMap();

  CloseRecordFile();
  g_recording = g_playback = false;
  if (g_Options.playback && !g_Options.playbackFile.empty()) {
    g_Options.recording = false;
    g_recordFile = os::OpenFile(g_Options.playbackFile, "rb");
    g_playback = g_recordFile != nullptr;
  } else if (g_Options.recording && !g_Options.recordFile.empty()) {
    g_recordFile = os::OpenFile(g_Options.recordFile, "w+b");
    g_recording = g_recordFile != nullptr;
  }
  if (g_recordFile) std::setvbuf(g_recordFile, nullptr, _IONBF, 0);

  if (g_pool) VX_FREE(g_pool);
  g_pool = static_cast<VirtualKeyEntry*>(VX_ALLOC_CLEAR(sizeof(VirtualKeyEntry) * IO_VIRTUAL_KEY_POOL));
  g_poolSize = IO_VIRTUAL_KEY_POOL;
  for (int i = 0; i < g_poolSize; ++i) g_pool[i].slot = uint16_t(i);
  VirtualKey_Reset();
  Joystick_Reset();
}

void IO_StartFrame() {
  // A press or release the last frame never got to (its stages ended early) is not lost.
  Unseen unseen{};
  if (!g_playback) TakeUnseen(unseen);
  std::memset(&g_seen, 0, sizeof g_seen);
  std::memset(g_frame.pressed, 0, sizeof g_frame.pressed);
  std::memset(g_frame.released, 0, sizeof g_frame.released);
  std::memset(g_frame.buttonPressed, 0, sizeof g_frame.buttonPressed);
  std::memset(g_frame.buttonReleased, 0, sizeof g_frame.buttonReleased);
  std::memset(g_frame.wheelUp, 0, sizeof g_frame.wheelUp);
  std::memset(g_frame.wheelDown, 0, sizeof g_frame.wheelDown);
  if (g_playback) {
    ReadRecordedFrame();
  } else {
    IO_MergeIncoming();
    GiveUnseen(unseen);
    Gamepad_Update();
    VirtualKey_Update();
  }
  if (g_recording) WriteRecordedFrame();
}

void IO_MergeIncoming() {
  if (g_firstMerge) {
    g_in.lastChar = g_frame.lastChar;
    std::memcpy(g_in.string, g_frame.string, sizeof g_in.string);
    g_in.lastKey = g_frame.lastKey;
    g_in.key = g_frame.key;
    std::memcpy(g_in.held, g_frame.held, sizeof g_in.held);
    std::memcpy(g_in.pressed, g_frame.pressed, sizeof g_in.pressed);
    std::memcpy(g_in.released, g_frame.released, sizeof g_in.released);
    g_in.lastButton = g_frame.mouseLastButton[0];
    g_in.button = g_frame.mouseButton[0];
    for (int b = 0; b < IO_MOUSE_BUTTONS; ++b) {
      g_in.buttonHeld[b] = g_frame.buttonHeld[b];
      g_in.buttonPressed[b] = g_frame.buttonPressed[b];
      g_in.buttonReleased[b] = g_frame.buttonReleased[b];
    }
    g_in.wheelUp = g_frame.wheelUp[0];
    g_in.wheelDown = g_frame.wheelDown[0];
    g_firstMerge = false;
  }

  int sx = 0, sy = 0;
  win::GetCursorPos(&sx, &sy);
  g_frame.screenX = sx;
  g_frame.screenY = sy;

  // The latest mouse-move position the window procedure handed over.
  const int mx = g_windowMouseX, my = g_windowMouseY;
  g_frame.deviceX[0] = g_frame.windowX = mx;
  g_frame.deviceY[0] = g_frame.windowY = my;
  g_pointers[0].x = mx;
  g_pointers[0].y = my;
  g_pointers[0].word4 = 0;

  // The sided Shift keys come only from the key state, never as messages of their own.
  for (int k : {kLeftShift, kRightShift}) {
    if (win::IsKeyDown(k)) {
      g_in.held[k] = 1;
      g_in.released[k] = 0;
      g_in.pressed[k] = g_frame.held[k] == 0 ? 1 : 0;
    } else {
      g_in.held[k] = 0;
      g_in.pressed[k] = 0;
      g_in.released[k] = g_frame.held[k] == 1 ? 1 : 0;
    }
  }

  g_frame.lastChar = g_in.lastChar;
  std::memcpy(g_frame.string, g_in.string, sizeof g_frame.string);
  g_frame.lastKey = g_in.lastKey;
  g_frame.key = g_in.key;
  std::memcpy(g_frame.held, g_in.held, sizeof g_frame.held);
  for (int k = 0; k < IO_KEY_COUNT; ++k) {
    if (g_in.pressed[k]) g_frame.pressed[k] = 1;
    if (g_in.released[k]) g_frame.released[k] = 1;
  }

  g_frame.mouseLastButton[0] = g_in.lastButton;
  g_frame.mouseButton[0] = g_in.button;
  for (int b = 0; b < IO_MOUSE_BUTTONS; ++b) {
    g_frame.buttonHeld[b] = g_in.buttonHeld[b];
    if (g_in.buttonPressed[b]) g_frame.buttonPressed[b] = 1;
    if (g_in.buttonReleased[b]) g_frame.buttonReleased[b] = 1;
  }
  g_frame.wheelUp[0] = g_in.wheelUp;
  g_frame.wheelDown[0] = g_in.wheelDown;

  // The touch devices: button 1 is the finger.
  for (int d = 1; d < IO_MOUSE_DEVICES; ++d) {
    TouchIncoming& t = g_touch[d];
    const int slot = ButtonSlot(1, d);
    g_frame.buttonHeld[slot] = t.held;
    if (t.pressed) {
      g_frame.buttonPressed[slot] = 1;
      g_frame.mouseLastButton[d] = 1;
    }
    if (t.released) g_frame.buttonReleased[slot] = 1;
    g_frame.mouseButton[d] = t.held ? 1 : 0;
    g_frame.deviceX[d] = g_pointers[d].x = t.x;
    g_frame.deviceY[d] = g_pointers[d].y = t.y;
    t.pressed = t.released = 0;
  }

  std::memset(g_in.pressed, 0, sizeof g_in.pressed);
  std::memset(g_in.released, 0, sizeof g_in.released);
  std::memset(g_in.buttonPressed, 0, sizeof g_in.buttonPressed);
  std::memset(g_in.buttonReleased, 0, sizeof g_in.buttonReleased);
  g_in.wheelUp = g_in.wheelDown = 0;

  // The releases of clicks and taps whose press this merge showed: due at the next one.
  for (int b = 0; b < IO_MOUSE_BUTTONS; ++b) {
    if (!g_in.buttonReleaseDeferred[b]) continue;
    g_in.buttonReleaseDeferred[b] = 0;
    g_in.button = 0;
    g_in.buttonHeld[b] = 0;
    g_in.buttonReleased[b] = 1;
  }
  for (int d = 1; d < IO_MOUSE_DEVICES; ++d) {
    TouchIncoming& t = g_touch[d];
    if (!t.releaseDeferred) continue;
    t.releaseDeferred = 0;
    t.held = 0;
    t.released = 1;
  }
}

void IO_End() {
  Gamepad_Shutdown();
  CloseRecordFile();
  g_recording = g_playback = false;
  if (g_pool) VX_FREE(g_pool);
  g_pool = nullptr;
  g_poolSize = 0;
}

void IO_CopyStateToPrevious() { std::memcpy(g_pointerSnapshot, g_pointers, sizeof g_pointers); }

// The frame's input work is all done at its start.
void IO_FrameEnd() {}

// The frame's names for the two event stages. They live beside the rest of what the
// runner calls so that linking input at all brings the stages in with it.
void IO_KeyboardEvents() { KeyboardEvents(); }
void IO_MouseEvents() { HandleMouse(); }

// ---- clearing ------------------------------------------------------------------------------------
void IO_Clear() {
  g_frame.string[0] = g_in.string[0] = 0;
  g_stringLength = 0;
  IO_ClearKeys();
  IO_ClearDevice(0);
}

void IO_ClearKeys() {
  g_frame.lastKey = g_frame.key = g_frame.lastChar = 0;
  g_in.lastKey = g_in.key = g_in.lastChar = 0;
  g_in.previousKey = 0;
  std::memset(g_frame.held, 0, sizeof g_frame.held);
  std::memset(g_frame.pressed, 0, sizeof g_frame.pressed);
  std::memset(g_frame.released, 0, sizeof g_frame.released);
  std::memset(g_in.held, 0, sizeof g_in.held);
  std::memset(g_in.pressed, 0, sizeof g_in.pressed);
  std::memset(g_in.released, 0, sizeof g_in.released);
}

void IO_ClearKey(int code) {
  if (code < 0 || code >= IO_KEY_COUNT) return;
  g_frame.held[code] = g_frame.pressed[code] = g_frame.released[code] = 0;
  g_in.held[code] = g_in.pressed[code] = g_in.released[code] = 0;
}

void IO_ClearButton(int button, int device) {
  if (!ValidButton(button) || !ValidDevice(device)) return;
  const int s = ButtonSlot(button, device);
  g_frame.buttonHeld[s] = g_frame.buttonPressed[s] = g_frame.buttonReleased[s] = 0;
  if (device == 0)
    g_in.buttonHeld[button - 1] = g_in.buttonPressed[button - 1] = g_in.buttonReleased[button - 1] =
        g_in.buttonReleaseDeferred[button - 1] = 0;
}

void IO_ClearDevice(int device) {
  if (!ValidDevice(device)) return;
  g_frame.mouseLastButton[device] = g_frame.mouseButton[device] = 0;
  for (int b = 1; b <= IO_MOUSE_BUTTONS; ++b) {
    const int s = ButtonSlot(b, device);
    g_frame.buttonHeld[s] = g_frame.buttonPressed[s] = g_frame.buttonReleased[s] = 0;
  }
  g_frame.wheelUp[device] = g_frame.wheelDown[device] = 0;
  if (device == 0) {
    ClearDevice0Incoming();
  } else {
    TouchIncoming& t = g_touch[device];
    t.held = t.pressed = t.released = t.releaseDeferred = 0;
  }
}

// ---- queries and setters --------------------------------------------------------------------------
bool IO_KeyDown(int code) { return code >= 0 && code < IO_KEY_COUNT && g_frame.held[code]; }
bool IO_KeyPressed(int code) {
  return code >= 0 && code < IO_KEY_COUNT && Seen(g_seen.pressed[code], g_frame.pressed[code]);
}
bool IO_KeyReleased(int code) {
  return code >= 0 && code < IO_KEY_COUNT && Seen(g_seen.released[code], g_frame.released[code]);
}

bool IO_ButtonDown(int button, int device) {
  return ValidButton(button) && ValidDevice(device) && g_frame.buttonHeld[ButtonSlot(button, device)];
}
bool IO_ButtonPressed(int button, int device) {
  if (!ValidButton(button) || !ValidDevice(device)) return false;
  const int s = ButtonSlot(button, device);
  return Seen(g_seen.buttonPressed[s], g_frame.buttonPressed[s]);
}
bool IO_ButtonReleased(int button, int device) {
  if (!ValidButton(button) || !ValidDevice(device)) return false;
  const int s = ButtonSlot(button, device);
  return Seen(g_seen.buttonReleased[s], g_frame.buttonReleased[s]);
}
bool IO_WheelUp(int device) { return ValidDevice(device) && Seen(g_seen.wheelUp[device], g_frame.wheelUp[device]); }
bool IO_WheelDown(int device) {
  return ValidDevice(device) && Seen(g_seen.wheelDown[device], g_frame.wheelDown[device]);
}

int32_t IO_MouseButton(int device) { return ValidDevice(device) ? g_frame.mouseButton[device] : 0; }
int32_t IO_MouseLastButton(int device) { return ValidDevice(device) ? g_frame.mouseLastButton[device] : 0; }
void IO_SetMouseButton(int button, int device) {
  if (ValidButton(button) && ValidDevice(device)) g_frame.mouseButton[device] = button;
}
void IO_SetMouseLastButton(int button, int device) {
  if (ValidButton(button) && ValidDevice(device)) g_frame.mouseLastButton[device] = button;
}

int32_t IO_GetKey() { return int32_t(g_frame.key); }
void IO_SetKey(int32_t key) {
  if (key >= 0 && key < IO_KEY_COUNT) g_frame.key = uint32_t(key);
}
int32_t IO_GetLastKey() { return int32_t(g_frame.lastKey); }
void IO_SetLastKey(int32_t key) {
  g_frame.lastKey = g_in.lastKey = uint32_t(key);
  g_in.key = 0;
}
uint32_t IO_GetLastChar() { return g_frame.lastChar; }
void IO_SetLastChar(char firstByte) { IO_SetLastCharCode(uint32_t(int32_t(static_cast<signed char>(firstByte)))); }

void IO_SetLastCharCode(uint32_t code) { g_frame.lastChar = g_in.lastChar = code; }

const char* IO_GetKeyboardString() {
  g_utf8.clear();
  for (int i = 0; i < IO_STRING_CAPACITY && g_frame.string[i] != 0; ++i) {
    uint32_t c = g_frame.string[i];
    // Units that are no character (from a record file or a stray message) read as U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      g_utf8 += char(c);
    } else if (c < 0x800) {
      g_utf8 += char(0xC0 | (c >> 6));
      g_utf8 += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      g_utf8 += char(0xE0 | (c >> 12));
      g_utf8 += char(0x80 | ((c >> 6) & 0x3F));
      g_utf8 += char(0x80 | (c & 0x3F));
    } else {
      g_utf8 += char(0xF0 | (c >> 18));
      g_utf8 += char(0x80 | ((c >> 12) & 0x3F));
      g_utf8 += char(0x80 | ((c >> 6) & 0x3F));
      g_utf8 += char(0x80 | (c & 0x3F));
    }
  }
  return g_utf8.c_str();
}

void IO_SetKeyboardString(const char* utf8) {
  int32_t n = 0;
  if (utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p && n < IO_STRING_MAX) {
      uint32_t c = *p;
      int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
      if (extra < 0) {  // a stray byte stands for itself rather than ending the text
        g_frame.string[n++] = 0xFFFD;
        ++p;
        continue;
      }
      if (extra) c &= 0x3Fu >> extra;
      int i = 1;
      for (; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) break;
        c = (c << 6) | (p[i] & 0x3Fu);
      }
      if (i <= extra) {  // cut short: never read past the terminator
        g_frame.string[n++] = 0xFFFD;
        p += i;
        continue;
      }
      g_frame.string[n++] = c;
      p += extra + 1;
    }
  }
  g_frame.string[n] = 0;
  g_stringLength = n;
  std::memcpy(g_in.string, g_frame.string, sizeof g_in.string);
}

uint32_t IO_GetKeyMap(int code) {
  return code >= 0 && code < IO_KEY_COUNT ? g_keyMap[code] : static_cast<uint32_t>(code);
}
void IO_SetKeyMap(int code, uint32_t target) {
  if (code >= 0 && code < IO_KEY_COUNT) g_keyMap[code] = target;
}
void IO_ResetKeyMap() {
  for (int i = 0; i < IO_KEY_COUNT; ++i) g_keyMap[i] = uint32_t(i);
}

int32_t IO_MouseWindowX(int device) { return ValidDevice(device) ? g_frame.deviceX[device] : 0; }
int32_t IO_MouseWindowY(int device) { return ValidDevice(device) ? g_frame.deviceY[device] : 0; }
void IO_ScreenCursor(int32_t* x, int32_t* y) {
  *x = g_frame.screenX;
  *y = g_frame.screenY;
}

namespace {
// `seen` (for the one-frame flags) records what was asked: "no key" and "any key" ask
// about every key.
template <class Flags>
bool CheckFlags(int key, const Flags& flags, uint8_t* seen = nullptr) {
  if (key == 0 || key == 1) {
    if (seen) std::memset(seen, 1, IO_KEY_COUNT);
    bool any = false;
    for (int k = 0; k < IO_KEY_COUNT && !any; ++k) any = flags[k] != 0;
    return key == 0 ? !any : any;
  }
  if (key < 2 || key >= IO_KEY_COUNT) return false;
  if (seen) seen[key] = 1;
  return flags[key] != 0;
}
}  // namespace

bool Keyboard_Check(int key) { return CheckFlags(key, g_frame.held); }
bool Keyboard_CheckPressed(int key) { return CheckFlags(key, g_frame.pressed, g_seen.pressed); }
bool Keyboard_CheckReleased(int key) { return CheckFlags(key, g_frame.released, g_seen.released); }

void IO_AddKeyFlags(int key, bool pressed, bool held, bool released) {
  if (key < 1 || key >= IO_KEY_COUNT) return;
  g_frame.pressed[key] |= uint8_t(pressed);
  g_frame.held[key] |= uint8_t(held);
  g_frame.released[key] |= uint8_t(released);
}

void IO_AddButtonFlags(int button, int device, bool pressed, bool held, bool released) {
  if (!ValidButton(button) || !ValidDevice(device)) return;
  const int s = ButtonSlot(button, device);
  g_frame.buttonPressed[s] |= uint8_t(pressed);
  g_frame.buttonHeld[s] |= uint8_t(held);
  g_frame.buttonReleased[s] |= uint8_t(released);
}

int32_t IO_IncomingLastKey() { return int32_t(g_in.lastKey); }
int32_t IO_IncomingLastButton() { return g_in.lastButton; }
void IO_ClearLastButton() { g_frame.mouseLastButton[0] = g_in.lastButton = 0; }

// ---- saved games ------------------------------------------------------------------------------------
namespace {
void WriteInt(IBuffer* b, int type, int32_t v) {
  RValue r;
  RValue_MakeReal(&r, double(v));
  b->Write(type, &r);
}
bool ReadInt(IBuffer* b, int type, int32_t* out) {
  RValue r;
  RValue_MakeUndefined(&r);
  const int rc = b->Read(type, &r);
  const double d = rc == BUFFER_OK ? RValue_ToReal(&r) : 0.0;
  RValue_Free(&r);
  *out = int32_t(d);
  return rc == BUFFER_OK;
}
}  // namespace

void IO_SaveState(IBuffer* buffer) {
  WriteInt(buffer, buffer_s32, IO_SAVE_MARKER);
  WriteInt(buffer, buffer_s32, g_poolSize);
  for (int i = 0; i < g_poolSize; ++i) {
    const VirtualKeyEntry& e = g_pool[i];
    WriteInt(buffer, buffer_s16, int16_t(e.flags));
    WriteInt(buffer, buffer_s16, int16_t(e.slot));
    for (int32_t v : {e.left, e.top, e.right, e.bottom, e.width, e.height, e.u, e.v, e.key, e.button})
      WriteInt(buffer, buffer_s32, v);
  }
}

bool IO_LoadState(IBuffer* buffer) {
  int32_t marker = 0, count = 0;
  if (!ReadInt(buffer, buffer_s32, &marker) || marker != IO_SAVE_MARKER) return false;
  if (!ReadInt(buffer, buffer_s32, &count) || count < 0) return false;
  // Entries beyond our pool are read past, so a bigger pool's save still loads.
  for (int32_t i = 0; i < count; ++i) {
    int32_t flags = 0, slot = 0, f[10];
    if (!ReadInt(buffer, buffer_s16, &flags) || !ReadInt(buffer, buffer_s16, &slot)) return false;
    for (int32_t& v : f)
      if (!ReadInt(buffer, buffer_s32, &v)) return false;
    if (i >= g_poolSize) continue;
    VirtualKeyEntry& e = g_pool[i];
    e.flags = uint16_t(flags);
    e.slot = uint16_t(i);  // handles are slot + 1: the slot stays the entry's position
    e.left = f[0]; e.top = f[1]; e.right = f[2]; e.bottom = f[3];
    e.width = f[4]; e.height = f[5]; e.u = f[6]; e.v = f[7]; e.key = f[8]; e.button = f[9];
  }
  return true;
}

// ---- pointers, pool, recording --------------------------------------------------------------------
PointerState* IO_Pointers() { return g_pointers; }
PointerState* IO_PointerSnapshot() { return g_pointerSnapshot; }
VirtualKeyEntry* IO_VirtualKeys() { return g_pool; }
int32_t IO_VirtualKeyCount() { return g_poolSize; }
bool IO_IsRecording() { return g_recording; }
bool IO_IsPlayingBack() { return g_playback; }
