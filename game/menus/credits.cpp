// The credits, on their own screen 1280 pixels right of the level grid: the credits
// toggle opens them (menu state 2, the camera slides right, the credits music queues and
// the list starts rising), `creditsend` closes them, by itself once the list has risen
// past the middle of the room or through the back, close and level buttons. The
// thank-you picture is a separate screen.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "menus.h"
#include "scripts.h"
#include "tables/texts.h"

using namespace kit;

namespace {

constexpr int32_t kCreditsIcon = 4;
// The camera moves in steps of 64 and stops when its position equals the target, so this has to
// stay a multiple of 64: 1280 / 64 gives 20 steps. Any other value would make it swing around the
// target.
constexpr double kCreditsCamera = 1280;

// The build's date as year-month-day without leading zeros.
std::string BuildDate() {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* built = __DATE__;  // "Mmm dd yyyy"
  int month = 1;
  for (int m = 0; m < 12; ++m) {
    if (std::strncmp(built, kMonths[m], 3) == 0) month = m + 1;
  }
  // Skipping the four characters "Mmm " leaves the day and year. A day below 10 is padded with a
  // space, which %d skips, so no leading zero appears. The starting values stand if parsing fails.
  int day = 1, year = 2000;
  std::sscanf(built + 4, "%d %d", &day, &year);
  return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
}

// The illusions of the credits, in their order (the final shuffle is left out).
constexpr int32_t kCreditedRooms[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23};

// The credits' texts as (left, right) pairs; an empty left text makes a single entry.
std::vector<Value> CreditTexts(CInstance* self, CInstance* other) {
  // Each entry appends two values, so the size stays even and DrawCredits can walk the list in
  // steps of two.
  std::vector<Value> t;
  auto entry = [&](const Value& left, const Value& right) {
    t.push_back(left);
    t.push_back(right);
  };
  const std::string config = text(call(b_os_get_config, self, other));
  entry(kGameCaption, join(kGameVersionTag, " (", var(self, v_date), ") (", config.c_str(), ")"));
  entry("", global(v_l_gameby));
  entry("", "");
  entry("", global(v_l_illusionresearchers));
  for (int32_t room : kCreditedRooms) {
    // A null result becomes an empty right text, so the room still gets its row with the name
    // alone.
    const char* who = LevelResearchers(room);
    entry(global(v_name).At(room), who ? who : "");
  }
  entry("", global(v_l_fonts));
  entry(kCreditsFontName, kCreditsFontLicence);
  entry("DejaVu Sans Condensed", kCreditsFontLicence);
  entry("", global(v_l_audio));
  entry("Generated", kCreditsAudio);
  entry("Vorbis", "Encoded with libvorbis\nDecoded with Tremor");
  entry("", global(v_l_scripts));
  entry(global(v_l_madewith), kCreditsTools);
  entry("Brightness shader", "Written for this game");
  entry("Clip shader", "Written for this game");
  entry("Sprites", "Drawn by code at build time");
  entry("Rasteriser", "FreeType");
  entry("Images", "libpng, libjpeg, giflib");
  entry("Archives", "zlib, libzip");
  entry("Data", "json-c, PCRE2");
  entry("", global(v_l_specialthanks));
  entry("", "Everyone who tested the game");
  entry("", "The Debian project\nThe SDL project\nThe Mesa project");
  entry("", "");
  entry("", global(v_l_andyou));
  entry("", global(v_l_thxforplaying));
  return t;
}

}  // namespace

