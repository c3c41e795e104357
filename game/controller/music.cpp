// The music queue (one track after another, cross-faded), sound effects played at the
// pointer on emitters of their own, and the audio group loaded event.
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr double kStepsPerSecond = 60;
constexpr double kFadeInMs = 5000;

// A track for the endless queue: any piece of music but the menu's and the credits'.
Value RandomTrack() {
  return choose(Snd::MusicTide, Snd::MusicMeadow, Snd::MusicDusk, Snd::MusicKite, Snd::MusicPrism, Snd::MusicWaltz,
                Snd::MusicLantern, Snd::MusicHarbor, Snd::MusicCircuit, Snd::MusicPebble, Snd::MusicCathedral,
                Snd::MusicOrchard, Snd::MusicMist, Snd::MusicAurora);
}

}  // namespace

namespace controller {

void QueueMusic(CInstance* self, CInstance* other, double fadeSeconds, std::optional<int32_t> track) {
  GAME_FUNCTION_AS(twl_Script_scr_queuemusic);
  with(self, other, o_KORVATEL, [&](CInstance* s, CInstance* o) {
    if (!truthy(var(s, v_audionext))) {
      call(b_audio_sound_gain, s, o, var(s, v_audioinst), 0, fadeSeconds * 1000);
      set(s, v_alarm, Value(fadeSeconds * kStepsPerSecond), 11);
    }
    if (track) {
      var(s, v_audionext) = *track;
    } else {
      Value next = RandomTrack();
      if (eq(next, var(s, v_audioplay))) next = RandomTrack();
      var(s, v_audionext) = next;
    }
  });
}

}  // namespace controller

// (fade seconds, [track])
RValue& twl_Script_scr_queuemusic(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  if (argc >= 2) {
    controller::QueueMusic(self, other, arg.Real(0), arg.I32(1));
  } else {
    controller::QueueMusic(self, other, arg.Real(0));
  }
  return ret(result, 0);
}

// The change of track: the old voice stops, the queued track starts and fades in.
void twl_Object_o_KORVATEL_Alarm_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  call(b_audio_stop_sound, self, other, var(self, v_audioinst));
  var(self, v_audioplay) = var(self, v_audionext);
  var(self, v_audionext) = noone;
  var(self, v_audioinst) = call(b_audio_play_sound, self, other, var(self, v_audioplay), 1, 0);
  call(b_audio_sound_gain, self, other, var(self, v_audioinst), 0, 0);
  call(b_audio_sound_gain, self, other, var(self, v_audioinst), 1, kFadeInMs);
}

namespace controller {

// Each sound plays on its own emitter; an o_spatialAudio carrier frees the emitter when
// the sound has ended.
void PlaySound(CInstance* self, CInstance* other, int32_t sound, double priority, std::optional<double> pitch,
               std::optional<double> gain) {
  GAME_FUNCTION_AS(twl_Script_sound_pitch);
  const Value mx = get(self, v_mouse_x), my = get(self, v_mouse_y);
  CInstance* inst = instance_create_depth(float(mx.Real()), float(my.Real()), 0, o_spatialAudio);
  if (!inst) return;
  const Value em = call(b_audio_emitter_create, self, other);
  set(inst, v_emitter, em);
  call(b_audio_emitter_position, self, other, em, mx, my, 0);
  Value snd = sound;
  if (truthy(global(v_fartmode))) snd = SChoose(self, other, {27, 28, 29, 30});
  const Value voice = call(b_audio_play_sound_on, self, other, em, snd, 0, priority);
  set(inst, v_audio, voice);
  if (pitch) call(b_audio_sound_pitch, self, other, voice, *pitch);
  if (gain) call(b_audio_sound_gain, self, other, voice, *gain, 0);
}

}  // namespace controller

// (sound, priority, [pitch], [gain])
RValue& twl_Script_sound_pitch(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  const int32_t sound = arg.I32(0);
  const double priority = arg.Real(1);
  std::optional<double> pitch, gain;
  if (argc >= 3) pitch = arg.Real(2);
  if (argc >= 4) gain = arg.Real(3);
  controller::PlaySound(self, other, sound, priority, pitch, gain);
  return ret(result, 0);
}

void twl_Object_o_spatialAudio_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_emitter) = noone;
  var(self, v_audio) = noone;
}

void twl_Object_o_spatialAudio_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!truthy(call(b_audio_is_playing, self, other, var(self, v_audio)))) instance_destroy(self);
}

void twl_Object_o_spatialAudio_Destroy_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  call(b_audio_emitter_free, self, other, var(self, v_emitter));
}

void twl_Object_o_KORVATEL_Other_72(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const Value map = get(self, v_async_load);
  const Value type = call(b_ds_map_find_value, self, other, map, "type");
  if (type.IsString() && text(type) == "audiogroup_load") {
    show_debug_message(join("Successfully loaded audio group ", call(b_ds_map_find_value, self, other, map, "group_id")));
  }
}
