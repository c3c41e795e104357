// Action builtins: drawing, the score, lives and health with their captions, the window,
// messages, videos and web pages. Drawing actions draw at once with the current draw
// state; they belong in Draw events.
#include <string>

#include "core/event_types.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "data/string_ops.h"
#include "draw/draw_state.h"
#include "ext/action_internal.h"
#include "files/highscore.h"
#include "gamedata/game_options.h"
#include "input/input.h"
#include "input/input_services.h"
#include "platform/dialogs.h"
#include "platform/os_info.h"
#include "scene/current_room.h"
#include "scene/event.h"
#include "scene/instance_commands.h"
#include "scene/particle.h"
#include "scene/scene_services.h"
#include "scene/var_builtin.h"
#include "visual/background.h"
#include "visual/sprite.h"
#include "visual/text.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// The health bar's colour list (blue in the high byte).
constexpr uint32_t kBarColours[16] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x008000,
                                      0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF, 0x00FF00,
                                      0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;
constexpr int32_t kHighscoreHalfBox = 100;

void DrawText(float x, float y, const std::string& text) { GR_Text_Draw(x, y, text.c_str(), -1, -1); }

// The caption (with '#' turned into line breaks) followed directly by the number.
void DrawCaptioned(CInstance* self, RValue* arg, double number) {
  // The number is cut towards zero, so 99.9 after the caption "Health: " gives "Health: 99".
  const std::string caption = Action_Text(&arg[2], true) + std::to_string(int32_t(number));
  DrawText(Action_X(self, VXGF(arg, 0)), Action_Y(self, VXGF(arg, 1)), caption);
}

// Corners of a rectangle, line or ellipse from arguments 0..3, moved when relative.
struct Box {
  float x1, y1, x2, y2;
};
// Both corners pass through the same shift, so a relative box keeps its size: (0, 0, 32, 16) for
// an instance at (100, 50) becomes (100, 50, 132, 66).
Box BoxOf(CInstance* self, RValue* arg) {
  return {Action_X(self, VXGF(arg, 0)), Action_Y(self, VXGF(arg, 1)), Action_X(self, VXGF(arg, 2)),
          Action_Y(self, VXGF(arg, 3))};
}

BUILTIN(F_ActionDrawSprite) {
  const int32_t sprite = VXGI32(arg, 0);
  if (!Sprite_Exists(sprite)) return Action_Message("Trying to draw a non-existing sprite.");
  float subimage = VXGF(arg, 3);
  // A negative subimage stands for the instance's current one, cut to a whole frame (2.7 gives 2),
  // or frame 0 without an instance.
  if (subimage < 0) subimage = self ? float(int32_t(self->imageIndex)) : 0.0f;
  Sprite_Get(sprite)->SpriteDraw(subimage, Action_X(self, VXGF(arg, 1)), Action_Y(self, VXGF(arg, 2)), 1, 1, 0, kWhite,
                                 1);
}

BUILTIN(F_ActionDrawBackground) {
  const int32_t background = VXGI32(arg, 0);
  if (!Background_Exists(background)) return Action_Message("Trying to draw a non-existing background.");
  // One flag feeds both tiling arguments, so a background tiles in both directions or in neither.
  const bool tiled = VXGR(arg, 3) > 0;
  Background_Get(background)->DrawTiled(Action_X(self, VXGF(arg, 1)), Action_Y(self, VXGF(arg, 2)), 1, 1, tiled, tiled,
                                        0, 0, float(Room_Width()), float(Room_Height()), kWhite, 1);
}

BUILTIN(F_ActionDrawText) {
  DrawText(Action_X(self, VXGF(arg, 1)), Action_Y(self, VXGF(arg, 2)), Action_Text(&arg[0], true));
}

BUILTIN(F_ActionDrawTextTransformed) {
  // Held in a local so that the pointer from c_str() stays valid for the whole draw call.
  const std::string text = Action_Text(&arg[0], true);
  GR_Text_DrawTransformed(Action_X(self, VXGF(arg, 1)), Action_Y(self, VXGF(arg, 2)), text.c_str(), -1, -1,
                          VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5));
}

BUILTIN(F_ActionDrawRectangle) {
  const Box b = BoxOf(self, arg);
  GR_Draw_Rectangle(b.x1, b.y1, b.x2, b.y2, VXGR(arg, 4) > 0);
}

BUILTIN(F_ActionDrawGradientHor) {
  const Box b = BoxOf(self, arg);
  const uint32_t c1 = VXGU32(arg, 4), c2 = VXGU32(arg, 5);
  // The colours go round the corners from the top left, clockwise: c1 on both left corners and c2
  // on both right ones blend from left to right.
  GR_Draw_RectangleColour(b.x1, b.y1, b.x2, b.y2, c1, c2, c2, c1, false);
}

