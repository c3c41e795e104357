// The composite of still pieces (still_pieces.h). The picture kept is the application
// surface itself, read right after the frame's last piece drew: the copy shows exactly
// what the pieces and the background under them drew, however they drew it. What it
// stands for is a list of numbers, everything the pieces' looks and the background
// depend on; the picture is kept only when that list is the same two frames running, so a
// moving room pays nothing for it, and it is shown only while the list stays the same.
#include "levels/still_pieces.h"

#include <algorithm>
#include <cstdint>

#include "drawing/drawing_scripts.h"
#include "levels/size_motion/level_common.h"

using namespace kit;

namespace {

constexpr int32_t kWhite = 0xFFFFFF;

// A room's pieces are the instances of `piece` and of `more` (-1: none; not an
// interactable, so never drawn in the GUI nor wrapped). With `oneDepth` they must all
// stand at one depth; otherwise at any depths, as long as nothing else draws between the
// backmost and the frontmost.
struct Room {
  int32_t controller, piece, more;
  bool oneDepth;
  void (*look)(CInstance* piece, std::vector<double>& out);
  // What the room draws under the pieces besides the background layer (null: nothing);
  // its drawing asks KeptPiecesShown.
  void (*under)(CInstance* self, CInstance* other, std::vector<double>& out) = nullptr;
};
const Room kRooms[] = {{o_cafewallcontroller, o_cafewall, o_decocafewall, false, levels::CafeWallLookState},
                       {o_corncontroller, o_cornsweet, -1, true, levels::CornsweetLookState},
                       {o_hermanncontroller, o_scintdot, -1, true, levels::HermannLookState, levels::HermannGridState}};

std::vector<CInstance*> Pieces(const Room& room) {
  std::vector<CInstance*> out;
  for (int32_t object : {room.piece, room.more}) {
    if (object < 0) continue;
    for (int32_t k = 0, n = instance_number(object); k < n; ++k) out.push_back(instance_find(object, k));
  }
  return out;
}

// This frame's decision and the numbers behind the last frame's and the kept picture's.
struct State {
  std::vector<double> seen, kept;
  int32_t pieces = 0, looked = 0;
  bool show = false, keep = false, copied = false;
  // The room whose background element the last frame hid (-1: none), to show again.
  int32_t hidIn = -1;
  double viewX = 0, viewY = 0;
};
State g;

double Real(const Value& v) { return v.Real(); }

// A piece that would draw copies of itself across a room edge: its look runs more than
// once, and the picture could not be kept after its last run.
bool DrawsWrapped(CInstance* p) {
  using levels::Num;
  if (!truthy(var(p, v_i_wrapped))) return false;
  const double x = levels::X(p), y = levels::Y(p);
  const double off = Num(p, v_i_wraphoroff), margin = Num(p, v_i_borderhor);
  const double w = Num(p, v_room_width), h = Num(p, v_room_height);
  const Value hor = var(p, v_i_horwrap);
  const bool always = eq(hor, 1), never = eq(hor, -1);
  const bool vert = truthy(var(p, v_i_vertwrap));
  const bool left = (x + Num(p, v_i_left) + margin < off || always) && !never;
  const bool right = (x + Num(p, v_i_right) - margin > w - off || always) && !never;
  return left || right || y + Num(p, v_i_top) < 0 || y + Num(p, v_i_bottom) > h || vert;
}

// Whether an instance other than a piece draws nothing in the room's Draw before the
// last piece: hidden, in front of the pieces, or known to draw nothing there. Anything
// else might: the pieces draw themselves.
bool DrawsNothingBefore(CInstance* s, CInstance* other, const Room& room, double depth) {
  if (!truthy(get(s, v_visible)) || get(s, v_depth).Real() < depth) return true;
  const int32_t object = get(s, v_object_index).I32();
  if (object == room.piece || (room.more >= 0 && object == room.more)) return true;
  return levels::DrawsNothingInRoom(s, other, object, room.controller);
}

// The numbers the frame's picture of the pieces and the background depends on; false when
// the pieces cannot stand for one picture: one hidden, drawn in the GUI or wrapped, not all
// at one depth where the room asks it, or another visible instance drawing behind them or
// among them (in front of the backmost piece and not in front of the frontmost).
bool Describe(CInstance* self, CInstance* other, const Room& room, std::vector<double>& out) {
  const Value app = get(self, v_application_surface);
  const Value cam = get(self, v_view_camera, 0);
  g.viewX = Real(call(b_camera_get_view_x, self, other, cam));
  g.viewY = Real(call(b_camera_get_view_y, self, other, cam));
  out = {Real(app), Real(call(b_surface_get_width, self, other, app)), Real(call(b_surface_get_height, self, other, app)),
         g.viewX, g.viewY, Real(global(v_brightness)), Real(global(v_darkmode)), Real(global(v_won))};
  const Value layer = call(b_layer_get_id, self, other, "Background");
  const Value background = call(b_layer_background_get_id, self, other, layer);
  out.push_back(truthy(call(b_layer_get_visible, self, other, layer)) ? 1 : 0);
  out.push_back(Real(call(b_layer_background_get_blend, self, other, background)));
  out.push_back(Real(call(b_layer_background_get_alpha, self, other, background)));
  if (room.under) room.under(self, other, out);
  const std::vector<CInstance*> pieces = Pieces(room);
  if (pieces.empty()) return false;
  double depth = get(pieces[0], v_depth).Real();
  for (CInstance* p : pieces) {
    const double d = get(p, v_depth).Real();
    const bool interactable = get(p, v_object_index).I32() == room.piece;
    if (!truthy(get(p, v_visible)) || (interactable && (ne(var(p, v_i_drawgui), 0) || DrawsWrapped(p))) ||
        (room.oneDepth && d != depth))
      return false;
    depth = std::min(depth, d);
    out.insert(out.end(), {double(id_of(p)), levels::X(p), levels::Y(p), d});
    room.look(p, out);
  }
  bool alone = true;
  with(self, other, all, [&](CInstance* s, CInstance* o) {
    alone = s == self || DrawsNothingBefore(s, o, room, depth);
    return alone;
  });
  return alone;
}

Value BackgroundElement(CInstance* self, CInstance* other) {
  return call(b_layer_background_get_id, self, other, call(b_layer_get_id, self, other, "Background"));
}

// The background under the composite is not drawn; one the room keeps hidden stays so.
void HideBackground(CInstance* self, CInstance* other) {
  const Value background = BackgroundElement(self, other);
  if (!truthy(call(b_layer_background_get_visible, self, other, background))) return;
  call(b_layer_background_visible, self, other, background, false);
  g.hidIn = get(self, v_room).I32();
}

void RestoreBackground(CInstance* self, CInstance* other) {
  if (g.hidIn >= 0 && g.hidIn == get(self, v_room).I32()) {
    call(b_layer_background_visible, self, other, BackgroundElement(self, other), true);
  }
  g.hidIn = -1;
}

void FreeComposite(CInstance* self, CInstance* other) { drawing::FreeKeptSurface(self, other, global(v_stillpieces)); }

// One surface drawn 1:1 at (x, y), unblended and untested: its pixels as they are, which
// the runner may copy rather than draw.
void CopyWhole(CInstance* self, CInstance* other, const RValue& surface, double x, double y) {
  const bool blending = truthy(call(b_gpu_get_blendenable, self, other));
  const bool testing = truthy(call(b_gpu_get_alphatestenable, self, other));
  call(b_gpu_set_blendenable, self, other, false);
  call(b_gpu_set_alphatestenable, self, other, false);
  call(b_draw_surface_ext, self, other, surface, x, y, 1, 1, 0, kWhite, 1);
  call(b_gpu_set_alphatestenable, self, other, testing);
  call(b_gpu_set_blendenable, self, other, blending);
}

}  // namespace

