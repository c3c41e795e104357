// Action builtins: one particle system of the family's own with sixteen type and sixteen
// emitter slots, the sound and CD actions, and resource replacement from files.
#include "audio/audio.h"
#include "audio/sound_legacy.h"
#include "core/rvalue.h"
#include "ext/action_internal.h"
#include "files/loadsave.h"
#include "scene/particle.h"
#include "visual/background.h"
#include "visual/sprite.h"

namespace {

constexpr int32_t kSlots = 16;

struct ActionParticles {
  int32_t system = -1;
  int32_t types[kSlots];
  int32_t emitters[kSlots];
};
ActionParticles g_particles;

void ForgetSlots() {
  for (int32_t i = 0; i < kSlots; ++i) g_particles.types[i] = g_particles.emitters[i] = -1;
}

// A slot number outside the tables: the action does nothing.
bool SlotOf(RValue* arg, int index, int32_t* slot) {
  *slot = VXGI32(arg, index);
  return *slot >= 0 && *slot < kSlots;
}

int32_t EnsureSystem() {
  if (g_particles.system < 0) g_particles.system = ParticleSystem_Create(-1, true);
  return g_particles.system;
}

// The type of the slot given by argument 0, made when the slot holds none; -1 for a bad slot.
int32_t EnsureType(RValue* arg) {
  EnsureSystem();
  int32_t slot = 0;
  if (!SlotOf(arg, 0, &slot)) return -1;
  if (g_particles.types[slot] < 0) g_particles.types[slot] = ParticleType_Create();
  return g_particles.types[slot];
}

// The type of a slot as it stands (-1 when never made or outside the table).
int32_t TypeIn(RValue* arg, int index) {
  int32_t slot = 0;
  return SlotOf(arg, index, &slot) ? g_particles.types[slot] : -1;
}

BUILTIN(F_ActionPartsystCreate) {
  const int32_t s = EnsureSystem();
  ParticleSystem_Reset(s);
  ParticleSystem_SetDepth(s, VXGF(arg, 0));
  ForgetSlots();
}

BUILTIN(F_ActionPartsystDestroy) {
  if (g_particles.system >= 0) ParticleSystem_Destroy(g_particles.system);
  g_particles.system = -1;
}

BUILTIN(F_ActionPartsystClear) {
  if (g_particles.system >= 0) ParticleSystem_ClearParticles(g_particles.system);
}

// (slot, shape, sprite, minimum size, maximum size, size increment)
BUILTIN(F_ActionParttypeCreate) {
  const int32_t t = EnsureType(arg);
  if (t < 0) return;
  ParticleType_Shape(t, VXGI32(arg, 1));
  ParticleType_Sprite(t, VXGI32(arg, 2), true, false, false);
  ParticleType_Size(t, VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5), 0);
}

// (slot, shape, minimum size, maximum size, colour 1, colour 2)
BUILTIN(F_ActionParttypeCreateOld) {
  const int32_t t = EnsureType(arg);
  if (t < 0) return;
  ParticleType_Shape(t, VXGI32(arg, 1));
  ParticleType_Size(t, VXGF(arg, 2), VXGF(arg, 3), 0, 0);
  ParticleType_Colour2(t, VXGI32(arg, 4), VXGI32(arg, 5));
}

// (slot, colour kind, colour 1, colour 2, alpha 1, alpha 2): kind 0 mixes the colours.
BUILTIN(F_ActionParttypeColour) {
  const int32_t t = EnsureType(arg);
  if (t < 0) return;
  if (VXGI32(arg, 1) == 0) ParticleType_ColourMix(t, VXGI32(arg, 2), VXGI32(arg, 3));
  else ParticleType_Colour2(t, VXGI32(arg, 2), VXGI32(arg, 3));
  ParticleType_Alpha2(t, VXGF(arg, 4), VXGF(arg, 5));
}