BUILTIN(F_ActionDrawGradientVert) {
  const Box b = BoxOf(self, arg);
  const uint32_t c1 = VXGU32(arg, 4), c2 = VXGU32(arg, 5);
  // Same corner order as the horizontal gradient; here c1 takes the two top corners and c2 the two
  // bottom ones.
  GR_Draw_RectangleColour(b.x1, b.y1, b.x2, b.y2, c1, c1, c2, c2, false);
}

BUILTIN(F_ActionDrawEllipse) {
  const Box b = BoxOf(self, arg);
  GR_Draw_Ellipse(b.x1, b.y1, b.x2, b.y2, VXGB(arg, 4));
}

BUILTIN(F_ActionDrawEllipseGradient) {
  const Box b = BoxOf(self, arg);
  GR_Draw_EllipseColour(b.x1, b.y1, b.x2, b.y2, VXGU32(arg, 4), VXGU32(arg, 5), false);
}

BUILTIN(F_ActionDrawLine) {
  const Box b = BoxOf(self, arg);
  GR_Draw_Line(b.x1, b.y1, b.x2, b.y2);
}

BUILTIN(F_ActionDrawArrow) {
  const Box b = BoxOf(self, arg);
  GR_Draw_Arrow(b.x1, b.y1, b.x2, b.y2, VXGF(arg, 4));
}

BUILTIN(F_ActionColour) { GR_Draw_SetColour(VXGI32(arg, 0)); }

BUILTIN(F_ActionFont) {
  // Both settings are draw state, so they also apply to text drawn after this action, including
  // the captions and scores of the other actions.
  GR_Text_SetFont(VXGI32(arg, 0));
  GR_Text_SetHAlign(VXGI32(arg, 1));
}

// 1 windowed, 2 full screen, anything else the other of the two.
BUILTIN(F_ActionFullscreen) {
  const int32_t mode = VXGI32(arg, 0);
  if (mode == 1 || mode == 2) return Action_CallBuiltin("window_set_fullscreen", self, {mode == 2 ? 1.0 : 0.0});
  RValue now;
  int32_t id = -1;
  // The query goes by name and accepts only ids below the script range, since the call that
  // follows is for builtins.
  if (Function_Find("window_get_fullscreen", &id) && id >= 0 && id < FUNCTION_ID_SCRIPT_BASE)
    Function_CallBuiltin(self, self, now, 0, id, nullptr);
  // Anything but a non-zero number counts as windowed, so the toggle then asks for full screen.
  const bool fullscreen = now.Kind() == VALUE_NUMBER && now.real != 0;
  RValue_Free(&now);
  Action_CallBuiltin("window_set_fullscreen", self, {fullscreen ? 0.0 : 1.0});
}

BUILTIN(F_ActionSnapshot) { Command_ScreenSave(VXGS(arg, 0)); }

// (kind, x, y, size, colour, below)
BUILTIN(F_ActionEffect) {
  // The last argument, below, comes first in the call; the rest keep their order.
  Effect_Create(VXGB(arg, 5), VXGI32(arg, 0), Action_X(self, VXGF(arg, 1)), Action_Y(self, VXGF(arg, 2)),
                VXGI32(arg, 3), VXGU32(arg, 4));
}

BUILTIN(F_ActionDrawVariable) {
  // The text belongs to this function and is freed after drawing. It doesn't pass through
  // Action_Text, so the '#' conversion requested for other drawn text is not requested here.
  char* text = RValue_ToCString(&arg[0]);
  DrawText(Action_X(self, VXGF(arg, 1)), Action_Y(self, VXGF(arg, 2)), text ? text : "");
  String_Free(text);
}

// With the relative flag the argument is added: 50 on a score of 100 gives 150, otherwise 50. The
// cast keeps the score whole.
BUILTIN(F_ActionSetScore) { g_GameGlobals.score = int32_t(Action_Add(VXGI32(arg, 0), g_GameGlobals.score)); }

BUILTIN(F_ActionDrawScore) { DrawCaptioned(self, arg, g_GameGlobals.score); }

// The high-score table in a 200 x 200 box at the room's middle.
BUILTIN(F_ActionHighscoreShow) {
  // Integer halves: a room 1025 wide has its middle at 512, so the box spans 412 to 612.
  const int32_t cx = Room_Width() / 2, cy = Room_Height() / 2;
  Action_CallBuiltin("draw_highscore", self,
                     {double(cx - kHighscoreHalfBox), double(cy - kHighscoreHalfBox), double(cx + kHighscoreHalfBox),
                      double(cy + kHighscoreHalfBox)});
}

BUILTIN(F_ActionHighscoreClear) { HighScore_Clear(); }

