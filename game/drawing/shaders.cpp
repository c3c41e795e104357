// The game's shader use: a shader with one float uniform, the two screen shaders that
// carry the player's brightness, the clip shaders that mask what follows by a surface, and
// the two objects that switch blending off and on around the room's draw passes.
//
// Where shaders are not supported everything draws with the engine's own shader: the
// scripts then touch no shader, uniform or texture stage at all.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

bool ShadersSupported() { return truthy(global(v_shaderssupported)); }

}  // namespace

// Sets `shader` with its float uniform `uniform_name` at `value`. The handle is kept in the
// drawing instance's `uniform`.
RValue& twl_Script_shader(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  if (!ShadersSupported()) return ret(result, 0);
  Args arg(argc, args);
  call(b_shader_reset, self, other);
  const double shader = double(int64_t(arg.Real(0)));
  call(b_shader_set, self, other, shader);
  var(self, v_uniform) = call(b_shader_get_uniform, self, other, shader, arg[1]);
  call(b_shader_set_uniform_f, self, other, var(self, v_uniform), arg[2]);
  return ret(result, 0);
}

// 1: the sprite shader; anything else: the shape shader. Both take the brightness.
RValue& twl_Script_shadermode(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const double shader = eq(arg[0], 1.0) ? shd_bright_sprite : shd_bright_shape;
  call(twl_Script_shader, self, other, shader, "Position", global(v_brightness));
  return ret(result, 0);
}

// Masks what follows by a surface's texture, stretched over a rectangle of the mask's size
// centred on the instance's (clip_x, clip_y). No argument or true: the clip shader; false:
// its outline variant. The mask is the global clip mask unless a second argument names
// one. The handles of the clip shader serve both: the two share their layout. The clip
// stays set until the caller's next shadermode.
RValue& twl_Script_scr_applyclipshader(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  Value mask = global(v_clip_mask);
  if (argc >= 2) mask = arg[1];
  if (!ShadersSupported()) return ret(result, 0);
  const double w = call(b_surface_get_width, self, other, mask).Real();
  const double h = call(b_surface_get_height, self, other, mask).Real();
  const double halfW = w / 2, halfH = h / 2;
  const bool plain = argc < 1 || arg.Truthy(0);
  call(b_shader_set, self, other, double(plain ? shd_clip : shd_clip_outline));
  const Value sampler = call(b_shader_get_sampler_index, self, other, double(shd_clip), "u_mask");
  call(b_texture_set_stage, self, other, sampler, call(b_surface_get_texture, self, other, mask));
  const Value rect = call(b_shader_get_uniform, self, other, double(shd_clip), "u_rect");
  const double left = var(self, v_clip_x).Real() - halfW, top = var(self, v_clip_y).Real() - halfH;
  call(b_shader_set_uniform_f, self, other, rect, left, top, w, h);
  return ret(result, 0);
}

// Placed by the rooms: blending off where the frame's opaque layers draw, back on for the
// GUI passes.
void twl_Object_o_shader_startofframe_Draw_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  call(b_gpu_set_blendenable, self, other, false);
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
  call(b_gpu_set_blendenable, self, other, true);
}

void twl_Object_o_shader_drawbg_Draw_73(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  call(b_gpu_set_blendenable, self, other, true);
}
