// The shader builtins ("Shaders.." step).
#include <algorithm>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "gfx/gr_batch.h"
#include "gfx/gr_frame_state.h"
#include "gfx/gr_targets.h"
#include "gfx/matrix.h"
#include "gfx/shader.h"
#include "gfx/shader_device.h"
#include "gfx/texture.h"

namespace {

// The uniform builtins write into the shader the script asked for.
void ApplyPending() {
  // Vertices already queued must be drawn before a uniform changes, or they would pick up the new
  // value.
  GR_Batch_Flush();
  if (Shader_Pending() != Shader_Current()) Shader_Apply();
}

Shader* ShaderArg(RValue* arg, int index) {
  // A bad id is reported without being fatal and gives null, so callers set their failure result
  // before asking.
  Shader* s = Shader_Get(VXGI32(arg, index));
  if (!s) Error_Report("Illegal shader handle", false);
  return s;
}

// The elements of an array argument, or null after the error the builtins report.
RValue* ArrayArg(RValue* arg, int index, int32_t* length) {
  // The kind is masked before the comparison, so flag bits outside the mask do not matter.
  RValue* a = &arg[index];
  if ((a->kind & RVALUE_KIND_MASK) != VALUE_ARRAY) {
    Error_Report("Illegal argument type", false);
    return nullptr;
  }
  *length = RValue_ArrayLength(a);
  // Empty arrays are refused here, so callers can size their buffers from a length of at least 1.
  if (*length <= 0) {
    Error_Report("Illegal array count", false);
    return nullptr;
  }
  return a;
}

// Collects up to four values after the handle and zeroes the rest. With argc 3 the count is 2 and
// v is {first, second, 0, 0}; arguments that were not passed are not read.
void Numbers(int argc, RValue* arg, double v[4], int* count) {
  *count = std::clamp(argc - 1, 0, 4);
  for (int i = 0; i < 4; ++i) v[i] = i < *count ? VXGR(arg, i + 1) : 0.0;
}

BUILTIN(F_shader_set) { Shader_Set(VXGI32(arg, 0)); }

BUILTIN(F_shader_get_name) {
  const int32_t id = VXGI32(arg, 0);
  Shader* s = Shader_Get(id);
  if (!s) {
    // Unlike the other lookups here, a bad id goes to Error_Fatal, and `result` is left untouched.
    Error_Fatal("Illegal shader index %d", id);
    return;
  }
  RValue_SetString(&result, s->name.c_str());
}

BUILTIN(F_shader_reset) { Shader_Reset(); }

BUILTIN(F_shader_current) {
  // Answers with the shader the script last asked for, even if it has not been applied yet; -1
  // stands for none.
  Shader* p = Shader_Pending();
  RValue_SetReal(&result, p ? p->index : -1);
}

BUILTIN(F_shader_get_uniform) {
  // Set first so that a bad shader id still leaves -1. An unknown uniform name also gives -1,
  // which the setters ignore.
  RValue_SetReal(&result, -1);
  if (Shader* s = ShaderArg(arg, 0)) RValue_SetReal(&result, Shader_GetUniform(s, VXGS(arg, 1)));
}

BUILTIN(F_shader_get_sampler_index) {
  RValue_SetReal(&result, -1);
  // The answer is the texture slot the sampler is bound to, the number texture_set_stage takes,
  // not a place in a list.
  if (Shader* s = ShaderArg(arg, 0)) RValue_SetReal(&result, Shader_GetSamplerIndex(s, VXGS(arg, 1)));
}

BUILTIN(F_shader_set_uniform_i) {
  ApplyPending();
  // Registered for any number of arguments, so the handle's presence is tested here.
  if (argc < 1) return;
  double v[4];
  int count;
  Numbers(argc, arg, v, &count);
  // The values travel as doubles and lose their fraction on the device side: 2.9 is stored as 2.
  GR_D3D_SetUniformI(VXGI32(arg, 0), count, v[0], v[1], v[2], v[3]);
}

BUILTIN(F_shader_set_uniform_f) {
  ApplyPending();
  if (argc < 1) return;
  double v[4];
  int count;
  Numbers(argc, arg, v, &count);
  GR_D3D_SetUniformF(VXGI32(arg, 0), count, v[0], v[1], v[2], v[3]);
}

BUILTIN(F_shader_set_uniform_i_array) {
  ApplyPending();
  int32_t n = 0;
  RValue* a = ArrayArg(arg, 1, &n);
  if (!a) return;
  std::vector<int32_t> data(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    RValue* e = RValue_ElementPtr(a, i);
    // An element that cannot be reached counts as 0, so the array keeps its length and later
    // values keep their places.
    data[size_t(i)] = e ? RValue_ToInt32(e) : 0;
  }
  GR_D3D_SetUniformIArray(VXGI32(arg, 0), n, data.data());
}

BUILTIN(F_shader_set_uniform_f_array) {
  ApplyPending();
  int32_t n = 0;
  RValue* a = ArrayArg(arg, 1, &n);
  if (!a) return;
  std::vector<float> data(size_t(n) + 4, 0.0f);   // four spare zeros after the values
  for (int32_t i = 0; i < n; ++i) {
    RValue* e = RValue_ElementPtr(a, i);
    data[size_t(i)] = e ? float(RValue_ToReal(e)) : 0.0f;
  }
  // The count is n, without the spare zeros, so these do not overwrite what follows in the
  // uniform.
  GR_D3D_SetUniformFArray(VXGI32(arg, 0), n, data.data());
}

BUILTIN(F_shader_set_uniform_matrix) {
  ApplyPending();
  // Takes no matrix from the script: the frame state's world matrix at the time of the call is
  // copied, and later changes to it do not follow.
  GR_D3D_SetUniformMatrix(VXGI32(arg, 0), 1, g_GRFrame.matrices[MATRIX_WORLD].m);
}

BUILTIN(F_shader_set_uniform_matrix_array) {
  ApplyPending();
  RValue* a = &arg[1];
  if ((a->kind & RVALUE_KIND_MASK) != VALUE_ARRAY) {
    Error_Report("Illegal argument type", false);
    return;
  }
  const int32_t n = RValue_ArrayLength(a);
  // Sixteen numbers make one matrix, so a shorter array holds none and is refused.
  if (n < 16) {
    Error_Report("Illegal array count", false);
    return;
  }
  // Rounds down to whole matrices: 35 elements give 32, which is two matrices, and the last three
  // are ignored.
  const int32_t used = n / 16 * 16;
  std::vector<float> data(static_cast<size_t>(used));
  for (int32_t i = 0; i < used; ++i) {
    RValue* e = RValue_ElementPtr(a, i);
    data[size_t(i)] = e ? float(RValue_ToReal(e)) : 0.0f;
  }
  GR_D3D_SetUniformMatrix(VXGI32(arg, 0), used / 16, data.data());
}

BUILTIN(F_shader_is_compiled) {
  RValue_SetReal(&result, 0);
  // A shader that failed to compile still has a table slot, so its id is valid and the error flag
  // decides the answer.
  if (Shader* s = ShaderArg(arg, 0)) RValue_SetReal(&result, s->hasError ? 0 : 1);
}

BUILTIN(F_shaders_are_supported) { RValue_SetReal(&result, 1); }

BUILTIN(F_texture_set_stage) {
  // Queued vertices still need the texture now in the slot, so they are drawn first.
  GR_Batch_Flush();
  const int32_t slot = VXGI32(arg, 0);
  const intptr_t value = VXGPtr(arg, 1);
  int id = -1;
  TexturePageEntry* entry = nullptr;
  // A value that resolves without a texture id clears the slot. One that neither resolves nor
  // falls in the range of texture ids leaves the slot as it was.
  if (GR_Texture_ResolveValue(value, &id, &entry)) {
    GR_D3D_SetTexture(slot, id >= 0 ? GR_Texture_GetD3D(id) : nullptr);
  } else if (!entry && value >= 0 && value < GR_Texture_Count()) {
    GR_D3D_SetTexture(slot, nullptr);   // a texture id that is not in use
  }
}

// 1 over the device texture's size; 1 for a value that names no texture.
double TexelSize(RValue* arg, bool width) {
  int id = -1;
  // The id is tested as well as the result, since a value can resolve without giving a texture id.
  if (!GR_Texture_ResolveValue(VXGPtr(arg, 0), &id) || id < 0) return 1.0;
  const GRTexture* t = GR_Texture_Get(id);
  if (!t) return 1.0;
  return width ? t->texelWidth : t->texelHeight;
}

BUILTIN(F_texture_get_texel_width) { RValue_SetReal(&result, TexelSize(arg, true)); }
BUILTIN(F_texture_get_texel_height) { RValue_SetReal(&result, TexelSize(arg, false)); }

#undef BUILTIN

}  // namespace

