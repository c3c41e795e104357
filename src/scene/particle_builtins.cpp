// The particle family: the part_type_*, part_system_*, part_particles_*, part_emitter_*
// and effect_* builtins over scene/particle.h, and InitParticleFunctions, which registers
// them in the family's order. Wrong indices do what the operation does for them (nothing,
// 0, false or -1); no builtin of the family raises an argument error of its own, and a
// call with fewer arguments than the row takes does nothing but answer its default.
#include "core/builtins.h"
#include "core/rvalue.h"
#include "gamedata/game_data.h"
#include "scene/layer.h"
#include "scene/layer_builtins.h"
#include "scene/particle.h"

namespace {

// Adapts script calls to the particle operations: a builtin checks its argument count, converts
// the arguments by position with I, F and B, and passes them on, writing a number to result where
// it has an answer. No particle state is held here; systems, types and emitters are named by
// integer indices that the operations look up again on each call. Layer arguments take a detour
// through LayerId, and the two effect builtins share CreateEffect. At start-up
// InitParticleFunctions hands static tables of names, functions and argument counts to Register.
// The count check has to come before a conversion, because the converters are not told how many
// arguments there are.
void Real(RValue& r, double v) { RValue_SetReal(&r, v); }

// k is the argument's position, not a value. The caller must already know that position k was
// passed.
int32_t I(RValue* arg, int k) { return VXGI32(arg, k); }
float F(RValue* arg, int k) { return VXGF(arg, k); }
bool B(RValue* arg, int k) { return VXGB(arg, k); }

// A layer argument in the layer target room: a name or an id; -1 when not found.
int32_t LayerId(RValue* arg, int k) {
  // The target room can differ from the room being played. ParticleSystem_Create and
  // ParticleSystem_SetLayer handle that case by falling back to a depth layer in the current room.
  CRoom* room = Layer_GetTargetRoom();
  CLayer* l = room ? Layer_FromArgument(room, arg, k) : nullptr;
  // -1 is also what ParticleSystem_Create takes to mean "no layer given", so callers have to test
  // for it before passing the id on.
  return l ? l->id : -1;
}

// ---- types ----------------------------------------------------------------------------------------
BUILTIN(F_PartTypeCreate) { Real(result, ParticleType_Create()); }
BUILTIN(F_PartTypeDestroy) {
  if (argc >= 1) ParticleType_Destroy(I(arg, 0));
}
// The && keeps argument 0 from being read when there is none; a call without arguments answers 0,
// like an unknown index.
BUILTIN(F_PartTypeExists) { Real(result, argc >= 1 && ParticleType_Exists(I(arg, 0)) ? 1 : 0); }
BUILTIN(F_PartTypeClear) {
  if (argc >= 1) ParticleType_Clear(I(arg, 0));
}
BUILTIN(F_PartTypeShape) {
  if (argc >= 2) ParticleType_Shape(I(arg, 0), I(arg, 1));
}
BUILTIN(F_PartTypeSprite) {
  // The flags have no defaults: with four arguments instead of five the type keeps the sprite
  // settings it had.
  if (argc >= 5) ParticleType_Sprite(I(arg, 0), I(arg, 1), B(arg, 2), B(arg, 3), B(arg, 4));
}
BUILTIN(F_PartTypeSize) {
  // After the type index come minimum, maximum, increment and wiggle, the order in which the
  // built-in effects pass them too.
  if (argc >= 5) ParticleType_Size(I(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4));
}
BUILTIN(F_PartTypeScale) {
  if (argc >= 3) ParticleType_Scale(I(arg, 0), F(arg, 1), F(arg, 2));
}
BUILTIN(F_PartTypeLife) {
  if (argc >= 3) ParticleType_Life(I(arg, 0), I(arg, 1), I(arg, 2));
}
BUILTIN(F_PartTypeStep) {
  if (argc >= 3) ParticleType_Step(I(arg, 0), I(arg, 1), I(arg, 2));
}
BUILTIN(F_PartTypeDeath) {
  if (argc >= 3) ParticleType_Death(I(arg, 0), I(arg, 1), I(arg, 2));
}
BUILTIN(F_PartTypeSpeed) {
  if (argc >= 5) ParticleType_Speed(I(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4));
}
BUILTIN(F_PartTypeDirection) {
  if (argc >= 5) ParticleType_Direction(I(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4));
}
BUILTIN(F_PartTypeOrientation) {
  if (argc >= 6) ParticleType_Orientation(I(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), B(arg, 5));
}
BUILTIN(F_PartTypeGravity) {
  if (argc >= 3) ParticleType_Gravity(I(arg, 0), F(arg, 1), F(arg, 2));
}
BUILTIN(F_PartTypeColourMix) {
  if (argc >= 3) ParticleType_ColourMix(I(arg, 0), I(arg, 1), I(arg, 2));
}
BUILTIN(F_PartTypeColourRGB) {
  // Six channel values follow the type index, so a call that leaves out the last bound changes
  // nothing at all rather than part of the colour.
  if (argc >= 7)
    ParticleType_ColourRGB(I(arg, 0), I(arg, 1), I(arg, 2), I(arg, 3), I(arg, 4), I(arg, 5), I(arg, 6));
}
BUILTIN(F_PartTypeColourHSV) {
  if (argc >= 7)
    ParticleType_ColourHSV(I(arg, 0), I(arg, 1), I(arg, 2), I(arg, 3), I(arg, 4), I(arg, 5), I(arg, 6));
}
BUILTIN(F_PartTypeColour1) {
  if (argc >= 2) ParticleType_Colour1(I(arg, 0), I(arg, 1));
}
BUILTIN(F_PartTypeColour2) {
  if (argc >= 3) ParticleType_Colour2(I(arg, 0), I(arg, 1), I(arg, 2));
}
BUILTIN(F_PartTypeColour3) {
  if (argc >= 4) ParticleType_Colour3(I(arg, 0), I(arg, 1), I(arg, 2), I(arg, 3));
}
BUILTIN(F_PartTypeAlpha1) {
  if (argc >= 2) ParticleType_Alpha1(I(arg, 0), F(arg, 1));
}
BUILTIN(F_PartTypeAlpha2) {
  if (argc >= 3) ParticleType_Alpha2(I(arg, 0), F(arg, 1), F(arg, 2));
}
BUILTIN(F_PartTypeAlpha3) {
  if (argc >= 4) ParticleType_Alpha3(I(arg, 0), F(arg, 1), F(arg, 2), F(arg, 3));
}
BUILTIN(F_PartTypeBlend) {
  if (argc >= 2) ParticleType_Blend(I(arg, 0), B(arg, 1));
}

// ---- systems ------------------------------------------------------------------------------------------
// Systems made without a layer outlive the room, as they always have.
BUILTIN(F_PartSystemCreate) { Real(result, ParticleSystem_Create(-1, true)); }
BUILTIN(F_PartSystemDestroy) {
  if (argc >= 1) ParticleSystem_Destroy(I(arg, 0));
}
BUILTIN(F_PartSystemExists) { Real(result, argc >= 1 && ParticleSystem_Exists(I(arg, 0)) ? 1 : 0); }
BUILTIN(F_PartSystemClear) {
  if (argc < 1) return;
  // The index is read once so that the reset and the move address the same system. The slot
  // survives a reset, so the index stays valid between the two.
  const int32_t s = I(arg, 0);
  // This drops more than particles: the record returns to its defaults, so emitters, position and
  // draw settings go as well. part_particles_clear is the call that leaves those alone.
  ParticleSystem_Reset(s);
  // The reset took the system off its layer: it goes back at its (reset) depth, so a
  // cleared system still draws.
  if (Layer_InUse()) ParticleSystem_MoveToDepthLayer(s);
}
BUILTIN(F_PartSystemDrawOrder) {
  if (argc >= 2) ParticleSystem_SetDrawOrder(I(arg, 0), B(arg, 1));
}
BUILTIN(F_PartSystemDepth) {
  // The new depth is stored at once, but the move to another layer is only queued by
  // ParticleSystem_SetDepth.
  if (argc >= 2) ParticleSystem_SetDepth(I(arg, 0), F(arg, 1));
}
BUILTIN(F_PartSystemPosition) {
  if (argc >= 3) ParticleSystem_SetPosition(I(arg, 0), F(arg, 1), F(arg, 2));
}
BUILTIN(F_PartSystemAutomaticUpdate) {
  if (argc >= 2) ParticleSystem_SetAutomaticUpdate(I(arg, 0), B(arg, 1));
}
BUILTIN(F_PartSystemAutomaticDraw) {
  if (argc >= 2) ParticleSystem_SetAutomaticDraw(I(arg, 0), B(arg, 1));
}
BUILTIN(F_PartSystemUpdate) {
  // The automatic-update flag is not consulted. Calling this on a system that also updates
  // automatically gives it an extra step, so its particles age twice as fast when done every step.
  if (argc >= 1) ParticleSystem_Update(I(arg, 0));
}
BUILTIN(F_PartSystemDrawIt) {
  // Draws even when automatic drawing is off; that flag is tested by
  // ParticleSystem_DrawIfAtomatic's callers' path, not by this operation.
  if (argc >= 1) ParticleSystem_DrawIt(I(arg, 0));
}
BUILTIN(F_PartSystemCreateLayer) {
  // Set first so that the early returns below leave -1 as the answer.
  Real(result, -1);
  if (argc < 1) return;
  const int32_t layer = LayerId(arg, 0);
  // Passing -1 on would not fail: ParticleSystem_Create would make a system without a chosen
  // layer, at depth 0.
  if (layer == -1) return;
  // With one argument the system is not persistent, and ParticleSystem_RoomEnd destroys it.
  const bool persistent = argc > 1 && B(arg, 1);
  // Creation can still answer -1, for example when the element cannot be added to the layer.
  Real(result, ParticleSystem_Create(layer, persistent));
}
BUILTIN(F_PartSystemGetLayer) { Real(result, argc >= 1 ? ParticleSystem_GetLayer(I(arg, 0)) : -1); }
BUILTIN(F_PartSystemLayer) {
  // The answer is -1 on every path, a completed move included; part_system_get_layer tells where
  // the system ended up.
  Real(result, -1);
  if (argc < 2) return;
  const int32_t layer = LayerId(arg, 1);
  // An unknown layer leaves the system where it is. Without this test ParticleSystem_SetLayer
  // would take it off its present layer and place it by depth. An unknown system index is ignored
  // there.
  if (layer != -1) ParticleSystem_SetLayer(I(arg, 0), layer);
}

// ---- particles --------------------------------------------------------------------------------------
BUILTIN(F_PartParticlesCreate) {
  // A missing system or type prints a console message in the operation; a count of zero or less
  // makes no particles.
  if (argc >= 5) ParticleSystem_CreateParticles(I(arg, 0), F(arg, 1), F(arg, 2), I(arg, 3), I(arg, 4));
}
BUILTIN(F_PartParticlesCreateColour) {
  // The colour sits before the count. The cast keeps the bits of a negative number, so -1 becomes
  // 0xFFFFFFFF.
  if (argc >= 6)
    ParticleSystem_CreateParticlesColour(I(arg, 0), F(arg, 1), F(arg, 2), I(arg, 3), uint32_t(I(arg, 4)), I(arg, 5));
}
BUILTIN(F_PartParticlesClear) {
  // Emitters and their streams stay, so a streaming emitter starts filling the system again at its
  // next update.
  if (argc >= 1) ParticleSystem_ClearParticles(I(arg, 0));
}
BUILTIN(F_PartParticlesCount) { Real(result, argc >= 1 ? ParticleSystem_ParticleCount(I(arg, 0)) : 0); }

// ---- emitters -----------------------------------------------------------------------------------------
BUILTIN(F_PartEmitterCreate) { Real(result, argc >= 1 ? ParticleEmitter_Create(I(arg, 0)) : -1); }
BUILTIN(F_PartEmitterDestroy) {
  // The slot is marked dead and can be handed out again, so a script that keeps the old index may
  // later reach a different emitter.
  if (argc >= 2) ParticleEmitter_Destroy(I(arg, 0), I(arg, 1));
}
BUILTIN(F_PartEmitterDestroyAll) {
  // Empties the emitter table itself; the next emitter made in this system gets index 0.
  if (argc >= 1) ParticleEmitter_DestroyAll(I(arg, 0));
}
BUILTIN(F_PartEmitterExists) {
  Real(result, argc >= 2 && ParticleEmitter_Exists(I(arg, 0), I(arg, 1)) ? 1 : 0);
}
BUILTIN(F_PartEmitterClear) {
  if (argc >= 2) ParticleEmitter_Clear(I(arg, 0), I(arg, 1));
}
BUILTIN(F_PartEmitterRegion) {
  // Both x bounds come before the y bounds: 0, 100, 50, 60 covers x from 0 to 100 and y from 50 to
  // 60.
  if (argc >= 8)
    ParticleEmitter_Region(I(arg, 0), I(arg, 1), F(arg, 2), F(arg, 3), F(arg, 4), F(arg, 5), I(arg, 6), I(arg, 7));
}
BUILTIN(F_PartEmitterBurst) {
  // A negative count is a chance: -4 makes one particle in about one call out of four.
  if (argc >= 4) ParticleEmitter_Burst(I(arg, 0), I(arg, 1), I(arg, 2), I(arg, 3));
}
BUILTIN(F_PartEmitterStream) {
  // Nothing is emitted here. The type and count are stored and used by each later system update
  // until the count is set to 0.
  if (argc >= 4) ParticleEmitter_Stream(I(arg, 0), I(arg, 1), I(arg, 2), I(arg, 3));
}

// ---- effects ------------------------------------------------------------------------------------------
void CreateEffect(bool above, int argc, RValue* arg) {
  // An unknown kind makes no particles, though the two private systems are still created by then.
  // A size other than 0 or 2 counts as medium.
  if (argc >= 5) Effect_Create(above, I(arg, 0), F(arg, 1), F(arg, 2), I(arg, 3), uint32_t(I(arg, 4)));
}
BUILTIN(F_EffectCreateBelow) { CreateEffect(false, argc, arg); }
BUILTIN(F_EffectCreateAbove) { CreateEffect(true, argc, arg); }
// Works before the first effect too: the private systems' indices are then -1, which the clearing
// operation ignores.
BUILTIN(F_EffectClear) { Effect_Clear(); }

// One registration: the script name, its function and the argument count given to Function_Add.
// That count does not replace the argc checks in the functions.
struct Row {
  const char* name;
  BuiltinFunction fn;
  int32_t argc;
};

// Adds the rows strictly in array order, so moving a row changes the order of registration.
void Register(const Row* rows, int count) {
  for (int k = 0; k < count; ++k) Function_Add(rows[k].name, rows[k].fn, rows[k].argc);
}

}  // namespace

