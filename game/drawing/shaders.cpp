// The game's shader use: a shader with one float uniform, the two screen shaders that
// carry the player's brightness, the clip shaders that mask what follows by a surface, and
// the two objects that switch blending off and on around the room's draw passes.
//
// Where shaders are not supported everything draws with the engine's own shader: the
// scripts then touch no shader, uniform or texture stage at all.
#include <cmath>

#include "kit/kit.h"
#include "levels/geometric/level_helpers.h"
#include "levels/lightness/lightness.h"
#include "scripts.h"

using namespace kit;

namespace {

bool ShadersSupported() { return truthy(global(v_shaderssupported)); }

}  // namespace

namespace drawing {

// The handle of the uniform is kept in the drawing instance's `uniform`.
void UseShader(CInstance* self, CInstance* other, double shader, const char* uniform, double value) {
  GAME_FUNCTION_AS(twl_Script_shader);
  if (!ShadersSupported()) return;
  call(b_shader_reset, self, other);
  const double id = double(int64_t(shader));
  call(b_shader_set, self, other, id);
  var(self, v_uniform) = call(b_shader_get_uniform, self, other, id, uniform);
  call(b_shader_set_uniform_f, self, other, var(self, v_uniform), value);
}

void ShaderMode(CInstance* self, CInstance* other, double mode) {
  GAME_FUNCTION_AS(twl_Script_shadermode);
  const double shader = eq(mode, 1.0) ? shd_bright_sprite : shd_bright_shape;
  const double brightness = global(v_brightness).Real();
  // At brightness 0 both brightness shaders draw texture x colour, as the engine's own
  // shader does: drawing with that leaves the frame free of a game shader, so the runner
  // can copy the finished room to the window instead of shading every pixel once more.
  if (brightness == 0 && ShadersSupported()) {
    call(b_shader_reset, self, other);
    var(self, v_uniform) = call(b_shader_get_uniform, self, other, double(int64_t(shader)), "Position");
    return;
  }
  UseShader(self, other, shader, "Position", brightness);
}

void ApplyClipShader(CInstance* self, CInstance* other, bool plain) {
  ApplyClipShader(self, other, plain, global(v_clip_mask));
}

// The mask's texture is stretched over a rectangle of the mask's size centred on the
// instance's (clip_x, clip_y). The handles of the clip shader serve both variants: the two
// share their layout. The clip stays set until the caller's next ShaderMode.
void ApplyClipShader(CInstance* self, CInstance* other, bool plain, const RValue& mask) {
  GAME_FUNCTION_AS(twl_Script_scr_applyclipshader);
  if (!ShadersSupported()) return;
  const double w = call(b_surface_get_width, self, other, mask).Real();
  const double h = call(b_surface_get_height, self, other, mask).Real();
  const double halfW = w / 2, halfH = h / 2;
  call(b_shader_set, self, other, double(plain ? shd_clip : shd_clip_outline));
  const Value sampler = call(b_shader_get_sampler_index, self, other, double(shd_clip), "u_mask");
  call(b_texture_set_stage, self, other, sampler, call(b_surface_get_texture, self, other, mask));
  const Value rect = call(b_shader_get_uniform, self, other, double(shd_clip), "u_rect");
  const double left = var(self, v_clip_x).Real() - halfW, top = var(self, v_clip_y).Real() - halfH;
  call(b_shader_set_uniform_f, self, other, rect, left, top, w, h);
}

bool DrawsPixelForPixel(CInstance* self, CInstance* other) {
  const Value app = get(self, v_application_surface);
  if (!truthy(call(b_surface_exists, self, other, app)) || ne(call(b_surface_get_target, self, other), app) ||
      ne(call(b_shader_current, self, other), -1))
    return false;
  const Value cam = get(self, v_view_camera, 0);
  const double x = call(b_camera_get_view_x, self, other, cam).Real();
  const double y = call(b_camera_get_view_y, self, other, cam).Real();
  return eq(call(b_camera_get_view_width, self, other, cam), call(b_surface_get_width, self, other, app)) &&
         eq(call(b_camera_get_view_height, self, other, cam), call(b_surface_get_height, self, other, app)) &&
         eq(call(b_camera_get_view_angle, self, other, cam), 0) && x == std::floor(x) && y == std::floor(y);
}

bool LeaveOutAlphaTest(CInstance* self, CInstance* other, double leastAlpha) {
  constexpr double kGreater = 5, kGreaterEqual = 7;
  const double func = call(b_gpu_get_alphatestfunc, self, other).Real();
  const bool leave = truthy(call(b_gpu_get_alphatestenable, self, other)) &&
                     call(b_gpu_get_alphatestref, self, other).Real() < leastAlpha &&
                     (func == kGreater || func == kGreaterEqual);
  if (leave) call(b_gpu_set_alphatestenable, self, other, false);
  return leave;
}

void FreeKeptSurface(CInstance* self, CInstance* other, Ref held) {
  if (truthy(call(b_surface_exists, self, other, held))) call(b_surface_free, self, other, held);
  held = -1;
}

}  // namespace drawing

// (shader, uniform name, value)
RValue& twl_Script_shader(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  drawing::UseShader(self, other, arg.Real(0), text(arg[1]).c_str(), arg.Real(2));
  return ret(result, 0);
}

// (mode)
RValue& twl_Script_shadermode(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  drawing::ShaderMode(self, other, arg.Real(0));
  return ret(result, 0);
}

// ([plain], [mask surface]): no argument or true the clip shader, false its outline
// variant; the mask is the global clip mask unless one is given.
RValue& twl_Script_scr_applyclipshader(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const bool plain = argc < 1 || arg.Truthy(0);
  if (argc >= 2) {
    drawing::ApplyClipShader(self, other, plain, arg[1]);
  } else {
    drawing::ApplyClipShader(self, other, plain);
  }
  return ret(result, 0);
}

// Placed by the rooms: blending off where the frame's opaque layers draw, back on for the
// GUI passes.
void twl_Object_o_shader_startofframe_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  call(b_gpu_set_blendenable, self, other, false);
  lightness::DrawCheckerBoard(self, other);
  lightness::DrawHermannStreets(self, other);
}

void twl_Object_o_shader_startofframe_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  call(b_gpu_set_blendenable, self, other, false);
}

void twl_Object_o_shader_startofframe_Draw_74(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  call(b_gpu_set_blendenable, self, other, true);
}

// Blending back on where the translucent background draws.
void twl_Object_o_shader_drawbg_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  lightness::DrawMunkerStripes(self, other);
  geometric::DrawOrbisonComposite(self, other);
  call(b_gpu_set_blendenable, self, other, true);
}

void twl_Object_o_shader_drawbg_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  call(b_gpu_set_blendenable, self, other, true);
}
