// The automatic play-through, o_autoQA: one persistent instance that walks the illusion
// levels and solves every round through the same accusation as a player's click. Its
// modes (the flags its creator sets right after Create): the test tour of every level
// under every combination of difficulty steps, the GIF tour, one recorded round for the
// GIF button, the replay of a won round, and the title screen's background play. While it
// exists `is_autoplaying` is true, so saves, sounds and hover feedback stand aside.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "kit/kit.h"
#include "puzzle/distractions.h"
#include "scripts.h"

using namespace kit;

namespace {

constexpr int32_t kEventAlarm = 2;
constexpr int32_t kGreen = 32768;
constexpr int32_t kTutorialEntry = 4;
// The levels in the order the tour plays them.
constexpr int32_t kTour[] = {rm_ColoredShadows, rm_Ebbinghaus,   rm_Ponzo,      rm_HermannGrid,   rm_MullerLyer,
                             rm_TIllusion,      rm_AnomalousMotion, rm_Zollner, rm_IllusoryContour, rm_Poggendorff,
                             rm_Watercolor,     rm_FlashLag,     rm_Cornsweet,  rm_CheckerShadow, rm_Jastrow,
                             rm_Ehrenstein,     rm_CafeWall,     rm_Munker};
constexpr int32_t kTourLength = int32_t(sizeof(kTour) / sizeof(kTour[0]));
// The GIF tour writes one file a round; it stops after two passes over the levels, so an
// unattended tour cannot fill the disk.
constexpr int32_t kGifTourMaxFiles = 2 * kTourLength;

bool Flag(CInstance* self, const GameVarRef& v) { return truthy(var(self, v)); }

double Alarm(CInstance* self, int32_t n) { return get(self, v_alarm, n).Real(); }
void SetAlarm(CInstance* self, int32_t n, double steps) { set(self, v_alarm, steps, n); }

void Fatal(CInstance* self, CInstance* other, const char* message) {
  call(b_show_error, self, other, message, true);
}

// Saves the open recording under the save area's GIF folder; false when the file was not
// written. The recording is released either way.
bool SaveGif(CInstance* self, CInstance* other, const std::string& name) {
  const std::string path = autoplay::GifPath(name);
  const bool saved = eq(call(b_gif_save, self, other, var(self, v_gifID), path), 0.0);
  var(self, v_gifID) = -1;
  show_debug_message(join(saved ? "Saved GIF " : "Could not save GIF ", path));
  return saved;
}

// The move to the next round after a hit: later, or at once when no wait is set (an alarm
// set to 0 never fires).
void StartNextRound(CInstance* self, CInstance* other) {
  if (ne(var(self, v_timeaftercorrectguess), 0)) {
    SetAlarm(self, 0, var(self, v_timeaftercorrectguess).Real());
  } else {
    event_perform(self, other, kEventAlarm, 0);
  }
}

// The mode settings, applied in the first Alarm 0 because the creator sets the flags after
// Create has run.
void ApplyMode(CInstance* self, CInstance* other) {
  var(self, v_lateinit) = 1;
  if (Flag(self, v_gifrecord)) {
    var(self, v_timebetweentransitions) = 450;
    var(self, v_timeaftercorrectguess) = 300;
    var(self, v_bruteforce) = 0;
    var(self, v_gifframes) = 6;
    var(self, v_gifID) = -1;
    var(self, v_changedarkmode) = 0;
    var(self, v_randomtogglediffs) = 0;
    var(self, v_ultimateshuffledump) = 0;
    global(v_ui) = 1;
    if (Flag(self, v_recordonce)) {
      var(self, v_changediffmultiplier) = 0;
      var(self, v_timebetweentransitions) = 300;
      var(self, v_timeaftercorrectguess) = 180;
    }
  }
  if (Flag(self, v_titlescreen)) {
    call(b_texture_flush, self, other, kTextureGroupIntro);
    var(self, v_timebetweentransitions) = 720;
    var(self, v_timeaftercorrectguess) = 0;
    var(self, v_endtransition) = 1;
    var(self, v_bruteforce) = 0;
    var(self, v_changedarkmode) = 0;
    var(self, v_randomtogglediffs) = 0;
    var(self, v_ultimateshuffledump) = 0;
    global(v_ui) = 0;
    global(v_temphideids) = 1;
    var(self, v_changediffmultiplier) = 0;
  }
  // A replay plays the won round again and again; the score and the steps it leaves
  // behind are the ones the player had.
  if (Flag(self, v_recordonce) && !Flag(self, v_gifrecord)) {
    var(self, v_replaypoints) = global(v_points);
    Value steps = Value::Array();
    for (int32_t i = 0; i != global(v_distractions).Length(); ++i) steps.Elem(i) = global(v_distractions).At(i);
    var(self, v_replaydistractions) = steps;
  }
}

// A benchmark's fixed title sequence: VX_TITLE_LEVEL names one level of the tour (its room's
// name, with or without the "rm_" in front) and VX_TITLE_STEP the difficulty step (1 to 5)
// each visit plays, alone: "3" every visit, or a list such as "1,3,5" taken in turn, one
// visit each. The title sequence then plays that level again and again, so one level's cost
// can be measured at one step. Unset, or naming nothing, the title sequence chooses as
// always. A player never sets them.
int32_t TitleLevelOverride(CInstance* self, CInstance* other) {
  const char* name = std::getenv("VX_TITLE_LEVEL");
  if (!name || !*name) return -1;
  std::string wanted(name);
  if (wanted.rfind("rm_", 0) == 0) wanted.erase(0, 3);
  for (int32_t i = 0; i < kTourLength; ++i) {
    if (text(call(b_room_get_name, self, other, kTour[i])) == wanted) return i;
  }
  return -1;
}

// The step of the title sequence's visit number `visit` (1 on), 0 when none is set.
int32_t TitleStepOverride(int32_t visit) {
  const char* list = std::getenv("VX_TITLE_STEP");
  if (!list) return 0;
  std::vector<int32_t> steps;
  for (const char* c = list; *c; ++c) {
    if (*c >= '1' && *c <= '5') steps.push_back(*c - '0');
  }
  if (steps.empty()) return 0;
  return steps[size_t(std::max(visit - 1, 0)) % steps.size()];
}

// The next level of the title screen: flash-lag or Cornsweet first, then any other.
void ChooseTitleLevel(CInstance* self, CInstance* other) {
  const int32_t forced = TitleLevelOverride(self, other);
  if (forced >= 0) {
    var(self, v_current) = forced;
    return;
  }
  if (eq(var(self, v_totalroomstested), 1)) {
    var(self, v_current) = controller::SChoose(self, other, {11, 12});
    return;
  }
  const int32_t last = var(self, v_totest).Length() - 1;
  double t = controller::SIRandom(self, other, last);
  if (eq(t, var(self, v_current).Real())) t += 1;
  if (t > last) t = 0;
  var(self, v_current) = t;
}

// Counts the pieces with the number and accuses each, as a click would.
int32_t Accuse(CInstance* self, CInstance* other, const RValue& pieceObject, const GameVarRef& key,
               const RValue& wanted) {
  int32_t found = 0;
  const int32_t target = Value(pieceObject).IsNumber() ? Value(pieceObject).I32() : noone;
  if (target == noone) return 0;
  with(self, other, target, [&](CInstance* s, CInstance* o) {
    if (eq(var(s, key), wanted)) {
      event_user(s, o, 0);
      ++found;
    }
  });
  return found;
}

}  // namespace

