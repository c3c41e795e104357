// Action builtins: the questions. Each answers the number 1 or 0 (action_if answers its
// argument); code made from actions branches on it.
#include <cmath>

#include "audio/audio.h"
#include "audio/sound_legacy.h"
#include "core/instance.h"
#include "core/random.h"
#include "core/rvalue.h"
#include "core/targets.h"
#include "data/compare.h"
#include "data/math_core.h"
#include "ext/action_internal.h"
#include "gamedata/game_options.h"
#include "input/input.h"
#include "platform/dialogs.h"
#include "scene/instance_commands.h"
#include "scene/room.h"

namespace {

// Tests conditions on instances, the global score, lives and health, input, sound and rooms, and
// leaves the verdict in the builtin's result. Each function works out a bool and passes it to
// Answer(); F_ActionIf alone copies its argument through. PlaceEmpty() and Compare() carry the
// logic that several questions share. Questions about a place read their coordinates through
// Action_X() and Action_Y(), so they follow the relative flag.
constexpr int32_t kCompareSmaller = 1;
constexpr int32_t kCompareLarger = 2;
constexpr double kAlignedTolerance = 0.001;

void Answer(RValue& result, bool yes) { RValue_SetReal(&result, yes ? 1.0 : 0.0); }

// The question codes of the score, lives, health and instance-count actions: 1 smaller,
// 2 larger, anything else equal.
bool Compare(double quantity, double value, int32_t operation) {
  if (operation == kCompareSmaller) return quantity < value;
  if (operation == kCompareLarger) return quantity > value;
  // Exact equality with no tolerance, so a health of 99.5 does not equal 100. Codes 3 and 4 land
  // here too, although F_ActionIfVariable gives them meanings of their own.
  return quantity == value;
}

// (x, y, objects): objects 0 asks for no solid instance there, else for none at all.
bool PlaceEmpty(CInstance* self, RValue* arg) {
  const float x = Action_X(self, VXGF(arg, 0)), y = Action_Y(self, VXGF(arg, 1));
  if (VXGI32(arg, 2) == 0) return Command_PlaceFree(self, x, y);
  return Command_PlaceEmpty(self, x, y, TARGET_ALL);
}

// Measures the distance to the nearest multiple of the snap. With snap 16, 47.9995 is 0.0005 from
// 48 and counts as aligned, while 40 is 8 away from 32 and does not. A snap of 0 or less leaves
// that axis unchecked and avoids dividing by zero.
bool Aligned(float position, int32_t snap) {
  if (snap <= 0) return true;
  return std::fabs(position - std::nearbyint(position / snap) * snap) < kAlignedTolerance;
}

BUILTIN(F_ActionIf) { RValue_Assign(&result, &arg[0]); }

BUILTIN(F_ActionIfEmpty) { Answer(result, PlaceEmpty(self, arg)); }

// The strict opposite of action_if_empty, by way of the same helper, so a change to PlaceEmpty()
// affects both.
BUILTIN(F_ActionIfCollision) { Answer(result, !PlaceEmpty(self, arg)); }

BUILTIN(F_ActionIfObject) {
  Answer(result, Command_PlaceMeeting(self, VXGI32(arg, 0), Action_X(self, VXGF(arg, 1)), Action_Y(self, VXGF(arg, 2))));
}

BUILTIN(F_ActionIfNumber) { Answer(result, Compare(Instance_Count(VXGI32(arg, 0)), VXGR(arg, 1), VXGI32(arg, 2))); }

// A die of `sides`: yes once in `sides` throws.
BUILTIN(F_ActionIfDice) {
  const double sides = VXGR(arg, 0);
  // One side or fewer is a sure yes, which also keeps zero and negative ranges away from
  // Random_Int().
  if (sides <= 1) return Answer(result, true);
  // Counting in thousandths lets the number of sides have a fraction: 2.5 sides draw from a range
  // of 2500.
  Answer(result, Random_Int(int32_t(std::nearbyint(sides * 1000))) <= 1000);
}

BUILTIN(F_ActionIfQuestion) {
  const std::string text = Action_Text(&arg[0], true);
  const bool yes = Dialog_Question(text, "");
  // Input is cleared after the dialog closes, so the key or click that answered it is not taken as
  // game input.
  IO_Clear();
  Answer(result, yes);
}

// 1, 2, 3: that button held or released this step; anything else: no button pressed.
BUILTIN(F_ActionIfMouse) {
  const int32_t button = VXGI32(arg, 0);
  // Testing for release as well keeps the answer yes in the step in which the button is let go.
  if (button >= 1 && button <= 3) return Answer(result, IO_ButtonDown(button, 0) || IO_ButtonReleased(button, 0));
  Answer(result, IO_MouseButton(0) == 0);
}

BUILTIN(F_ActionIfAligned) {
  // Without an instance there is no position to be out of line, so the answer is yes.
  if (!self) return Answer(result, true);
  Answer(result, Aligned(self->x, VXGI32(arg, 0)) && Aligned(self->y, VXGI32(arg, 1)));
}

// (a, b, operation): 1 smaller, 2 larger, 3 at most, 4 at least, anything else equal.
BUILTIN(F_ActionIfVariable) {
  // The sign of c gives the order of the two values, with MathEpsilon as the tolerance, unlike the
  // exact test in Compare().
  const int c = RValue_Compare(&arg[0], &arg[1], MathEpsilon, false);
  switch (VXGI32(arg, 2)) {
    case 1: return Answer(result, c < 0);
    case 2: return Answer(result, c > 0);
    case 3: return Answer(result, c <= 0);
    case 4: return Answer(result, c >= 0);
    default: return Answer(result, c == 0);
  }
}

BUILTIN(F_ActionIfScore) { Answer(result, Compare(g_GameGlobals.score, VXGR(arg, 0), VXGI32(arg, 1))); }

// Lives are compared as whole numbers, unlike score and health, so a fraction in the stored value
// is cut off first.
BUILTIN(F_ActionIfLife) { Answer(result, Compare(int32_t(g_GameGlobals.lives), VXGI32(arg, 0), VXGI32(arg, 1))); }

BUILTIN(F_ActionIfHealth) { Answer(result, Compare(g_GameGlobals.health, VXGR(arg, 0), VXGI32(arg, 1))); }

BUILTIN(F_ActionIfSound) {
  const int32_t sound = VXGI32(arg, 0);
  if (Audio_SystemActive()) return Answer(result, Audio_IsPlaying(sound));
  CSound* s = Sound_Find(sound);
  // A sound that does not exist answers no, without the message that playing or stopping it would
  // give.
  Answer(result, s && SoundSlot_IsPlaying(s->fileName, s->GetSoundId()));
}

// Compares with the ends of the room order. In a game with a single room, first and last are the
// same and both questions answer no there.
BUILTIN(F_ActionIfPreviousRoom) { Answer(result, Room_CurrentIndex() != Room_First()); }
BUILTIN(F_ActionIfNextRoom) { Answer(result, Room_CurrentIndex() != Room_Last()); }
BUILTIN(F_ActionCDPresent) { Answer(result, CD_IsPresent()); }
BUILTIN(F_ActionCDPlaying) { Answer(result, CD_IsPlaying()); }

}  // namespace