namespace menus {

// The list fades at the top and below the room, and what lies past the lower band is
// neither measured nor drawn.
double DrawCredits(CInstance* self, CInstance* other, const std::vector<Value>& texts) {
  GAME_FUNCTION_AS(twl_Script_scr_credits);
  // The divider stands w right of the screen's left edge, with m between it and the text on each
  // side and g kept free at the outer edges. The left column therefore wraps at 300 - 10 - 40 =
  // 250 pixels. Texts are drawn dy from their measured position, and fb is the height of each fade
  // band.
  constexpr double w = 300, m = 10, g = 40, dy = -100, fb = 100;
  const double lim = get(self, v_room_height).Real() + 200;
  const int32_t wl = int32_t(w - m - g);
  const int32_t wr = int32_t(get(self, v_room_width).Real() - (w + m + g));
  // The list hangs from the instance's y, which Step lowers, so the entries rise. The position is
  // a local running sum and y itself is not changed here.
  double pos = get(self, v_y).Real();
  var(self, v_xoff) = 1280;
  const double xoff = 1280;
  // Text is centred vertically on pos, so the loop adds half an entry's height before drawing and
  // the other half after it.
  draw_set_valign(fa_middle);
  for (size_t k = 0; k + 1 < texts.size(); k += 2) {
    const Value& left = texts[k];
    const Value& right = texts[k + 1];
    const std::string l = text(left), r = text(right);
    double h;
    if (!l.empty()) {
      draw_set_halign(fa_right);
      draw_set_font(fnt_text);
      // Heights depend on the current font, so each side is measured under the font it is later
      // drawn with. The taller side sets the row's height: 40 against 60 gives h = 30.
      const double hl = call(b_string_height_ext, self, other, left, -1, wl).Real();
      draw_set_halign(fa_left);
      draw_set_font(fnt_gui);
      const double hr = call(b_string_height_ext, self, other, right, -1, wr).Real();
      h = std::max(hl, hr) / 2;
    } else {
      // The font and alignment set here also serve the drawing of the single entry further down.
      draw_set_halign(fa_left);
      draw_set_font(fnt_text);
      h = call(b_string_height_ext, self, other, right, -1, wr).Real() / 2;
    }
    pos += h;
    // From here on everything lies lower still. The value returned exceeds the room height, so
    // this early exit cannot be mistaken for a list that has risen past the middle.
    if (pos > lim) return pos;
    bool shown = true;
    // An entry above the top band is skipped but still adds its height to pos; otherwise the
    // entries after it would jump up and the returned bottom would be wrong.
    if (pos <= 0) {
      shown = false;
    } else if (pos <= fb) {
      draw_set_alpha(float(pos / fb));
    } else if (pos > lim - fb) {
      // With a room height of 700, lim is 900: an entry at 850 gets (900 - 850) / 100 = 0.5, and
      // one at 800 or less is fully opaque.
      draw_set_alpha(float((lim - pos) / fb));
    } else {
      draw_set_alpha(1);
    }
    if (shown) {
      const float y = float(pos + dy);
      if (!l.empty()) {
        draw_set_halign(fa_right);
        draw_set_font(fnt_text);
        draw_text_ext(float(xoff + w - m), y, l.c_str(), -1, wl);
        draw_set_halign(fa_left);
        draw_set_font(fnt_gui);
        draw_text_ext(float(xoff + w + m), y, r.c_str(), -1, wr);
        // The divider is drawn in shader mode 0 and the mode goes back to 1 for the next row's
        // text. It spans h up and down, the full height of the taller side.
        drawing::ShaderMode(self, other, 0);
        draw_line(float(xoff + w), float(y - h), float(xoff + w), float(y + h));
        drawing::ShaderMode(self, other, 1);
      } else {
        draw_text_ext(float(xoff + w + m - 50), y, r.c_str(), -1, wr);
      }
    }
    // The second half of the height plus a gap of 30, so the returned bottom includes the gap
    // after the last entry.
    pos += h + 30;
  }
  return pos;
}

void CloseCredits(CInstance* self, CInstance* other) {
  GAME_FUNCTION_AS(twl_Script_creditsend);
  // Music and focus change only if the credits are the current screen, so this test has to come
  // before the state is set to the grid below. The remaining steps run in any state.
  if (eq(MenuState(self, other), kCredits)) {
    controller::QueueMusic(self, other, 1.5, Snd::MusicMenu);
    input::MoveFocus(self, other, id_of(instance_find(o_creditstoggle, 0)));
  }
  set_on(o_credits, v_show, 0);
  set_on(o_backbutton, v_visible, 0);
  controller::PlaySound(self, other, Snd::Slide, 0, 0.9, 1.0);
  set_on(o_levelselect, v_camtarget, 0);
  MenuState(self, other, kGrid);
  controller::Save(self, other);
  input::ClearInput(self, other);
}

}  // namespace menus

// (left, right, ...): the entries in pairs; an odd last one reads its missing right as
// any absent argument reads.
RValue& twl_Script_scr_credits(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  std::vector<Value> texts;
  for (int k = 0; k < argc; ++k) texts.emplace_back(arg[k]);
  if (argc % 2 != 0) texts.emplace_back(arg[argc]);
  return ret(result, menus::DrawCredits(self, other, texts));
}

RValue& twl_Script_creditsend(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  menus::CloseCredits(self, other);
  return ret(result, 0);
}

void twl_Object_o_credits_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
 
  // Stored once for the version line that CreditTexts builds. With alph and show at 0, Draw
  // returns at once until the toggle opens the credits.
  var(self, v_date) = BuildDate();
  var(self, v_alph) = 0;
  var(self, v_show) = 0;
}

