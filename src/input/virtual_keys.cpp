// Virtual keys: the pool's entries, the frame's hit test, the overlay and the builtins.
// See virtual_keys.h.
#include "input/virtual_keys.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins.h"
#include "core/constant.h"
#include "core/error.h"
#include "core/ini_text.h"
#include "core/rvalue.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_device.h"
#include "gfx/matrix.h"
#include "input/input_record.h"
#include "scene/draw_room.h"

namespace {

// Virtual keys live in a pool owned by the input state, and an entry's flags word decides its
// fate: 0 means free, kInUse lets it be hit and kVisible lets it be drawn. Builtins and the ini
// loader claim a free entry and fill in its rectangle and target. Each update turns the pointers
// that are down into a bit mask of hit entries and compares it with the mask kept in g_Input from
// the previous update, which yields pressed, held and released. Drawing only reads the pool, and
// borrows the render matrices while it does so.
constexpr uint16_t kInUse = 1, kVisible = 2;
// The mask is a uint32_t, so a higher limit needs a wider mask; shifting by 32 or more would be
// undefined.
constexpr int kHittable = 32;  // one bit each in the hit mask
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kDepth = 0.5f;

// The one bounds check for the pool: a missing pool and the -1 of a failed search both give null.
// Whether the entry is in use is left to the caller.
VirtualKeyEntry* Entry(int32_t index) {
  return IO_VirtualKeys() && index >= 0 && index < IO_VirtualKeyCount() ? &IO_VirtualKeys()[index] : nullptr;
}

// "VK_..." names a key constant (its low byte), "MB_..." drives no key, anything else is
// the code of its first character unless that is blank.
int32_t KeyOfText(const char* text) {
  if (std::strncmp(text, "VK_", 3) == 0) {
    const RValue* v = Code_Constant_Find(text);
    return v ? int32_t(RValue_ToReal(v)) & 0xFF : 0;
  }
  if (std::strncmp(text, "MB_", 3) == 0) return 0;
  // Going through unsigned char keeps bytes from 0x80 up positive. Case is not folded: "A" gives
  // 65 and "a" gives 97.
  const unsigned char c = static_cast<unsigned char>(text[0]);
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' ? 0 : c;
}

int32_t ButtonOfText(const char* text) {
  if (std::strncmp(text, "MB_", 3) != 0) return 0;
  const RValue* v = Code_Constant_Find(text);
  return v ? int32_t(RValue_ToReal(v)) : 0;
}

// A handle from game code as the entry it names; null, after the runtime error, for a
// handle outside the pool.
VirtualKeyEntry* EntryOfHandle(RValue* arg) {
  // Handles are one above the index, so handle 1 names entry 0, and 0 or the -1 of a failed add
  // falls outside the pool.
  VirtualKeyEntry* e = Entry(VXGI32(arg, 0) - 1);
  if (!e) Error_Report("Illegal virtual key handle", false);
  return e;
}

// ---- builtins ------------------------------------------------------------------------------
BUILTIN(F_VirtualKeyAdd) {
  const int32_t x = VXGI32(arg, 0), y = VXGI32(arg, 1), w = VXGI32(arg, 2), h = VXGI32(arg, 3);
  const int32_t key = VXGI32(arg, 4);
  const int32_t index = VirtualKey_FindFree();
  VirtualKeyEntry* e = Entry(index);
  if (!e) {
    RValue_SetReal(&result, -1);
    return;
  }
  e->left = x;
  e->top = y;
  e->width = w;
  e->height = h;
  // The right and bottom edges are exclusive: x 10 with width 20 gives right 30, and the hit test
  // accepts 10 to 29.
  e->right = x + w;
  e->bottom = y + h;
  e->key = key;
  e->u = e->v = e->button = 0;
  // Assigning instead of OR-ing drops any old visible bit, so a new key can be hit at once but is
  // not drawn until shown.
  e->flags = kInUse;
  RValue_SetReal(&result, double(e->slot) + 1);
}

BUILTIN(F_VirtualKeyDelete) {
  if (VirtualKeyEntry* e = EntryOfHandle(arg)) e->flags = 0;
}

BUILTIN(F_VirtualKeyShow) {
  if (VirtualKeyEntry* e = EntryOfHandle(arg)) e->flags |= kVisible;
}

BUILTIN(F_VirtualKeyHide) {
  // Only the visible bit goes; a hidden key still reacts to pointers.
  if (VirtualKeyEntry* e = EntryOfHandle(arg)) e->flags &= uint16_t(~kVisible);
}

}  // namespace

