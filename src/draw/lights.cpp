// The light table, the back end's light store and the light builtins. See lights.h.
#include "draw/lights.h"

#include <cmath>
#include <cstring>

#include "core/builtins.h"
#include "core/error.h"
#include "core/rvalue.h"
#include "draw/graphic_functions.h"
#include "gfx/gpu_state.h"
#include "gfx/gr_shadow.h"
#include "gfx/shader.h"

namespace {

// The setters below write the same change into these copies side by side, so a new setter must
// cover each copy that holds its value.
struct Lights {
  LightTable table;
  GRLightingState shader;    // the table as the game-shader upload reads it
  GRLightingSource source;   // the back end's store for the built-in shaders
};
Lights Fresh() {
  Lights l{};
  l.table.ambient = 0xffffffffu;
  l.shader.ambient = l.table.ambient;
  return l;
}
// The accessors hand out the address of this one object's members, so it is changed in place and
// never replaced.
Lights L = Fresh();

// 1/255 as a float.
constexpr float kByteToUnit = 0.003921569f;

// The cast folds both bounds into one test: -1 becomes 4294967295 and fails like 8 does. It has to
// run before an index touches the arrays, which are not checked again further down.
bool IndexOK(int32_t index) {
  if (uint32_t(index) <= 7u) return true;
  Error_Report("Light index out of range - must be between 0 and 7 (inclusive)", false);
  return false;
}

// The colour (alpha forced opaque) into the table, the shader view and the store.
void SetColour(int i, int32_t colour) {
  // Red is the low byte: 0x00FF8040 gives red 64, green 128, blue 255 and the word 0xFFFF8040.
  const uint32_t c = uint32_t(colour) | 0xff000000u;
  for (int k = 0; k < 3; ++k) {
    const uint32_t byte = (c >> (8 * k)) & 0xffu;
    L.table.colour[i][k] = float(byte) * kByteToUnit;
    // The table multiplies in float while the store divides in double, so the two need not agree
    // to the last bit.
    L.source.lights[i].colour[k] = float(byte / 255.0);
  }
  L.table.colour[i][3] = 1.0f;
  L.source.lights[i].colour[3] = 1.0f;
  L.shader.colour[i] = c;
}

// Both vectors are written whatever the kind, so redefining a slot as the other kind zeroes what
// the old one left. The parameters are references to arrays; as plain pointers, sizeof would copy
// only a pointer's worth of bytes.
void SetVectors(int i, const float (&direction)[4], const float (&posRange)[4]) {
  std::memcpy(L.table.direction[i], direction, sizeof direction);
  std::memcpy(L.table.posRange[i], posRange, sizeof posRange);
  std::memcpy(L.shader.direction[i], direction, sizeof direction);
  std::memcpy(L.shader.posRange[i], posRange, sizeof posRange);
}

// Belongs after each write to the store's light or ambient values. Lights_SetLighting does without
// it, since it changes no store field.
void Dirty() { GR_Shadow_MarkStale(GR_STALE_LIGHTING); }

// What both kinds set: the kind, the colour and the store's position or direction.
void Define(int i, int32_t kind, float x, float y, float z, int32_t colour) {
  // Expects an index already checked by IndexOK. The enabled flag is left alone, so a redefined
  // light stays on or off as it was.
  SetColour(i, colour);
  L.table.kind[i] = kind;
  GRLightingSource::Light& s = L.source.lights[i];
  s.type = kind;
  s.position[0] = x;
  s.position[1] = y;
  s.position[2] = z;
  Dirty();
}

// ---- builtins --------------------------------------------------------------------------------------
BUILTIN(F_LightDefineDirection) {
  Lights_DefineDirection(VXGI32(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGI32(arg, 4));
}
BUILTIN(F_LightDefinePoint) {
  Lights_DefinePoint(VXGI32(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), VXGI32(arg, 5));
}
BUILTIN(F_LightEnable) { Lights_Enable(VXGI32(arg, 0), VXGB(arg, 1)); }
BUILTIN(F_LightDefineAmbient) { Lights_SetAmbient(VXGI32(arg, 0)); }
BUILTIN(F_SetLighting) { Lights_SetLighting(VXGB(arg, 0)); }
// A double holds each 32-bit value exactly, so the start colour reads back as 4294967295, not -1.
BUILTIN(F_LightGetAmbient) { RValue_MakeReal(&result, double(L.table.ambient)); }
BUILTIN(F_GetLighting) { RValue_MakeReal(&result, L.table.lighting ? 1.0 : 0.0); }

// [enabled, kind, the four direction or position-and-range values, the colour word].
BUILTIN(F_LightGet) {
  if (argc != 1) return Error_Report("draw_light_get() - wrong number of arguments - should take light index", false);
  const int32_t index = VXGI32(arg, 0);
  if (uint32_t(index) > 7u) return Error_Report("draw_light_get() - light index out of range", false);
  const LightTable& t = L.table;
  // A slot never defined has kind 0 and reads as zeros. A directional light reads back negated:
  // defined along (0, 0, 1), it gives (0, 0, -1, 1).
  const float* v = t.kind[index] == 1 ? t.posRange[index] : t.direction[index];
  // Each channel back to its byte, rounded: truncating would turn 64 into 63.
  uint32_t word = 0;
  for (int k = 0; k < 4; ++k) word |= uint32_t(std::lround(double(t.colour[index][k]) * 255.0) & 0xff) << (8 * k);
  const double out[7] = {t.enabled[index], double(t.kind[index]), v[0], v[1], v[2], v[3], double(word)};
  RValue_MakeRealArray(&result, 7, out);
}

}  // namespace

const LightTable& Lights_Table() { return L.table; }
const GRLightingState* Lights_ShaderState() { return &L.shader; }
const GRLightingSource* Lights_Source() { return &L.source; }
// Assigns over the same object, so pointers taken from the accessors stay valid.
void Lights_Reset() { L = Fresh(); }

bool Lights_DefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour) {
  if (!IndexOK(index)) return false;
  // A zero vector gives non-finite components; nothing downstream divides by them.
  const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  // For (0, 3, 4) the length is 5: the store gets (0, 0.6, 0.8) and the table (0, -0.6, -0.8, 1).
  const float inv = 1.0f / len;
  const float nx = dx * inv, ny = dy * inv, nz = dz * inv;
  SetVectors(index, {-nx, -ny, -nz, 1.0f}, {0, 0, 0, 0});
  // The store keeps the direction as given; a slot's range stays that of its last point light.
  Define(index, 0, nx, ny, nz, colour);
  return true;
}

