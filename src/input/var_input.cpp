// Builtin variables of input, time and display: mouse and keyboard state, the cursor
// sprite, frame rates and frame time, the wall clock, and a few display facts.
#include <ctime>
#include <string>

#include "core/builtins.h"
#include "gfx/debug_overlay.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "data/date_time.h"
#include "data/utf8.h"
#include "gfx/gr_device.h"
#include "gfx/surface.h"
#include "input/input.h"
#include "input/input_events.h"
#include "gamedata/game_options.h"
#include "scene/var_internal.h"
#include "visual/font.h"

namespace {

// Builtin variables are served one getter or setter at a time, with no state kept here: a getter
// asks the input layer or a global for the current value and writes it into result, and a setter
// converts value and hands it on. Numbers leave through Real, calendar fields through Clock, and
// the last typed character through AppendUtf8. The functions return true even when a setter drops
// an unsuitable value, so such an assignment has no effect and raises no failure here.
bool Real(RValue* result, double d) {
  RValue_SetReal(result, d);
  return true;
}

void AppendUtf8(std::string& out, uint32_t c) {
  // Surrogates and values past 0x10FFFF have no UTF-8 form; U+FFFD takes their place and comes out
  // as the three bytes EF BF BD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes carry 5 + 6 bits: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Four bytes carry 3 + 6 + 6 + 6 bits: U+1F600 becomes F0 9F 98 80.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The field is an unchecked index into v, so callers must stay within 0 to 6.
bool Clock(RValue* result, int field) {
  const std::tm* t = Date_CurrentTime();
  if (!t) return Real(result, 0.0);
  // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 reads as 2024
  // and 1. The weekday stays as it is, 0 for Sunday.
  const int v[7] = {t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_wday, t->tm_hour, t->tm_min, t->tm_sec};
  return Real(result, v[field]);
}

}  // namespace

// ---- mouse and keyboard ---------------------------------------------------------------------------
VAR_GETTER(MouseX) { return Real(result, Mouse_GetRoomX(0)); }
VAR_GETTER(MouseY) { return Real(result, Mouse_GetRoomY(0)); }
VAR_GETTER(MouseButton) { return Real(result, IO_MouseButton(0)); }
VAR_SETTER(MouseButton) {
  const int32_t b = BuiltinVar_Int(value);
  // Only 1 to 3 are taken; 0 is dropped too, so an assignment cannot clear the button.
  if (b >= 1 && b <= 3) IO_SetMouseButton(b, 0);
  return true;
}
VAR_GETTER(MouseLastbutton) { return Real(result, IO_GetLastMouseButton(0)); }
VAR_SETTER(MouseLastbutton) {
  const int32_t b = BuiltinVar_Int(value);
  if (b >= 1 && b <= 3) IO_SetLastMouseButton(b, 0);
  return true;
}
VAR_GETTER(KeyboardKey) { return Real(result, IO_GetCurrentKey()); }
VAR_SETTER(KeyboardKey) {
  const int32_t k = BuiltinVar_Int(value);
  // Unlike the mouse buttons, 0 is accepted here, so game code can clear the current key.
  if (k >= 0 && k <= 255) IO_SetCurrentKey(k);
  return true;
}
VAR_GETTER(KeyboardLastkey) { return Real(result, IO_GetLastKey()); }
VAR_SETTER(KeyboardLastkey) {
  IO_SetLastKey(BuiltinVar_Int(value));
  return true;
}
VAR_GETTER(KeyboardLastchar) {
  std::string text;
  // A code of 0 means there is no character and leaves the text empty, instead of appending a NUL
  // byte.
  if (const uint32_t c = IO_GetLastChar()) AppendUtf8(text, c);
  RValue_SetString(result, text.c_str());
  return true;
}
// The first character of the text (a whole code point) becomes the last character; an
// empty text gives 0.
VAR_SETTER(KeyboardLastchar) {
  // A number is not converted to text; the last character simply stays unchanged.
  if (value->Kind() != VALUE_STRING) return true;
  const char* text = RValue_GetCString(value);
  IO_SetLastCharCode(text && *text ? static_cast<uint32_t>(Utf8_ReadChar(&text)) : 0);
  return true;
}
VAR_GETTER(KeyboardString) {
  RValue_SetString(result, IO_GetKeyboardString());
  return true;
}
VAR_SETTER(KeyboardString) {
  // Anything but a string is passed on as null.
  IO_SetKeyboardString(value->Kind() == VALUE_STRING ? RValue_GetCString(value) : nullptr);
  return true;
}
VAR_GETTER(CursorSprite) { return Real(result, g_GameGlobals.cursorSprite); }
VAR_SETTER(CursorSprite) {
  g_GameGlobals.cursorSprite = BuiltinVar_Int(value);
  return true;
}

// ---- frame rate and time -----------------------------------------------------------------------------
VAR_GETTER(Fps) { return Real(result, g_FrameTiming.fps); }
// The debug overlay's measured rate: 10^6 / the last frame's length.
VAR_GETTER(FpsReal) { return Real(result, DebugOverlay_FrameRate()); }
VAR_GETTER(DeltaTime) { return Real(result, static_cast<double>(g_Frame.frameDelta)); }
VAR_GETTER(CurrentTime) { return Real(result, static_cast<double>(Timing_Time() / 1000)); }
// The numbers passed to Clock are positions in its array, so the two must change together. Every
// calendar variable makes its own time request, and nothing here ties two reads to the same
// second.
VAR_GETTER(CurrentYear) { return Clock(result, 0); }
VAR_GETTER(CurrentMonth) { return Clock(result, 1); }
VAR_GETTER(CurrentDay) { return Clock(result, 2); }
VAR_GETTER(CurrentWeekday) { return Clock(result, 3); }
VAR_GETTER(CurrentHour) { return Clock(result, 4); }
VAR_GETTER(CurrentMinute) { return Clock(result, 5); }
VAR_GETTER(CurrentSecond) { return Clock(result, 6); }

// ---- display -------------------------------------------------------------------------------------------
VAR_GETTER(DisplayAa) { return Real(result, g_GRDisplay.multisampleSupport & 0x1Eu); }
VAR_GETTER(WebglEnabled) { return Real(result, 1.0); }
VAR_GETTER(ApplicationSurface) { return Real(result, g_Surfaces.applicationSurface); }
VAR_GETTER(FontTexturePageSize) { return Real(result, g_Visual.fontTexturePageSize); }
VAR_SETTER(FontTexturePageSize) {
  // The setter's value is read as if it were argument 0 of a builtin's argument list.
  g_Visual.fontTexturePageSize = VXGI32(value, 0);
  return true;
}