namespace autoplay {

// The 32 stages: none, the singles, the pairs, the triples (each the complement of a
// pair), all five, the sets of four.
Value StageSteps(double n) {
  GAME_FUNCTION_AS(twl_Script_lazybitshift);
  static constexpr uint8_t kStages[32] = {
      0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x03, 0x05, 0x09, 0x11, 0x06, 0x0A, 0x12, 0x0C, 0x14, 0x18,
      0x1C, 0x1A, 0x16, 0x0E, 0x19, 0x15, 0x0D, 0x13, 0x0B, 0x07, 0x1F, 0x1E, 0x1D, 0x1B, 0x17, 0x0F};
  const int32_t k = int32_t(std::lround(n));
  if (!eq(n, k) || k < 0 || k > 31) return Value(0);
  Value steps = Value::Array();
  for (int32_t i = 0; i < 5; ++i) steps.Elem(i) = (kStages[k] >> i) & 1;
  return steps;
}

}  // namespace autoplay

// (n)
RValue& twl_Script_lazybitshift(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  Args arg(argc, args);
  return ret(result, autoplay::StageSteps(arg.Real(0)));
}

void twl_Object_o_autoQA_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const Value seed = global(v_savedseed);
  const Value prev = global(v_savedprev);
  var(self, v_gifrecord) = 0;
  var(self, v_recordonce) = 0;
  var(self, v_titlescreen) = 0;
  var(self, v_endtransition) = 0;
  var(self, v_bruteforce) = 1;
  var(self, v_changediffmultiplier) = 1;
  var(self, v_changedarkmode) = 0;
  var(self, v_ultimateshuffledump) = 1;
  var(self, v_randomtogglediffs) = 1;
  Value tour = Value::Array();
  for (int32_t i = 0; i < kTourLength; ++i) tour.Elem(i) = kTour[i];
  var(self, v_totest) = tour;
  var(self, v_current) = 0;
  var(self, v_stage) = 0;
  var(self, v_amountofstages) = 32;
  var(self, v_amountofrounds) = 5;
  var(self, v_currentround) = 0;
  var(self, v_guess) = 0;
  var(self, v_timebetweentransitions) = 3;
  var(self, v_timebetweenguesses) = 1;
  var(self, v_timeaftercorrectguess) = 1;
  var(self, v_totalroomstested) = 0;
  var(self, v_lateinit) = 0;
  var(self, v_blink) = 1;
  var(self, v_rot) = 0;
  var(self, v_recordframein) = -1;
  var(self, v_gifframes) = 6;
  var(self, v_gifID) = -1;
  var(self, v_gifillusion) = -1;
  var(self, v_gifillusionmax) = kTourLength - 1;
  var(self, v_gifround) = 10;
  var(self, v_gifsaved) = 0;
  var(self, v_stagestep) = 1;
  var(self, v_endgame) = 0;
  var(self, v_dx) = 0;
  var(self, v_dy) = 0;
  SetAlarm(self, 0, 1);
  SetAlarm(self, 11, 5);
  var(self, v_seed) = seed;
  var(self, v_prev) = prev;
}

