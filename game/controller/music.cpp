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

// (fade seconds, [track]): fades the playing track out and queues the next one, the given
// track or a random one other than the track playing.
RValue& twl_Script_scr_queuemusic(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  with(self, other, o_KORVATEL, [&](CInstance* s, CInstance* o) {
    if (!truthy(var(s, v_audionext))) {
      call(b_audio_sound_gain, s, o, var(s, v_audioinst), 0, arg.Real(0) * 1000);
      set(s, v_alarm, Value(arg.Real(0) * kStepsPerSecond), 11);
    }
    if (argc >= 2) {
      var(s, v_audionext) = arg[1];
    } else {
      Value next = RandomTrack();
      if (eq(next, var(s, v_audioplay))) next = RandomTrack();
      var(s, v_audionext) = next;
    }
  });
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

// (sound, priority, [pitch], [gain]): plays a sound effect at the pointer on its own
// emitter; an o_spatialAudio carrier frees the emitter when the sound has ended.
RValue& twl_Script_sound_pitch(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  GAME_FUNCTION();
  Args arg(argc, args);
  const Value sound = arg[0];
  const Value priority = arg[1];
  const Value mx = get(self, v_mouse_x), my = get(self, v_mouse_y);
  CInstance* inst = instance_create_depth(float(mx.Real()), float(my.Real()), 0, o_spatialAudio);
  if (!inst) return ret(result, 0);
  const Value em = call(b_audio_emitter_create, self, other);
  set(inst, v_emitter, em);
  call(b_audio_emitter_position, self, other, em, mx, my, 0);
  Value snd = sound;
  if (truthy(global(v_fartmode))) snd = call(twl_Script_schoose, self, other, 27, 28, 29, 30);
  const Value voice = call(b_audio_play_sound_on, self, other, em, snd, 0, priority);
  set(inst, v_audio, voice);
  if (argc >= 3) call(b_audio_sound_pitch, self, other, voice, arg[2]);
  if (argc >= 4) call(b_audio_sound_gain, self, other, voice, arg[3], 0);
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
