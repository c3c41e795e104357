// The controller's GUI passes: the window caption (with a diagnostics line in debug mode),
// the level overlay at the right edge (difficulty steps, the current step's points, the
// endless and multiplier badges) and the debug screenshot key.
#include <cmath>
#include <string>

#include "kit/kit.h"
#include "scripts.h"
#include "tables/texts.h"

using namespace kit;

namespace {

// Draws the controller's share of the screen in two passes, reading its figures from globals that
// other code keeps. Draw_64 refreshes the window caption, then sets the alpha, shader mode,
// colour, font and alignment for the drawing that follows. Draw_75 draws the level overlay while
// v_ui is on and then looks at the screenshot key. In the overlay, discs are drawn in shader mode
// 0 and text and sprites in mode 1, so a helper that changes the mode must put it back for its
// caller.
constexpr int32_t kBlack = 0, kGrey = 8421504, kWhite = 16777215;
constexpr int32_t kKeyF6 = 117;
constexpr int32_t kOsWindows = 0;

// Needs the controller as self, because v_audioplay is read from that instance. Each entry of
// v_distractions adds one character: on, off, on shows as "*.*".
std::string DebugLine(CInstance* self, CInstance* other) {
  const Value surface = get(self, v_application_surface);
  std::string line = text(join(" - W: ", call(b_window_get_width, self, other), "x",
                               call(b_window_get_height, self, other)));
  line += text(join(" - S: ", call(b_surface_get_width, self, other, surface), "x",
                    call(b_surface_get_height, self, other, surface)));
  line += text(join(" - D: ", call(b_display_get_width, self, other), "x", call(b_display_get_height, self, other)));
  line += text(join(" - x", global(v_scale)));
  line += text(join(" - ", call(b_room_get_name, self, other, get(self, v_room)), "/", get(self, v_instance_count),
                    " - ", call(b_os_get_language, self, other), "/", call(b_os_get_region, self, other), " - ",
                    call(b_audio_get_name, self, other, var(self, v_audioplay))));
  line += " - ";
  const Value distractions = global(v_distractions);
  for (int32_t i = 0; i < distractions.Length(); ++i) line += truthy(distractions.At(i)) ? "*" : ".";
  line += text(join(" - Seed: ", call(b_random_get_seed, self, other), ":", global(v_randompointer), " - Prev: ",
                    global(v_prevrandom), "(", global(v_savedprev), ")"));
  line += text(join("- fps: ", get(self, v_fps), "/", std::nearbyint(get(self, v_fps_real).Real())));
  return line;
}

}  // namespace

void twl_Object_o_KORVATEL_Draw_64(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  draw_set_alpha(1);
  std::string title = kGameCaption;
  if (truthy(global(v_debug))) title += DebugLine(self, other);
  // The caption is compared first, so the window is touched only when the text has changed.
  if (text(call(b_window_get_caption, self, other)) != title) {
    call(b_window_set_caption, self, other, title);
  }
  drawing::ShaderMode(self, other, 1);
  draw_set_colour(kBlack);
  draw_set_font(fnt_gui);
  draw_set_halign(0);
}

