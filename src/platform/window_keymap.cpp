// Keys by USB HID usage id (the numbering SDL's scancodes use) to Windows virtual-key
// codes, the codes the input layer and the games' key constants are written against.
#include "platform/window.h"

namespace win {
namespace {

struct KeyMap {
  unsigned char vk[256] = {};
  bool extended[256] = {};
  constexpr KeyMap() {
    for (int i = 0; i < 26; ++i) vk[4 + i] = static_cast<unsigned char>('A' + i);
    for (int i = 0; i < 9; ++i) vk[30 + i] = static_cast<unsigned char>('1' + i);
    vk[39] = '0';
    vk[40] = 13;  vk[41] = 27;  vk[42] = 8;   vk[43] = 9;   vk[44] = 32;
    vk[45] = 189; vk[46] = 187; vk[47] = 219; vk[48] = 221; vk[49] = 220; vk[50] = 220;
    vk[51] = 186; vk[52] = 222; vk[53] = 192; vk[54] = 188; vk[55] = 190; vk[56] = 191;
    vk[57] = 20;
    for (int i = 0; i < 12; ++i) vk[58 + i] = static_cast<unsigned char>(112 + i);   // F1-F12
    vk[70] = 44;  vk[71] = 145; vk[72] = 19;  vk[73] = 45;  vk[74] = 36;  vk[75] = 33;
    vk[76] = 46;  vk[77] = 35;  vk[78] = 34;  vk[79] = 39;  vk[80] = 37;  vk[81] = 40;
    vk[82] = 38;  vk[83] = 144; vk[84] = 111; vk[85] = 106; vk[86] = 109; vk[87] = 107;
    vk[88] = 13;
    for (int i = 0; i < 9; ++i) vk[89 + i] = static_cast<unsigned char>(97 + i);     // keypad 1-9
    vk[98] = 96;  vk[99] = 110; vk[100] = 226; vk[101] = 93;
    for (int i = 0; i < 12; ++i) vk[104 + i] = static_cast<unsigned char>(124 + i);  // F13-F24
    vk[224] = 162; vk[225] = 160; vk[226] = 164; vk[227] = 91;
    vk[228] = 163; vk[229] = 161; vk[230] = 165; vk[231] = 92;
    // Keys of the extended set: Windows marks them with bit 24 of the key messages.
    for (int sc : {70, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 88, 101, 227, 228, 230, 231})
      extended[sc] = true;
  }
};
constexpr KeyMap kMap;

}  // namespace

int VirtualKeyFromScancode(int scancode) {
  return scancode >= 0 && scancode < 256 ? kMap.vk[scancode] : 0;
}

bool IsExtendedScancode(int scancode) {
  return scancode >= 0 && scancode < 256 && kMap.extended[scancode];
}

}  // namespace win
