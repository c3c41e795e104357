// The input state: incoming and frame copies, the merge, the key map, the pointer table,
// the virtual-key pool, the "-record"/"-playback" file and the saved-game piece.
#include "input/input_record.h"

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

// The window handlers write `incoming` and `touch`, IO_MergeIncoming moves that into `frame`, and
// the game's queries read `frame`. A value cleared in `frame` alone comes back at the next merge.
InputState g_Input;

namespace {

// Windows virtual-key codes (0xA0 and 0xA1), used directly as indexes into the key arrays.
constexpr int kLeftShift = 160, kRightShift = 161;

// Buttons count from 1, because 0 stands for "no button" in the button fields; devices count from
// 0, the mouse, with the touch devices after it.
inline bool ValidButton(int button) { return button >= 1 && button <= IO_MOUSE_BUTTONS; }
inline bool ValidDevice(int device) { return device >= 0 && device < IO_MOUSE_DEVICES; }
// Flat index into the per-device arrays. With three buttons to a device, button 2 of device 1 is 1
// * 3 + 2 - 1 = 4.
inline int ButtonSlot(int button, int device) { return device * IO_MOUSE_BUTTONS + button - 1; }

// A key message's code through the key map; above 255 means "ignore".
uint32_t MapKey(int code) {
  // A negative code wraps to a huge unsigned value (-1 becomes 0xFFFFFFFF), so one comparison
  // covers both ends and the handlers drop it. The lookup is a single step, so mapping A to B and
  // B to A swaps them.
  uint32_t c = static_cast<uint32_t>(code);
  return c < IO_KEY_COUNT ? g_Input.keyMap[c] : c;
}

void ClearDevice0Incoming() {
  g_Input.incoming.lastButton = g_Input.incoming.button = 0;
  std::memset(g_Input.incoming.buttonHeld, 0, sizeof g_Input.incoming.buttonHeld);
  std::memset(g_Input.incoming.buttonPressed, 0, sizeof g_Input.incoming.buttonPressed);
  std::memset(g_Input.incoming.buttonReleased, 0, sizeof g_Input.incoming.buttonReleased);
  // The postponed releases have to go too, or the next merge would report the release of a click
  // that was just cleared.
  std::memset(g_Input.incoming.buttonReleaseDeferred, 0, sizeof g_Input.incoming.buttonReleaseDeferred);
  g_Input.incoming.wheelUp = g_Input.incoming.wheelDown = 0;
}

// The frame's one-frame flags that nothing asked about (the same flags, set where unseen):
// they go to the next frame.
struct Unseen : IOSeenFlags {
  bool any = false;
};

// Only what the keyboard and mouse stages ask about whenever they run (the keys from 8 up,
// the mouse's buttons and wheel) is handed on: anything else, left unasked by a whole
// frame, would otherwise come back in every frame after it.
void TakeUnseen(Unseen& u) {
  // Copies flags that are set but were never asked about into the same index of `out`, and notes
  // in `any` that there is something to hand on.
  auto take = [&u](uint8_t* out, const uint8_t* flags, const uint8_t* seen, int first, int end) {
    for (int i = first; i < end; ++i)
      if (flags[i] && !seen[i]) out[i] = 1, u.any = true;
  };
  take(u.pressed, g_Input.frame.pressed, g_Input.seen.pressed, 8, IO_KEY_COUNT);
  take(u.released, g_Input.frame.released, g_Input.seen.released, 8, IO_KEY_COUNT);
  // Ending at IO_MOUSE_BUTTONS limits this to device 0, whose slots come first in the flat array;
  // the wheel's range of 0 to 1 does the same.
  take(u.buttonPressed, g_Input.frame.buttonPressed, g_Input.seen.buttonPressed, 0, IO_MOUSE_BUTTONS);
  take(u.buttonReleased, g_Input.frame.buttonReleased, g_Input.seen.buttonReleased, 0, IO_MOUSE_BUTTONS);
  take(u.wheelUp, g_Input.frame.wheelUp, g_Input.seen.wheelUp, 0, 1);
  take(u.wheelDown, g_Input.frame.wheelDown, g_Input.seen.wheelDown, 0, 1);
}

// ORs the kept flags into the new frame, so a new press and a carried one of the same key become
// one press. It has to follow the merge, which assigns the mouse's wheel flags and would wipe
// them.
void GiveUnseen(const Unseen& u) {
  if (!u.any) return;
  auto give = [](uint8_t* flags, const uint8_t* from, int n) {
    for (int i = 0; i < n; ++i) flags[i] |= from[i];
  };
  give(g_Input.frame.pressed, u.pressed, IO_KEY_COUNT);
  give(g_Input.frame.released, u.released, IO_KEY_COUNT);
  give(g_Input.frame.buttonPressed, u.buttonPressed, IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS);
  give(g_Input.frame.buttonReleased, u.buttonReleased, IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS);
  give(g_Input.frame.wheelUp, u.wheelUp, IO_MOUSE_DEVICES);
  give(g_Input.frame.wheelDown, u.wheelDown, IO_MOUSE_DEVICES);
}

// Reads of a one-frame flag: the flag has reached the game.
inline bool Seen(uint8_t& seen, uint8_t flag) {
  // Marked even when the flag is 0: asking is what counts, and TakeUnseen looks only at flags that
  // are set. A press the game read and ignored is therefore not repeated.
  seen = 1;
  return flag != 0;
}

// ---- the record file's frame layout (little-endian, no header) -----------------------------
struct Writer {
  // The position advances with every write and there is no bounds check: the caller provides
  // IO_RECORD_FRAME_SIZE bytes.
  uint8_t* p;
  void U32(uint32_t v) {
    // Lowest byte first, whatever the host's order: 0x01020304 is stored as 04 03 02 01.
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
    p += 4;
  }
  void Bytes(const uint8_t* src, size_t n) { std::memcpy(p, src, n); p += n; }
};
// Mirror of Writer, with the same rule: the caller guarantees that a whole frame's bytes are
// there.
struct Reader {
  const uint8_t* p;
  uint32_t U32() {
    // Each byte is widened to unsigned before its shift; a plain int shifted left by 24 could run
    // into the sign bit.
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return v;
  }
  void Bytes(uint8_t* dst, size_t n) { std::memcpy(dst, p, n); p += n; }
};

// Written field by field, so struct padding and host byte order never reach the file. The order
// here is the file format, and DecodeFrame has to follow it exactly.
void EncodeFrame(const IOFrameCopy& f, uint8_t* out) {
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

void DecodeFrame(const uint8_t* in, IOFrameCopy& f) {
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

// Stops at IO_STRING_MAX even without a terminator, so the result is a valid length for IO_OnChar
// to append at.
int32_t StringLength(const uint32_t* s) {
  int32_t n = 0;
  while (n < IO_STRING_MAX && s[n] != 0) ++n;
  return n;
}

// Harmless when no file is open, and clearing the pointer makes a second call do nothing; IO_Init
// and IO_End both depend on that.
void CloseRecordFile() {
  if (g_Input.recordFile) std::fclose(g_Input.recordFile);
  g_Input.recordFile = nullptr;
}

// Playback: one whole frame, or nothing at the end of the file (a cut-off last frame
// counts as the end).
void ReadRecordedFrame() {
  uint8_t bytes[IO_RECORD_FRAME_SIZE];
  // Returns before the frame is touched: after the end of the recording, held keys and positions
  // keep their last values, while the one-frame flags stay as IO_StartFrame cleared them.
  if (std::fread(bytes, 1, sizeof bytes, g_Input.recordFile) != sizeof bytes) return;
  // The device positions are not in the file: they keep their live values.
  int32_t deviceX[IO_MOUSE_DEVICES], deviceY[IO_MOUSE_DEVICES];
  std::memcpy(deviceX, g_Input.frame.deviceX, sizeof deviceX);
  std::memcpy(deviceY, g_Input.frame.deviceY, sizeof deviceY);
  DecodeFrame(bytes, g_Input.frame);
  std::memcpy(g_Input.frame.deviceX, deviceX, sizeof deviceX);
  std::memcpy(g_Input.frame.deviceY, deviceY, sizeof deviceY);
  // The length is not stored in the file, so it is recounted to stay in step with the decoded
  // text.
  g_Input.stringLength = StringLength(g_Input.frame.string);
}

// Runs last in IO_StartFrame, so the file holds the finished frame, including whatever the gamepad
// and virtual-key updates left in it.
void WriteRecordedFrame() {
  uint8_t bytes[IO_RECORD_FRAME_SIZE];
  EncodeFrame(g_Input.frame, bytes);
  std::fwrite(bytes, 1, sizeof bytes, g_Input.recordFile);
  std::fflush(g_Input.recordFile);
}

}  // namespace

// In file order: last character, string, last key, current key, three key arrays, two button
// numbers per device, three button arrays, two wheel arrays, screen position, window position;
// 5086 bytes in all. A changed array size stops the build here instead of silently changing the
// format.
static_assert(4 + 4100 + 4 + 4 + 3 * 256 + 80 + 90 + 20 + 8 + 8 == IO_RECORD_FRAME_SIZE);

// ---- window handlers -------------------------------------------------------------------------
void IO_OnKeyDown(int code, bool autoRepeat) {
  // Mapping happens on arrival, so everything stored below is indexed by the mapped code, and the
  // key up must go through the same map to find its entry.
  uint32_t c = MapKey(code);
  if (c >= IO_KEY_COUNT) return;
  // One step of history, which lets IO_OnKeyUp fall back to the key that was down before this one.
  g_Input.incoming.previousKey = g_Input.incoming.key;
  g_Input.incoming.lastKey = c;
  g_Input.incoming.key = c;
  // Both tests are needed: `held` filters repeated downs, and `autoRepeat` keeps a key that is
  // still physically down after IO_ClearKeys from counting as a new press.
  if (g_Input.incoming.held[c] != 1 && !autoRepeat) g_Input.incoming.pressed[c] = 1;
  g_Input.incoming.held[c] = 1;
}

void IO_OnKeyUp(int code) {
  uint32_t c = MapKey(code);
  if (c >= IO_KEY_COUNT) return;
  // Only the release of the current key changes `key`. Hold 65, then press 66: releasing 66 goes
  // back to 65 if that is still held, otherwise to 0.
  if (g_Input.incoming.key == c) {
    uint32_t prev = g_Input.incoming.previousKey;
    g_Input.incoming.key = (prev != c && prev < IO_KEY_COUNT && g_Input.incoming.held[prev]) ? prev : 0;
  }
  g_Input.incoming.held[c] = 0;
  // `pressed` is left alone, so a tap between two merges shows as pressed and released in the same
  // frame, with `held` already 0. Mouse buttons instead postpone the release.
  g_Input.incoming.released[c] = 1;
}

void IO_OnChar(uint32_t code) {
  // Every code is kept as the last character, control codes too; only the string below filters
  // them.
  g_Input.incoming.lastChar = code;
  if (g_Input.stringLength > IO_STRING_MAX) g_Input.stringLength = IO_STRING_MAX;
  // A full string starts over with its last character as the only one. The character is copied
  // before the length is reset, and afterwards there is room for one more plus the terminator.
  if (g_Input.stringLength >= IO_STRING_MAX - 1) {
    g_Input.incoming.string[0] = g_Input.incoming.string[g_Input.stringLength - 1];
    g_Input.stringLength = 1;
    g_Input.incoming.string[1] = 0;
  }
  // Backspace (8) removes the last character, and does nothing on an empty string. Other codes
  // below 32, such as Enter or Tab, are not added.
  if (code == 8) {
    if (g_Input.stringLength > 0) --g_Input.stringLength;
  } else if (code >= 32) {
    g_Input.incoming.string[g_Input.stringLength++] = code;
  }
  // Needed after both branches: it closes an appended string and cuts off the character that
  // backspace removed.
  g_Input.incoming.string[g_Input.stringLength] = 0;
}

// Changes only the incoming copy and the pointer table; the game sees the button after the next
// merge. A repeated down of a held button makes no second press.
void IO_OnMouseDown(int button, int x, int y) {
  if (!ValidButton(button)) return;
  const int b = button - 1;
  g_Input.incoming.lastButton = button;
  g_Input.incoming.button = button;
  if (!g_Input.incoming.buttonHeld[b]) g_Input.incoming.buttonPressed[b] = 1;
  g_Input.incoming.buttonHeld[b] = 1;
  // Down again before the merge: the button is held, the release in between is dropped.
  g_Input.incoming.buttonReleaseDeferred[b] = 0;
  // The left button also drives pointer entry 0. The entry is rebuilt as a whole, so word3 has to
  // be carried over by hand.
  if (button == 1) g_Input.pointers[0] = PointerState{0x80000003u, x, y, g_Input.pointers[0].word3, 0};
}

void IO_OnMouseUp(int button, int x, int y) {
  if (!ValidButton(button)) return;
  const int b = button - 1;
  // Done before the early return below: the pointer entry shows the release at once, even when the
  // button flags have to wait a frame.
  if (button == 1) g_Input.pointers[0] = PointerState{0, x, y, g_Input.pointers[0].word3, 0};
  if (g_Input.incoming.buttonPressed[b]) {
    // A click shorter than a frame (a touchpad's tap sends both at once): the press still
    // counts in the frame it is merged in, held for that frame, and the release comes
    // in the next one, as a click held for one frame would.
    g_Input.incoming.buttonReleaseDeferred[b] = 1;
    return;
  }
  g_Input.incoming.button = 0;
  g_Input.incoming.buttonHeld[b] = 0;
  g_Input.incoming.buttonReleased[b] = 1;
}

// A flag, not a count: several notches between two merges make one wheel-up.
void IO_OnWheelUp() { g_Input.incoming.wheelUp = 1; }
void IO_OnWheelDown() { g_Input.incoming.wheelDown = 1; }

// Only stored here. The merge copies the position into the frame, so it does not move while a
// frame is being processed. A move also proves that the pointer is back inside.
void IO_OnMouseMove(int x, int y) {
  g_Input.windowMouseX = x;
  g_Input.windowMouseY = y;
  g_Input.pointerOutside = false;
}

void IO_OnMouseLeave() { g_Input.pointerOutside = true; }

void IO_OnTouch(int device, int phase, int x, int y) {
  // Device 0 is refused because it belongs to the mouse handlers.
  if (device < 1 || device >= IO_MOUSE_DEVICES) return;
  IOTouchIncoming& t = g_Input.touch[device];
  // The position is taken for every phase; one that is neither down nor up only moves the finger.
  t.x = x;
  t.y = y;
  if (phase == IO_TOUCH_DOWN) {
    // A second down for a finger already held is no new press, but it does cancel a postponed
    // release just below.
    if (!t.held) t.pressed = 1;
    t.held = 1;
    t.releaseDeferred = 0;
    g_Input.pointers[device] = PointerState{0x80000003u, x, y, g_Input.pointers[device].word3, 0};
  } else if (phase == IO_TOUCH_UP) {
    g_Input.pointers[device] = PointerState{0, x, y, g_Input.pointers[device].word3, 0};
    if (t.pressed) {
      t.releaseDeferred = 1;  // as for the mouse: the tap's press counts, its release follows
      return;
    }
    t.held = 0;
    t.released = 1;
  }
}

// Keys and mouse buttons are dropped without a release being flagged, while held fingers get one
// at their last known position.
void IO_OnFocusLost() {
  IO_ClearKeys();
  IO_ClearDevice(0);
  // The fingers' releases never come once the focus has gone.
  for (int d = 1; d < IO_MOUSE_DEVICES; ++d) {
    IOTouchIncoming& t = g_Input.touch[d];
    if (!t.held) continue;
    // A tap's unseen press is dropped along with its postponed release; only the release flag set
    // next reaches the following merge.
    t.held = t.pressed = t.releaseDeferred = 0;
    t.released = 1;
    g_Input.pointers[d] = PointerState{0, t.x, t.y, g_Input.pointers[d].word3, 0};
  }
}

// ---- life cycle ---------------------------------------------------------------------------------

void IO_ClearKeyState() { IO_ClearKeys(); }

// May be called again: an open record file is closed and the old pool freed before new ones are
// set up.
void IO_Init() {
  // IO_Clear does not touch the pointer snapshot, so it is zeroed separately.
  std::memset(g_Input.pointerSnapshot, 0, sizeof g_Input.pointerSnapshot);
  IO_Clear();
  IO_ResetKeyMap();

  CloseRecordFile();
  g_Input.recording = g_Input.playback = false;
  // Playback wins over recording and switches that option off. If the file cannot be opened, the
  // mode flag stays false and the game runs on live input.
  if (g_Options.playback && !g_Options.playbackFile.empty()) {
    g_Options.recording = false;
    g_Input.recordFile = os::OpenFile(g_Options.playbackFile, "rb");
    g_Input.playback = g_Input.recordFile != nullptr;
  } else if (g_Options.recording && !g_Options.recordFile.empty()) {
    // This mode empties an existing file, so each recording starts from nothing.
    g_Input.recordFile = os::OpenFile(g_Options.recordFile, "w+b");
    g_Input.recording = g_Input.recordFile != nullptr;
  }
  // The C library allows setvbuf only before the first read or write on the stream. Frames are
  // moved in one call each, so the stream needs no buffer of its own.
  if (g_Input.recordFile) std::setvbuf(g_Input.recordFile, nullptr, _IONBF, 0);

  if (g_Input.virtualKeys) VX_FREE(g_Input.virtualKeys);
  g_Input.virtualKeys = static_cast<VirtualKeyEntry*>(VX_ALLOC_CLEAR(sizeof(VirtualKeyEntry) * IO_VIRTUAL_KEY_POOL));
  g_Input.virtualKeyCount = IO_VIRTUAL_KEY_POOL;
  // An entry's slot equals its position in the pool; IO_LoadState keeps to the same rule.
  for (int i = 0; i < g_Input.virtualKeyCount; ++i) g_Input.virtualKeys[i].slot = uint16_t(i);
  VirtualKey_Reset();
  Joystick_Reset();
}

void IO_StartFrame() {
  // A press or release the last frame never got to (its stages ended early) is not lost.
  Unseen unseen{};
  // Has to come before the flags are wiped below. Playback skips it, since a recorded frame must
  // come back exactly as it was written.
  if (!g_Input.playback) TakeUnseen(unseen);
  // Starts a new round of asking: from here on, the queries mark what this frame's stages look at.
  std::memset(&g_Input.seen, 0, sizeof g_Input.seen);
  std::memset(g_Input.frame.pressed, 0, sizeof g_Input.frame.pressed);
  std::memset(g_Input.frame.released, 0, sizeof g_Input.frame.released);
  std::memset(g_Input.frame.buttonPressed, 0, sizeof g_Input.frame.buttonPressed);
  std::memset(g_Input.frame.buttonReleased, 0, sizeof g_Input.frame.buttonReleased);
  std::memset(g_Input.frame.wheelUp, 0, sizeof g_Input.frame.wheelUp);
  std::memset(g_Input.frame.wheelDown, 0, sizeof g_Input.frame.wheelDown);
  // In playback the recording replaces every live source, so the merge, gamepad and virtual keys
  // are skipped; what they contributed is already in the recorded frame.
  if (g_Input.playback) {
    ReadRecordedFrame();
  } else {
    IO_MergeIncoming();
    GiveUnseen(unseen);
    // These two follow the merge because it overwrites the frame's held keys, and with them
    // anything added earlier.
    Gamepad_Update();
    VirtualKey_Update();
  }
  if (g_Input.recording) WriteRecordedFrame();
}

void IO_MergeIncoming() {
  // On the first merge the flow is reversed once: the frame's values seed the incoming copy,
  // replacing what the handlers gathered so far. Without this, a state placed in the frame
  // beforehand would be overwritten below.
  if (g_Input.firstMerge) {
    g_Input.incoming.lastChar = g_Input.frame.lastChar;
    std::memcpy(g_Input.incoming.string, g_Input.frame.string, sizeof g_Input.incoming.string);
    g_Input.incoming.lastKey = g_Input.frame.lastKey;
    g_Input.incoming.key = g_Input.frame.key;
    std::memcpy(g_Input.incoming.held, g_Input.frame.held, sizeof g_Input.incoming.held);
    std::memcpy(g_Input.incoming.pressed, g_Input.frame.pressed, sizeof g_Input.incoming.pressed);
    std::memcpy(g_Input.incoming.released, g_Input.frame.released, sizeof g_Input.incoming.released);
    g_Input.incoming.lastButton = g_Input.frame.mouseLastButton[0];
    g_Input.incoming.button = g_Input.frame.mouseButton[0];
    for (int b = 0; b < IO_MOUSE_BUTTONS; ++b) {
      g_Input.incoming.buttonHeld[b] = g_Input.frame.buttonHeld[b];
      g_Input.incoming.buttonPressed[b] = g_Input.frame.buttonPressed[b];
      g_Input.incoming.buttonReleased[b] = g_Input.frame.buttonReleased[b];
    }
    g_Input.incoming.wheelUp = g_Input.frame.wheelUp[0];
    g_Input.incoming.wheelDown = g_Input.frame.wheelDown[0];
    g_Input.firstMerge = false;
  }

  // The screen position is polled from the system, unlike the window position, which comes from
  // the last mouse-move message.
  int sx = 0, sy = 0;
  win::GetCursorPos(&sx, &sy);
  g_Input.frame.screenX = sx;
  g_Input.frame.screenY = sy;

  // The latest mouse-move position the window procedure handed over.
  const int mx = g_Input.windowMouseX, my = g_Input.windowMouseY;
  // The same value goes to two places: `windowX` and `windowY` are part of the record file, the
  // device positions are not.
  g_Input.frame.deviceX[0] = g_Input.frame.windowX = mx;
  g_Input.frame.deviceY[0] = g_Input.frame.windowY = my;
  g_Input.pointers[0].x = mx;
  g_Input.pointers[0].y = my;
  g_Input.pointers[0].word4 = 0;
  // Copied once per merge, so IO_PointerInWindow gives one answer for the whole frame even if a
  // leave message arrives in the middle.
  g_Input.pointerOutsideFrame = g_Input.pointerOutside;

  // The sided Shift keys come only from the key state, never as messages of their own.
  for (int k : {kLeftShift, kRightShift}) {
    // Edges are found against `frame.held`, which still holds the previous merge's state, so this
    // must run before `held` is copied below. Key newly down: 0 gives a press; down again at the
    // next merge: 1 gives none.
    if (win::IsKeyDown(k)) {
      g_Input.incoming.held[k] = 1;
      g_Input.incoming.released[k] = 0;
      g_Input.incoming.pressed[k] = g_Input.frame.held[k] == 0 ? 1 : 0;
    } else {
      g_Input.incoming.held[k] = 0;
      g_Input.incoming.pressed[k] = 0;
      // A release is flagged only at the first merge that finds the key up after it was held.
      g_Input.incoming.released[k] = g_Input.frame.held[k] == 1 ? 1 : 0;
    }
  }

  g_Input.frame.lastChar = g_Input.incoming.lastChar;
  std::memcpy(g_Input.frame.string, g_Input.incoming.string, sizeof g_Input.frame.string);
  g_Input.frame.lastKey = g_Input.incoming.lastKey;
  g_Input.frame.key = g_Input.incoming.key;
  // `held` is replaced, while presses and releases are only ever added. A second merge within a
  // frame therefore keeps the flags the first one set.
  std::memcpy(g_Input.frame.held, g_Input.incoming.held, sizeof g_Input.frame.held);
  for (int k = 0; k < IO_KEY_COUNT; ++k) {
    if (g_Input.incoming.pressed[k]) g_Input.frame.pressed[k] = 1;
    if (g_Input.incoming.released[k]) g_Input.frame.released[k] = 1;
  }

  g_Input.frame.mouseLastButton[0] = g_Input.incoming.lastButton;
  g_Input.frame.mouseButton[0] = g_Input.incoming.button;
  for (int b = 0; b < IO_MOUSE_BUTTONS; ++b) {
    g_Input.frame.buttonHeld[b] = g_Input.incoming.buttonHeld[b];
    if (g_Input.incoming.buttonPressed[b]) g_Input.frame.buttonPressed[b] = 1;
    if (g_Input.incoming.buttonReleased[b]) g_Input.frame.buttonReleased[b] = 1;
  }
  // The mouse's wheel flags are assigned, not added to, which is why IO_StartFrame hands over the
  // unseen ones after this function.
  g_Input.frame.wheelUp[0] = g_Input.incoming.wheelUp;
  g_Input.frame.wheelDown[0] = g_Input.incoming.wheelDown;

  // The touch devices: button 1 is the finger.
  for (int d = 1; d < IO_MOUSE_DEVICES; ++d) {
    IOTouchIncoming& t = g_Input.touch[d];
    const int slot = ButtonSlot(1, d);
    g_Input.frame.buttonHeld[slot] = t.held;
    if (t.pressed) {
      g_Input.frame.buttonPressed[slot] = 1;
      // The last button stays at 1 after the finger lifts, whereas `mouseButton` follows `held`
      // and returns to 0.
      g_Input.frame.mouseLastButton[d] = 1;
    }
    if (t.released) g_Input.frame.buttonReleased[slot] = 1;
    g_Input.frame.mouseButton[d] = t.held ? 1 : 0;
    g_Input.frame.deviceX[d] = g_Input.pointers[d].x = t.x;
    g_Input.frame.deviceY[d] = g_Input.pointers[d].y = t.y;
    // Used up by this merge. It has to happen before the loop at the end, which sets `released`
    // again for postponed taps.
    t.pressed = t.released = 0;
  }

  // The one-frame flags have been handed over. Clearing them after the next loop instead of before
  // it would erase the releases that loop sets up.
  std::memset(g_Input.incoming.pressed, 0, sizeof g_Input.incoming.pressed);
  std::memset(g_Input.incoming.released, 0, sizeof g_Input.incoming.released);
  std::memset(g_Input.incoming.buttonPressed, 0, sizeof g_Input.incoming.buttonPressed);
  std::memset(g_Input.incoming.buttonReleased, 0, sizeof g_Input.incoming.buttonReleased);
  g_Input.incoming.wheelUp = g_Input.incoming.wheelDown = 0;

  // The releases of clicks and taps whose press this merge showed: due at the next one.
  for (int b = 0; b < IO_MOUSE_BUTTONS; ++b) {
    // Down and up between two merges: the first merge shows pressed = 1 and held = 1, then this
    // sets held = 0 and released = 1 in the incoming copy, which the second merge shows.
    if (!g_Input.incoming.buttonReleaseDeferred[b]) continue;
    g_Input.incoming.buttonReleaseDeferred[b] = 0;
    g_Input.incoming.button = 0;
    g_Input.incoming.buttonHeld[b] = 0;
    g_Input.incoming.buttonReleased[b] = 1;
  }
  // The same for taps: the frame already shows the finger held, and its release waits in `touch`
  // until the next merge.
  for (int d = 1; d < IO_MOUSE_DEVICES; ++d) {
    IOTouchIncoming& t = g_Input.touch[d];
    if (!t.releaseDeferred) continue;
    t.releaseDeferred = 0;
    t.held = 0;
    t.released = 1;
  }
}

// The count drops to 0 together with the pointer, so loops over the pool do nothing afterwards.
// IO_Init can set everything up again.
void IO_End() {
  Gamepad_Shutdown();
  CloseRecordFile();
  g_Input.recording = g_Input.playback = false;
  if (g_Input.virtualKeys) VX_FREE(g_Input.virtualKeys);
  g_Input.virtualKeys = nullptr;
  g_Input.virtualKeyCount = 0;
}

// Copies the whole pointer table, so later changes by the handlers can be compared with the state
// at this call.
void IO_CopyStateToPrevious() { std::memcpy(g_Input.pointerSnapshot, g_Input.pointers, sizeof g_Input.pointers); }

// The frame's input work is all done at its start.
void IO_FrameEnd() {}

// The frame's names for the two event stages. They live beside the rest of what the
// runner calls so that linking input at all brings the stages in with it.
void IO_KeyboardEvents() { KeyboardEvents(); }
void IO_MouseEvents() { HandleMouse(); }

// ---- clearing ------------------------------------------------------------------------------------
void IO_Clear() {
  g_Input.frame.string[0] = g_Input.incoming.string[0] = 0;
  g_Input.stringLength = 0;
  IO_ClearKeys();
  IO_ClearDevice(0);
}

// Clears both copies, as the next merge would otherwise bring the keys back. The typed string is
// not touched. A key still physically down reads as up until its next down message, and an
// auto-repeat then sets `held` without a press.
void IO_ClearKeys() {
  g_Input.frame.lastKey = g_Input.frame.key = g_Input.frame.lastChar = 0;
  g_Input.incoming.lastKey = g_Input.incoming.key = g_Input.incoming.lastChar = 0;
  g_Input.incoming.previousKey = 0;
  std::memset(g_Input.frame.held, 0, sizeof g_Input.frame.held);
  std::memset(g_Input.frame.pressed, 0, sizeof g_Input.frame.pressed);
  std::memset(g_Input.frame.released, 0, sizeof g_Input.frame.released);
  std::memset(g_Input.incoming.held, 0, sizeof g_Input.incoming.held);
  std::memset(g_Input.incoming.pressed, 0, sizeof g_Input.incoming.pressed);
  std::memset(g_Input.incoming.released, 0, sizeof g_Input.incoming.released);
}

// Takes the code as stored, after mapping. Only the flags go; the current and last key numbers
// stay as they are.
void IO_ClearKey(int code) {
  if (code < 0 || code >= IO_KEY_COUNT) return;
  g_Input.frame.held[code] = g_Input.frame.pressed[code] = g_Input.frame.released[code] = 0;
  g_Input.incoming.held[code] = g_Input.incoming.pressed[code] = g_Input.incoming.released[code] = 0;
}

void IO_ClearButton(int button, int device) {
  if (!ValidButton(button) || !ValidDevice(device)) return;
  const int s = ButtonSlot(button, device);
  g_Input.frame.buttonHeld[s] = g_Input.frame.buttonPressed[s] = g_Input.frame.buttonReleased[s] = 0;
  if (device == 0) {
    IOIncomingCopy& in = g_Input.incoming;
    // The incoming arrays hold the mouse alone, so they are indexed by button - 1 and not by the
    // flat slot `s`.
    in.buttonHeld[button - 1] = in.buttonPressed[button - 1] = in.buttonReleased[button - 1] =
        in.buttonReleaseDeferred[button - 1] = 0;
  }
}

// Clears the device's frame flags and also whatever is waiting for the next merge: the incoming
// copy for the mouse, the `touch` entry for a finger. A finger's last position is kept.
void IO_ClearDevice(int device) {
  if (!ValidDevice(device)) return;
  g_Input.frame.mouseLastButton[device] = g_Input.frame.mouseButton[device] = 0;
  for (int b = 1; b <= IO_MOUSE_BUTTONS; ++b) {
    const int s = ButtonSlot(b, device);
    g_Input.frame.buttonHeld[s] = g_Input.frame.buttonPressed[s] = g_Input.frame.buttonReleased[s] = 0;
  }
  g_Input.frame.wheelUp[device] = g_Input.frame.wheelDown[device] = 0;
  if (device == 0) {
    ClearDevice0Incoming();
  } else {
    IOTouchIncoming& t = g_Input.touch[device];
    t.held = t.pressed = t.released = t.releaseDeferred = 0;
  }
}

// ---- queries and setters --------------------------------------------------------------------------
bool IO_KeyDown(int code) { return code >= 0 && code < IO_KEY_COUNT && g_Input.frame.held[code]; }
// The range tests stand first so that && stops before Seen, which writes to its array, can be
// given an index outside it.
bool IO_KeyPressed(int code) {
  return code >= 0 && code < IO_KEY_COUNT && Seen(g_Input.seen.pressed[code], g_Input.frame.pressed[code]);
}
bool IO_KeyReleased(int code) {
  return code >= 0 && code < IO_KEY_COUNT && Seen(g_Input.seen.released[code], g_Input.frame.released[code]);
}

bool IO_ButtonDown(int button, int device) {
  return ValidButton(button) && ValidDevice(device) && g_Input.frame.buttonHeld[ButtonSlot(button, device)];
}
// Asking marks the slot as seen, so a press read here is not carried into the next frame by
// TakeUnseen. The release and wheel queries work the same way.
bool IO_ButtonPressed(int button, int device) {
  if (!ValidButton(button) || !ValidDevice(device)) return false;
  const int s = ButtonSlot(button, device);
  return Seen(g_Input.seen.buttonPressed[s], g_Input.frame.buttonPressed[s]);
}
bool IO_ButtonReleased(int button, int device) {
  if (!ValidButton(button) || !ValidDevice(device)) return false;
  const int s = ButtonSlot(button, device);
  return Seen(g_Input.seen.buttonReleased[s], g_Input.frame.buttonReleased[s]);
}
bool IO_WheelUp(int device) {
  return ValidDevice(device) && Seen(g_Input.seen.wheelUp[device], g_Input.frame.wheelUp[device]);
}
bool IO_WheelDown(int device) {
  return ValidDevice(device) && Seen(g_Input.seen.wheelDown[device], g_Input.frame.wheelDown[device]);
}

// An invalid device reads as 0, the same answer as "no button".
int32_t IO_MouseButton(int device) { return ValidDevice(device) ? g_Input.frame.mouseButton[device] : 0; }
int32_t IO_MouseLastButton(int device) { return ValidDevice(device) ? g_Input.frame.mouseLastButton[device] : 0; }
// Changes the frame only, so the next merge replaces the value. Button 0 is not a valid button, so
// this cannot be used to clear the field.
void IO_SetMouseButton(int button, int device) {
  if (ValidButton(button) && ValidDevice(device)) g_Input.frame.mouseButton[device] = button;
}
void IO_SetMouseLastButton(int button, int device) {
  if (ValidButton(button) && ValidDevice(device)) g_Input.frame.mouseLastButton[device] = button;
}

int32_t IO_GetKey() { return int32_t(g_Input.frame.key); }
// Lasts until the next merge, which copies the incoming key over it; out-of-range codes are
// ignored.
void IO_SetKey(int32_t key) {
  if (key >= 0 && key < IO_KEY_COUNT) g_Input.frame.key = uint32_t(key);
}
int32_t IO_GetLastKey() { return int32_t(g_Input.frame.lastKey); }
void IO_SetLastKey(int32_t key) {
  // Set in both copies, so the value survives the next merge. The incoming current key is dropped,
  // and the merge will show 0 unless another key goes down first.
  g_Input.frame.lastKey = g_Input.incoming.lastKey = uint32_t(key);
  g_Input.incoming.key = 0;
}
uint32_t IO_GetLastChar() { return g_Input.frame.lastChar; }
// The byte is sign-extended: 'A' gives 65, while 0xE9 gives 0xFFFFFFE9.
void IO_SetLastChar(char firstByte) { IO_SetLastCharCode(uint32_t(int32_t(static_cast<signed char>(firstByte)))); }

// Stored on both sides so that the next merge does not bring back the old character.
void IO_SetLastCharCode(uint32_t code) { g_Input.frame.lastChar = g_Input.incoming.lastChar = code; }

// Builds the UTF-8 text anew on each call in a buffer owned by g_Input, so the returned pointer is
// good only until the next call.
const char* IO_GetKeyboardString() {
  g_Input.keyboardStringUtf8.clear();
  for (int i = 0; i < IO_STRING_CAPACITY && g_Input.frame.string[i] != 0; ++i) {
    uint32_t c = g_Input.frame.string[i];
    // Units that are no character (from a record file or a stray message) read as U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      g_Input.keyboardStringUtf8 += char(c);
    } else if (c < 0x800) {
      // Two bytes: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
      g_Input.keyboardStringUtf8 += char(0xC0 | (c >> 6));
      g_Input.keyboardStringUtf8 += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes: U+20AC gives E2 82 AC, from its top 4 bits and two groups of 6.
      g_Input.keyboardStringUtf8 += char(0xE0 | (c >> 12));
      g_Input.keyboardStringUtf8 += char(0x80 | ((c >> 6) & 0x3F));
      g_Input.keyboardStringUtf8 += char(0x80 | (c & 0x3F));
    } else {
      // Four bytes: U+1F600 gives F0 9F 98 80; the range check above keeps the lead byte at F4 or
      // below.
      g_Input.keyboardStringUtf8 += char(0xF0 | (c >> 18));
      g_Input.keyboardStringUtf8 += char(0x80 | ((c >> 12) & 0x3F));
      g_Input.keyboardStringUtf8 += char(0x80 | ((c >> 6) & 0x3F));
      g_Input.keyboardStringUtf8 += char(0x80 | (c & 0x3F));
    }
  }
  return g_Input.keyboardStringUtf8.c_str();
}

// Decodes UTF-8 into one unit per character. Null is treated as an empty string, and text beyond
// IO_STRING_MAX characters is cut off.
void IO_SetKeyboardString(const char* utf8) {
  int32_t n = 0;
  if (utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p && n < IO_STRING_MAX) {
      uint32_t c = *p;
      // The lead byte's top bits tell how many bytes follow: 0x41 none, 0xC3 >> 5 = 6 one, 0xE2 >>
      // 4 = 14 two, 0xF0 >> 3 = 30 three. A continuation byte such as 0x82 matches none and gives
      // -1.
      int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
      if (extra < 0) {  // a stray byte stands for itself rather than ending the text
        g_Input.frame.string[n++] = 0xFFFD;
        ++p;
        continue;
      }
      // Strips the length bits from the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
      // three further bytes.
      if (extra) c &= 0x3Fu >> extra;
      int i = 1;
      for (; i <= extra; ++i) {
        // The terminating zero is no continuation byte either, so the loop stops on it and reads
        // nothing beyond.
        if ((p[i] & 0xC0) != 0x80) break;
        c = (c << 6) | (p[i] & 0x3Fu);
      }
      if (i <= extra) {  // cut short: never read past the terminator
        g_Input.frame.string[n++] = 0xFFFD;
        // Skips only the bytes that fitted; the one that broke the sequence is looked at again. E2
        // 82 41 gives U+FFFD and then 'A'.
        p += i;
        continue;
      }
      g_Input.frame.string[n++] = c;
      p += extra + 1;
    }
  }
  g_Input.frame.string[n] = 0;
  // The length and the incoming copy must match the new text: IO_OnChar appends at this length,
  // and the merge copies the incoming string back over the frame.
  g_Input.stringLength = n;
  std::memcpy(g_Input.incoming.string, g_Input.frame.string, sizeof g_Input.incoming.string);
}