BUILTIN(F_ActionSetLife) {
  // Read before the store, because the event below depends on the change and not just on the new
  // value.
  const double before = g_GameGlobals.lives;
  g_GameGlobals.lives = int32_t(Action_Add(VXGI32(arg, 0), before));
  // Fires only on the way from at least 1 to 0 or less: 1 to 0 raises the event, a further loss
  // from 0 to -1 does not. The new value is already stored when the handlers run.
  if (before >= 1 && g_GameGlobals.lives <= 0) Event_PerformAll(EVENT_OTHER, kOtherNoMoreLives);
}

BUILTIN(F_ActionDrawLife) { DrawCaptioned(self, arg, g_GameGlobals.lives); }

BUILTIN(F_ActionDrawLifeImages) {
  const int32_t sprite = VXGI32(arg, 2);
  // A missing sprite draws nothing and shows no message, unlike in action_draw_sprite.
  if (!Sprite_Exists(sprite)) return;
  CSprite* s = Sprite_Get(sprite);
  const float x = Action_X(self, VXGF(arg, 0)), y = Action_Y(self, VXGF(arg, 1));
  // Images stand side by side, one sprite width apart: 3 lives at x 10 with a width of 16 give 10,
  // 26 and 42. With no lives or a negative count the loop doesn't run.
  for (int32_t i = 0; i < int32_t(g_GameGlobals.lives); ++i) s->SpriteDraw(0, x + float(i * s->width), y, 1, 1, 0, kWhite, 1);
}

BUILTIN(F_ActionSetHealth) {
  const double before = g_GameGlobals.health;
  // Health keeps its fraction, whereas score and lives are cut to whole numbers.
  g_GameGlobals.health = Action_Add(VXGR(arg, 0), before);
  // Raised only when health passes from above 0 to 0 or below, so 0.5 still counts as some health
  // and repeated damage at 0 stays silent.
  if (before > 0 && g_GameGlobals.health <= 0) Event_PerformAll(EVENT_OTHER, kOtherNoMoreHealth);
}

// (x1, y1, x2, y2, back colour, bar colour): indices into the colour list.
BUILTIN(F_ActionDrawHealth) {
  const Box b = BoxOf(self, arg);
  const int32_t back = VXGI32(arg, 4), bar = VXGI32(arg, 5);
  // Background indices start at 1, so 1 is the first list entry and 16 the last. 0 means no
  // background, which is passed on as back != 0 below; other values outside the list give black.
  const uint32_t backColour = back >= 1 && back <= 16 ? kBarColours[back - 1] : 0x000000;
  uint32_t low = 0x000000, mid = 0x000000, high = 0x000000;
  // Bar values 0 and 1 are blends, not list entries. With blue in the high byte, 0 runs from red
  // through yellow to green as health rises.
  if (bar == 0) {
    low = 0x0000FF, mid = 0x00FFFF, high = 0x00FF00;
  } else if (bar == 1) {
    // From black through grey to white.
    low = 0x000000, mid = 0x808080, high = 0xFFFFFF;
  } else if (bar >= 2 && bar <= 17) {
    // The two blends come first, so single colours are shifted by 2: bar 2 is list entry 0 and bar
    // 17 entry 15. Values outside 0..17 leave all three black.
    low = mid = high = kBarColours[bar - 2];
  }
  GR_Draw_Healthbar(b.x1, b.y1, b.x2, b.y2, float(g_GameGlobals.health), backColour, low, mid, high, 0, back != 0, true);
}

// The slot gives up its reference to the old caption and gets a new copy of the text. Passing
// false to Action_Text leaves out the '#' conversion requested for drawn captions.
void SetCaption(RefString** caption, const RValue* value) {
  *caption = RefString_Unref(*caption);
  *caption = RefString_InitCopy(Action_Text(value, false).c_str());
}

// (show score, its caption, show lives, its caption, show health, its caption)
BUILTIN(F_ActionSetCaption) {
  // Set on each call, even if the new settings equal the old ones.
  g_BuiltinVars.captionChanged = true;
  g_GameGlobals.showScore = VXGB(arg, 0);
  SetCaption(&g_GameGlobals.captionScore, &arg[1]);
  g_GameGlobals.showLives = VXGB(arg, 2);
  SetCaption(&g_GameGlobals.captionLives, &arg[3]);
  g_GameGlobals.showHealth = VXGB(arg, 4);
  SetCaption(&g_GameGlobals.captionHealth, &arg[5]);
}

BUILTIN(F_ActionSetCursor) {
  g_GameGlobals.cursorSprite = VXGI32(arg, 0);
  g_GameOptions.showCursor = VXGR(arg, 1) > 0;
  // Uses the option stored on the line before, so it must follow it. The choice concerns the
  // window's own cursor and is independent of the cursor sprite.
  Scene_GetServices().setWindowCursor(g_GameOptions.showCursor ? 0 : -1);
}

