// The SDL2 window driver: real windows on any SDL video driver (x11, wayland, offscreen).
// Windows are created OpenGL-capable so the GL device can make its context on them.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/keep_libraries.h"
#include "platform/os.h"
#include "platform/window.h"
#include "platform/window_sys.h"

namespace win::sys {
namespace {

struct SdlState {
  std::unordered_map<Handle, SDL_Window*> windows;
  std::unordered_map<uint32_t, Handle> byId;
  SDL_Cursor* cursors[CURSOR_COUNT] = {};
  bool glWindows = true;
};
SdlState* G = nullptr;

SDL_Window* Find(Handle h) {
  if (!G) return nullptr;
  auto it = G->windows.find(h);
  return it == G->windows.end() ? nullptr : it->second;
}

Handle HandleOfId(uint32_t id) {
  auto it = G->byId.find(id);
  return it == G->byId.end() ? 0 : it->second;
}

// Mesa's software rasteriser (llvmpipe) bins each frame into tiles and hands them to one
// thread per core. A 2D frame has too few tiles to keep threads busy: every thread costs
// more in waking and handing tiles over than it shades. Rasterising on the thread that
// draws (a count of 0) gives the same frame for a quarter less CPU than two threads, and
// the empty changing frame in less time. The count is read when the GL driver loads, so it
// is set before any window asks for GL; a value the user set wins, and other drivers never
// read it.
constexpr char kSoftwareRendererThreads[] = "LP_NUM_THREADS";
constexpr char kSoftwareRendererThreadDefault[] = "0";

void PresetSoftwareRendererThreads() { setenv(kSoftwareRendererThreads, kSoftwareRendererThreadDefault, 0); }

// With neither WAYLAND_DISPLAY nor XDG_RUNTIME_DIR there is no Wayland socket to find: the
// Wayland driver's probe can only fail, and its library prints "error: XDG_RUNTIME_DIR is
// invalid" on the player's terminal while doing so. Unless the user named the drivers, SDL
// then tries the others in its usual order.
void PassOverUnreachableWayland() {
  if (!os::GetEnv("SDL_VIDEODRIVER").empty() || !os::GetEnv("WAYLAND_DISPLAY").empty() ||
      !os::GetEnv("XDG_RUNTIME_DIR").empty())
    return;
  // Over an empty SDL_VIDEODRIVER too, which SDL would otherwise read before the hint.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen", SDL_HINT_OVERRIDE);
}

bool Init(std::string* why) {
  PresetSoftwareRendererThreads();
  PassOverUnreachableWayland();
  // Fingers arrive as touch events only: the window layer promotes one of them to the
  // mouse itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (why) *why = SDL_GetError();
    return false;
  }
  G = new SdlState;
  // The back buffer needs no depth: the engine draws into its own targets.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_StartTextInput();
  return true;
}

void Quit() {
  if (!G) return;
  for (auto& [h, w] : G->windows) SDL_DestroyWindow(w);
  for (SDL_Cursor* c : G->cursors)
    if (c) SDL_FreeCursor(c);
  delete G;
  G = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Create(Handle h, const WindowDesc& d, int cw, int ch) {
  Uint32 flags = (d.style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if ((d.style & WS_POPUP) || !(d.style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
  if (d.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  SDL_Window* w = nullptr;
  if (G->glWindows) {
    w = SDL_CreateWindow(d.title.c_str(), d.x, d.y, cw, ch, flags | SDL_WINDOW_OPENGL);
    // A video driver without OpenGL still gets a window; the GPU layer then falls back.
    if (!w) G->glWindows = false;
  }
  if (!w) w = SDL_CreateWindow(d.title.c_str(), d.x, d.y, cw, ch, flags);
  if (!w) {
    SDL_Log("Window: SDL_CreateWindow failed: %s", SDL_GetError());
    return false;
  }
  G->windows[h] = w;
  G->byId[SDL_GetWindowID(w)] = h;
  os::KeepLoadedLibrariesForLeakReports();  // the GL driver has just been loaded
  return true;
}

void Destroy(Handle h) {
  SDL_Window* w = Find(h);
  if (!w) return;
  G->byId.erase(SDL_GetWindowID(w));
  G->windows.erase(h);
  SDL_DestroyWindow(w);
}

void Show(Handle h, bool show) {
  if (SDL_Window* w = Find(h)) show ? SDL_ShowWindow(w) : SDL_HideWindow(w);
}
void Raise(Handle h) { if (SDL_Window* w = Find(h)) SDL_RaiseWindow(w); }
void SetTitle(Handle h, const std::string& t) { if (SDL_Window* w = Find(h)) SDL_SetWindowTitle(w, t.c_str()); }

bool SetIcon(Handle h, const uint32_t* rgba, int width, int height) {
  SDL_Window* w = Find(h);
  if (!w) return false;
  // SDL copies the pixels: the surface only borrows the caller's for this call.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(rgba), width, height, 32, width * 4,
                                                       SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  SDL_SetWindowIcon(w, s);
  SDL_FreeSurface(s);
  return true;
}

void SetStyle(Handle h, uint32_t style) {
  SDL_Window* w = Find(h);
  if (!w) return;
  bool bordered = !(style & WS_POPUP) && (style & WS_CAPTION);
  SDL_SetWindowBordered(w, bordered ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(w, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

bool GetClientSize(Handle h, int* cw, int* ch) {
  SDL_Window* w = Find(h);
  if (!w) return false;
  SDL_GetWindowSize(w, cw, ch);
  return true;
}

bool GetPosition(Handle h, int* x, int* y) {
  SDL_Window* w = Find(h);
  if (!w) return false;
  SDL_GetWindowPosition(w, x, y);
  return true;
}

void SetPosSize(Handle h, int x, int y, int cw, int ch) {
  SDL_Window* w = Find(h);
  if (!w) return;
  SDL_SetWindowSize(w, cw, ch);
  SDL_SetWindowPosition(w, x, y);
}

void Minimize(Handle h) { if (SDL_Window* w = Find(h)) SDL_MinimizeWindow(w); }
void Restore(Handle h) { if (SDL_Window* w = Find(h)) SDL_RestoreWindow(w); }
bool IsMinimized(Handle h) {
  SDL_Window* w = Find(h);
  return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED);
}

bool HeadlessDisplay(int* w, int* h);

bool SetFullscreen(Handle h, bool on, const DisplayMode* exclusive) {
  SDL_Window* w = Find(h);
  if (!w) return false;
  if (!on) return SDL_SetWindowFullscreen(w, 0) == 0;
  // SDL would fill its own display (1024 x 768 for offscreen), not the one the headless run
  // asked for: the window covers that one instead.
  int dw = 0, dh = 0;
  if (HeadlessDisplay(&dw, &dh)) {
    SDL_SetWindowSize(w, dw, dh);
    SDL_SetWindowPosition(w, 0, 0);
    return true;
  }
  if (exclusive) {
    SDL_DisplayMode m{};
    m.w = exclusive->width;
    m.h = exclusive->height;
    m.refresh_rate = exclusive->refreshRate;
    if (SDL_SetWindowDisplayMode(w, &m) == 0 && SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0) return true;
  }
  return SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

void SetSizeLimits(Handle h, int minW, int minH, int maxW, int maxH) {
  SDL_Window* w = Find(h);
  if (!w) return;
  SDL_SetWindowMinimumSize(w, minW > 0 ? minW : 1, minH > 0 ? minH : 1);
  // SDL has no "no maximum": a size no screen reaches stands for it.
  SDL_SetWindowMaximumSize(w, maxW > 0 ? maxW : 16384, maxH > 0 ? maxH : 16384);
}

void SetFocus(Handle h) { if (SDL_Window* w = Find(h)) SDL_SetWindowInputFocus(w); }
// SDL's drivers without a display (offscreen, dummy).
bool Displayless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The display-less drivers make up a display of their own size (1024 x 768 for offscreen);
// VX_HEADLESS_DISPLAY="<width>x<height>" gives it another, for headless runs that want a
// game at its own size (a window no larger than the display).
bool HeadlessDisplay(int* w, int* h) {
  if (!Displayless()) return false;
  const char* v = std::getenv("VX_HEADLESS_DISPLAY");
  int dw = 0, dh = 0;
  char tail = 0;
  if (!v || std::sscanf(v, "%dx%d%c", &dw, &dh, &tail) != 2) return false;
  if (dw < 320 || dh < 200 || dw > 16384 || dh > 16384) return false;
  *w = dw;
  *h = dh;
  return true;
}

bool HasFocus(Handle h) {
  SDL_Window* w = Find(h);
  if (!w) return false;
  // Drivers without a display have no window manager to hand the keyboard around: their
  // windows are the only ones input reaches.
  if (Displayless()) return true;
  return (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

int ButtonOf(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 0;
  }
}

// Fingers in client pixels: SDL gives them as fractions of the window they touch.
void PollTouch(void (*sink)(const Event&)) {
  SDL_Event buf[64];
  int n;
  while ((n = SDL_PeepEvents(buf, 64, SDL_GETEVENT, SDL_FINGERDOWN, SDL_FINGERMOTION)) > 0) {
    for (int i = 0; i < n; ++i) {
      const SDL_TouchFingerEvent& f = buf[i].tfinger;
      Event e;
      e.kind = EventKind::Touch;
      e.window = HandleOfId(f.windowID);
      SDL_Window* w = Find(e.window);
      if (!w) continue;
      int cw = 0, ch = 0;
      SDL_GetWindowSize(w, &cw, &ch);
      e.finger = int64_t(f.fingerId);
      e.phase = buf[i].type == SDL_FINGERDOWN ? TOUCH_DOWN : buf[i].type == SDL_FINGERUP ? TOUCH_UP : TOUCH_MOVE;
      e.x = int(f.x * float(cw));
      e.y = int(f.y * float(ch));
      sink(e);
    }
  }
}

void Poll(void (*sink)(const Event&)) {
  if (!G) return;
  SDL_PumpEvents();
  SDL_Event buf[64];
  for (;;) {
    // Only window, keyboard and mouse events here, then the fingers: joystick, controller
    // and audio events stay queued for their own layers.
    int n = SDL_PeepEvents(buf, 64, SDL_GETEVENT, SDL_QUIT, SDL_MOUSEWHEEL);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) {
      const SDL_Event& s = buf[i];
      Event e;
      switch (s.type) {
        case SDL_QUIT:
          // An interrupt from the terminal asks every window to close.
          for (auto& [h, w] : G->windows) {
            e.kind = EventKind::Close;
            e.window = h;
            sink(e);
          }
          continue;
        case SDL_WINDOWEVENT:
          e.window = HandleOfId(s.window.windowID);
          switch (s.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
              e.kind = EventKind::Resized; e.x = s.window.data1; e.y = s.window.data2; break;
            case SDL_WINDOWEVENT_MINIMIZED: e.kind = EventKind::Minimized; break;
            case SDL_WINDOWEVENT_MAXIMIZED: e.kind = EventKind::Maximized; break;
            case SDL_WINDOWEVENT_RESTORED: e.kind = EventKind::Restored; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: e.kind = EventKind::FocusGained; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: e.kind = EventKind::FocusLost; break;
            case SDL_WINDOWEVENT_CLOSE: e.kind = EventKind::Close; break;
            case SDL_WINDOWEVENT_LEAVE: e.kind = EventKind::MouseLeave; break;
            default: continue;
          }
          break;
        case SDL_KEYDOWN: case SDL_KEYUP:
          e.kind = EventKind::Key;
          e.window = HandleOfId(s.key.windowID);
          e.scancode = int(s.key.keysym.scancode);
          e.down = s.type == SDL_KEYDOWN;
          e.repeat = s.key.repeat != 0;
          break;
        case SDL_TEXTINPUT:
          e.kind = EventKind::Text;
          e.window = HandleOfId(s.text.windowID);
          e.text = s.text.text;
          break;
        case SDL_MOUSEMOTION:
          e.kind = EventKind::MouseMove;
          e.window = HandleOfId(s.motion.windowID);
          e.x = s.motion.x; e.y = s.motion.y;
          break;
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
          e.kind = EventKind::MouseButton;
          e.window = HandleOfId(s.button.windowID);
          e.button = ButtonOf(s.button.button);
          e.down = s.type == SDL_MOUSEBUTTONDOWN;
          e.x = s.button.x; e.y = s.button.y;
          if (!e.button) continue;
          break;
        case SDL_MOUSEWHEEL: {
          e.kind = EventKind::Wheel;
          e.window = HandleOfId(s.wheel.windowID);
          int steps = s.wheel.y;
          if (s.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
          if (steps == 0) continue;
          e.steps = steps;
          SDL_GetMouseState(&e.x, &e.y);
          break;
        }
        default:
          continue;
      }
      if (e.window) sink(e);
    }
  }
  PollTouch(sink);
}

void Inject(const Event& e) { QueueEvent(e); }

void GetCursorPos(int* x, int* y) { SDL_GetGlobalMouseState(x, y); }
bool NumLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }
void SetCursorPos(int x, int y) { SDL_WarpMouseGlobal(x, y); }
void CaptureMouse(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

void SetCursor(int cursor) {
  if (cursor < 0) { SDL_ShowCursor(SDL_DISABLE); return; }
  static const SDL_SystemCursor kMap[CURSOR_COUNT] = {
      SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_CROSSHAIR,
      SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
      SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_ARROW,
      SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_NO,
      SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEALL};
  if (!G->cursors[cursor]) G->cursors[cursor] = SDL_CreateSystemCursor(kMap[cursor]);
  if (G->cursors[cursor]) SDL_SetCursor(G->cursors[cursor]);
  SDL_ShowCursor(SDL_ENABLE);
}

void ScreenSize(int* w, int* h) {
  if (HeadlessDisplay(w, h)) return;
  SDL_Rect r;
  if (SDL_GetDisplayBounds(0, &r) == 0) { *w = r.w; *h = r.h; }
}

DisplayMode FromSdl(const SDL_DisplayMode& m) {
  DisplayMode d;
  d.width = m.w;
  d.height = m.h;
  // 24-bit RGB888 desktops are 32 bits a pixel in memory, which is what is reported.
  d.bitsPerPixel = SDL_BYTESPERPIXEL(m.format) * 8;
  d.refreshRate = m.refresh_rate;
  return d;
}

bool CurrentMode(DisplayMode* out) {
  SDL_DisplayMode m;
  if (SDL_GetCurrentDisplayMode(0, &m) != 0) return false;
  *out = FromSdl(m);
  HeadlessDisplay(&out->width, &out->height);
  return true;
}

bool ClosestMode(const DisplayMode& want, DisplayMode* got) {
  SDL_DisplayMode w{}, m{};
  w.w = want.width;
  w.h = want.height;
  w.refresh_rate = want.refreshRate;
  if (!SDL_GetClosestDisplayMode(0, &w, &m)) return false;
  *got = FromSdl(m);
  return true;
}

int DisplayIndex(Handle h) {
  SDL_Window* w = Find(h);
  return w ? SDL_GetWindowDisplayIndex(w) : -1;
}

bool ClipboardHasText() { return SDL_HasClipboardText() == SDL_TRUE; }

std::string ClipboardGetText() {
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

bool ClipboardSetText(const std::string& utf8) { return SDL_SetClipboardText(utf8.c_str()) == 0; }

int DisplayRects(Rect* out, int max) {
  int hw = 0, hh = 0;
  if (max > 0 && HeadlessDisplay(&hw, &hh)) {
    out[0] = {0, 0, hw, hh};
    return 1;
  }
  const int n = SDL_GetNumVideoDisplays();
  int k = 0;
  for (int i = 0; i < n && k < max; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    out[k++] = {r.x, r.y, r.x + r.w, r.y + r.h};
  }
  return k;
}

bool DisplayDpi(float* x, float* y) { return SDL_GetDisplayDPI(0, nullptr, x, y) == 0; }

}  // namespace

const Driver kSdlDriver = {
    "sdl", Init, Quit, Create, Destroy, Show, Raise, SetTitle, SetStyle, GetClientSize,
    GetPosition, SetPosSize, Minimize, Restore, IsMinimized, SetFullscreen, SetSizeLimits,
    SetFocus, HasFocus, Poll, Inject, GetCursorPos, SetCursorPos, CaptureMouse, SetCursor,
    ScreenSize, CurrentMode, ClosestMode, DisplayIndex, NumLockOn, ClipboardHasText, ClipboardGetText,
    ClipboardSetText, DisplayRects, DisplayDpi, SetIcon};

void* SdlWindowOf(Handle h) { return ActiveDriver() == &kSdlDriver ? Find(h) : nullptr; }

}  // namespace win::sys