void twl_Object_o_credits_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // Holding the left mouse button, or Tab under input method 1, raises the list by 4 pixels a step
  // instead of 0.5. This runs while the credits are closed too, which is why opening them resets
  // y.
  const bool fast = truthy(call(b_mouse_check_button, self, other, 1)) ||
                    (eq(global(v_inputmethod), 1) && input::KeyCheck(self, other, input::kTab));
  set(self, v_y, get(self, v_y).Real() - (fast ? 4 : 0.5));
  // A reference to the instance variable, so the assignments below write it. It takes 20 steps
  // between 0 and 1, and the clamping makes it reach both ends exactly, as the tests in Draw need.
  Ref alph = var(self, v_alph);
  if (truthy(var(self, v_show))) {
    alph = std::min(alph.Real() + 0.05, 1.0);
  } else {
    alph = std::max(alph.Real() - 0.05, 0.0);
  }
}

void twl_Object_o_credits_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // alph is a gate and not the drawing alpha, which DrawCredits derives from each entry's
  // position. While it counts down after closing, the list is still drawn as the camera slides
  // away.
  if (eq(var(self, v_alph), 0)) return;
  draw_set_colour(c_black);
  const std::vector<Value> texts = CreditTexts(self, other);
  const double bottom = menus::DrawCredits(self, other, texts);
  // Requiring alph at 1 makes the automatic close fire once: closing clears show, the next Step
  // lowers alph to 0.95, and the test fails from then on.
  if (bottom < get(self, v_room_height).Real() * 0.5 && ge(var(self, v_alph), 1))
    menus::CloseCredits(self, other);
  draw_set_alpha(1);
}

void twl_Object_o_creditstoggle_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  event_inherited(self, other);
  // Set after event_inherited, so defaults from the parent's Create cannot overwrite these two.
  var(self, v_leftoverwrite) = int32_t(o_fullscreentoggle);
  var(self, v_upoverwrite) = int32_t(o_keymapredirect);
}

// Five steps after opening the back button shows, and counts as hovered when the pointer
// is already on it.
void twl_Object_o_creditstoggle_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The credits may have been closed again during the five steps of the alarm, and the back button
  // must then stay hidden.
  if (!eq(menus::MenuState(self, other), menus::kCredits)) return;
  set_on(o_backbutton, v_visible, 1);
  if (truthy(get_on(o_backbutton, v_i_mouseover))) input::AddCursorHover(self, other);
}

void twl_Object_o_creditstoggle_Mouse_7(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  // The release counts when the button is visible and resting at its start height, no transition
  // runs and the press was registered on it.
  if (!truthy(get(self, v_visible)) || ne(get(self, v_y), get(self, v_ystart)) ||
      menus::TransitionActive() || !truthy(var(self, v_i_held)))
    return;
  if (!eq(menus::MenuState(self, other), menus::kGrid)) return;
  // Opening lives in the user event because the level-select manager triggers it as well after the
  // final level. The slide sound stays here, so that automatic opening plays without it.
  event_user(self, other, 0);
  controller::PlaySound(self, other, Snd::Slide, 0, 1.1, 1.0);
}

void twl_Object_o_creditstoggle_Other_10(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  menus::MenuState(self, other, menus::kCredits);
  // Puts the list back to its start; y has been falling all along, and an old value could close
  // the credits as soon as they are fully shown.
  set_on(o_credits, v_y, get_on(o_credits, v_ystart));
  set_on(o_credits, v_show, 1);
  set(self, v_alarm, 5, 0);
  controller::QueueMusic(self, other, 1.5, Snd::MusicCredits);
  set_on(o_levelselect, v_camtarget, kCreditsCamera);
}

void twl_Object_o_creditstoggle_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (eq(global(v_ui), 1)) drawing::DrawSettingIcon(self, kCreditsIcon);
}

void twl_Object_o_thankyou_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  drawing::ShaderMode(self, other, 1);
  draw_set_font(3);
  draw_set_valign(fa_middle);
  draw_set_halign(fa_center);
  draw_set_colour(c_white);
  const float x = menus::X(self), y = menus::Y(self);
  draw_text(x, y - 100, global(v_l_thxforplaying));
  draw_sprite(self, Spr::Title, 0, x, y + 25);
  constexpr float w = 375, h = 170, h2 = 70, a = 20;
  const int32_t sprite = get(self, v_sprite_index).I32();
  // Six frames of the sprite surround the centre, three above and three below. The middle ones sit
  // a further 70 out, at y - 240 and y + 240, and the corners tilt by 20 degrees, with diagonally
  // opposite corners sharing an angle.
  const struct {
    float x, y, angle;
  } frames[] = {{x - w, y - h, a}, {x, y - h - h2, 0}, {x + w, y - h, -a},
                {x - w, y + h, -a}, {x, y + h + h2, 0}, {x + w, y + h, a}};
  for (int32_t f = 0; f < 6; ++f)
    draw_sprite_ext(self, sprite, f, frames[f].x, frames[f].y, 1, 1, frames[f].angle, -1, 1);
  // Drawing settings outlast this event, so the vertical alignment is put back to the top.
  draw_set_valign(fa_top);
}
