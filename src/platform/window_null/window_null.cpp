// The null window driver: no video device at all. Windows are plain records with a size
// and a position; input only arrives through the layer's Inject* calls.
#include <unordered_map>

#include "platform/window_sys.h"

namespace win::sys {
namespace {

struct NullWindow { int x = 0, y = 0, w = 0, h = 0; bool minimized = false, focus = false; int minW = 0, minH = 0, maxW = 0, maxH = 0; };
// The null driver's state (main thread).
struct NullDriverState {
  std::unordered_map<Handle, NullWindow>* windows = nullptr;  // from Init to Quit; else null
  int cursorX = 0, cursorY = 0;  // the pointer's screen position (SetCursorPos)
};
NullDriverState g_Null;
constexpr int kScreenW = 1920, kScreenH = 1080;

NullWindow* Find(Handle h) {
  if (!g_Null.windows) return nullptr;
  auto it = g_Null.windows->find(h);
  return it == g_Null.windows->end() ? nullptr : &it->second;
}

bool Init(std::string*) { g_Null.windows = new std::unordered_map<Handle, NullWindow>; return true; }
void Quit() { delete g_Null.windows; g_Null.windows = nullptr; }

bool Create(Handle h, const WindowDesc& d, int cw, int ch) {
  (*g_Null.windows)[h] = NullWindow{d.x, d.y, cw, ch};
  return true;
}
void Destroy(Handle h) { if (g_Null.windows) g_Null.windows->erase(h); }

bool GetClientSize(Handle h, int* w, int* ht) {
  NullWindow* n = Find(h);
  if (!n) return false;
  *w = n->w;
  *ht = n->h;
  return true;
}
bool GetPosition(Handle h, int* x, int* y) {
  NullWindow* n = Find(h);
  if (!n) return false;
  *x = n->x;
  *y = n->y;
  return true;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (hi > 0 && v > hi ? hi : v); }

// A size change is reported like a real window's, so the procedure sees WM_SIZE.
void SetPosSize(Handle h, int x, int y, int w, int ht) {
  NullWindow* n = Find(h);
  if (!n) return;
  n->x = x;
  n->y = y;
  w = Clamp(w, n->minW > 0 ? n->minW : 1, n->maxW);
  ht = Clamp(ht, n->minH > 0 ? n->minH : 1, n->maxH);
  if (w == n->w && ht == n->h) return;
  n->w = w;
  n->h = ht;
  Event e;
  e.kind = EventKind::Resized;
  e.window = h;
  e.x = w;
  e.y = ht;
  QueueEvent(e);
}

void Minimize(Handle h) { if (NullWindow* n = Find(h)) n->minimized = true; }
void Restore(Handle h) { if (NullWindow* n = Find(h)) n->minimized = false; }
bool IsMinimized(Handle h) { NullWindow* n = Find(h); return n && n->minimized; }
bool SetFullscreen(Handle h, bool, const DisplayMode*) { return Find(h) != nullptr; }
void SetSizeLimits(Handle h, int minW, int minH, int maxW, int maxH) {
  if (NullWindow* n = Find(h)) { n->minW = minW; n->minH = minH; n->maxW = maxW; n->maxH = maxH; }
}
void SetFocus(Handle h) { if (NullWindow* n = Find(h)) n->focus = true; }
bool HasFocus(Handle h) { NullWindow* n = Find(h); return n && n->focus; }

void Inject(const Event& e) {
  // Injected sizes and focus change the record first, as a device would have.
  if (NullWindow* n = Find(e.window)) {
    if (e.kind == EventKind::Resized) { n->w = e.x; n->h = e.y; }
    if (e.kind == EventKind::FocusGained) n->focus = true;
    if (e.kind == EventKind::FocusLost) n->focus = false;
  }
  QueueEvent(e);
}

void GetCursorPos(int* x, int* y) { *x = g_Null.cursorX; *y = g_Null.cursorY; }
void SetCursorPos(int x, int y) { g_Null.cursorX = x; g_Null.cursorY = y; }
void ScreenSize(int* w, int* h) { *w = kScreenW; *h = kScreenH; }
bool CurrentMode(DisplayMode* m) { *m = DisplayMode{kScreenW, kScreenH, 32, 60}; return true; }
bool ClosestMode(const DisplayMode&, DisplayMode* got) { return CurrentMode(got); }
int DisplayIndex(Handle h) { return Find(h) ? 0 : -1; }

}  // namespace

const Driver kNullDriver = {
    "null", Init, Quit, Create, Destroy, nullptr, nullptr, nullptr, nullptr, GetClientSize,
    GetPosition, SetPosSize, Minimize, Restore, IsMinimized, SetFullscreen, SetSizeLimits,
    SetFocus, HasFocus, nullptr, Inject, GetCursorPos, SetCursorPos, nullptr, nullptr,
    ScreenSize, CurrentMode, ClosestMode, DisplayIndex, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr};

}  // namespace win::sys