namespace {

// The step being played: a highlighted disc, the pie of the points still to score, the
// hit marks and the percentage.
void DrawActiveStep(CInstance* self, CInstance* other, float x, float y) {
  const double alpha = get(self, v_image_alpha).Real();
  const int32_t blend = get(self, v_image_blend).I32();
  // At full alpha c1 lies 40% of the way from grey to the blend colour, while c2 stops at 60% of
  // the way from black.
  const int32_t c1 = call(b_merge_color, self, other, kGrey, blend, alpha * 0.4).I32();
  const int32_t c2 = call(b_merge_color, self, other, kBlack, blend, std::min(0.6, alpha)).I32();
  draw_circle_colour(x, y, 25, c1, c1, false);
  const double points = global(v_points).Real(), pointstowin = global(v_pointstowin).Real();
  // The pie shrinks as points come in: with 3 of 10 points scored it covers 7 of 10.
  drawing::DrawPie(x + 1, y + 1, pointstowin - points, pointstowin, c2, 23, 1);
  // One mark per hit needed: 20 points at 5 per hit give 4 marks. Rounding matters because the
  // loop below ends on equality and needs a whole number to meet.
  const double marks = std::nearbyint(pointstowin / global(v_pointsperhit).Real());
  const double ox = get(self, v_x).Real(), oy = get(self, v_y).Real();
  for (int32_t j = 0; ne(j, marks); ++j) {
    // The angle is in radians, so 4 marks stand a quarter turn apart. Each line runs from 70% of
    // the radius to the rim, 17.5 to 25, and the sine is subtracted because y grows downwards.
    const double ang = j / marks * 2 * M_PI - 22.3;
    var(self, v_ang) = ang;
    call(b_draw_line_colour, self, other, x + ox + std::cos(ang) * 25 * 0.7, y + oy - std::sin(ang) * 25 * 0.7,
         x + ox + std::cos(ang) * 25, y + oy - std::sin(ang) * 25, c1, c1);
  }
  // The cap holds the label at 100% when points pass the goal: 25 of 20 would otherwise read 125%.
  const Value label = join(std::min(std::nearbyint(points / pointstowin * 100), 100.0), "%");
  draw_set_halign(1);
  draw_set_valign(0);
  draw_set_font(fnt_small);
  drawing::ShaderMode(self, other, 1);
  // The outline goes first so that the black text lies on top of it.
  drawing::DrawTextOutline(self, other, x + 1, y + 10, label, kWhite);
  draw_set_colour(kBlack);
  draw_text(x + 1, y + 1 + 10, label);
  // DrawOverlay's loop goes on to plain discs after this step, so mode 0 has to be back before
  // returning.
  drawing::ShaderMode(self, other, 0);
  draw_set_font(fnt_gui);
  draw_set_halign(0);
}

void DrawMultiplierBadge(CInstance* self, float w, float h, float m) {
  const double multiplier = global(v_diffmultiplier).Real();
  int32_t frame = -1;
  // Multipliers from 1.1 to 1.4 get no badge: 1 picks frame 2, 1.25 leaves frame at -1 and draws
  // nothing, 1.5 picks frame 0.
  if (lt(multiplier, 1.1)) frame = 2;
  else if (gt(multiplier, 1.4)) frame = 0;
  if (frame >= 0) draw_sprite_ext(self, Spr::BadgeDifficulty, frame, w - m + 1, h - m, 1, 1, 0, kWhite, 1);
}

void DrawOverlay(CInstance* self, CInstance* other) {
  const Value surface = get(self, v_application_surface);
  const float w = float(call(b_surface_get_width, self, other, surface).Real());
  const float h = float(call(b_surface_get_height, self, other, surface).Real());
  constexpr float m = 40;
  drawing::ShaderMode(self, other, 0);
  const int32_t room = get(self, v_room).I32();
  // In shuffle mode the level is identified by v_shuffletype, not by the room the game is in.
  const int32_t r = truthy(global(v_shufflemode)) ? global(v_shuffletype).I32() : room;
  if (!truthy(global(v_endlessmode)) && room != rm_Primer && room != rm_ThankYou) {
    const Value difficulties = global(v_difficulties);
    // The bounds test comes before the read, so a room number past the end of the list never
    // indexes it.
    const Value steps = r >= 0 && r < difficulties.Length() ? difficulties.At(r) : Value();
    if (steps.IsNumber() && !lt(steps, 1)) {
      draw_set_alpha(1);
      constexpr float gap = 50;
      // Centres the column on the screen's middle: with h 720 and 3 steps, top is 310 and the
      // discs sit at 310, 360 and 410.
      const float top = h * 0.5f - float(steps.Real() - 1) * gap * 0.5f;
      const float x = w - m;
      for (int32_t i = 0; ne(i, steps.Real()); ++i) {
        const float y = top + i * gap;
        // Steps count from 1, hence i + 1. At level 2 of 3 the first disc is plain grey (beaten),
        // the second is the active step and the third is black with a grey rim (still to come).
        const int c = cmp(double(i + 1), global(v_level).Real());
        if (c > 0) {
          draw_circle_colour(x, y, 15, kBlack, kBlack, false);
          draw_circle_colour(x, y, 15, kGrey, kGrey, true);
        } else if (c < 0) {
          draw_circle_colour(x, y, 20, kGrey, kGrey, false);
        } else {
          DrawActiveStep(self, other, x, y);
        }
      }
      drawing::ShaderMode(self, other, 1);
      DrawMultiplierBadge(self, w, h, m);
    }
  } else if (truthy(global(v_endlessmode)) && r != rm_LevelSelect && r != rm_KeyMap) {
    drawing::ShaderMode(self, other, 1);
    draw_sprite(self, Spr::IconEndless, 1, std::nearbyint(w - 43.0f), std::nearbyint(h * 0.5f));
    DrawMultiplierBadge(self, w, h, m);
  }
  // Reached on every path, so later drawing finds mode 1 whether or not an overlay was shown.
  drawing::ShaderMode(self, other, 1);
}

// F6 in debug mode: the screen as a PNG named by the time, in "Screenshots/" of the save
// area (the relative name keeps it inside the save area on every system).
void Screenshot(CInstance* self, CInstance* other) {
  if (!truthy(call(b_keyboard_check_pressed, self, other, kKeyF6)) || !truthy(global(v_debug)) ||
      controller::InBrowser()) {
    return;
  }
  // The time comes before the day, month and year, so names do not sort by date, and two shots
  // within one second share a name.
  const Value stamp = join(get(self, v_current_hour), "-", get(self, v_current_minute), "-",
                           get(self, v_current_second), "_", get(self, v_current_day), "-",
                           get(self, v_current_month), "-", get(self, v_current_year));
  if (get(self, v_os_type).I32() == kOsWindows) return;  // no save dialog here
  const Value path = join("Screenshots/", stamp, ".png");
  call(b_screen_save, self, other, path);
}

}  // namespace

void twl_Object_o_KORVATEL_Draw_75(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(global(v_ui))) DrawOverlay(self, other);
  // Outside the v_ui test, so the key is still checked while the interface is hidden.
  Screenshot(self, other);
}
