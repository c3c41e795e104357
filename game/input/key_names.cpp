// How the key-map menu shows a binding: the picture of the key (a frame of the key-cap
// sprites) or, where there is none, the key's name on a blank cap. Key codes are the
// Windows virtual-key codes; pad codes (0 down to -23) are numbered as the pad's buttons.
// The names keep the spaces after "-" and "/" where the menu's 40-pixel line breaks them.
#include <cmath>
#include <string>

#include "game_input.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

struct Named {
  int32_t code;
  const char* name;
};

// F1 .. F32 (112 .. 143) are made by rule.
constexpr Named kNames[] = {
    {0, "ERROR"}, {3, "Break"}, {8, "Backspace"}, {9, "Tab"}, {12, "Clear"}, {13, "Enter"}, {16, "Shift"},
    {17, "Ctrl"}, {18, "Alt"}, {19, "Pause/ Break"}, {20, "CAPS"}, {21, "Hangul"}, {25, "Hanja"}, {27, "Esc"},
    {28, "Conver- sion"}, {29, "Non-con- version"}, {32, "Space"}, {33, "Page Up"}, {34, "Page Down"},
    {35, "End"}, {36, "Home"}, {37, "Left"}, {38, "Up"}, {39, "Right"}, {40, "Down"}, {41, "Select"},
    {42, "Print"}, {43, "Execute"}, {44, "Print Screen"}, {45, "Insert"}, {46, "Delete"}, {47, "Help"},
    {91, "Command"}, {93, "Right Window Key"}, {94, "Right Command"}, {95, "Sleep"},
    {96, "Num- pad 0"}, {97, "Num- pad 1"}, {98, "Num- pad 2"}, {99, "Num- pad 3"}, {100, "Num- pad 4"},
    {101, "Num- pad 5"}, {102, "Num- pad 6"}, {103, "Num- pad 7"}, {104, "Num- pad 8"}, {105, "Num- pad 9"},
    {106, "Num- pad *"}, {107, "Num- pad +"}, {109, "Num- pad -"}, {110, "Num- pad ."}, {111, "Num- pad /"},
    {144, "Num Lock"}, {145, "Scroll Lock"},
    {160, "Shift (Left)"}, {161, "Shift (Right)"}, {162, "Ctrl (Left)"}, {163, "Ctrl (Right)"},
    {164, "Alt (Left)"}, {165, "Alt (Right)"}, {166, "Page Backward"}, {167, "Page Foward"}, {168, "Refresh"},
    {169, "Closing Paren"}, {170, "*"}, {171, "~ + *"}, {172, "Home key"}, {173, "Audio Mute"},
    {174, "Volume Decrease"}, {175, "Volume Increase"}, {176, "Audio Next"}, {177, "Audio Previous"},
    {178, "Audio Stop"}, {179, "Audio Play"}, {180, "Email"},
    {186, ";"}, {187, "="}, {188, ","}, {189, "-"}, {190, "."}, {191, "/"}, {192, "`"},
    {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"}, {223, "` (AZERTY)"},
    {225, "Alt GR"}, {226, "\\ (left)"}, {233, "XF86 Forward"}, {234, "XF86 Back"}, {235, "Non-con- version JP"},
    {240, "Alphanumeric"}, {242, "Hiragana/ Katakana"}, {243, "Half/full width"}, {244, "Kanji"},
};

struct Icon {
  int32_t code, sprite;
};

// Special keys with a key-cap sprite of their own (frame 0). F1 .. F12 are made by rule.
constexpr Icon kIcons[] = {
    {8, Spr::KeyBackspace}, {9, Spr::KeyTab}, {13, Spr::KeyEnter}, {16, Spr::KeyShift}, {17, Spr::KeyCtrl},
    {18, Spr::KeyAlt}, {20, Spr::KeyCaps}, {27, Spr::KeyEscape}, {32, Spr::KeySpace}, {33, Spr::KeyPageup},
    {34, Spr::KeyPagedown}, {35, Spr::KeyEnd}, {36, Spr::KeyHome}, {37, Spr::KeyLeft}, {38, Spr::KeyUp},
    {39, Spr::KeyRight}, {40, Spr::KeyDown}, {45, Spr::KeyInsert}, {46, Spr::KeyDelete}, {91, Spr::KeyCommand},
    {106, Spr::KeyNumtimes}, {107, Spr::KeyNumplus}, {144, Spr::KeyNumlock}, {160, Spr::KeyShiftLeft},
    {161, Spr::KeyShiftRight}, {162, Spr::KeyCtrlLeft}, {163, Spr::KeyCtrlRight}, {164, Spr::KeyAltLeft},
    {165, Spr::KeyAltRight}, {186, Spr::KeySemicolon}, {188, Spr::KeyComma}, {190, Spr::KeyPeriod},
    {219, Spr::KeyBracketOpen}, {221, Spr::KeyBracketClose},
};

}  // namespace

std::string input::KeyName(double c) {
  GAME_FUNCTION_AS(twl_Script_key_to_string);
  if (ge(c, 48) && le(c, 90)) return std::string(1, char(int32_t(c)));
  if (lt(c, -4)) return text(join(std::fabs(c) - 4));
  if (ge(c, 112) && le(c, 143)) return text(join("F", c - 111));
  for (const Named& n : kNames)
    if (eq(c, n.code)) return n.name;
  return text(join("#", c));
}
// (code)
RValue& twl_Script_key_to_string(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, Value(input::KeyName(arg.Real(0))));
}

input::KeySprite input::KeyIcon(double c) {
  GAME_FUNCTION_AS(twl_Script_key_to_icon);
  if (ge(c, 48) && le(c, 57)) return {Spr::KeyDigits, c - 48};
  if (ge(c, 65) && le(c, 90)) return {Spr::KeyLetters, c - 64};
  if (ge(c, 112) && le(c, 123)) return {int32_t(Spr::KeyF1 + (c - 112)), 0};
  for (const Icon& i : kIcons)
    if (eq(c, i.code)) return {i.sprite, 0};
  return {noone, 0};
}
// (code): [sprite, frame]
RValue& twl_Script_key_to_icon(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const input::KeySprite icon = input::KeyIcon(arg.Real(0));
  return ret(result, array_of(icon.sprite, icon.frame));
}