// The search reserves nothing: until the caller sets the entry's flags, the next call returns the
// same index.
int32_t VirtualKey_FindFree() {
  for (int32_t i = 0; i < IO_VirtualKeyCount(); ++i)
    if (IO_VirtualKeys()[i].flags == 0) return i;
  return -1;
}

void VirtualKey_Free(int32_t index) {
  if (VirtualKeyEntry* e = Entry(index)) e->flags = 0;
}

void VirtualKey_FreeAll() {
  // Buttons loaded from the ini go as well, since the pool does not record where an entry came
  // from.
  for (int32_t i = 0; i < IO_VirtualKeyCount(); ++i) IO_VirtualKeys()[i].flags = 0;
}

// Bits left from an old pool would make a fresh touch on the same index look held instead of newly
// pressed.
void VirtualKey_Reset() { g_Input.virtualKeyHits = 0; }

void VirtualKey_LoadIni(const IniText& ini) {
  const int count = ini.ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
  if (const char* texture = ini.ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr))
    g_Input.virtualKeyTexture = texture;
  for (int n = 0; n < count; ++n) {
    VirtualKeyEntry* e = Entry(VirtualKey_FindFree());
    // With the pool full, the remaining buttons are skipped one by one without an error.
    if (!e) continue;
    char section[32];
    // Sections count from 0. The longest name, 10 letters plus 10 digits and the NUL, needs 21 of
    // the 32 bytes.
    std::snprintf(section, sizeof section, "IO_BUTTON_%d", n);
    e->left = ini.ReadInt(section, "X", 0);
    e->top = ini.ReadInt(section, "Y", 0);
    e->width = ini.ReadInt(section, "W", 0);
    e->height = ini.ReadInt(section, "H", 0);
    e->u = ini.ReadInt(section, "U", 0);
    e->v = ini.ReadInt(section, "V", 0);
    e->right = e->left + e->width;
    e->bottom = e->top + e->height;
    e->key = KeyOfText(ini.ReadString(section, "KEY", ""));
    e->button = ButtonOfText(ini.ReadString(section, "BUTTON", ""));
    e->flags = kInUse;
  }
}

void VirtualKey_Update() {
  VirtualKeyEntry* pool = IO_VirtualKeys();
  if (!pool) return;
  float m[16];
  Render_GetWindowToGUI(m);
  const int32_t entries = IO_VirtualKeyCount();
  uint32_t hits = 0;
  PointerState* pointers = IO_PointerSnapshot();
  for (int p = 0; p < IO_POINTER_COUNT; ++p) {
    PointerState& ptr = pointers[p];
    if (!(ptr.flags & POINTER_DOWN)) continue;
    const float x = float(ptr.x), y = float(ptr.y);
    // Elements 12 and 13 are the translation. With scale 0.5 and offset -10, x 101 gives 40.5,
    // which the cast cuts to 40.
    const int32_t gx = int32_t(m[0] * x + m[4] * y + m[12]), gy = int32_t(m[1] * x + m[5] * y + m[13]);
    for (int32_t i = 0; i < entries && i < kHittable; ++i) {
      const VirtualKeyEntry& e = pool[i];
      // There is no early exit, so one pointer hits every overlapping key, while several pointers
      // on one key still set a single bit.
      if ((e.flags & kInUse) && gx >= e.left && gx < e.right && gy >= e.top && gy < e.bottom) hits |= 1u << i;
    }
    // A pointer that was down is cleared in the snapshot whether or not it hit a key.
    ptr.flags = 0;
  }
  // Example: previous 011 and hits 110 give changed 101, so entry 0 is released, entry 1 held and
  // entry 2 pressed.
  const uint32_t changed = hits ^ g_Input.virtualKeyHits;
  for (int32_t i = 0; i < entries && i < kHittable; ++i) {
    const VirtualKeyEntry& e = pool[i];
    if (!(e.flags & kInUse)) continue;
    const bool now = (hits >> i) & 1, ch = (changed >> i) & 1;
    // Keys and buttons outside what the input state has drive nothing.
    if (e.key != 0) IO_AddKeyFlags(e.key, now && ch, now && !ch, !now && ch);
    else IO_AddButtonFlags(e.button, 0, now && ch, now && !ch, !now && ch);
  }
  g_Input.virtualKeyHits = hits;
}

