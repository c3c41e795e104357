// Small recurring pieces of the game's screens: a settings widget's icon and state frames,
// a sprite repeated over a block of cells, a piece's number label and a key or gamepad
// prompt icon.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kLabelGreen = 0x008000;
constexpr int32_t kLabelGrey = 0x808080;

}  // namespace

namespace drawing {

// The icon, shrunk a little while the widget is held, with the widget's highlighted frame
// fading in over its plain one as `selectalph` grows.
void DrawSettingIcon(CInstance* self, int32_t frame) {
  GAME_FUNCTION_AS(twl_Script_draw_settingicon);
  const float x = float(get(self, v_x).Real()), y = float(get(self, v_y).Real());
  const int32_t sprite = get(self, v_sprite_index).I32();
  const double highlight = var(self, v_selectalph).Real();
  if (gt(highlight, 0)) {
    float s = 1;
    if ((truthy(var(self, v_i_mouseover)) || truthy(var(self, v_i_keyover))) && truthy(var(self, v_i_held))) s = 0.9f;
    draw_sprite_ext(self, Spr::SettingsIcons, frame, x, y, s, s, 0, -1, 1);
    draw_sprite_ext(self, sprite, 2, x, y, s, s, 0, -1, float(highlight));
  } else {
    draw_sprite(self, Spr::SettingsIcons, frame, x, y);
  }
  draw_sprite_ext(self, sprite, 1, x, y, 1, 1, 0, -1, float(1 - highlight));
}

// The cells a whole unscaled sprite apart, each copy drawn with the caller's own scale,
// angle, blend and alpha.
void DrawSpriteRepeat(CInstance* self, CInstance* other, double x, double y, int32_t sprite, double i0, double i1,
                      double j0, double j1) {
  GAME_FUNCTION_AS(twl_Script_draw_sprite_repeat);
  const double w = call(b_sprite_get_width, self, other, sprite).Real();
  const double h = call(b_sprite_get_height, self, other, sprite).Real();
  for (double i = i0; le(i, i1); ++i)
    for (double j = j0; le(j, j1); ++j)
      draw_sprite_ext(self, sprite, 0, float(x + w * i), float(y + h * j), float(get(self, v_image_xscale).Real()),
                      float(get(self, v_image_yscale).Real()), float(get(self, v_image_angle).Real()),
                      get(self, v_image_blend).I32(), float(get(self, v_image_alpha).Real()));
}

// Outlined, upright whatever the camera's turn. Mode 1 marks the piece (white on red), -1
// the answer (green, blinking); a plain label under the player's focus turns white on
// black, grey while held.
void ShowNumber(CInstance* self, CInstance* other, double number, double x, double y, std::optional<double> mode) {
  GAME_FUNCTION_AS(twl_Script_scr_shownumber);
  if (!truthy(global(v_showids)) || truthy(global(v_temphideids)) || eq(number, -3.0)) return;
  x = round(x);
  y = round(y);
  draw_set_halign(fa_center);
  draw_set_valign(fa_middle);
  draw_set_font(fnt_gui);
  const Value label(text(Value(number)));
  int32_t outline = c_white, colour = c_black;
  double alpha = 1;
  if (mode) {
    if (eq(*mode, 1.0)) {
      outline = c_red;
      colour = c_white;
      alpha = 0.8;
    } else if (eq(*mode, -1.0)) {
      outline = c_white;
      colour = kLabelGreen;
      alpha = 0.8 * (1 - global(v_blink).Real());
      if (get(self, v_room).I32() == rm_LevelSelect) alpha = 1;
    }
    if (input::InFocus(self) && eq(*mode, 0.0) && !truthy(global(v_won)) &&
        !instance_exists(o_autoQA) && truthy(var(self, v_i_cursorhover))) {
      outline = c_black;
      colour = c_white;
      const Value id = get(self, v_id);
      if (gt(call(b_variable_instance_exists, self, other, id, "i_held"), 0.5) && truthy(var(self, v_i_held)))
        colour = kLabelGrey;
    }
  }
  const auto viewAngle = [&] { return call(b_camera_get_view_angle, self, other, get(self, v_view_camera, 0)).Real(); };
  DrawTextOutline(self, other, x, y, label, outline, -1, alpha, -1, 1, -viewAngle());
  call(b_draw_text_transformed_color, self, other, x, y, label, 1, 1, -viewAngle(), colour, colour, colour, colour,
       alpha);
  draw_set_valign(fa_top);
}

// The prompt icon of the input the player used last.
void DrawKeyIcon(CInstance* self, double x, double y, int32_t frame) {
  GAME_FUNCTION_AS(twl_Script_draw_keyicon);
  const int32_t sprite = eq(global(v_promptstodisplay), 1.0) ? Spr::PromptPad : Spr::PromptKeys;
  draw_sprite_ext(self, sprite, frame, float(x), float(y), 1, 1, 0, -1, 1);
}

}  // namespace drawing

// (frame of the icons)
RValue& twl_Script_draw_settingicon(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  drawing::DrawSettingIcon(self, arg.I32(0));
  return ret(result, 0);
}

// (x, y, sprite, first column, last column, first row, last row)
RValue& twl_Script_draw_sprite_repeat(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  drawing::DrawSpriteRepeat(self, other, arg.Real(0), arg.Real(1), arg.I32(2), arg.Real(3), arg.Real(4), arg.Real(5),
                            arg.Real(6));
  return ret(result, 0);
}

// (number, x, y, [mode])
RValue& twl_Script_scr_shownumber(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  std::optional<double> mode;
  if (argc >= 4) mode = arg.Real(3);
  drawing::ShowNumber(self, other, arg.Real(0), arg.Real(1), arg.Real(2), mode);
  return ret(result, 0);
}

// (x, y, frame)
RValue& twl_Script_draw_keyicon(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  drawing::DrawKeyIcon(self, arg.Real(0), arg.Real(1), arg.I32(2));
  return ret(result, 0);
}