void InitShaderFunctions() {
  Function_Add("shader_set", F_shader_set, 1);
  Function_Add("shader_get_name", F_shader_get_name, 1);
  Function_Add("shader_reset", F_shader_reset, 1);
  Function_Add("shader_current", F_shader_current, 0);
  Function_Add("shader_get_uniform", F_shader_get_uniform, 2);
  Function_Add("shader_get_sampler_index", F_shader_get_sampler_index, 2);
  // The number of components varies from call to call, so the two plain setters accept any count
  // and sort it out in Numbers.
  Function_Add("shader_set_uniform_i", F_shader_set_uniform_i, FUNCTION_ARGS_ANY);
  Function_Add("shader_set_uniform_i_array", F_shader_set_uniform_i_array, 2);
  Function_Add("shader_set_uniform_f", F_shader_set_uniform_f, FUNCTION_ARGS_ANY);
  Function_Add("shader_set_uniform_f_array", F_shader_set_uniform_f_array, 2);
  Function_Add("shader_set_uniform_matrix", F_shader_set_uniform_matrix, 1);
  Function_Add("shader_set_uniform_matrix_array", F_shader_set_uniform_matrix_array, 2);
  Function_Add("shader_is_compiled", F_shader_is_compiled, 1);
  Function_Add("shaders_are_supported", F_shaders_are_supported, 0);
  Function_Add("texture_set_stage", F_texture_set_stage, 2);
  Function_Add("texture_get_texel_width", F_texture_get_texel_width, 1);
  Function_Add("texture_get_texel_height", F_texture_get_texel_height, 1);
}
