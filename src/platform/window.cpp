// Window layer core: driver choice, the handle table, event-to-message translation,
// posted messages, held keys and the default window procedure.
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/os.h"
#include "platform/pads.h"
#include "platform/window_sys.h"

namespace win {
namespace {

// Order matters: the real driver first, the null driver as the last resort.
const sys::Driver* const kBootstrap[] = {&sys::kSdlDriver, &sys::kNullDriver};

// One window's record. DestroyWindow only marks it unused; CreateWindow later wipes it and reuses
// the index, and the generation is the one field carried over.
struct Slot {
  uint16_t generation = 0;
  bool used = false;
  // Null sends the window's messages to DefWindowProc.
  WndProc proc = nullptr;
  uint32_t style = 0;
  std::string title;
  int iconWidth = 0, iconHeight = 0;     // 0: the system's icon
  bool visible = false;
  bool fullscreen = false;
};

// The handle is looked up only on delivery, so a message to a window destroyed in the meantime is
// dropped by Dispatch.
struct Posted { Handle w; uint32_t msg; uintptr_t wParam; intptr_t lParam; };
// A finger that is down and the touch device it took.
struct Finger { int64_t id; int device; };
constexpr int kTouchDevices = 10;

// The window layer's state (main thread).
struct State {
  const sys::Driver* driver = nullptr;   // the driver that started; null before Init
  std::vector<Slot> slots{1};            // slot 0 is never used: handle 0 is "none"
  std::deque<Posted> posted;             // PostMessage's messages, for the next pump
  std::deque<sys::Event> queued;         // events of drivers without a device queue
  bool quit = false;                     // WM_QUIT was posted (until ClearQuit)
  int quitCode = 0;                      // its exit code
  bool keys[256] = {};                   // per virtual key: held, as the messages delivered it
  int numLock = -1;                      // -1: not read from the system yet
  bool haveExclusiveMode = false;        // SetDisplayMode chose a mode for fullscreen
  DisplayMode exclusiveMode;             // that mode
  std::vector<Finger> fingers;           // the fingers down and their touch devices
  std::string ownClipboard;              // the clipboard of drivers without a system one
};
State S;

// Index in the low 16 bits, generation in the high 16: index 3 in generation 2 gives 0x00020003.
constexpr Handle MakeHandle(uint32_t index, uint16_t gen) { return (uint32_t(gen) << 16) | index; }

// Null for handle 0, an index out of range, a free slot or a stale generation. The pointer goes
// into S.slots, so it must not be kept across a call that can run a window procedure: a
// CreateWindow there may move the vector.
Slot* Lookup(Handle h) {
  uint32_t index = h & 0xFFFF;
  if (index == 0 || index >= S.slots.size()) return nullptr;
  Slot& s = S.slots[index];
  if (!s.used || s.generation != (h >> 16)) return nullptr;
  return &s;
}

// Every message reaches its procedure through here. The handle is looked up afresh each time, so a
// sequence of messages simply stops taking effect once a procedure destroys its window; a dead
// handle answers 0.
intptr_t Dispatch(Handle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
  Slot* s = Lookup(w);
  if (!s) return 0;
  if (s->proc) return s->proc(w, msg, wp, lp);
  return DefWindowProc(w, msg, wp, lp);
}

// Indices 1, 2 and 4 are the mouse button codes that Translate stores through its kKey table, so
// buttons and keys share one held-state table.
uintptr_t MouseKeyBits() {
  uintptr_t bits = 0;
  if (S.keys[1]) bits |= MK_LBUTTON;
  if (S.keys[2]) bits |= MK_RBUTTON;
  if (S.keys[4]) bits |= MK_MBUTTON;
  if (S.keys[VK_SHIFT]) bits |= MK_SHIFT;
  if (S.keys[VK_CONTROL]) bits |= MK_CONTROL;
  return bits;
}

// Generic code Windows puts in wParam for the sided modifiers.
int GenericVk(int vk) {
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// Updates the held-key table first and sends the message afterwards, so a procedure that calls
// IsKeyDown already sees this key's new state.
void TranslateKey(const sys::Event& e) {
  int sided = VirtualKeyFromScancode(e.scancode);
  if (sided == 0) return;
  int vk = GenericVk(sided);
  bool wasDown = S.keys[sided];
  // Only a fresh press flips the toggle; auto-repeat and a second press without a release leave it
  // alone. IsNumLockOn supplies the starting value if nobody has asked yet.
  if (vk == VK_NUMLOCK && e.down && !e.repeat && !wasDown) S.numLock = IsNumLockOn() ? 0 : 1;
  if (e.down) {
    // Sided modifiers mark two entries, such as 160 and 16 for left Shift. For other keys both
    // lines write the same entry.
    S.keys[sided] = true;
    S.keys[vk] = true;
  } else {
    S.keys[sided] = false;
    if (vk != sided) {
      // The generic code stays held while the other side is still down.
      int other = (sided & 1) ? sided - 1 : sided + 1;
      // Left codes are even and right codes odd, so releasing 160 looks at 161 and releasing 161
      // looks at 160.
      S.keys[vk] = S.keys[other];
    }
  }
  // Read after the table update, so pressing Alt itself already counts as an Alt combination.
  bool alt = S.keys[VK_MENU];
  bool ctrl = S.keys[VK_CONTROL];
  // Alt combinations (without Control: AltGr is Control+Alt) and F10 are system keys.
  bool sysKey = (alt && !ctrl) || vk == VK_F10;
  // Bit 0 is a repeat count of 1 and bits 16 to 23 hold the scancode: scancode 40 (0x28) gives
  // 0x00280001.
  intptr_t lp = 1 | (intptr_t(e.scancode & 0xFF) << 16);
  if (IsExtendedScancode(e.scancode)) lp |= intptr_t(1) << 24;
  if (alt) lp |= intptr_t(1) << 29;
  // Bit 30 says the key was down before this message, which holds for a release, a repeat and a
  // press of a key already held.
  if (!e.down || e.repeat || wasDown) lp |= intptr_t(1) << 30;
  if (!e.down) lp |= intptr_t(1) << 31;
  uint32_t msg = e.down ? (sysKey ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sysKey ? WM_SYSKEYUP : WM_KEYUP);
  Dispatch(e.window, msg, uintptr_t(vk), lp);
  if (!e.down) return;
  // What message translation adds: the control characters text input does not carry,
  // and the system character of Alt+key (Alt+Enter reaches the menu through it).
  if (sysKey) {
    if (vk == VK_RETURN) Dispatch(e.window, WM_SYSCHAR, '\r', lp);
  } else if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) {
    // These four virtual-key codes (8, 9, 13, 27) equal their ASCII control characters, so the
    // code can be passed on as the character. Repeats get here too, so a held Backspace keeps
    // sending WM_CHAR.
    Dispatch(e.window, WM_CHAR, uintptr_t(vk), lp);
  }
}

// UTF-8 to code points; malformed bytes are skipped.
void TranslateText(const sys::Event& e) {
  if (S.keys[VK_MENU] && !S.keys[VK_CONTROL]) return;  // Alt+key is a system character
  const auto* p = reinterpret_cast<const unsigned char*>(e.text.data());
  const auto* end = p + e.text.size();
  while (p < end) {
    uint32_t c = *p;
    // The lead byte's top bits give the number of continuation bytes; -1 marks a byte that cannot
    // start a sequence.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // The length test also rejects a sequence cut off by the end of the text, so the loop below
    // never reads past it.
    if (extra < 0 || end - p <= extra) { ++p; continue; }
    // Strips the length bits from the lead byte. For the bytes C3 A9, 0xC3 & 0x1F is 3, and the
    // loop makes (3 << 6) | 0x29 = 0xE9.
    if (extra) c &= 0x3F >> extra;
    bool ok = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (p[i] & 0x3F);
    }
    // After a bad continuation byte only the lead byte is skipped, so the byte that broke the
    // sequence gets its own chance to start a character.
    p += ok ? extra + 1 : 1;
    // One WM_CHAR carries the whole code point, even above 0xFFFF; it is not split into
    // surrogates.
    if (ok) Dispatch(e.window, WM_CHAR, c, 1);
  }
}

// Declared early because TranslateTouch and Translate call each other. The recursion ends after
// one step, since TranslateTouch passes back only mouse events.
void Translate(const sys::Event& e);

// Fingers take the lowest free touch device; device 0's finger is the mouse.
void TranslateTouch(const sys::Event& e) {
  auto it = std::find_if(S.fingers.begin(), S.fingers.end(), [&](const Finger& f) { return f.id == e.finger; });
  sys::Event mouse;
  mouse.window = e.window;
  mouse.x = e.x;
  mouse.y = e.y;
  mouse.button = 1;
  if (e.phase == TOUCH_DOWN) {
    if (it != S.fingers.end()) return;  // already down
    int device = 0;
    // With devices 0 and 2 taken the search stops at 1, so a gap left by a lifted finger is filled
    // before a higher number is used.
    while (device < kTouchDevices &&
           std::any_of(S.fingers.begin(), S.fingers.end(), [&](const Finger& f) { return f.device == device; }))
      ++device;
    // An extra finger gets no entry, so its later moves and its lift are ignored by the lookup
    // below.
    if (device == kTouchDevices) return;
    S.fingers.push_back({e.finger, device});
    if (device == 0) {
      // The move comes first so that the procedure has the pointer at the touch point before the
      // button goes down.
      mouse.kind = sys::EventKind::MouseMove;
      Translate(mouse);
      mouse.kind = sys::EventKind::MouseButton;
      mouse.down = true;
      Translate(mouse);
    } else {
      Dispatch(e.window, WM_POINTERDOWN, uintptr_t(device), MakeLParam(e.x, e.y));
    }
    return;
  }
  if (it == S.fingers.end()) return;
  // Copied out because the erase below invalidates the iterator.
  const int device = it->device;
  // Erased before the message goes out, so the device is already free when the procedure runs.
  if (e.phase == TOUCH_UP) S.fingers.erase(it);
  if (device == 0) {
    mouse.kind = e.phase == TOUCH_UP ? sys::EventKind::MouseButton : sys::EventKind::MouseMove;
    mouse.down = false;
    Translate(mouse);
  } else {
    Dispatch(e.window, e.phase == TOUCH_UP ? WM_POINTERUP : WM_POINTERUPDATE, uintptr_t(device),
             MakeLParam(e.x, e.y));
  }
}

// Turns one driver event into its messages. Events for a dead window are dropped before they can
// change the key table; DeviceChange passes because it belongs to no window.
void Translate(const sys::Event& e) {
  if (!Lookup(e.window) && e.kind != sys::EventKind::DeviceChange) return;
  switch (e.kind) {
    case sys::EventKind::Key: TranslateKey(e); break;
    case sys::EventKind::Text: TranslateText(e); break;
    case sys::EventKind::MouseMove:
      // The system asks for the pointer shape before each move over the client area.
      Dispatch(e.window, WM_SETCURSOR, e.window, intptr_t(HTCLIENT | (WM_MOUSEMOVE << 16)));
      Dispatch(e.window, WM_MOUSEMOVE, MouseKeyBits(), MakeLParam(e.x, e.y));
      break;
    case sys::EventKind::MouseLeave:
      Dispatch(e.window, WM_MOUSELEAVE, 0, 0);
      break;
    case sys::EventKind::MouseButton: {
      // All three tables are indexed by button: 1 left, 2 right, 3 middle. Entry 0 is a filler
      // that the range check below keeps out of reach.
      static const uint32_t kDown[] = {0, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
      static const uint32_t kUp[] = {0, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
      static const int kKey[] = {0, 1, 2, 4};
      if (e.button < 1 || e.button > 3) break;
      // Stored before MouseKeyBits is read, so a button-down message includes its own MK_ bit and
      // a button-up message lacks it.
      S.keys[kKey[e.button]] = e.down;
      Dispatch(e.window, e.down ? kDown[e.button] : kUp[e.button], MouseKeyBits(), MakeLParam(e.x, e.y));
      break;
    }
    case sys::EventKind::Wheel: {
      // One notch is 120 in the high word of wParam; lParam carries screen coordinates.
      int sx = e.x, sy = e.y;
      Rect r;
      // The event position is relative to the client area. Frames are empty, so adding the
      // window's origin gives screen coordinates; without a rectangle the position stays as it
      // came.
      if (GetWindowRect(e.window, &r)) { sx += r.left; sy += r.top; }
      // The cast through int16_t keeps the sign: one step back is -120, stored as 0xFF88. Steps
      // beyond 273 either way no longer fit the 16 bits.
      uintptr_t wp = (MouseKeyBits() & 0xFFFF) | (uintptr_t(uint16_t(int16_t(e.steps * 120))) << 16);
      Dispatch(e.window, WM_MOUSEWHEEL, wp, MakeLParam(sx, sy));
      break;
    }
    case sys::EventKind::Resized:
      Dispatch(e.window, WM_SIZE, IsMinimized(e.window) ? SIZE_MINIMIZED : SIZE_RESTORED, MakeLParam(e.x, e.y));
      break;
    case sys::EventKind::Maximized:
    case sys::EventKind::Restored: {
      int w = 0, h = 0;
      // These events are sent on with a size asked from the driver; if it cannot tell, the message
      // reports 0 x 0.
      GetClientSize(e.window, &w, &h);
      Dispatch(e.window, WM_SIZE, e.kind == sys::EventKind::Maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MakeLParam(w, h));
      break;
    }
    case sys::EventKind::Minimized:
      Dispatch(e.window, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case sys::EventKind::FocusGained:
      Dispatch(e.window, WM_ACTIVATEAPP, 1, 0);
      Dispatch(e.window, WM_NCACTIVATE, 1, 0);
      Dispatch(e.window, WM_ACTIVATE, WA_ACTIVE, 0);
      Dispatch(e.window, WM_SETFOCUS, 0, 0);
      break;
    case sys::EventKind::FocusLost:
      // Keys and fingers held while focus leaves never see their release: forget them.
      std::memset(S.keys, 0, sizeof S.keys);
      // Later moves and the lift of a forgotten finger find no entry in TranslateTouch and send
      // nothing.
      S.fingers.clear();
      Dispatch(e.window, WM_NCACTIVATE, 0, 0);
      Dispatch(e.window, WM_ACTIVATE, WA_INACTIVE, 0);
      Dispatch(e.window, WM_ACTIVATEAPP, 0, 0);
      Dispatch(e.window, WM_KILLFOCUS, 0, 0);
      break;
    case sys::EventKind::Close:
      Dispatch(e.window, WM_CLOSE, 0, 0);
      break;
    case sys::EventKind::DeviceChange:
      // Walks by index and rereads the size each time because a procedure may create windows
      // during the loop and move the vector.
      for (size_t i = 1; i < S.slots.size(); ++i)
        if (S.slots[i].used) Dispatch(MakeHandle(uint32_t(i), S.slots[i].generation), WM_DEVICECHANGE, 7, 0);
      break;
    case sys::EventKind::Touch:
      TranslateTouch(e);
      break;
  }
}

// The callback given to the driver's poll: events are translated, and procedures run, while poll
// is still on the stack.
void Sink(const sys::Event& e) { Translate(e); }

}  // namespace

// ---- driver glue -----------------------------------------------------------------------
namespace sys {
// Only stores the event; PumpMessages translates it after polling the driver.
void QueueEvent(const Event& e) { S.queued.push_back(e); }
const Driver* ActiveDriver() { return S.driver; }
}  // namespace sys

// Returns at once, leaving `why` untouched, when a driver is already running.
bool Init(std::string* why) {
  if (S.driver) return true;
  std::string wanted = os::GetEnv("VX_WINDOW_DRIVER");
  std::string reasons;
  // A driver that fails adds a line to the reasons and the search goes on.
  auto tryDriver = [&](const sys::Driver* d) {
    std::string r;
    if (d->init(&r)) { S.driver = d; return true; }
    reasons += std::string(d->name) + ": " + r + "\n";
    return false;
  };
  if (!wanted.empty()) {
    size_t start = 0;
    // For "sdl,null" the names start at 0 and 4. Names are compared exactly, without trimming
    // spaces, and one that matches no driver is passed over.
    while (start <= wanted.size() && !S.driver) {
      size_t comma = wanted.find(',', start);
      std::string name = wanted.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      for (const sys::Driver* d : kBootstrap)
        if (name == d->name && tryDriver(d)) break;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else {
    for (const sys::Driver* d : kBootstrap)
      if (tryDriver(d)) break;
  }
  if (!S.driver) {
    reasons += "no window driver in \"" + wanted + "\"\n";
    os::LogFault("Window: no driver started\n%s", reasons.c_str());
  } else if (!reasons.empty()) {
    os::Log("Window: using the %s driver\n%s", S.driver->name, reasons.c_str());
  }
  // Also filled on success, when an earlier driver failed before one started.
  if (why) *why = reasons;
  return S.driver != nullptr;
}

// Closes the windows without sending WM_DESTROY. The slots keep their generations, so handles from
// before stay invalid after a new Init.
void Shutdown() {
  if (!S.driver) return;
  for (size_t i = 1; i < S.slots.size(); ++i)
    if (S.slots[i].used) {
      // The driver's windows go before the driver itself quits.
      S.driver->destroy(MakeHandle(uint32_t(i), S.slots[i].generation));
      S.slots[i].used = false;
    }
  S.driver->quit();
  S.driver = nullptr;
  S.posted.clear();
  S.queued.clear();
  S.quit = false;
  std::memset(S.keys, 0, sizeof S.keys);
  S.numLock = -1;
  S.fingers.clear();
}

const char* DriverName() { return S.driver ? S.driver->name : ""; }

// ---- windows --------------------------------------------------------------------------
Handle CreateWindow(const WindowDesc& desc) {
  if (!S.driver && !Init()) return 0;
  uint32_t index = 0;
  for (uint32_t i = 1; i < S.slots.size(); ++i)
    if (!S.slots[i].used) { index = i; break; }
  if (index == 0) {
    // The index has to fit in the handle's low 16 bits.
    if (S.slots.size() >= 0xFFFF) return 0;
    index = uint32_t(S.slots.size());
    S.slots.emplace_back();
  }
  Slot& s = S.slots[index];
  // A new generation makes handles to the slot's previous window stale. 65535 + 1 wraps to 0,
  // which is moved on to 1.
  uint16_t gen = uint16_t(s.generation + 1);
  if (gen == 0) gen = 1;
  // Clears what the previous window left behind, such as its title and icon size.
  s = Slot{};
  s.generation = gen;
  Handle h = MakeHandle(index, gen);
  // The layer's frames are empty, so the outer size is the client size.
  int cw = desc.width, ch = desc.height;
  if (cw < 1) cw = 1;
  if (ch < 1) ch = 1;
  // Until `used` is set below, Lookup rejects the handle, so events translated during create are
  // dropped. On failure the slot simply stays free.
  if (!S.driver->create(h, desc, cw, ch)) return 0;
  s.used = true;
  s.proc = desc.proc;
  s.style = desc.style;
  s.title = desc.title;
  s.visible = (desc.style & WS_VISIBLE) != 0;
  // Runs the window procedure, which may create another window and move S.slots, so `s` must not
  // be used from here on.
  UpdateSizeLimits(h);
  // A new window reports its first size to its procedure before CreateWindow returns, as
  // it does on Windows: the main window sets that first WM_SIZE aside, and without it the
  // player's first resize would be the one set aside.
  Dispatch(h, WM_SIZE, SIZE_RESTORED, MakeLParam(cw, ch));
  return h;
}

void DestroyWindow(Handle w) {
  if (!Lookup(w)) return;
  // Sent while the handle still works, so the procedure can query the window during WM_DESTROY.
  Dispatch(w, WM_DESTROY, 0, 0);
  Slot* s = Lookup(w);  // the procedure may have destroyed it already
  if (!s) return;
  S.driver->destroy(w);
  s->used = false;
  s->proc = nullptr;
}

bool IsWindow(Handle w) { return Lookup(w) != nullptr; }

void ShowWindow(Handle w, bool show) {
  Slot* s = Lookup(w);
  if (!s) return;
  s->visible = show;
  // A live handle implies a running driver, because Shutdown frees every slot before clearing it.
  // Driver functions other than init, quit, create and destroy may be null and are tested before
  // use.
  if (S.driver->show) S.driver->show(w, show);
}

void BringToFront(Handle w) {
  if (!Lookup(w)) return;
  ShowWindow(w, true);
  if (S.driver->raise) S.driver->raise(w);
}

void SetTitle(Handle w, const std::string& title) {
  Slot* s = Lookup(w);
  if (!s) return;
  s->title = title;
  if (S.driver->setTitle) S.driver->setTitle(w, title);
}

bool SetIcon(Handle w, const uint32_t* rgba, int width, int height) {
  Slot* s = Lookup(w);
  if (!s || !rgba || width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide) return false;
  // A driver that refuses the icon leaves the recorded size as it was; one without setIcon still
  // gets the size recorded.
  if (S.driver->setIcon && !S.driver->setIcon(w, rgba, width, height)) return false;
  s->iconWidth = width;
  s->iconHeight = height;
  return true;
}

bool GetIconSize(Handle w, int* width, int* height) {
  Slot* s = Lookup(w);
  if (!s || s->iconWidth == 0) return false;
  *width = s->iconWidth;
  *height = s->iconHeight;
  return true;
}

std::string GetTitle(Handle w) {
  Slot* s = Lookup(w);
  return s ? s->title : std::string();
}

uint32_t GetStyle(Handle w) {
  Slot* s = Lookup(w);
  return s ? s->style : 0;
}

void SetStyle(Handle w, uint32_t style) {
  Slot* s = Lookup(w);
  if (!s) return;
  s->style = style;
  if (S.driver->setStyle) S.driver->setStyle(w, style);
  // The bit can only show the window; clearing it here does not hide it.
  if (style & WS_VISIBLE) ShowWindow(w, true);
}

bool GetClientSize(Handle w, int* width, int* height) {
  if (!Lookup(w) || !S.driver->getClientSize) return false;
  return S.driver->getClientSize(w, width, height);
}

bool GetWindowRect(Handle w, Rect* r) {
  int x = 0, y = 0, cw = 0, ch = 0;
  if (!Lookup(w) || !GetClientSize(w, &cw, &ch)) return false;
  // Without a position from the driver the rectangle starts at 0, 0.
  if (S.driver->getPosition) S.driver->getPosition(w, &x, &y);
  r->left = x;
  r->top = y;
  r->right = x + cw;
  r->bottom = y + ch;
  return true;
}

void SetWindowPos(Handle w, int x, int y, int width, int height) {
  if (!Lookup(w) || !S.driver->setPosSize) return;
  S.driver->setPosSize(w, x, y, width < 1 ? 1 : width, height < 1 ? 1 : height);
}

void AdjustWindowRect(Rect*, uint32_t) {}

void Minimize(Handle w) { if (Lookup(w) && S.driver->minimize) S.driver->minimize(w); }
void Restore(Handle w) { if (Lookup(w) && S.driver->restore) S.driver->restore(w); }
bool IsMinimized(Handle w) { return Lookup(w) && S.driver->isMinimized && S.driver->isMinimized(w); }

bool SetFullscreen(Handle w, bool on) {
  Slot* s = Lookup(w);
  if (!s || !S.driver->setFullscreen) return false;
  // Null asks for the borderless kind; a mode is passed only after SetDisplayMode chose one that
  // differs from the desktop's. The flag below changes only if the driver agrees.
  if (!S.driver->setFullscreen(w, on, S.haveExclusiveMode ? &S.exclusiveMode : nullptr)) return false;
  s->fullscreen = on;
  return true;
}

bool IsFullscreen(Handle w) {
  Slot* s = Lookup(w);
  return s && s->fullscreen;
}

void UpdateSizeLimits(Handle w) {
  if (!Lookup(w)) return;
  MinMaxInfo info;
  int sw = 0, sh = 0;
  GetScreenSize(&sw, &sh);
  info.maxSize = {sw, sh};
  info.maxTrackSize = {0, 0};     // 0: no limit
  info.minTrackSize = {0, 0};
  // The procedure edits `info` in place. SendMessage returns only after it has run, so a pointer
  // to a local is enough.
  SendMessage(w, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
  if (S.driver->setSizeLimits)
    S.driver->setSizeLimits(w, info.minTrackSize.x, info.minTrackSize.y, info.maxTrackSize.x, info.maxTrackSize.y);
}

void SetFocus(Handle w) { if (Lookup(w) && S.driver->setFocus) S.driver->setFocus(w); }
bool HasFocus(Handle w) { return Lookup(w) && S.driver->hasFocus && S.driver->hasFocus(w); }

// ---- messages ------------------------------------------------------------------------------
bool PumpMessages() {
  const bool polled = S.driver && S.driver->poll;
  if (polled) S.driver->poll(&Sink);
  // Controllers and joysticks that arrived or left since the last pump.
  if (sys::PadsPump(polled && S.driver == &sys::kSdlDriver)) {
    sys::Event e;
    e.kind = sys::EventKind::DeviceChange;
    Translate(e);
  }
  while (!S.queued.empty()) {
    // Taken off the queue before translation, because a procedure may queue more. Those are
    // handled in this same loop, unlike posted messages.
    sys::Event e = std::move(S.queued.front());
    S.queued.pop_front();
    Translate(e);
  }
  // Messages posted while dispatching wait for the next pump, as a real queue would.
  size_t n = S.posted.size();
  // The empty test matters because a procedure may call Shutdown or pump again and drain the queue
  // before n messages are done.
  for (size_t i = 0; i < n && !S.posted.empty(); ++i) {
    Posted p = S.posted.front();
    S.posted.pop_front();
    Dispatch(p.w, p.msg, p.wParam, p.lParam);
  }
  return !S.quit;
}

// Runs the procedure at once and returns its answer, ahead of anything still posted.
intptr_t SendMessage(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return Dispatch(w, msg, wParam, lParam);
}

void PostMessage(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // WM_QUIT never enters the queue: it sets the flag immediately, and messages posted earlier are
  // still delivered by the next pump.
  if (msg == WM_QUIT) { PostQuitMessage(int(wParam)); return; }
  S.posted.push_back({w, msg, wParam, lParam});
}

void PostQuitMessage(int code) {
  S.quit = true;
  S.quitCode = code;
}

bool QuitPosted(int* code) {
  // Written whether or not a quit is posted; the return value tells if it counts.
  if (code) *code = S.quitCode;
  return S.quit;
}

void ClearQuit() { S.quit = false; S.quitCode = 0; }

// Each default step is sent back through the window procedure, which can stop it. Alt+F4 goes from
// WM_SYSKEYDOWN to WM_SYSCOMMAND with SC_CLOSE, then to WM_CLOSE, and only then to DestroyWindow.
intptr_t DefWindowProc(Handle w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 is the Alt bit set by TranslateKey.
      if (wParam == VK_F4 && (lParam & (intptr_t(1) << 29))) SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCHAR:
      SendMessage(w, WM_SYSCOMMAND, SC_KEYMENU, intptr_t(wParam));
      return 0;
    case WM_SYSCOMMAND:
      // Windows reserves the low four bits of the command, so 0xF063 still counts as SC_CLOSE
      // (0xF060).
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(w, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: Minimize(w); break;
        case SC_RESTORE: Restore(w); break;
        default: break;
      }
      return 0;
    case WM_NCACTIVATE:
      return 1;
    case WM_SETCURSOR:
      SetCursor(LoadSystemCursor(CURSOR_ARROW));
      return 1;
    default:
      return 0;
  }
}

// ---- keyboard and mouse -----------------------------------------------------------------------
bool IsKeyDown(int vk) { return vk >= 0 && vk < 256 && S.keys[vk]; }

bool IsNumLockOn() {
  // The driver is asked only once; afterwards TranslateKey keeps the value current.
  if (S.numLock < 0) S.numLock = S.driver && S.driver->numLockOn && S.driver->numLockOn() ? 1 : 0;
  return S.numLock != 0;
}

void GetCursorPos(int* x, int* y) {
  *x = *y = 0;
  if (S.driver && S.driver->getCursorPos) S.driver->getCursorPos(x, y);
}

void SetCursorPos(int x, int y) {
  if (S.driver && S.driver->setCursorPos) S.driver->setCursorPos(x, y);
}

void CaptureMouse(Handle w) {
  // The driver's capture is not tied to a window; the handle only has to be live.
  if (Lookup(w) && S.driver->captureMouse) S.driver->captureMouse(true);
}

void ReleaseCapture() {
  if (S.driver && S.driver->captureMouse) S.driver->captureMouse(false);
}

// A system cursor's handle is its id + 1, so 0 stays "none".
CursorHandle LoadSystemCursor(int cursor) {
  if (cursor < 0 || cursor >= CURSOR_COUNT || cursor == CURSOR_NONE) return 0;
  return CursorHandle(cursor + 1);
}

void SetCursor(CursorHandle c) {
  if (!S.driver || !S.driver->setCursor) return;
  // Undoes LoadSystemCursor's + 1: the I-beam, id 3, has handle 4. Handle 0 and out-of-range
  // values become -1.
  S.driver->setCursor(c == 0 || c > CURSOR_COUNT ? -1 : int(c) - 1);
}

// ---- display -------------------------------------------------------------------------------------
void GetScreenSize(int* width, int* height) {
  *width = 640;
  *height = 480;
  if (S.driver && S.driver->screenSize) S.driver->screenSize(width, height);
}

bool GetCurrentDisplayMode(DisplayMode* mode) {
  return S.driver && S.driver->currentMode && S.driver->currentMode(mode);
}

int GetDisplayIndex(Handle w) {
  if (!Lookup(w) || !S.driver->displayIndex) return -1;
  return S.driver->displayIndex(w);
}

std::vector<Rect> GetDisplayRects() {
  std::vector<Rect> out;
  if (!S.driver) return out;
  if (S.driver->displayRects) {
    Rect r[16];
    const int n = S.driver->displayRects(r, 16);
    // The clamp keeps a negative count or one above 16 from running outside the array.
    out.assign(r, r + std::clamp(n, 0, 16));
  }
  if (out.empty()) {
    int w = 0, h = 0;
    GetScreenSize(&w, &h);
    out.push_back({0, 0, w, h});
  }
  return out;
}

void GetDisplayDpi(float* x, float* y) {
  *x = *y = 96.0f;
  float dx = 0, dy = 0;
  // Both values must be positive, or the pair stays at 96 x 96.
  if (S.driver && S.driver->displayDpi && S.driver->displayDpi(&dx, &dy) && dx > 0 && dy > 0) {
    *x = dx;
    *y = dy;
  }
}

bool ClipboardHasText() {
  // Each clipboard function tests its own driver entry, so a driver should supply all three or
  // none; otherwise text would be written to one clipboard and read from the other.
  if (S.driver && S.driver->clipboardHasText) return S.driver->clipboardHasText();
  return !S.ownClipboard.empty();
}

std::string GetClipboardText() {
  if (S.driver && S.driver->clipboardGetText) return S.driver->clipboardGetText();
  return S.ownClipboard;
}

bool SetClipboardText(const std::string& utf8) {
  if (S.driver && S.driver->clipboardSetText) return S.driver->clipboardSetText(utf8);
  S.ownClipboard = utf8;
  return true;
}

bool SetDisplayMode(const DisplayMode& want, bool testOnly) {
  if (!S.driver || !S.driver->closestMode) return false;
  DisplayMode cur;
  GetCurrentDisplayMode(&cur);
  DisplayMode req = want;
  // Unset fields take the current mode's values: 1280 x 720 with refresh 0 on a 60 Hz desktop asks
  // for 1280 x 720 at 60.
  if (req.width <= 0) req.width = cur.width;
  if (req.height <= 0) req.height = cur.height;
  if (req.bitsPerPixel <= 0) req.bitsPerPixel = cur.bitsPerPixel;
  if (req.refreshRate <= 0) req.refreshRate = cur.refreshRate;
  DisplayMode got;
  if (!S.driver->closestMode(req, &got)) return false;
  // The closest mode must match the size exactly, while a different refresh rate is accepted. For
  // depth, 24 bits pass when 32 were asked for.
  if (got.width != req.width || got.height != req.height) return false;
  if (req.bitsPerPixel != got.bitsPerPixel && !(req.bitsPerPixel == 32 && got.bitsPerPixel == 24)) return false;
  if (!testOnly) {
    // Only remembered here; SetFullscreen applies it. A mode equal to the desktop's in size and
    // refresh rate clears the flag, so fullscreen stays borderless.
    S.exclusiveMode = got;
    S.haveExclusiveMode = !(got.width == cur.width && got.height == cur.height &&
                            got.refreshRate == cur.refreshRate);
  }
  return true;
}

// ---- injection -----------------------------------------------------------------------------------
namespace {
// Nothing is dispatched here; without a driver, or with one that lacks inject, the event waits in
// S.queued.
void Inject(sys::Event e) {
  if (S.driver && S.driver->inject) S.driver->inject(e);
  else S.queued.push_back(std::move(e));
}
}  // namespace

// Takes a scancode, not a virtual key; one without a virtual-key code is dropped by TranslateKey.
void InjectKey(Handle w, int scancode, bool down, bool repeat) {
  sys::Event e;
  e.kind = sys::EventKind::Key; e.window = w; e.scancode = scancode; e.down = down; e.repeat = repeat;
  Inject(e);
}
// The whole string travels as one event and becomes one WM_CHAR per code point.
void InjectText(Handle w, const std::string& utf8) {
  sys::Event e;
  e.kind = sys::EventKind::Text; e.window = w; e.text = utf8;
  Inject(e);
}
void InjectMouseMove(Handle w, int x, int y) {
  sys::Event e;
  e.kind = sys::EventKind::MouseMove; e.window = w; e.x = x; e.y = y;
  Inject(e);
}
void InjectMouseLeave(Handle w) {
  sys::Event e;
  e.kind = sys::EventKind::MouseLeave; e.window = w;
  Inject(e);
}
void InjectMouseButton(Handle w, int button, bool down, int x, int y) {
  sys::Event e;
  e.kind = sys::EventKind::MouseButton; e.window = w; e.button = button; e.down = down; e.x = x; e.y = y;
  Inject(e);
}
// x and y are client coordinates; Translate converts them to screen coordinates.
void InjectWheel(Handle w, int steps, int x, int y) {
  sys::Event e;
  e.kind = sys::EventKind::Wheel; e.window = w; e.steps = steps; e.x = x; e.y = y;
  Inject(e);
}
void InjectResize(Handle w, int width, int height) {
  sys::Event e;
  // A resize carries its size in the x and y fields.
  e.kind = sys::EventKind::Resized; e.window = w; e.x = width; e.y = height;
  Inject(e);
}
void InjectFocus(Handle w, bool gained) {
  sys::Event e;
  e.kind = gained ? sys::EventKind::FocusGained : sys::EventKind::FocusLost; e.window = w;
  Inject(e);
}
// Leads only to WM_CLOSE, so a procedure that handles it can keep the window open.
void InjectClose(Handle w) {
  sys::Event e;
  e.kind = sys::EventKind::Close; e.window = w;
  Inject(e);
}
void InjectDeviceChange() {
  sys::Event e;
  e.kind = sys::EventKind::DeviceChange;
  Inject(e);
}
// A move or lift counts only after TOUCH_DOWN with the same finger id.
void InjectTouch(Handle w, int64_t finger, TouchPhase phase, int x, int y) {
  sys::Event e;
  e.kind = sys::EventKind::Touch; e.window = w; e.finger = finger; e.phase = phase; e.x = x; e.y = y;
  Inject(e);
}

}  // namespace win