// The move to the next round.
void twl_Object_o_autoQA_Alarm_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Flag(self, v_lateinit)) ApplyMode(self, other);
  var(self, v_guess) = 0;
  const bool title = Flag(self, v_titlescreen), gif = Flag(self, v_gifrecord), once = Flag(self, v_recordonce);
  if (title && (call(b_window_get_width, self, other).Real() < 100 || call(b_window_get_height, self, other).Real() < 100)) {
    SetAlarm(self, 0, 1);  // minimised: try again next step
    return;
  }
  SetAlarm(self, 1, var(self, v_timebetweentransitions).Real());
  if (Flag(self, v_randomtogglediffs)) SetAlarm(self, 2, std::ceil(var(self, v_timebetweentransitions).Real() * 0.5));
  if (gif) {
    if (once) {
      if (ge(var(self, v_totalroomstested), 1)) {
        instance_destroy(self);  // the one round has been played
        return;
      }
    } else {
      global(v_points) = global(v_pointstowin);
      if (ne(var(self, v_gifID), -1)) {
        const Value name = join(global(v_name).At(get(self, v_room).I32()), " ", var(self, v_gifround).Real() + 1);
        if (SaveGif(self, other, text(name))) var(self, v_gifsaved) += 1;
        if (ge(var(self, v_gifsaved), kGifTourMaxFiles)) {
          show_debug_message("GIF tour: file limit reached");
          instance_destroy(self);
          return;
        }
      }
    }
    var(self, v_gifID) = call(b_gif_open, self, other, call(b_window_get_width, self, other),
                              call(b_window_get_height, self, other));
    var(self, v_recordframein) = var(self, v_gifframes);
  }
  var(self, v_totalroomstested) += 1;
  if (title) {
    ChooseTitleLevel(self, other);
  } else if (gif && once) {
    var(self, v_current) = get(self, v_room);
  } else if (gif) {
    var(self, v_gifillusion) += 1;
    if (gt(var(self, v_gifillusion), var(self, v_gifillusionmax))) {
      var(self, v_gifround) += 1;
      var(self, v_gifillusion) = 0;
    }
    var(self, v_current) = var(self, v_gifillusion);
  }
  if (once) {
    room_restart();
  } else {
    room_goto(var(self, v_totest).At(var(self, v_current).I32()).I32());
  }
}