// A code outside the map is returned unchanged, as MapKey does.
uint32_t IO_GetKeyMap(int code) {
  return code >= 0 && code < IO_KEY_COUNT ? g_Input.keyMap[code] : static_cast<uint32_t>(code);
}
// The target is not checked: one of IO_KEY_COUNT or more makes the key handlers ignore the key.
void IO_SetKeyMap(int code, uint32_t target) {
  if (code >= 0 && code < IO_KEY_COUNT) g_Input.keyMap[code] = target;
}
void IO_ResetKeyMap() {
  for (int i = 0; i < IO_KEY_COUNT; ++i) g_Input.keyMap[i] = uint32_t(i);
}

// Gives the position fixed at the last merge, and 0 for an invalid device.
int32_t IO_MouseWindowX(int device) { return ValidDevice(device) ? g_Input.frame.deviceX[device] : 0; }
int32_t IO_MouseWindowY(int device) { return ValidDevice(device) ? g_Input.frame.deviceY[device] : 0; }
bool IO_PointerInWindow() { return !g_Input.pointerOutsideFrame; }
void IO_ScreenCursor(int32_t* x, int32_t* y) {
  *x = g_Input.frame.screenX;
  *y = g_Input.frame.screenY;
}

namespace {
// `seen` (for the one-frame flags) records what was asked: "no key" and "any key" ask
// about every key.
template <class Flags>
bool CheckFlags(int key, const Flags& flags, uint8_t* seen = nullptr) {
  if (key == 0 || key == 1) {
    // Marks all keys up front because the search below stops at the first set flag. Asking for "no
    // key" counts as well, so no press is handed on to the next frame.
    if (seen) std::memset(seen, 1, IO_KEY_COUNT);
    bool any = false;
    for (int k = 0; k < IO_KEY_COUNT && !any; ++k) any = flags[k] != 0;
    // With only key 65 set, key 0 ("no key") gives false and key 1 ("any key") gives true.
    return key == 0 ? !any : any;
  }
  if (key < 2 || key >= IO_KEY_COUNT) return false;
  if (seen) seen[key] = 1;
  return flags[key] != 0;
}
}  // namespace