BUILTIN(F_ActionParttypeLife) {
  const int32_t t = EnsureType(arg);
  if (t >= 0) ParticleType_Life(t, VXGI32(arg, 1), VXGI32(arg, 2));
}

// (slot, minimum speed, maximum speed, minimum direction, maximum direction, friction)
BUILTIN(F_ActionParttypeSpeed) {
  const int32_t t = EnsureType(arg);
  if (t < 0) return;
  ParticleType_Speed(t, VXGF(arg, 1), VXGF(arg, 2), -VXGF(arg, 5), 0);
  ParticleType_Direction(t, VXGF(arg, 3), VXGF(arg, 4), 0, 0);
}

BUILTIN(F_ActionParttypeGravity) {
  const int32_t t = EnsureType(arg);
  if (t >= 0) ParticleType_Gravity(t, VXGF(arg, 1), VXGF(arg, 2));
}

// (slot, step type slot, step number, death type slot, death number)
BUILTIN(F_ActionParttypeSecondary) {
  const int32_t t = EnsureType(arg);
  if (t < 0) return;
  ParticleType_Step(t, VXGI32(arg, 2), TypeIn(arg, 1));
  ParticleType_Death(t, VXGI32(arg, 4), TypeIn(arg, 3));
}

// (emitter slot, shape, x1, x2, y1, y2)
BUILTIN(F_ActionPartemitCreate) {
  const int32_t s = EnsureSystem();
  int32_t slot = 0;
  if (!SlotOf(arg, 0, &slot)) return;
  if (g_particles.emitters[slot] < 0) g_particles.emitters[slot] = ParticleEmitter_Create(s);
  ParticleEmitter_Region(s, g_particles.emitters[slot], VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), VXGF(arg, 5),
                         VXGI32(arg, 1), 0);
}

// The slot keeps the destroyed emitter's id.
BUILTIN(F_ActionPartemitDestroy) {
  const int32_t s = EnsureSystem();
  int32_t slot = 0;
  if (SlotOf(arg, 0, &slot) && g_particles.emitters[slot] >= 0) ParticleEmitter_Destroy(s, g_particles.emitters[slot]);
}

// (emitter slot, type slot, number) through `emit`.
void Emit(RValue* arg, void (*emit)(int32_t, int32_t, int32_t, int32_t)) {
  const int32_t s = EnsureSystem();
  int32_t slot = 0;
  if (!SlotOf(arg, 0, &slot)) return;
  if (g_particles.emitters[slot] < 0) return Action_Message("The particle emitter must first be created.");
  emit(s, g_particles.emitters[slot], TypeIn(arg, 1), VXGI32(arg, 2));
}

BUILTIN(F_ActionPartemitBurst) { Emit(arg, ParticleEmitter_Burst); }
BUILTIN(F_ActionPartemitStream) { Emit(arg, ParticleEmitter_Stream); }

// ---- sound and CD ----------------------------------------------------------------------------------------
// The legacy sound of argument 0, or null after the message.
CSound* LegacySound(RValue* arg, const char* missing) {
  CSound* s = Sound_Find(VXGI32(arg, 0));
  if (!s) Action_Message(missing);
  return s;
}

BUILTIN(F_ActionSound) {
  if (Audio_SystemActive()) {
    Audio_PlaySimpleSound(VXGI32(arg, 0), 1.0, VXGB(arg, 1));
    return;
  }
  if (CSound* s = LegacySound(arg, "Trying to play non-existing sound."))
    SoundSlot_Play(s->fileName, s->GetSoundId(), VXGB(arg, 1));
}

BUILTIN(F_ActionEndSound) {
  if (Audio_SystemActive()) return Audio_StopSound(VXGI32(arg, 0));
  if (CSound* s = LegacySound(arg, "Trying to stop non-existing sound.")) SoundSlot_Stop(s->fileName, s->GetSoundId());
}

