// The GPU state builtins: single render and sampler states set and read, blend modes,
// fog, the colour write mask, push and pop, the whole state as a ds_map, the batch and
// texture flushes; and Init3DFunctions, which registers the "3D.." family by the game's
// format version. A setter changes a requested state; the back end sends changed states
// before its next draw.
#include <cstdio>
#include <cstdlib>
#include <bit>
#include <cstring>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "draw/d3d_model.h"
#include "draw/gpu_functions.h"
#include "draw/graphic_functions.h"
#include "draw/lights.h"
#include "gamedata/game_data.h"
#include "gfx/draw_colour.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_batch.h"
#include "gfx/texture.h"

namespace {

// Returns void, so a void builtin can report a message and leave in one statement with return
// Report(...).
void Report(const char* text) { Error_Report(text, false); }

uint32_t State(int index) { return GR_State_GetRenderState(index); }
void SetState(int index, uint32_t value) { GR_State_SetRenderState(index, value); }
void RealResult(RValue& result, double v) { RValue_MakeReal(&result, v); }

// The keys of the whole-state map, in its order; float states are kept as float bits.
struct StateKey {
  // One row of the tables below. The index is a render state in kRenderKeys and a sampler state in
  // kSamplerKeys, so a row only makes sense together with the table it came from.
  const char* key;
  int index;
  bool isFloat;
};
// F_GpuGetState adds these keys in this order, and ApplyEntry looks here first, comparing the
// whole key. The float flag has to agree with how the state is stored, or the map would show raw
// bits as a number.
constexpr StateKey kRenderKeys[] = {
    {"blendenable", RS_ALPHABLENDENABLE, false}, {"ztestenable", RS_ZENABLE, false},
    {"zfunc", RS_ZFUNC, false},                  {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},          {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},             {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},            {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},          {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false}, {"sepalphaenable", RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false}, {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHAREF, false},        {"alphatestfunc", RS_ALPHAFUNC, false},
};
// These names are prefixes: the map key is the name plus a stage, as in magfilter0. ApplyEntry
// stops at the first name that matches the start of a key, so no name here may be the beginning of
// another one.
constexpr StateKey kSamplerKeys[] = {
    {"magfilter", SS_MAGFILTER, false}, {"minfilter", SS_MINFILTER, false}, {"mipfilter", SS_MIPFILTER, false},
    {"addressu", SS_CLAMPU, false},     {"addressv", SS_CLAMPV, false},     {"mipmip", SS_MINMIP, true},
    {"maxmip", SS_MAXMIP, true},        {"mipbias", SS_MIPBIAS, true},      {"maxaniso", SS_MAXANISOTROPY, false},
    {"mipenable", SS_MIPENABLE, false},
};

// The stored word 0x3F800000 reads as 1.0 for a float state and as 1065353216 for an integer one.
// A double holds every 32-bit integer exactly, so nothing is lost on the way into the map.
double StateValue(uint32_t bits, bool isFloat) { return isFloat ? double(std::bit_cast<float>(bits)) : double(bits); }
// A value for a state, read as the individual setters read theirs.
uint32_t StateBits(RValue* value, bool isFloat) {
  // The inverse of StateValue: 1.0 for a float state becomes the bits 0x3F800000, while an integer
  // state takes the value itself. A negative integer wraps, so -1 is stored as 4294967295.
  return isFloat ? std::bit_cast<uint32_t>(VXGF(value, 0)) : uint32_t(VXGI32(value, 0));
}

// The values of a call that takes `n` numbers or one array of them: the arguments, or the
// array's first row when it holds exactly `n` (at least `n` unless `exact`). Null after the
// count or array message.
RValue* Values(int argc, RValue* arg, int n, bool exact, const char* countText, const char* arrayText) {
  // The callers ask for 2 or 4 values, so a single argument can't be mistaken for the full list
  // and is taken as the array form. The pointer returned is borrowed from the arguments or the
  // array, and the caller must not free it.
  if (argc == n) return arg;
  if (argc != 1) {
    Report(countText);
    return nullptr;
  }
  const RValue* a = &arg[0];
  // The tests run from left to right, so the row is touched only after the kind, the pointer and
  // the row count have passed. With n = 2 and exact off, a row of 3 is accepted and its third
  // value goes unread; with exact on and n = 4, a row of 5 is refused.
  const bool ok = a->Kind() == VALUE_ARRAY && a->arr && a->arr->rowCount >= 1 &&
                  (exact ? a->arr->rows[0].length == n : a->arr->rows[0].length >= n);
  if (!ok) {
    Report(arrayText);
    return nullptr;
  }
  return a->arr->rows[0].items;
}

// ---- render-state setters -------------------------------------------------------------------------
void SetOne(RValue& result, int argc, RValue* arg, int index, bool asBool, const char* countText) {
  // The result is written before the count is checked and isn't changed afterwards, so these
  // setters answer -1 on success as well as after a message. Scripts can't tell the two apart by
  // the result.
  RealResult(result, -1.0);
  if (argc != 1) return Report(countText);
  // With asBool the state becomes exactly 0 or 1. Without it the integer is stored as given, so
  // gpu_set_blendenable(2) stores 2, which gpu_get_blendenable still answers as 1.
  SetState(index, asBool ? (VXGB(arg, 0) ? 1u : 0u) : uint32_t(VXGI32(arg, 0)));
}

// The literal is split after \x0c because a hex escape takes in every hex digit that follows it,
// and the next letter, a, is one. The macro's argument has to be a string literal, since it is
// joined to the text at compile time.
#define ENABLE_TEXT(name) name "() - wrong number of parameters (takes a single true\x0c" "alse parameter)"
BUILTIN(F_GpuSetBlendEnable) { SetOne(result, argc, arg, RS_ALPHABLENDENABLE, false, ENABLE_TEXT("gpu_set_blendenable")); }
BUILTIN(F_GpuSetZTestEnable) { SetOne(result, argc, arg, RS_ZENABLE, false, ENABLE_TEXT("gpu_set_ztestenable")); }
BUILTIN(F_GpuSetZWriteEnable) { SetOne(result, argc, arg, RS_ZWRITEENABLE, true, ENABLE_TEXT("gpu_set_zwriteenable")); }
BUILTIN(F_GpuSetAlphaTestEnable) {
  SetOne(result, argc, arg, RS_ALPHATESTENABLE, true, ENABLE_TEXT("gpu_set_alphatestenable"));
}
#undef ENABLE_TEXT
BUILTIN(F_GpuSetZFunc) { SetOne(result, argc, arg, RS_ZFUNC, false, "gpu_set_zfunc() - should be passed a single parameter"); }
BUILTIN(F_GpuSetCullMode) {
  SetOne(result, argc, arg, RS_CULLMODE, false, "gpu_set_cullmode() - should be passed a single parameter");
}
BUILTIN(F_GpuSetAlphaTestRef) {
  SetOne(result, argc, arg, RS_ALPHAREF, false,
         "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)");
}
BUILTIN(F_GpuSetAlphaTestFunc) {
  SetOne(result, argc, arg, RS_ALPHAFUNC, false, "gpu_set_alphatestfunc() - should be passed a single parameter");
}

// The five blend states are written together so that nothing from an earlier call survives.
// Without the last two alpha factors and the switch, a plain blend mode set after a separate-alpha
// one would keep the old alpha blending.
void SetBlend(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, uint32_t separate) {
  SetState(RS_SRCBLEND, src);
  SetState(RS_DESTBLEND, dest);
  SetState(RS_SRCBLENDALPHA, srcAlpha);
  SetState(RS_DESTBLENDALPHA, destAlpha);
  SetState(RS_SEPARATEALPHABLENDENABLE, separate);
}

BUILTIN(F_GpuSetBlendMode) {
  RealResult(result, -1.0);
  if (argc != 1) return Report("gpu_set_blendmode() - should be passed a single parameter");
  // These factors serve mode 0 and every number without a case of its own, so an unknown mode
  // behaves as mode 0 and gives no message. The pairs must stay equal to kModes in
  // F_GpuGetBlendMode, or a mode that was set would no longer read back as itself.
  uint32_t src = 5, dest = 6;
  switch (VXGI32(arg, 0)) {
    case 1: dest = 2; break;
    case 2: dest = 4; break;
    case 3: src = 1; dest = 4; break;
    default: break;
  }
  SetBlend(src, dest, src, dest, 0);
}

BUILTIN(F_GpuSetBlendModeExt) {
  RealResult(result, -1.0);
  // This is the one caller that accepts a longer array: the first two values are used and the rest
  // ignored. The other array-taking setters want an exact length.
  RValue* v = Values(argc, arg, 2, false, "gpu_set_blendmode_ext() - should be passed two parameters",
                     "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
  if (!v) return;
  const uint32_t src = uint32_t(VXGI32(v, 0)), dest = uint32_t(VXGI32(v, 1));
  // The alpha factors repeat the colour factors with separate blending off. That lets
  // gpu_get_blendmode recognise a known pair set here: factors 5 and 2 read back as mode 1.
  SetBlend(src, dest, src, dest, 0);
}

BUILTIN(F_GpuSetBlendModeExtSepAlpha) {
  RealResult(result, -1.0);
  RValue* v = Values(argc, arg, 4, true, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                     "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
  if (!v) return;
  // The order is colour source, colour destination, alpha source, alpha destination, the same
  // order in which gpu_get_blendmode_ext_sepalpha answers. Separate blending is switched on even
  // when both pairs are equal.
  SetBlend(uint32_t(VXGI32(v, 0)), uint32_t(VXGI32(v, 1)), uint32_t(VXGI32(v, 2)), uint32_t(VXGI32(v, 3)), 1);
}

BUILTIN(F_GpuSetColourWriteEnable) {
  RealResult(result, -1.0);
  RValue* v = Values(argc, arg, 4, true, "gpu_set_colourwriteenable() - should be passed four parameters",
                     "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
  if (!v) return;
  // Value i decides bit i, and any nonzero number counts as on: (1, 0, 1, 1) gives 1 + 4 + 8 = 13.
  // The mask starts from zero, so channels are replaced rather than added to the previous mask.
  uint32_t mask = 0;
  for (int i = 0; i < 4; ++i)
    if (VXGI32(v, i) != 0) mask |= 1u << i;
  SetState(RS_COLORWRITEENABLE, mask);
}

// Off, only the switch changes: the colour and the distances keep their values.
BUILTIN(F_GpuSetFog) {
  RealResult(result, -1.0);
  RValue* v = Values(argc, arg, 4, true, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                     "gpu_set_fog() - invalid array (must be 4 values)");
  if (!v) return;
  // All four values are read before any state is set, also when fog is being turned off, so a call
  // always needs the colour and both distances.
  const int32_t enable = VXGI32(v, 0);
  const uint32_t colour = uint32_t(VXGI32(v, 1));
  const float start = VXGF(v, 2), end = VXGF(v, 3);
  SetState(RS_FOGENABLE, uint32_t(enable));
  if (enable == 0) return;
  // The packed word is what is stored, and gpu_get_fog answers that stored word rather than the
  // colour argument as it was passed.
  SetState(RS_FOGCOLOR, Colour_PackAlpha(colour, 255));
  GR_State_SetRenderStateF(RS_FOGSTART, start);
  GR_State_SetRenderStateF(RS_FOGEND, end);
}

// ---- sampler-state setters: every stage, or one (a stage outside 0..7 is ignored) --------------------
struct SamplerSetter {
  // What differs between the sampler setters: the two count messages and the function that writes
  // the state. SetSamplerAll and SetSamplerStage hold the shared steps, so a new sampler state
  // needs only a descriptor, a macro line and its registrations.
  const char* plainText;
  const char* extText;
  // The callers pass a stage already known to lie below GR_SAMPLER_STAGES; the functions put here
  // don't check it again. The value points at a single argument, read at index 0.
  void (*apply)(int stage, RValue* value);
};

// Filtering and repeating go through back-end calls that take a yes or no, whereas the setters
// below write one sampler state directly.
void ApplyFilter(int stage, RValue* v) { GR_State_SetInterpolationExt(stage, VXGB(v, 0)); }
void ApplyRepeat(int stage, RValue* v) { GR_State_SetRepeatExt(stage, VXGB(v, 0)); }
void ApplyMipFilter(int stage, RValue* v) { GR_State_SetSamplerState(stage, SS_MIPFILTER, uint32_t(VXGI32(v, 0))); }
// Sampler states are passed as 32-bit words, so a float goes in as its bits: 0.5 becomes
// 0x3F000000. A plain conversion to integer would drop the fraction, and ReadMipBias would then
// turn the wrong bits back into a float.
void ApplyMipBias(int stage, RValue* v) { GR_State_SetSamplerState(stage, SS_MIPBIAS, std::bit_cast<uint32_t>(VXGF(v, 0))); }
void ApplyMinMip(int stage, RValue* v) { GR_State_SetSamplerState(stage, SS_MINMIP, std::bit_cast<uint32_t>(VXGF(v, 0))); }
void ApplyMaxMip(int stage, RValue* v) { GR_State_SetSamplerState(stage, SS_MAXMIP, std::bit_cast<uint32_t>(VXGF(v, 0))); }
// The value isn't checked here; the two shared setters call AnisoInRange before they reach this
// function.
void ApplyMaxAniso(int stage, RValue* v) {
  GR_State_SetSamplerState(stage, SS_MAXANISOTROPY, uint32_t(VXGI32(v, 0)));
}
void ApplyMipEnable(int stage, RValue* v) { GR_State_SetSamplerState(stage, SS_MIPENABLE, uint32_t(VXGI32(v, 0))); }

constexpr SamplerSetter kFilter{"gpu_set_texfilter() - should be passed a single parameter",
                                "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
                                ApplyFilter};
constexpr SamplerSetter kRepeat{"gpu_set_texrepeat() - should be passed a single parameter",
                                "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
                                ApplyRepeat};
constexpr SamplerSetter kMipFilter{
    "gpu_set_texmipfilter() - should be passed a single parameter",
    "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)", ApplyMipFilter};
constexpr SamplerSetter kMipBias{"gpu_set_texmipbias() - should be passed a single parameter",
                                 "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
                                 ApplyMipBias};
constexpr SamplerSetter kMinMip{"gpu_set_texminmip() - should be passed a single parameter",
                                "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
                                ApplyMinMip};
constexpr SamplerSetter kMaxMip{"gpu_set_texmaxmip() - should be passed a single parameter",
                                "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
                                ApplyMaxMip};
// AnisoInRange recognises this descriptor by its address, so the setters have to be given this
// object itself and not a copy of it.
constexpr SamplerSetter kMaxAniso{
    "gpu_set_texmaxaniso() - should be passed a single parameter",
    "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)", ApplyMaxAniso};
constexpr SamplerSetter kMipEnable{
    "gpu_set_texmipenable() - should be passed a single parameter",
    "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)", ApplyMipEnable};

// Anisotropy is the one sampler value with a range: outside 1..16 nothing changes.
bool AnisoInRange(const SamplerSetter& s, RValue* v) {
  // Descriptors are compared by identity, not by content. For the others the answer is true
  // without reading the value.
  if (&s != &kMaxAniso) return true;
  const int32_t value = VXGI32(v, 0);
  if (value >= 1 && value <= 16) return true;
  // This goes to the console rather than through Report, so a value such as 0 or 17 leaves a line
  // of text and the states as they were, and the builtin still answers -1.
  DebugConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
  return false;
}

void SetSamplerAll(RValue& result, int argc, RValue* arg, const SamplerSetter& s) {
  RealResult(result, -1.0);
  if (argc != 1) return Report(s.plainText);
  // The check stands before the loop, so a refused value changes no stage at all rather than some
  // of them.
  if (!AnisoInRange(s, &arg[0])) return;
  for (int stage = 0; stage < GR_SAMPLER_STAGES; ++stage) s.apply(stage, &arg[0]);
}

void SetSamplerStage(RValue& result, int argc, RValue* arg, const SamplerSetter& s) {
  RealResult(result, -1.0);
  if (argc != 2) return Report(s.extText);
  // The value is checked before the stage, so an anisotropy out of range prints its message even
  // when the stage would have been ignored.
  if (!AnisoInRange(s, &arg[1])) return;
  // The cast to unsigned lets one comparison reject both ends: stage -1 becomes 4294967295 and
  // fails the test below just as a stage that is too large does.
  const uint32_t stage = uint32_t(VXGI32(arg, 0));
  if (stage < uint32_t(GR_SAMPLER_STAGES)) s.apply(int(stage), &arg[1]);
}

// Each use defines two builtins from one descriptor: TexFilter gives F_GpuSetTexFilter for all
// stages and F_GpuSetTexFilterExt for one. The names are pasted together, so a text search for the
// full function name finds only its registration.
#define SAMPLER_SETTERS(Name, desc)                                           \
  BUILTIN(F_GpuSet##Name) { SetSamplerAll(result, argc, arg, desc); }         \
  BUILTIN(F_GpuSet##Name##Ext) { SetSamplerStage(result, argc, arg, desc); }
SAMPLER_SETTERS(TexFilter, kFilter)
SAMPLER_SETTERS(TexRepeat, kRepeat)
SAMPLER_SETTERS(TexMipFilter, kMipFilter)
SAMPLER_SETTERS(TexMipBias, kMipBias)
SAMPLER_SETTERS(TexMinMip, kMinMip)
SAMPLER_SETTERS(TexMaxMip, kMaxMip)
SAMPLER_SETTERS(TexMaxAniso, kMaxAniso)
SAMPLER_SETTERS(TexMipEnable, kMipEnable)
#undef SAMPLER_SETTERS

// ---- getters: a wrong count is reported and answers the getter's first value -----------------------
bool NoArguments(RValue& result, int argc, double initial, const char* text) {
  // The first value is stored before the count is looked at, so a caller that gets false can
  // return at once with a valid result. The caller overwrites it only when it has something
  // better.
  RealResult(result, initial);
  if (argc == 0) return true;
  Report(text);
  return false;
}

// The expression is evaluated only after the argument count has passed; otherwise the result stays
// 0 and the state isn't read.
#define STATE_GETTER(Fn, text, expr)                                 \
  BUILTIN(Fn) {                                                      \
    if (NoArguments(result, argc, 0.0, text)) RealResult(result, expr); \
  }
// The getters of switches turn any nonzero state into 1, while those of functions, factors and the
// reference value answer the stored number unchanged.
STATE_GETTER(F_GpuGetBlendEnable, "gpu_get_blendenable() - shouldn't take any arguments",
             State(RS_ALPHABLENDENABLE) ? 1.0 : 0.0)
STATE_GETTER(F_GpuGetZTestEnable, "gpu_get_ztestenable() - shouldn't take any arguments", State(RS_ZENABLE) ? 1.0 : 0.0)
STATE_GETTER(F_GpuGetZWriteEnable, "gpu_get_zwriteenable() - shouldn't take any arguments",
             State(RS_ZWRITEENABLE) ? 1.0 : 0.0)
STATE_GETTER(F_GpuGetAlphaTestEnable, "gpu_get_alphatestenable() - shouldn't take any arguments",
             State(RS_ALPHATESTENABLE) ? 1.0 : 0.0)
STATE_GETTER(F_GpuGetZFunc, "gpu_get_zfunc() - shouldn't take any arguments", State(RS_ZFUNC))
STATE_GETTER(F_GpuGetCullMode, "gpu_get_cullmode() - shouldn't take any arguments", State(RS_CULLMODE))
STATE_GETTER(F_GpuGetAlphaTestRef, "gpu_get_alphatestref() - shouldn't take any arguments", State(RS_ALPHAREF))
STATE_GETTER(F_GpuGetAlphaTestFunc, "gpu_get_alphatestfunc() - shouldn't take any arguments", State(RS_ALPHAFUNC))
STATE_GETTER(F_GpuGetBlendModeSrc, "gpu_get_blendmode_src() - shouldn't take any arguments", State(RS_SRCBLEND))
STATE_GETTER(F_GpuGetBlendModeDest, "gpu_get_blendmode_dest() - shouldn't take any arguments", State(RS_DESTBLEND))
STATE_GETTER(F_GpuGetBlendModeSrcAlpha, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments",
             State(RS_SRCBLENDALPHA))
STATE_GETTER(F_GpuGetBlendModeDestAlpha, "gpu_get_blendmode_destalpha() - shouldn't take any arguments",
             State(RS_DESTBLENDALPHA))
#undef STATE_GETTER

// The mode whose factors the colour and alpha pairs both hold, -1 for any other pair.
BUILTIN(F_GpuGetBlendMode) {
  // The result is already -1 here, and the later exits that find no match rely on that.
  if (!NoArguments(result, argc, -1.0, "gpu_get_blendmode() - shouldn't take any arguments")) return;
  const uint32_t s = State(RS_SRCBLEND), d = State(RS_DESTBLEND);
  // Only the factors are compared, not the separate-alpha switch. Equal pairs set through
  // gpu_set_blendmode_ext_sepalpha, such as 5, 6, 5, 6, are therefore still reported as mode 0.
  if (s != State(RS_SRCBLENDALPHA) || d != State(RS_DESTBLENDALPHA)) return;
  // The position in this array is the mode number, so the order matters as much as the pairs:
  // factors 1 and 4 are found at index 3 and answered as mode 3.
  struct Mode {
    uint32_t src, dest;
  } const kModes[] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};
  for (int mode = 0; mode < 4; ++mode)
    if (kModes[mode].src == s && kModes[mode].dest == d) return RealResult(result, mode);
}

void StatesArray(RValue& result, const int* indices, int n) {
  // There is room for four values, so n must not exceed 4; the callers pass 2 and 4.
  double v[4];
  for (int i = 0; i < n; ++i) v[i] = State(indices[i]);
  RValue_MakeRealArray(&result, n, v);
}

BUILTIN(F_GpuGetBlendModeExt) {
  if (!NoArguments(result, argc, -1.0, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
  // Source comes before destination, as gpu_set_blendmode_ext reads them, so a script can save
  // this array and hand it back as the single argument.
  const int indices[] = {RS_SRCBLEND, RS_DESTBLEND};
  StatesArray(result, indices, 2);
}

BUILTIN(F_GpuGetBlendModeExtSepAlpha) {
  if (!NoArguments(result, argc, -1.0, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")) return;
  // The order matches the arguments of gpu_set_blendmode_ext_sepalpha, whose array form wants
  // exactly these four values. The array doesn't say whether separate blending is on, and handing
  // it back switches it on.
  const int indices[] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
  StatesArray(result, indices, 4);
}

BUILTIN(F_GpuGetColourWriteEnable) {
  // After a wrong count the answer is the number 0, not an array.
  if (!NoArguments(result, argc, 0.0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
  const uint32_t mask = State(RS_COLORWRITEENABLE);
  double v[4];
  // The setter's loop in reverse: bit i becomes element i, so a mask of 13 gives 1, 0, 1, 1.
  for (int i = 0; i < 4; ++i) v[i] = (mask >> i) & 1u;
  RValue_MakeRealArray(&result, 4, v);
}

// Arguments are ignored.
BUILTIN(F_GpuGetFog) {
  // The elements stand in the order gpu_set_fog takes them: switch, colour, start, end. The
  // distances are read through the float getter because State would return their bits as a large
  // integer.
  const double v[4] = {State(RS_FOGENABLE) ? 1.0 : 0.0, double(State(RS_FOGCOLOR)),
                       double(GR_State_GetRenderStateF(RS_FOGSTART)), double(GR_State_GetRenderStateF(RS_FOGEND))};
  RValue_MakeRealArray(&result, 4, v);
}

// Sampler getters: stage 0, or the stage given (outside 0..7: the first value, no message).
struct SamplerGetter {
  // The answer after a wrong count or a stage out of range. It is 0 for filter and repeat and -1
  // for the rest, so for those first two a failed call looks the same as a state that is off.
  double initial;
  const char* plainText;
  const char* extText;
  // Called with stage 0 or with a stage that GetSamplerStage has checked.
  double (*read)(int stage);
};

// Only the magnification filter is looked at. If a state map gives a stage different filters for
// magnification and minification, the answer follows the first.
double ReadFilter(int stage) { return GR_State_GetSamplerState(stage, SS_MAGFILTER) == 1 ? 1.0 : 0.0; }
// The state holds clamping, so the sense is reversed: 0 means the texture repeats. Only the U
// direction is read; V may differ when it was set through a state map.
double ReadRepeat(int stage) { return GR_State_GetSamplerState(stage, SS_CLAMPU) == 0 ? 1.0 : 0.0; }
double ReadMipFilter(int stage) { return GR_State_GetSamplerState(stage, SS_MIPFILTER); }
// The stored word is turned back into a float by its bits, undoing ApplyMipBias: 0x3F000000 reads
// as 0.5.
double ReadMipBias(int stage) { return std::bit_cast<float>(GR_State_GetSamplerState(stage, SS_MIPBIAS)); }
double ReadMinMip(int stage) { return std::bit_cast<float>(GR_State_GetSamplerState(stage, SS_MINMIP)); }
double ReadMaxMip(int stage) { return std::bit_cast<float>(GR_State_GetSamplerState(stage, SS_MAXMIP)); }
double ReadMaxAniso(int stage) { return GR_State_GetSamplerState(stage, SS_MAXANISOTROPY); }
double ReadMipEnable(int stage) { return GR_State_GetSamplerState(stage, SS_MIPENABLE); }

constexpr SamplerGetter kGetFilter{0.0, "gpu_get_texfilter() - shouldn't take any arguments",
                                   "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index",
                                   ReadFilter};
constexpr SamplerGetter kGetRepeat{0.0, "gpu_get_texrepeat() - shouldn't take any arguments",
                                   "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index",
                                   ReadRepeat};
constexpr SamplerGetter kGetMipFilter{
    -1.0, "gpu_get_texmipfilter() - shouldn't take any arguments",
    "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index", ReadMipFilter};
constexpr SamplerGetter kGetMipBias{
    -1.0, "gpu_get_texmipbias() - shouldn't take any parameters",
    "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index", ReadMipBias};
constexpr SamplerGetter kGetMinMip{
    -1.0, "gpu_get_texminmip() - shouldn't take any parameters",
    "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index", ReadMinMip};
constexpr SamplerGetter kGetMaxMip{-1.0, "gpu_get_texmaxmip() - shouldn't take any parameters",
                                   "gpu_get_texmaxmip_ext() - should take stage index", ReadMaxMip};
constexpr SamplerGetter kGetMaxAniso{-1.0, "gpu_get_texmaxaniso() - shouldn't take any parameters",
                                     "gpu_get_texmaxaniso_ext() - should take stage index", ReadMaxAniso};
constexpr SamplerGetter kGetMipEnable{-1.0, "gpu_get_texmipenable() - shouldn't take any parameters",
                                      "gpu_get_texmipenable_ext() - should take stage index", ReadMipEnable};

// The getters without a stage read stage 0 only. After the matching setter without a stage this
// stands for all stages, but a stage changed alone through an _ext setter doesn't show here.
void GetSamplerStage0(RValue& result, int argc, const SamplerGetter& g) {
  if (NoArguments(result, argc, g.initial, g.plainText)) RealResult(result, g.read(0));
}

void GetSamplerStage(RValue& result, int argc, RValue* arg, const SamplerGetter& g) {
  // Set first so that both a wrong count and an ignored stage leave a defined answer.
  RealResult(result, g.initial);
  if (argc != 1) return Report(g.extText);
  // As in SetSamplerStage, a negative stage becomes a huge unsigned number and fails the single
  // comparison below.
  const uint32_t stage = uint32_t(VXGI32(arg, 0));
  if (stage < uint32_t(GR_SAMPLER_STAGES)) RealResult(result, g.read(int(stage)));
}

// The getter twin of SAMPLER_SETTERS: TexFilter with kGetFilter gives F_GpuGetTexFilter and
// F_GpuGetTexFilterExt.
#define SAMPLER_GETTERS(Name, desc)                                            \
  BUILTIN(F_GpuGet##Name) { GetSamplerStage0(result, argc, desc); }            \
  BUILTIN(F_GpuGet##Name##Ext) { GetSamplerStage(result, argc, arg, desc); }
SAMPLER_GETTERS(TexFilter, kGetFilter)
SAMPLER_GETTERS(TexRepeat, kGetRepeat)
SAMPLER_GETTERS(TexMipFilter, kGetMipFilter)
SAMPLER_GETTERS(TexMipBias, kGetMipBias)
SAMPLER_GETTERS(TexMinMip, kGetMinMip)
SAMPLER_GETTERS(TexMaxMip, kGetMaxMip)
SAMPLER_GETTERS(TexMaxAniso, kGetMaxAniso)
SAMPLER_GETTERS(TexMipEnable, kGetMipEnable)
#undef SAMPLER_GETTERS

// ---- the whole state ------------------------------------------------------------------------------
BUILTIN(F_GpuPushState) { GR_State_Push(); }
// Neither push nor pop looks at its arguments or writes a result.
BUILTIN(F_GpuPopState) { GR_State_Pop(); }

// A new ds_map of every state of the tables: 18 render states, then each sampler state for
// stages 0..7 under its key with the stage appended. The caller owns the map.
BUILTIN(F_GpuGetState) {
  // The lock is held from the creation of the map until its last entry, so other code that takes
  // the lock can't meet it half filled.
  DsMutexLock lock;
  const int32_t index = DsMap_CreateWithEntries(nullptr, 0);
  CDS_Map* map = DsMap_Get(index);
  // If the map can't be looked up the filling is skipped, and the index from the creation is
  // answered all the same.
  if (map) {
    for (const StateKey& k : kRenderKeys) map->AddNamed(k.key, StateValue(State(k.index), k.isFloat));
    for (const StateKey& k : kSamplerKeys)
      for (int stage = 0; stage < GR_SAMPLER_STAGES; ++stage) {
        // The longest sampler names have nine letters, so with a one-digit stage and the ending
        // zero a key needs 11 of the 32 bytes.
        char key[32];
        std::snprintf(key, sizeof key, "%s%d", k.key, stage);
        // The stage number is part of the key, so 10 sampler states over 8 stages add 80 entries
        // to the 18 before them, 98 in all.
        map->AddNamed(key, StateValue(GR_State_GetSamplerState(stage, k.index), k.isFloat));
      }
  }
  RealResult(result, index);
}

// One entry of a state map: a render-state key, or a sampler-state key followed by a
// stage 0..7 in decimal. Anything else is ignored.
void ApplyEntry(const char* key, RValue* value) {
  // Render states are tried first and need the whole key to match, so a render key with anything
  // after it falls through to the sampler names and is ignored there.
  for (const StateKey& k : kRenderKeys)
    if (std::strcmp(key, k.key) == 0) return SetState(k.index, StateBits(value, k.isFloat));
  for (const StateKey& k : kSamplerKeys) {
    const size_t n = std::strlen(k.key);
    // Only the beginning is compared; what follows the name is taken as the stage. For magfilter3,
    // n is 9 and the digits start at the 3.
    if (std::strncmp(key, k.key, n) != 0) continue;
    const char* digits = key + n;
    // An empty tail or one with any other character ends the search. The limit of nine digits
    // keeps the number at 999999999 or below, which fits an int, so atoi below can't overflow.
    if (*digits == 0 || std::strlen(digits) > 9 || std::strspn(digits, "0123456789") != std::strlen(digits)) return;
    const int stage = std::atoi(digits);
    // A well-formed stage that is too large, as in magfilter12, is ignored without a message.
    // Leading zeros are accepted: magfilter03 sets stage 3.
    if (stage < GR_SAMPLER_STAGES) GR_State_SetSamplerState(stage, k.index, StateBits(value, k.isFloat));
    return;
  }
}

BUILTIN(F_GpuSetState) {
  RealResult(result, -1.0);
  if (argc != 1) return Report("gpu_set_state() - wrong number of arguments - should take ds_map");
  const int32_t index = VXGI32(arg, 0);
  // Held during the whole walk, because the loop follows entry pointers inside the map and a
  // change made under the same lock could pull one away.
  DsMutexLock lock;
  CDS_Map* map = DsMap_Get(index);
  if (!map) return Report("gpu_set_state() - ds_map index is invalid");
  // Only the states named in the map are written, so a map with a few keys changes just those and
  // leaves the others alone. An entry whose key gives no string is skipped, which lets a map carry
  // other data too.
  for (CDS_MapEntry* e = map->First(); e; e = map->Next(e))
    if (const char* key = RValue_GetCString(&e->key)) ApplyEntry(key, &e->value);
}

// ---- flushes and the older blend switch -------------------------------------------------------------
BUILTIN(F_DrawFlush) {
  GR_Batch_Flush();
  RealResult(result, 0.0);
}

BUILTIN(F_DrawTextureFlush) {
  // The batch goes out before the textures are flushed, since drawing that is still queued may
  // need them.
  GR_Batch_Flush();
  GR_Texture_FlushAll(false);
  Draw_DebugLog("Flushed all textures");
  RealResult(result, 0.0);
}

// The integer is stored as given, under the same state that gpu_set_blendenable writes. The result
// is left untouched.
BUILTIN(F_DrawEnableAlphaBlend) { SetState(RS_ALPHABLENDENABLE, uint32_t(VXGI32(arg, 0))); }

// The number of functions bound by the latest run of Init3DFunctionsFor; 0 until it has run.
int g_rowCount = 0;

}  // namespace

// Both names lead to the same function. Init3DFunctionsFor adds them for legacy games only;
// version-2 games switch blending with gpu_set_blendenable.
void GPU_RegisterAlphaBlendBuiltins() {
  Function_Add("Vexa_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1);
  Function_Add("draw_enable_alphablend", F_DrawEnableAlphaBlend, 1);
}

void GPU_RegisterFlushBuiltins() {
  Function_Add("draw_texture_flush", F_DrawTextureFlush, 0);
  Function_Add("draw_flush", F_DrawFlush, 0);
}

// The last argument is the declared argument count. It is FUNCTION_ARGS_ANY for the setters that
// go through Values, because they take either their full list or one array; a fixed count would
// rule out one of the two forms.
void GPU_RegisterStateBuiltins() {
  Function_Add("gpu_set_blendenable", F_GpuSetBlendEnable, 1);
  Function_Add("gpu_set_ztestenable", F_GpuSetZTestEnable, 1);
  Function_Add("gpu_set_zfunc", F_GpuSetZFunc, 1);
  Function_Add("gpu_set_zwriteenable", F_GpuSetZWriteEnable, 1);
  Function_Add("gpu_set_fog", F_GpuSetFog, FUNCTION_ARGS_ANY);
  Function_Add("gpu_set_cullmode", F_GpuSetCullMode, 1);
  Function_Add("gpu_set_blendmode", F_GpuSetBlendMode, 1);
  Function_Add("gpu_set_blendmode_ext", F_GpuSetBlendModeExt, FUNCTION_ARGS_ANY);
  Function_Add("gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, FUNCTION_ARGS_ANY);
  // The two spellings of colour share one function, here and in the getters, so a change to it
  // affects both names.
  Function_Add("gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, FUNCTION_ARGS_ANY);
  Function_Add("gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, FUNCTION_ARGS_ANY);
  Function_Add("gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1);
  Function_Add("gpu_set_alphatestref", F_GpuSetAlphaTestRef, 1);
  Function_Add("gpu_set_alphatestfunc", F_GpuSetAlphaTestFunc, 1);
  Function_Add("gpu_set_texfilter", F_GpuSetTexFilter, 1);
  Function_Add("gpu_set_texfilter_ext", F_GpuSetTexFilterExt, 2);
  Function_Add("gpu_set_texrepeat", F_GpuSetTexRepeat, 1);
  Function_Add("gpu_set_texrepeat_ext", F_GpuSetTexRepeatExt, 2);
  // The filter and repeat setters are bound twice, with and without the underscore after tex. The
  // mip and anisotropy setters below have only the form with the underscore, although their
  // messages spell some names without it.
  Function_Add("gpu_set_tex_filter", F_GpuSetTexFilter, 1);
  Function_Add("gpu_set_tex_filter_ext", F_GpuSetTexFilterExt, 2);
  Function_Add("gpu_set_tex_repeat", F_GpuSetTexRepeat, 1);
  Function_Add("gpu_set_tex_repeat_ext", F_GpuSetTexRepeatExt, 2);
  Function_Add("gpu_set_tex_mip_filter", F_GpuSetTexMipFilter, 1);
  Function_Add("gpu_set_tex_mip_filter_ext", F_GpuSetTexMipFilterExt, 2);
  Function_Add("gpu_set_tex_mip_bias", F_GpuSetTexMipBias, 1);
  Function_Add("gpu_set_tex_mip_bias_ext", F_GpuSetTexMipBiasExt, 2);
  Function_Add("gpu_set_tex_min_mip", F_GpuSetTexMinMip, 1);
  Function_Add("gpu_set_tex_min_mip_ext", F_GpuSetTexMinMipExt, 2);
  Function_Add("gpu_set_tex_max_mip", F_GpuSetTexMaxMip, 1);
  Function_Add("gpu_set_tex_max_mip_ext", F_GpuSetTexMaxMipExt, 2);
  Function_Add("gpu_set_tex_max_aniso", F_GpuSetTexMaxAniso, 1);
  Function_Add("gpu_set_tex_max_aniso_ext", F_GpuSetTexMaxAnisoExt, 2);
  Function_Add("gpu_set_tex_mip_enable", F_GpuSetTexMipEnable, 1);
  Function_Add("gpu_set_tex_mip_enable_ext", F_GpuSetTexMipEnableExt, 2);
  Function_Add("gpu_get_blendenable", F_GpuGetBlendEnable, 0);
  Function_Add("gpu_get_ztestenable", F_GpuGetZTestEnable, 0);
  Function_Add("gpu_get_zfunc", F_GpuGetZFunc, 0);
  Function_Add("gpu_get_zwriteenable", F_GpuGetZWriteEnable, 0);
  Function_Add("gpu_get_fog", F_GpuGetFog, 0);
  Function_Add("gpu_get_cullmode", F_GpuGetCullMode, 0);
  Function_Add("gpu_get_blendmode", F_GpuGetBlendMode, 0);
  Function_Add("gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0);
  Function_Add("gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0);
  Function_Add("gpu_get_blendmode_src", F_GpuGetBlendModeSrc, 0);
  Function_Add("gpu_get_blendmode_dest", F_GpuGetBlendModeDest, 0);
  Function_Add("gpu_get_blendmode_srcalpha", F_GpuGetBlendModeSrcAlpha, 0);
  Function_Add("gpu_get_blendmode_destalpha", F_GpuGetBlendModeDestAlpha, 0);
  Function_Add("gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0);
  Function_Add("gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0);
  Function_Add("gpu_get_alphatestenable", F_GpuGetAlphaTestEnable, 0);
  Function_Add("gpu_get_alphatestref", F_GpuGetAlphaTestRef, 0);
  Function_Add("gpu_get_alphatestfunc", F_GpuGetAlphaTestFunc, 0);
  // The same pairs of names as for the setters: filter and repeat answer to both spellings, the
  // rest to one.
  Function_Add("gpu_get_texfilter", F_GpuGetTexFilter, 0);
  Function_Add("gpu_get_texfilter_ext", F_GpuGetTexFilterExt, 1);
  Function_Add("gpu_get_texrepeat", F_GpuGetTexRepeat, 0);
  Function_Add("gpu_get_texrepeat_ext", F_GpuGetTexRepeatExt, 1);
  Function_Add("gpu_get_tex_filter", F_GpuGetTexFilter, 0);
  Function_Add("gpu_get_tex_filter_ext", F_GpuGetTexFilterExt, 1);
  Function_Add("gpu_get_tex_repeat", F_GpuGetTexRepeat, 0);
  Function_Add("gpu_get_tex_repeat_ext", F_GpuGetTexRepeatExt, 1);
  Function_Add("gpu_get_tex_mip_filter", F_GpuGetTexMipFilter, 0);
  Function_Add("gpu_get_tex_mip_filter_ext", F_GpuGetTexMipFilterExt, 1);
  Function_Add("gpu_get_tex_mip_bias", F_GpuGetTexMipBias, 0);
  Function_Add("gpu_get_tex_mip_bias_ext", F_GpuGetTexMipBiasExt, 1);
  Function_Add("gpu_get_tex_min_mip", F_GpuGetTexMinMip, 0);
  Function_Add("gpu_get_tex_min_mip_ext", F_GpuGetTexMinMipExt, 1);
  Function_Add("gpu_get_tex_max_mip", F_GpuGetTexMaxMip, 0);
  Function_Add("gpu_get_tex_max_mip_ext", F_GpuGetTexMaxMipExt, 1);
  Function_Add("gpu_get_tex_max_aniso", F_GpuGetTexMaxAniso, 0);
  Function_Add("gpu_get_tex_max_aniso_ext", F_GpuGetTexMaxAnisoExt, 1);
  Function_Add("gpu_get_tex_mip_enable", F_GpuGetTexMipEnable, 0);
  Function_Add("gpu_get_tex_mip_enable_ext", F_GpuGetTexMipEnableExt, 1);
  Function_Add("gpu_push_state", F_GpuPushState, 0);
  Function_Add("gpu_pop_state", F_GpuPopState, 0);
  // The two whole-state functions work as a pair: the map answered by the first can be passed to
  // the second to restore those states, and since the caller owns it, the script has to destroy it
  // afterwards.
  Function_Add("gpu_get_state", F_GpuGetState, 0);
  Function_Add("gpu_set_state", F_GpuSetState, 1);
}

// Legacy games: the d3d_* rows and the older blend switch; every game: the matrices and the
// flushes; version-2 games: the matrix stack, the gpu_* rows and the lights, with the draw
// colour white and the script stack on the identity.
void Init3DFunctions() { Init3DFunctionsFor(Game_IsVersion2()); }

void Init3DFunctionsFor(bool version2) {
  // Taken before the first registration, so that the difference at the end counts only what this
  // call has bound.
  const int32_t first = Function_BoundCount();
  if (!version2) {
    D3D_RegisterBuiltins();
    D3DModel_RegisterBuiltins();
    Lights_RegisterLegacyBuiltins();
    GPU_RegisterAlphaBlendBuiltins();
  }
  // Registered between the two version-dependent groups, so these rows come after the legacy ones
  // and before the version-2 ones. Moving a call changes the order in which the functions are
  // bound.
  Matrix_RegisterBuiltins();
  GPU_RegisterFlushBuiltins();
  if (version2) {
    // Only version-2 games have their draw colour set here; for a legacy game this function leaves
    // it as it is.
    GR_Draw_SetColourWord(0xffffffffu);
    Matrix_RegisterStackBuiltins();
    GPU_RegisterStateBuiltins();
    Lights_RegisterBuiltins();
  }
  // Runs for both versions and is told which one it is.
  Matrix_ResetScriptState(version2);
  // Has to stay after the last registration, or the rows added later would be missing from the
  // count.
  g_rowCount = Function_BoundCount() - first;
}

// Describes the latest run only; a second call of Init3DFunctionsFor replaces the number instead
// of adding to it.
int Init3DFunctions_RowCount() { return g_rowCount; }