bool Keyboard_Check(int key) { return CheckFlags(key, g_Input.frame.held); }
bool Keyboard_CheckPressed(int key) { return CheckFlags(key, g_Input.frame.pressed, g_Input.seen.pressed); }
bool Keyboard_CheckReleased(int key) { return CheckFlags(key, g_Input.frame.released, g_Input.seen.released); }

// Adds to the frame without ever taking a flag away, so other sources can join the keyboard. The
// next merge replaces `held`, so a key kept down this way has to be added again each frame.
void IO_AddKeyFlags(int key, bool pressed, bool held, bool released) {
  if (key < 1 || key >= IO_KEY_COUNT) return;
  g_Input.frame.pressed[key] |= uint8_t(pressed);
  g_Input.frame.held[key] |= uint8_t(held);
  g_Input.frame.released[key] |= uint8_t(released);
}

// The button counterpart, also writing to the frame alone; an invalid button or device is ignored.
void IO_AddButtonFlags(int button, int device, bool pressed, bool held, bool released) {
  if (!ValidButton(button) || !ValidDevice(device)) return;
  const int s = ButtonSlot(button, device);
  g_Input.frame.buttonPressed[s] |= uint8_t(pressed);
  g_Input.frame.buttonHeld[s] |= uint8_t(held);
  g_Input.frame.buttonReleased[s] |= uint8_t(released);
}

