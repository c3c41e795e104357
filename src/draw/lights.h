// Fixed-function lights: eight light slots, an ambient colour and the lighting switch of 3D
// drawing (draw_light_*, and d3d_light_* in older games). Every change is kept twice: in
// the light table, which a game shader receives as its tw_* uniforms when it is applied,
// and in the back end's light store, which feeds the built-in shaders' light constant
// buffer (marked stale on each change). Both reach the back end through its service table
// (Draw_InstallServices). Main thread only.
#pragma once
#include <cstdint>

struct GRLightingSource;
struct GRLightingState;

// The light table as game code reads it back.
struct LightTable {
  float enabled[8];
  int32_t kind[8];             // 0 directional, 1 point
  float direction[8][4];       // directional: (-dx, -dy, -dz, 1) of the normalised direction
  float posRange[8][4];        // point: (x, y, z, range)
  float colour[8][4];          // (red, green, blue, 1) in 0..1
  uint32_t ambient;            // 0xAABBGGRR as given; 0xffffffff at start
  bool lighting;
};
const LightTable& Lights_Table();

// The back-end operations; an index outside 0..7 reports the index message and changes
// nothing (false).
bool Lights_DefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour);
bool Lights_DefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour);
bool Lights_Enable(int32_t index, bool on);
void Lights_SetAmbient(int32_t colour);
void Lights_SetLighting(bool on);

// What the back end reads: the game-shader uniforms' source and the built-in light store.
const GRLightingState* Lights_ShaderState();
const GRLightingSource* Lights_Source();

// Back to the start state (tests).
void Lights_Reset();

// The rows of the "3D.." family: older games' d3d_light_define_ambient .. d3d_set_lighting,
// newer games' draw_light_define_ambient .. draw_get_lighting.
void Lights_RegisterLegacyBuiltins();
void Lights_RegisterBuiltins();