BUILTIN(F_ActionCDPlay) { CD_Play(VXGI32(arg, 0), VXGI32(arg, 1)); }
BUILTIN(F_ActionCDStop) { CD_Stop(); }
BUILTIN(F_ActionCDPause) { CD_Pause(); }
BUILTIN(F_ActionCDResume) { CD_Resume(); }

// ---- replacing resources ---------------------------------------------------------------------------------
// The resource must exist and the file must be one the game may read (save area or game
// folder); false after the message.
bool CanReplace(bool exists, const char* file) {
  if (!exists) {
    Action_Message("Trying to replace non-existing resource.");
    return false;
  }
  if (!file || !(LoadSave_SaveFileExists(file) || LoadSave_BundleFileExists(file))) {
    Action_Message("File does not exist.");
    return false;
  }
  return true;
}

// (sprite, file, frames): the sprite keeps its flags and origin.
BUILTIN(F_ActionReplaceSprite) {
  const int32_t index = VXGI32(arg, 0);
  const char* file = VXGS(arg, 1);
  if (!CanReplace(Sprite_Exists(index), file)) return;
  const CSprite* s = Sprite_Get(index);
  Sprite_Replace(index, file, VXGI32(arg, 2), s->precise, s->transparent, s->smooth, s->preload, s->xOrigin,
                 s->yOrigin);
}

BUILTIN(F_ActionReplaceSound) {
  const int32_t index = VXGI32(arg, 0);
  CSound* s = Sound_Find(index);
  if (!CanReplace(s != nullptr, s ? VXGS(arg, 1) : nullptr)) return;
  Sound_Replace(index, VXGS(arg, 1), s->kind, s->preload);
}

BUILTIN(F_ActionReplaceBackground) {
  const int32_t index = VXGI32(arg, 0);
  const char* file = VXGS(arg, 1);
  if (!CanReplace(Background_Exists(index), file)) return;
  const CBackground* b = Background_Get(index);
  Background_Replace(index, file, b->GetTransparent(), b->GetSmooth(), b->GetPreload());
}

}  // namespace

void Action_RegisterParticles() {
  g_particles.system = -1;
  ForgetSlots();
  Function_Add("action_partsyst_create", F_ActionPartsystCreate, 1);
  Function_Add("action_partsyst_destroy", F_ActionPartsystDestroy, 0);
  Function_Add("action_partsyst_clear", F_ActionPartsystClear, 0);
  Function_Add("action_parttype_create", F_ActionParttypeCreate, 6);
  Function_Add("action_parttype_create_old", F_ActionParttypeCreateOld, 6);
  Function_Add("action_parttype_color", F_ActionParttypeColour, 6);
  Function_Add("action_parttype_colour", F_ActionParttypeColour, 6);
  Function_Add("action_parttype_life", F_ActionParttypeLife, 3);
  Function_Add("action_parttype_speed", F_ActionParttypeSpeed, 6);
  Function_Add("action_parttype_gravity", F_ActionParttypeGravity, 3);
  Function_Add("action_parttype_secondary", F_ActionParttypeSecondary, 5);
  Function_Add("action_partemit_create", F_ActionPartemitCreate, 6);
  Function_Add("action_partemit_destroy", F_ActionPartemitDestroy, 1);
  Function_Add("action_partemit_burst", F_ActionPartemitBurst, 3);
  Function_Add("action_partemit_stream", F_ActionPartemitStream, 3);
  Function_Add("action_sound", F_ActionSound, 2);
  Function_Add("action_end_sound", F_ActionEndSound, 1);
  Function_Add("action_cd_play", F_ActionCDPlay, 2);
  Function_Add("action_cd_stop", F_ActionCDStop, 0);
  Function_Add("action_cd_pause", F_ActionCDPause, 0);
  Function_Add("action_cd_resume", F_ActionCDResume, 0);
  Function_Add("action_replace_sprite", F_ActionReplaceSprite, 3);
  Function_Add("action_replace_sound", F_ActionReplaceSound, 2);
  Function_Add("action_replace_background", F_ActionReplaceBackground, 2);
}