BUILTIN(F_ActionMessage) {
  // Can be null, in which case the dialog gets an empty title.
  const char* caption = Input_GetServices().windowCaption();
  Dialog_Message(Action_Text(&arg[0], true), caption ? caption : "");
  // Comes after the dialog has returned, so input from around the message isn't carried on into
  // the game.
  IO_Clear();
}

BUILTIN(F_ActionShowInfo) { IO_Clear(); }

// (file, full screen, loop): videos play nothing here; the splash settings still change.
BUILTIN(F_ActionShowVideo) {
  const bool fullscreen = VXGB(arg, 1);
  // The two splash settings receive opposite values from the one flag: full screen sets 1 and 0,
  // otherwise 0 and 1.
  Action_CallBuiltin("splash_set_fullscreen", self, {fullscreen ? 1.0 : 0.0});
  Action_CallBuiltin("splash_set_main", self, {fullscreen ? 0.0 : 1.0});
  IO_Clear();
}

// Only web addresses (http, https, mailto) go to the desktop's opener.
BUILTIN(F_ActionWebpage) {
  // An argument that isn't a string becomes null, and the test below stops at null or empty text
  // before trying to open it. Those cases and a failed open share one message.
  const char* address = arg[0].Kind() == VALUE_STRING ? RValue_GetCString(&arg[0]) : nullptr;
  if (!address || !*address || !os::OpenUrl(address)) Action_Message("Failed to open the webpage.");
}

}  // namespace

// The number in each row is the builtin's argument count, which must cover the highest index its
// function reads: action_draw_score reads x, y and the caption, so 3. Keep the rows in place, as
// the family is registered in a fixed order.
void Action_RegisterDrawing() {
  Function_Add("action_draw_sprite", F_ActionDrawSprite, 4);
  Function_Add("action_draw_background", F_ActionDrawBackground, 4);
  Function_Add("action_draw_text", F_ActionDrawText, 3);
  Function_Add("action_draw_text_transformed", F_ActionDrawTextTransformed, 6);
  Function_Add("action_draw_rectangle", F_ActionDrawRectangle, 5);
  Function_Add("action_draw_gradient_hor", F_ActionDrawGradientHor, 6);
  Function_Add("action_draw_gradient_vert", F_ActionDrawGradientVert, 6);
  Function_Add("action_draw_ellipse", F_ActionDrawEllipse, 5);
  Function_Add("action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6);
  Function_Add("action_draw_line", F_ActionDrawLine, 4);
  Function_Add("action_draw_arrow", F_ActionDrawArrow, 5);
  // Both spellings share one function, so a change to it reaches either name.
  Function_Add("action_color", F_ActionColour, 1);
  Function_Add("action_colour", F_ActionColour, 1);
  Function_Add("action_font", F_ActionFont, 2);
  Function_Add("action_fullscreen", F_ActionFullscreen, 1);
  Function_Add("action_snapshot", F_ActionSnapshot, 1);
  Function_Add("action_effect", F_ActionEffect, 6);
  Function_Add("action_draw_variable", F_ActionDrawVariable, 3);
  Function_Add("action_set_score", F_ActionSetScore, 1);
  Function_Add("action_draw_score", F_ActionDrawScore, 3);
  // Declares eleven arguments although the function reads none of them; the box depends on the
  // room size alone.
  Function_Add("action_highscore_show", F_ActionHighscoreShow, 11);
  Function_Add("action_highscore_clear", F_ActionHighscoreClear, 0);
  Function_Add("action_set_life", F_ActionSetLife, 1);
  Function_Add("action_draw_life", F_ActionDrawLife, 3);
  Function_Add("action_draw_life_images", F_ActionDrawLifeImages, 3);
  Function_Add("action_set_health", F_ActionSetHealth, 1);
  Function_Add("action_draw_health", F_ActionDrawHealth, 6);
  Function_Add("action_set_caption", F_ActionSetCaption, 6);
  Function_Add("action_set_cursor", F_ActionSetCursor, 2);
  Function_Add("action_message", F_ActionMessage, 1);
  Function_Add("action_show_info", F_ActionShowInfo, 0);
  Function_Add("action_show_video", F_ActionShowVideo, 3);
  Function_Add("action_webpage", F_ActionWebpage, 1);
  // Retired drawing and score actions: their rows stay, doing nothing.
  const BuiltinFunction nothing = Action_NothingFunction();
  // Each of these rows keeps its own argument count, so calls by the old names still find a
  // builtin.
  Function_Add("action_draw_font", nothing, 1);
  Function_Add("action_draw_font_old", nothing, 6);
  Function_Add("action_fill_color", nothing, 1);
  Function_Add("action_fill_colour", nothing, 1);
  Function_Add("action_line_color", nothing, 1);
  Function_Add("action_line_colour", nothing, 1);
  Function_Add("action_highscore", nothing, 0);
}
