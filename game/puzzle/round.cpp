// The level controller's base, o_controllerparent: on the first step of a room it picks
// the round's candidate pieces and its faker, numbers the pieces, lets the level give
// each piece its look (the level's user event 0) and puts the focus on a starting piece.
// All its draws come from the seeded list, so a round replays from a saved position.
#include <cmath>

#include "core/error.h"
#include "kit/kit.h"
#include "scripts.h"

using namespace kit;

namespace {


// Where the focus starts, as a share of the pieces: the middle, except in the two levels
// whose middle piece would sit at the edge of the picture.
double StartShare(int32_t room) {
  if (room == rm_AnomalousMotion) return 0.409090909090909;
  if (room == rm_HermannGrid) return 0.607142857142857;
  return 0.5;
}

int32_t PieceObject(CInstance* self) { return var(self, v_illusioninstance).I32(); }

// Marks every piece that may be the faker, then lets n of them back in, drawn one by one.
void ChooseCandidates(CInstance* self, CInstance* other) {
  const int32_t object = PieceObject(self);
  Value eligible = Value::Array();
  for (int32_t p = 0; p < instance_number(object); ++p) {
    CInstance* piece = instance_find(object, p);
    if (!piece || !eq(var(piece, v_i_cantbefaker), 0)) continue;
    var(piece, v_i_cantbefaker) = 1;
    eligible = controller::ArrayPush(eligible, id_of(piece));
  }
  Value n = kit::round(var(self, v_illusionsstart).Real());
  if (!puzzle::StepOn(1) || truthy(global(v_shufflemode)) ||
      truthy(global(v_endlessmode))) {
    n = Value(var(self, v_illusionsmax));
  }
  // A count that is never reached (below 0, not whole) lets every eligible piece in.
  for (int32_t counter = 0; !eq(Value(counter), n) && eligible.Length() > 0; ++counter) {
    var(self, v_randindex) = controller::ArrayRandomIndex(self, other, eligible);
    const Value chosen = eligible.At(var(self, v_randindex).I32());
    if (!chosen.IsUndefined()) {
      if (CInstance* piece = instance_by_id(chosen.I32())) var(piece, v_i_cantbefaker) = 0;
    }
    eligible = controller::ArrayRemove(eligible, var(self, v_randindex).Real());
  }
}

// The faker's position among the candidates; false when there is none.
bool ChooseFaker(CInstance* self, CInstance* other) {
  const int32_t object = PieceObject(self);
  const Value list = call(b_ds_list_create, self, other);
  var(self, v_viablefakers) = list;
  for (int32_t p = 0; p < instance_number(object); ++p) {
    CInstance* piece = instance_find(object, p);
    if (piece && eq(var(piece, v_i_cantbefaker), 0)) call(b_ds_list_add, self, other, list, p);
  }
  const int32_t size = call(b_ds_list_size, self, other, list).I32();
  show_debug_message(join("Viable fakers: ", size));
  if (size == 0) {
    call(b_ds_list_destroy, self, other, list);
    Error_Fatal("WARNING: No viable faker positions were found.");
    return false;
  }
  auto draw = [&] {
    const Value k = controller::SIRandom(self, other, size - 1);
    return call(b_ds_list_find_value, self, other, list, k);
  };
  var(self, v_rand) = draw();
  // Avoid the previous round's faker, but only by one more draw.
  if (eq(var(self, v_rand), global(v_prevrandom))) var(self, v_rand) = draw();
  call(b_ds_list_destroy, self, other, list);
  global(v_prevrandom) = var(self, v_rand);
  return true;
}

// Gives every piece its position and candidates their numbers, and hands each to the
// level's user event 0, which gives the faker its deviation.
void NumberPieces(CInstance* self, CInstance* other) {
  const int32_t object = PieceObject(self);
  int32_t number = 0;
  const int32_t count = instance_number(object);
  for (int32_t p = 0; p < count; ++p) {
    var(self, v_i) = p;
    CInstance* piece = instance_find(object, p);
    var(self, v_ins) = id_of(piece);
    if (!piece) continue;
    var(piece, v_iid) = p;
    var(self, v_faker) = eq(Value(p), var(self, v_rand)) ? 1 : 0;
    if (truthy(var(piece, v_i_cantbefaker))) {
      var(piece, v_i_cantbefaker) = 1;
      var(piece, v_nid) = noone;
      if (truthy(var(piece, v_i_mouseover))) input::RemoveCursorHover(self, other, false);
      // A faker that is no candidate hands its part to the next position.
      if (eq(var(self, v_faker), 1)) {
        var(self, v_rand) += 1.0;
        var(self, v_faker) = 0;
      }
      event_user(self, other, 0);
    } else {
      var(piece, v_nid) = number;
      event_user(self, other, 0);
      ++number;
    }
  }
  var(self, v_i) = count;
}

}  // namespace

namespace puzzle {

bool IsAutoplaying() {
  GAME_FUNCTION_AS(twl_Script_is_autoplaying);
  return instance_exists(o_autoQA);
}

}  // namespace puzzle

RValue& twl_Script_is_autoplaying(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
  return ret(result, puzzle::IsAutoplaying() ? 1 : 0);
}

void twl_Object_o_controllerparent_Create_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  var(self, v_inited) = 0;
  var(self, v_illusioninstance) = int32_t(o_interactableparent);
  var(self, v_illusionsstart) = 9000;
  var(self, v_illusionsmax) = 100;
  var(self, v_rand) = -1;
}

void twl_Object_o_controllerparent_Step_0(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (!eq(var(self, v_inited), 0)) return;
  if (eq(var(self, v_illusioninstance), o_interactableparent)) {
    show_debug_message("Controller: Consider setting illusioninstance!");
  }
  ChooseCandidates(self, other);
  if (!ChooseFaker(self, other)) return;
  const int32_t object = PieceObject(self);
  const int32_t count = instance_number(object);
  show_debug_message(join("Chose nr ", var(self, v_rand).Real() + 1, " out of ", count, " instances."));
  NumberPieces(self, other);
  const int32_t start = int32_t(std::floor(count * StartShare(get(self, v_room).I32())));
  show_debug_message(Value(start));
  input::MoveFocus(self, other, id_of(instance_find(object, start)), false, true, false);
  var(self, v_inited) = 1;
}

// Developer aid: holding E accuses the candidates one after the other, every 8 steps.
void twl_Object_o_controllerparent_Keyboard_69(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  if (truthy(global(v_won)) || !truthy(global(v_debug))) return;
  if (!eq(get(self, v_alarm, 0), -1) || menus::TransitionActive()) return;
  const int32_t object = PieceObject(self);
  for (int32_t p = 0; p < instance_number(object); ++p) {
    CInstance* piece = instance_find(object, p);
    if (!piece || eq(var(piece, v_nid), noone) || !eq(var(piece, v_accusedstate), 0)) continue;
    event_user(piece, self, 0);
    set(self, v_alarm, 8, 0);
    break;
  }
}

void twl_Object_o_controllerparent_Alarm_0(CInstance* self, CInstance* other) { GAME_FUNCTION(); }

void twl_Object_o_controllerparent_Other_10(CInstance* self, CInstance* other) { GAME_FUNCTION(); }