bool Lights_DefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour) {
  if (!IndexOK(index)) return false;
  SetVectors(index, {0, 0, 0, 0}, {x, y, z, range});
  // Written before Define, which ends by marking the store stale.
  L.source.lights[index].range = range;
  Define(index, 1, x, y, z, colour);
  return true;
}

bool Lights_Enable(int32_t index, bool on) {
  if (!IndexOK(index)) return false;
  L.table.enabled[index] = on ? 1.0f : 0.0f;
  L.shader.enabled[index] = on;
  L.source.lights[index].enabled = on;
  Dirty();
  return true;
}

// The table and the shader view keep the whole word, top byte included. The store takes only the
// three colour bytes as 0..1 (128 becomes about 0.502) and a fixed alpha of 1.
void Lights_SetAmbient(int32_t colour) {
  const uint32_t c = uint32_t(colour);
  L.table.ambient = c;
  L.shader.ambient = c;
  for (int k = 0; k < 3; ++k) L.source.ambient[k] = float(((c >> (8 * k)) & 0xffu) / 255.0);
  L.source.ambient[3] = 1.0f;
  Dirty();
}

void Lights_SetLighting(bool on) {
  L.table.lighting = on;
  L.shader.lightingEnabled = on;
  // The switch goes to the render state, not into the light store.
  GR_State_SetLighting(on);
}

// Both name sets bind the same functions and so work on the same table; the read-back rows exist
// only under the newer names.
void Lights_RegisterLegacyBuiltins() {
  Function_Add("d3d_light_define_ambient", F_LightDefineAmbient, 1);
  Function_Add("d3d_light_define_direction", F_LightDefineDirection, 5);
  Function_Add("d3d_light_define_point", F_LightDefinePoint, 6);
  Function_Add("d3d_light_enable", F_LightEnable, 2);
  Function_Add("d3d_set_lighting", F_SetLighting, 1);
}

void Lights_RegisterBuiltins() {
  Function_Add("draw_light_define_ambient", F_LightDefineAmbient, 1);
  Function_Add("draw_light_define_direction", F_LightDefineDirection, 5);
  Function_Add("draw_light_define_point", F_LightDefinePoint, 6);
  Function_Add("draw_light_enable", F_LightEnable, 2);
  Function_Add("draw_set_lighting", F_SetLighting, 1);
  Function_Add("draw_light_get_ambient", F_LightGetAmbient, 0);
  Function_Add("draw_light_get", F_LightGet, 1);
  Function_Add("draw_get_lighting", F_GetLighting, 0);
}