// The accusation: the next number in brute force, else the faker itself.
void twl_Object_o_autoQA_Alarm_1(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Value pieces = noone, faker = noone;
  with(self, other, o_controllerparent, [&](CInstance* s, CInstance*) {
    pieces = Value(var(s, v_illusioninstance));
    faker = Value(var(s, v_rand));
  });
  int32_t found = 0;
  if (Flag(self, v_bruteforce)) {
    found = Accuse(self, other, pieces, v_nid, var(self, v_guess));
  } else {
    show_debug_message(join("Rand: ", faker));
    found = Accuse(self, other, pieces, v_iid, faker);
  }
  if (found == 0) {
    Fatal(self, other,
          "AUTOQA: No illusions with this number were found, or the end of available solutions was reached "
          "without finding a faker.");
    return;
  }
  if (found >= 2) {
    Fatal(self, other, "AUTOQA: More than one illusion with this number was found. We expected only one to be found.");
    return;
  }
  if (!truthy(global(v_won))) {
    var(self, v_guess) += 1;
    SetAlarm(self, 1, var(self, v_timebetweenguesses).Real());
    return;
  }
  var(self, v_currentround) += 1;
  if (lt(var(self, v_currentround), var(self, v_amountofrounds))) {
    StartNextRound(self, other);
    return;
  }
  var(self, v_guess) = 0;
  var(self, v_stage) += var(self, v_stagestep).Real();
  var(self, v_currentround) = 0;
  if (lt(var(self, v_stage), var(self, v_amountofstages))) {
    StartNextRound(self, other);
    return;
  }
  var(self, v_current) += 1;
  var(self, v_stage) = 0;
  if (lt(var(self, v_current), var(self, v_totest).Length())) {
    StartNextRound(self, other);
  } else {
    instance_destroy(self);  // every level has been played
  }
}

// Halfway to the accusation one step flips.
void twl_Object_o_autoQA_Alarm_2(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  Ref step = global(v_distractions).Elem(var(self, v_currentround).I32());
  step = truthy(step) ? 0 : 1;
}

void twl_Object_o_autoQA_Alarm_11(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_blink) = ne(var(self, v_blink), 0) ? 0 : 1;
  SetAlarm(self, 11, 30);
}

// A player's confirm, back or click stops every mode but the one-round ones.
void twl_Object_o_autoQA_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (Flag(self, v_recordonce)) return;
  if (input::KeyCheck(self, other, input::kConfirm) ||
      input::KeyCheck(self, other, input::kBack) ||
      truthy(call(b_mouse_check_button_released, self, other, 1))) {
    instance_destroy(self);
  }
}

// A GIF frame every few steps, from the application surface (the room with the recording
// bar, without the GUI layer). A recording that runs out of memory ends the run; what was
// recorded is still saved.
void twl_Object_o_autoQA_Step_2(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const Value surface = get(self, v_application_surface);
  if (call(b_surface_get_width, self, other, surface).Real() < 100 ||
      call(b_surface_get_height, self, other, surface).Real() < 100) {
    return;
  }
  var(self, v_recordframein) = std::max(-1.0, var(self, v_recordframein).Real() - 1);
  if (eq(var(self, v_gifID), -1) || !eq(var(self, v_recordframein), 0)) return;
  const double delay = var(self, v_gifframes).Real() / 60 * 100;
  const Value r = call(b_gif_add_surface, self, other, var(self, v_gifID), surface, delay, 0, 0, 1);
  if (eq(r, -1)) {
    show_debug_message("Ran out of memory while recording GIF.");
    instance_destroy(self);
    return;
  }
  var(self, v_recordframein) = var(self, v_gifframes);
}

// Entering a round: the round's room distraction, a different one each round after the
// first, the rings three strong.
void twl_Object_o_autoQA_Other_4(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!Flag(self, v_ultimateshuffledump)) return;
  using namespace puzzle;
  constexpr int32_t kByRound[] = {0, kDistractionOrb, kDistractionFlashlight, kDistractionBars, kDistractionRings};
  const int32_t round = var(self, v_currentround).I32();
  if (round >= 1 && round <= 4) CreateRoomDistraction(self, other, kByRound[round], 3);
}