// Reads ahead of the merge: a key or button that arrived since the frame began already shows here,
// while the normal queries still give the frame's value.
int32_t IO_IncomingLastKey() { return int32_t(g_Input.incoming.lastKey); }
int32_t IO_IncomingLastButton() { return g_Input.incoming.lastButton; }
// Both copies are cleared, otherwise the next merge would restore the old button.
void IO_ClearLastButton() { g_Input.frame.mouseLastButton[0] = g_Input.incoming.lastButton = 0; }

// ---- saved games ------------------------------------------------------------------------------------
namespace {
// The buffer takes its values as RValues. A double holds every 32-bit integer exactly, so the
// detour loses nothing.
void WriteInt(IBuffer* b, int type, int32_t v) {
  RValue r;
  RValue_MakeReal(&r, double(v));
  b->Write(type, &r);
}
bool ReadInt(IBuffer* b, int type, int32_t* out) {
  RValue r;
  // The value must be valid before Read fills it, because RValue_Free runs on it whether the read
  // succeeded or not. On failure the result is 0.
  RValue_MakeUndefined(&r);
  const int rc = b->Read(type, &r);
  const double d = rc == BUFFER_OK ? RValue_ToReal(&r) : 0.0;
  RValue_Free(&r);
  *out = int32_t(d);
  return rc == BUFFER_OK;
}
}  // namespace

