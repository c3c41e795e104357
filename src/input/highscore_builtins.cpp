// The high-score builtins: the runner's table of ten (files/highscore.h) filled, read and
// drawn, and the settings of a high-score window this platform never shows.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "files/highscore.h"
#include "gamedata/game_options.h"
#include "input/input.h"
#include "input/platform_internal.h"
#include "visual/text.h"

namespace {

// Connects the high-score script functions to the shared score table and to text drawing. Adding,
// clearing and reading go straight to the HighScore_* calls, while the settings functions store
// into the single g_window, which starts from the defaults below. The show functions and the one
// that adds the current score finish by clearing the input state. Positions in the table count
// from 1.
struct HighScoreWindow {
  int32_t background = -1;
  bool border = true;
  int32_t backgroundColour = 0xF0FBFF;
  int32_t newColour = 0x0000FF;
  int32_t otherColour = 0;
  std::string font = "Times New Roman";
  int32_t fontSize = 12;
  std::string caption = "Top Ten Players";
  std::string closingHint = "press <Escape> to close";
};
HighScoreWindow g_window;

}  // namespace

BUILTIN(F_HighscoreAdd) {
  const char* name = VXGS(arg, 0);
  HighScore_Add(name, VXGI32(arg, 1));
}
BUILTIN(F_HighscoreAddCurrent) {
  // Casting a double outside the int32 range is undefined behaviour, so the clamp has to come
  // before the cast: 3000000000 becomes 2147483647. The cast then drops the fraction, so 12.9 is
  // stored as 12.
  const double score = std::clamp(g_GameGlobals.score, double(INT32_MIN), double(INT32_MAX));
  HighScore_Add("DEFAULT", int32_t(score));
  IO_Clear();
}
BUILTIN(F_HighscoreClear) { HighScore_Clear(); }
BUILTIN(F_HighscoreName) {
  const char* name = HighScore_Name(VXGI32(arg, 0));
  RValue_SetString(&result, name);
}
BUILTIN(F_HighscoreValue) { RValue_SetReal(&result, HighScore_Value(VXGI32(arg, 0))); }

// Names from the left edge, scores ending at the right edge, ten rows in the current font,
// colour, alpha and alignment.
BUILTIN(F_DrawHighscore) {
  const int32_t x1 = VXGI32(arg, 0), y1 = VXGI32(arg, 1), x2 = VXGI32(arg, 2), y2 = VXGI32(arg, 3);
  const int32_t width = x2 - x1;
  // Integer division drops the remainder: y1 = 100 and y2 = 305 give a step of 20, so the tenth
  // row is drawn at 280. If y2 is less than y1 the step is negative and the rows run upwards.
  const int32_t row = (y2 - y1) / 10;
  int32_t y = y1;
  for (int position = 1; position <= kHighScoreEntries; ++position, y += row) {
    GR_Text_Draw(float(x1), float(y), HighScore_Name(position), -1, -1);
    char score[256];
    std::snprintf(score, sizeof score, "%d", HighScore_Value(position));
    // The width is measured with the same trailing arguments as the draw, so the two agree. x1 +
    // width is x2: with x2 = 250 and a score 40 wide, the text is placed at 210.
    GR_Text_Draw(float(x1 + width - GR_Text_Width(score, -1, -1)), float(y), score, -1, -1);
  }
}

BUILTIN(F_HighscoreShow) {
  VXGI32(arg, 0);
  IO_Clear();
}
BUILTIN(F_HighscoreShowExt) {
  VXGI32(arg, 0);
  g_window.background = VXGI32(arg, 1);
  g_window.border = VXGB(arg, 2);
  g_window.newColour = VXGI32(arg, 3);
  g_window.otherColour = VXGI32(arg, 4);
  g_window.font = VXGS(arg, 5);
  g_window.fontSize = VXGI32(arg, 6);
  IO_Clear();
}
BUILTIN(F_HighscoreSetBackground) { g_window.background = VXGI32(arg, 0); }
BUILTIN(F_HighscoreSetBorder) { g_window.border = VXGB(arg, 0); }
BUILTIN(F_HighscoreSetColors) {
  g_window.backgroundColour = VXGI32(arg, 0);
  g_window.newColour = VXGI32(arg, 1);
  g_window.otherColour = VXGI32(arg, 2);
}
BUILTIN(F_HighscoreSetFont) {
  g_window.font = VXGS(arg, 0);
  g_window.fontSize = VXGI32(arg, 1);
}
BUILTIN(F_HighscoreSetStrings) {
  g_window.caption = VXGS(arg, 0);
  // The middle string goes to the score table, not to g_window, so it does not depend on the
  // window settings.
  HighScore_SetEmptyName(VXGS(arg, 1));
  g_window.closingHint = VXGS(arg, 2);
}

// The last number is the argument count and has to cover the highest index the function reads:
// draw_highscore reads 0 to 3 and so takes 4.
void Platform_RegisterHighscoreRows() {
  Function_Add("highscore_show", F_HighscoreShow, 1);
  Function_Add("highscore_set_background", F_HighscoreSetBackground, 1);
  Function_Add("highscore_set_border", F_HighscoreSetBorder, 1);
  Function_Add("highscore_set_font", F_HighscoreSetFont, 3);
  Function_Add("highscore_set_strings", F_HighscoreSetStrings, 3);
  Function_Add("highscore_set_colors", F_HighscoreSetColors, 3);
  Function_Add("highscore_show_ext", F_HighscoreShowExt, 7);
  Function_Add("highscore_clear", F_HighscoreClear, 0);
  Function_Add("highscore_add", F_HighscoreAdd, 2);
  Function_Add("highscore_add_current", F_HighscoreAddCurrent, 0);
  Function_Add("highscore_value", F_HighscoreValue, 1);
  Function_Add("highscore_name", F_HighscoreName, 1);
  Function_Add("draw_highscore", F_DrawHighscore, 4);
}