void VirtualKey_DrawAll() {
  VirtualKeyEntry* pool = IO_VirtualKeys();
  if (!pool) return;
  int visible = 0;
  // The count sizes the vertex allocation below, so both loops must test the same flag.
  for (int32_t i = 0; i < IO_VirtualKeyCount(); ++i)
    if (pool[i].flags & kVisible) ++visible;
  if (visible == 0) return;

  // Window pixels, the overlay's space: the letterbox offsets and the GUI size map the
  // GUI rectangles onto the window.
  const float winW = float(GR_Window_GetWidth()), winH = float(GR_Window_GetHeight());
  int32_t rect[4];
  AppSurface_GetWindowRect(rect);
  const float ox = float(rect[0]), oy = float(rect[1]);
  // Without a GUI size the window's own size stands in.
  const float guiW = g_Render.guiWidth > 0 ? float(g_Render.guiWidth) : winW;
  const float guiH = g_Render.guiHeight > 0 ? float(g_Render.guiHeight) : winH;
  if (guiW <= 0 || guiH <= 0) return;

  Matrix saved[3];
  // The matrix constants double as indices into saved, so they must stay within 0 to 2.
  for (int k : {MATRIX_VIEW, MATRIX_PROJECTION, MATRIX_WORLD}) GR_GetMatrix(k, &saved[k]);
  Matrix world, view, projection;
  Matrix_SetIdentity(&world);
  // The view moves the window's centre to the origin and pushes depth 0.5 to 16000.5, between the
  // planes at 1 and 32000. The negative height in the projection makes y grow downwards.
  Matrix_SetTranslation(&view, -winW * 0.5f, -winH * 0.5f, 16000.0f);
  Matrix_BuildOrtho(&projection, winW, -winH, 1.0f, 32000.0f);
  GR_SetMatrices(&world, &view, &projection);

  auto* v = static_cast<GRVertexTextured*>(GR_Batch_Alloc(PR_TRIANGLELIST, nullptr, sizeof(GRVertexTextured), 6 * visible));
  if (v) {
    // Capturing v by reference lets each call advance the write position.
    auto put = [&v](float x, float y) { *v++ = GRVertexTextured{0.0f, 0.0f, kWhite, x, y, kDepth}; };
    for (int32_t i = 0; i < IO_VirtualKeyCount(); ++i) {
      const VirtualKeyEntry& e = pool[i];
      if (!(e.flags & kVisible)) continue;
      // The bars are taken as equal on both sides: with a window 1000 wide, offset 100 and GUI
      // width 400, left 200 lands at 200 / 400 * 800 + 100 = 500.
      const float x1 = float(e.left) / guiW * (winW - 2 * ox) + ox, y1 = float(e.top) / guiH * (winH - 2 * oy) + oy;
      const float x2 = float(e.right) / guiW * (winW - 2 * ox) + ox, y2 = float(e.bottom) / guiH * (winH - 2 * oy) + oy;
      put(x1, y1);
      put(x2, y1);
      put(x2, y2);
      put(x2, y2);
      put(x1, y2);
      put(x1, y1);
    }
  }
  // The rectangles must be flushed while the pixel matrices are still set, before the saved ones
  // return.
  GR_Batch_Flush();
  GR_SetMatrices(&saved[MATRIX_WORLD], &saved[MATRIX_VIEW], &saved[MATRIX_PROJECTION]);
}

// Both name families share the same functions and pool, so a handle from one works with the other.
void Input_RegisterVirtualKeyFunctions() {
  Function_Add("Vexa_AddVirtualKey", F_VirtualKeyAdd, 5);
  Function_Add("Vexa_DeleteVirtualKey", F_VirtualKeyDelete, 1);
  Function_Add("Vexa_ShowVirtualKey", F_VirtualKeyShow, 1);
  Function_Add("Vexa_HideVirtualKey", F_VirtualKeyHide, 1);
  Function_Add("virtual_key_add", F_VirtualKeyAdd, 5);
  Function_Add("virtual_key_delete", F_VirtualKeyDelete, 1);
  Function_Add("virtual_key_show", F_VirtualKeyShow, 1);
  Function_Add("virtual_key_hide", F_VirtualKeyHide, 1);
}