// Layout: marker, entry count, then for each entry two 16-bit and ten 32-bit values. IO_LoadState
// reads them in the same order.
void IO_SaveState(IBuffer* buffer) {
  WriteInt(buffer, buffer_s32, IO_SAVE_MARKER);
  WriteInt(buffer, buffer_s32, g_Input.virtualKeyCount);
  for (int i = 0; i < g_Input.virtualKeyCount; ++i) {
    const VirtualKeyEntry& e = g_Input.virtualKeys[i];
    // The cast keeps the bits while fitting a signed 16-bit field: 0x8001 is written as -32767,
    // and the load's cast to uint16_t makes it 0x8001 again.
    WriteInt(buffer, buffer_s16, int16_t(e.flags));
    WriteInt(buffer, buffer_s16, int16_t(e.slot));
    for (int32_t v : {e.left, e.top, e.right, e.bottom, e.width, e.height, e.u, e.v, e.key, e.button})
      WriteInt(buffer, buffer_s32, v);
  }
}

bool IO_LoadState(IBuffer* buffer) {
  int32_t marker = 0, count = 0;
  // The marker is checked before anything in the pool changes, so other data is turned down with
  // the pool intact.
  if (!ReadInt(buffer, buffer_s32, &marker) || marker != IO_SAVE_MARKER) return false;
  if (!ReadInt(buffer, buffer_s32, &count) || count < 0) return false;
  // Entries beyond our pool are read past, so a bigger pool's save still loads.
  for (int32_t i = 0; i < count; ++i) {
    int32_t flags = 0, slot = 0, f[10];
    if (!ReadInt(buffer, buffer_s16, &flags) || !ReadInt(buffer, buffer_s16, &slot)) return false;
    // Filled in the order in which IO_SaveState lists the fields; f[0] is `left` and f[9] is
    // `button`.
    for (int32_t& v : f)
      if (!ReadInt(buffer, buffer_s32, &v)) return false;
    // Skipped only after the entry has been read in full, which leaves the buffer just behind this
    // piece for whatever follows. With a smaller save, the pool's remaining entries keep their
    // values.
    if (i >= g_Input.virtualKeyCount) continue;
    VirtualKeyEntry& e = g_Input.virtualKeys[i];
    e.flags = uint16_t(flags);
    e.slot = uint16_t(i);  // handles are slot + 1: the slot stays the entry's position
    e.left = f[0]; e.top = f[1]; e.right = f[2]; e.bottom = f[3];
    e.width = f[4]; e.height = f[5]; e.u = f[6]; e.v = f[7]; e.key = f[8]; e.button = f[9];
  }
  return true;
}

// ---- pointers, pool, recording --------------------------------------------------------------------
PointerState* IO_Pointers() { return g_Input.pointers; }
PointerState* IO_PointerSnapshot() { return g_Input.pointerSnapshot; }
// Null once IO_End has run, and a new block after each IO_Init, so the pointer should not be kept
// across either.
VirtualKeyEntry* IO_VirtualKeys() { return g_Input.virtualKeys; }
int32_t IO_VirtualKeyCount() { return g_Input.virtualKeyCount; }
// True only if the file was really opened, not merely because the option was given.
bool IO_IsRecording() { return g_Input.recording; }
bool IO_IsPlayingBack() { return g_Input.playback; }