namespace levels {

void StartStillPieces(CInstance* self, CInstance* other) {
  GAME_FUNCTION();
  g.show = g.keep = g.copied = false;
  g.looked = 0;
  const Room* room = nullptr;
  for (const Room& r : kRooms) {
    if (instance_find(r.controller, 0)) {
      room = &r;
      break;
    }
  }
  if (!room) {
    g.hidIn = -1;
    FreeComposite(self, other);
    g.seen.clear();
    g.kept.clear();
    return;
  }
  // The background hidden for the last frame draws again unless the composite covers it.
  RestoreBackground(self, other);
  std::vector<double> now;
  const bool fits = Describe(self, other, *room, now);
  const bool settled = fits && now == g.seen;
  if (fits) {
    g.seen = std::move(now);
  } else {
    g.seen.clear();
  }
  if (!settled || truthy(global(v_layerpictures)) || !drawing::DrawsPixelForPixel(self, other)) return;
  g.pieces = int32_t(Pieces(*room).size());
  const Value surface = global(v_stillpieces);
  const Value app = get(self, v_application_surface);
  const bool there = truthy(call(b_surface_exists, self, other, surface)) &&
                     eq(call(b_surface_get_width, self, other, surface), call(b_surface_get_width, self, other, app)) &&
                     eq(call(b_surface_get_height, self, other, surface), call(b_surface_get_height, self, other, app));
  if (there && g.kept == g.seen) {
    g.show = true;
    HideBackground(self, other);
  } else {
    g.keep = true;
  }
}

bool LookFromComposite(CInstance* self, CInstance* other) {
  if (!g.show) return false;
  if (!g.copied) {
    g.copied = true;
    CopyWhole(self, other, global(v_stillpieces), g.viewX, g.viewY);
  }
  return true;
}

bool KeptPiecesShown() { return g.show; }

bool DrawsNothingInRoom(CInstance* s, CInstance* other, int32_t object, int32_t controller) {
  if (get(s, v_sprite_index).I32() < 0 &&
      (object == controller || object == o_KORVATEL || object == o_autoQA || object == o_shader_startofframe ||
       object == o_shader_drawbg || object == o_spatialAudio)) {
    return true;
  }
  return truthy(call(b_object_is_ancestor, s, other, object, int32_t(o_interactableparent))) && ne(var(s, v_i_drawgui), 0);
}

void LookDrawn(CInstance* self, CInstance* other) {
  if (!g.keep || ++g.looked < g.pieces) return;
  g.keep = false;
  Ref surface = global(v_stillpieces);
  const Value app = get(self, v_application_surface);
  if (!truthy(call(b_surface_exists, self, other, surface)) ||
      ne(call(b_surface_get_width, self, other, surface), call(b_surface_get_width, self, other, app)) ||
      ne(call(b_surface_get_height, self, other, surface), call(b_surface_get_height, self, other, app))) {
    FreeComposite(self, other);
    surface = call(b_surface_create, self, other, call(b_surface_get_width, self, other, app),
                   call(b_surface_get_height, self, other, app));
    if (lt(surface, 0)) return;
  }
  call(b_surface_set_target, self, other, surface);
  CopyWhole(self, other, app, 0, 0);
  call(b_surface_reset_target, self, other);
  g.kept = g.seen;
}

}  // namespace levels