// Leaving a round: the next round's steps, score and colours.
void twl_Object_o_autoQA_Other_5(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  const bool once = Flag(self, v_recordonce);
  if (!once) {
    if (!Flag(self, v_gifrecord) && !Flag(self, v_titlescreen)) {
      const Value steps = autoplay::StageSteps(var(self, v_stage).Real());
      for (int32_t i = 0; i < 5; ++i) global(v_distractions).Elem(i) = steps.At(i);
      if (gt(global(v_points), global(v_pointstowin))) global(v_points) = global(v_pointstowin);
    } else {
      global(v_points) = global(v_pointstowin);
      puzzle::DisableDistractions();
      if (Flag(self, v_gifrecord)) global(v_distractions).Elem(int32_t(controller::SIRandom(self, other, 4))) = 1;
      if (Flag(self, v_titlescreen)) {
        const int32_t step = TitleStepOverride(var(self, v_totalroomstested).I32());
        if (step == 0) {
          global(v_distractions).Elem(int32_t(controller::SIRandom(self, other, 2)) + 1) = 1;
        } else if (step >= 2) {
          global(v_distractions).Elem(step - 2) = 1;
        }
      }
    }
  }
  global(v_won) = 0;
  if (Flag(self, v_changediffmultiplier)) global(v_diffmultiplier) = controller::SRandomRange(self, other, 0.5, 2);
  if (Flag(self, v_changedarkmode)) global(v_darkmode) = controller::Even(var(self, v_currentround).Real()) ? 1 : 0;
  if (once) {
    // The restarted room deals the same round: same faker, same draws.
    global(v_randompointer) = var(self, v_seed);
    global(v_prevrandom) = var(self, v_prev);
  }
}

void twl_Object_o_autoQA_Destroy_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  global(v_won) = 0;
  bool saved = false;
  if (Flag(self, v_gifrecord) && ne(var(self, v_gifID), -1)) {
    if (Flag(self, v_recordonce)) {
      saved = autoplay::SaveRecording(self, other, var(self, v_gifID).Real());
      var(self, v_gifID) = -1;
    } else {
      SaveGif(self, other, "final");
    }
  }
  if (Flag(self, v_recordonce)) {
    // Stopped before the accusation: the button's cost comes back.
    if (Alarm(self, 0) < 0) {
      global(v_points) = std::min(global(v_points).Real() + global(v_pointsperhit).Real(), global(v_pointstowin).Real());
    }
    global(v_won) = 1;
    if (CInstance* k = instance_find(o_KORVATEL, 0)) {
      set(k, v_image_blend, kGreen);
      set(k, v_image_alpha, 1.5);
    }
    instance_create_depth(0, 0, -100, o_gifrecord);
    if (saved) controller::Achievement(self, other, "RecordGif");
    if (!Flag(self, v_gifrecord)) {
      global(v_points) = var(self, v_replaypoints);
      const Value steps = var(self, v_replaydistractions);
      for (int32_t i = 0; i != steps.Length(); ++i) global(v_distractions).Elem(i) = steps.At(i);
    }
    return;
  }
  if (Flag(self, v_endtransition)) {
    CInstance* t = instance_create_depth(0, 0, -10, o_transition);
    if (t) set(t, v_target, int32_t(rm_LevelSelect));
    if (eq(global(v_completed).At(kTutorialEntry), -2)) {
      if (t) set(t, v_target, int32_t(rm_Primer));
      global(v_points) = 0;
    }
    return;
  }
  if (Flag(self, v_endgame)) {
    show_debug_message(join("AUTOQA: done, ", var(self, v_totalroomstested), " rounds played"));
    call(b_game_end, self, other);
    return;
  }
  room_goto(rm_LevelSelect);
}

namespace autoplay {

bool ReadCommandLineFlag(const std::string& word) {
  if (word == "-autoqa") {
    global(v_autoqaflag) = 1;
    return true;
  }
  if (word.rfind("-autoqa=", 0) == 0) {
    const int stride = std::atoi(word.c_str() + 8);
    global(v_autoqaflag) = std::clamp(stride, 1, 32);
    return true;
  }
  return false;
}

void StartCommandLineTour(CInstance* controller, CInstance* other) {
  if (!truthy(global(v_autoqaflag))) return;
  CInstance* q = instance_create_depth(float(get(controller, v_x).Real()), float(get(controller, v_y).Real()), 0,
                                       o_autoQA);
  if (!q) return;
  var(q, v_stagestep) = global(v_autoqaflag);
  var(q, v_endgame) = 1;
  show_debug_message(join("AUTOQA: command-line tour, stage stride ", global(v_autoqaflag)));
}

}  // namespace autoplay