void Action_RegisterQuestions() {
  Function_Add("action_if", F_ActionIf, 1);
  Function_Add("action_if_empty", F_ActionIfEmpty, 3);
  Function_Add("action_if_collision", F_ActionIfCollision, 3);
  Function_Add("action_if_object", F_ActionIfObject, 3);
  Function_Add("action_if_number", F_ActionIfNumber, 3);
  Function_Add("action_if_dice", F_ActionIfDice, 1);
  Function_Add("action_if_question", F_ActionIfQuestion, 1);
  Function_Add("action_if_mouse", F_ActionIfMouse, 1);
  Function_Add("action_if_aligned", F_ActionIfAligned, 2);
  Function_Add("action_if_variable", F_ActionIfVariable, 3);
  Function_Add("action_if_score", F_ActionIfScore, 2);
  Function_Add("action_if_life", F_ActionIfLife, 2);
  Function_Add("action_if_health", F_ActionIfHealth, 2);
  Function_Add("action_if_sound", F_ActionIfSound, 1);
  Function_Add("action_if_previous_room", F_ActionIfPreviousRoom, 0);
  Function_Add("action_if_next_room", F_ActionIfNextRoom, 0);
  Function_Add("action_cd_present", F_ActionCDPresent, 0);
  Function_Add("action_cd_playing", F_ActionCDPlaying, 0);
}