// The rows are split into three tables so that the layer functions can be left out while the rest
// keep their relative order.
void InitParticleFunctions() {
  // The color and colour spellings share one function, and the unnumbered part_type_color and
  // part_type_alpha are the three-value forms. A change to such a function reaches all its names.
  static const Row kTypes[] = {
      {"part_type_create", F_PartTypeCreate, 0},
      {"part_type_destroy", F_PartTypeDestroy, 1},
      {"part_type_exists", F_PartTypeExists, 1},
      {"part_type_clear", F_PartTypeClear, 1},
      {"part_type_shape", F_PartTypeShape, 2},
      {"part_type_sprite", F_PartTypeSprite, 5},
      {"part_type_size", F_PartTypeSize, 5},
      {"part_type_scale", F_PartTypeScale, 3},
      {"part_type_life", F_PartTypeLife, 3},
      {"part_type_step", F_PartTypeStep, 3},
      {"part_type_death", F_PartTypeDeath, 3},
      {"part_type_speed", F_PartTypeSpeed, 5},
      {"part_type_direction", F_PartTypeDirection, 5},
      {"part_type_orientation", F_PartTypeOrientation, 6},
      {"part_type_gravity", F_PartTypeGravity, 3},
      {"part_type_color_mix", F_PartTypeColourMix, 3},
      {"part_type_color_rgb", F_PartTypeColourRGB, 7},
      {"part_type_color_hsv", F_PartTypeColourHSV, 7},
      {"part_type_color1", F_PartTypeColour1, 2},
      {"part_type_color2", F_PartTypeColour2, 3},
      {"part_type_color3", F_PartTypeColour3, 4},
      {"part_type_color", F_PartTypeColour3, 4},
      {"part_type_colour_mix", F_PartTypeColourMix, 3},
      {"part_type_colour_rgb", F_PartTypeColourRGB, 7},
      {"part_type_colour_hsv", F_PartTypeColourHSV, 7},
      {"part_type_colour1", F_PartTypeColour1, 2},
      {"part_type_colour2", F_PartTypeColour2, 3},
      {"part_type_colour3", F_PartTypeColour3, 4},
      {"part_type_colour", F_PartTypeColour3, 4},
      {"part_type_alpha1", F_PartTypeAlpha1, 2},
      {"part_type_alpha2", F_PartTypeAlpha2, 3},
      {"part_type_alpha3", F_PartTypeAlpha3, 4},
      {"part_type_alpha", F_PartTypeAlpha3, 4},
      {"part_type_blend", F_PartTypeBlend, 2},
      {"part_system_create", F_PartSystemCreate, 0},
      {"part_system_destroy", F_PartSystemDestroy, 1},
      {"part_system_exists", F_PartSystemExists, 1},
      {"part_system_clear", F_PartSystemClear, 1},
      {"part_system_draw_order", F_PartSystemDrawOrder, 2},
      {"part_system_depth", F_PartSystemDepth, 2},
      {"part_system_position", F_PartSystemPosition, 3},
      {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
      {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
      {"part_system_update", F_PartSystemUpdate, 1},
      {"part_system_drawit", F_PartSystemDrawIt, 1},
  };
  static const Row kLayerRows[] = {
      {"part_system_create_layer", F_PartSystemCreateLayer, 2},
      {"part_system_get_layer", F_PartSystemGetLayer, 1},
      {"part_system_layer", F_PartSystemLayer, 2},
  };
  static const Row kRest[] = {
      {"part_particles_create", F_PartParticlesCreate, 5},
      {"part_particles_create_color", F_PartParticlesCreateColour, 6},
      {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
      {"part_particles_clear", F_PartParticlesClear, 1},
      {"part_particles_count", F_PartParticlesCount, 1},
      {"part_emitter_create", F_PartEmitterCreate, 1},
      {"part_emitter_destroy", F_PartEmitterDestroy, 2},
      {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
      {"part_emitter_exists", F_PartEmitterExists, 2},
      {"part_emitter_clear", F_PartEmitterClear, 2},
      {"part_emitter_region", F_PartEmitterRegion, 8},
      {"part_emitter_burst", F_PartEmitterBurst, 4},
      {"part_emitter_stream", F_PartEmitterStream, 4},
      {"effect_create_below", F_EffectCreateBelow, 5},
      {"effect_create_above", F_EffectCreateAbove, 5},
      {"effect_clear", F_EffectClear, 0},
  };
  // The row count comes from the array's size, so a new row needs no other edit.
  Register(kTypes, int(sizeof kTypes / sizeof kTypes[0]));
  // The layer rows exist only in games with layers.
  if (Game_IsVersion2()) Register(kLayerRows, int(sizeof kLayerRows / sizeof kLayerRows[0]));
  Register(kRest, int(sizeof kRest / sizeof kRest[0]));
}
