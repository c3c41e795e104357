// Motion planning: the linear and potential-field planners that step an instance towards a
// goal around obstacles (or simulate the steps into a path), and the grids of blocked
// cells whose shortest cell path a breadth-first search finds.
#include "scene/motion_planning.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/error.h"
#include "core/instance.h"
#include "core/instance_collision.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "draw/draw_state.h"
#include "scene/game_builtins_internal.h"
#include "scene/instance_commands.h"
#include "scene/object.h"
#include "scene/path.h"

namespace {

// Finds ways around obstacles by two means. The step functions ask IsFree about a place and move
// the instance there if they may; the path functions repeat such a step, record the positions in a
// path and then put the instance back. The grid functions keep blocked cells under integer ids and
// search them breadth-first, writing distances into the cells while they run. The builtins at the
// end convert script arguments and call these functions. The potential settings and the search
// queue are shared by all callers.
constexpr double kPi = 3.14159265358979323846;

struct PotentialSettings {
  // Largest turn, in degrees, that a step may make away from the current direction.
  float maxRotation = 30.0f;
  // Spacing in degrees of the directions tried on both sides of the goal. It must stay above 0, or
  // the loop in Motion_PotentialStep would not advance.
  float rotationStep = 10.0f;
  // How far ahead to look, in steps: 3 with a step of 4 tests a place 12 pixels away.
  float ahead = 3.0f;
  // Whether an instance that finds no way turns by maxRotation where it stands.
  bool onSpot = true;
};
PotentialSettings g_potential;

bool IsFree(CInstance* self, float x, float y, int32_t target, bool all) {
  // -3 means no particular target, and `all` then picks which of the two tests decides. For
  // another target `all` has no effect, and just a meeting with that target blocks.
  if (target == -3) return all ? Command_PlaceEmpty(self, x, y, -3) : Command_PlaceFree(self, x, y);
  return !Command_PlaceMeeting(self, target, x, y);
}

// The saved position and direction of an instance whose path is only simulated.
struct Saved {
  explicit Saved(CInstance* i) : self(i), x(i->x), y(i->y), direction(i->direction) {}
  // Has to be called by hand on every way out, as there is no destructor to do it. SetDirection
  // also derives hspeed and vspeed again from the unchanged speed.
  void Restore() {
    self->SetPosition(x, y);
    self->SetDirection(direction);
  }
  CInstance* self;
  float x, y, direction;
};

void StartPath(CPath* path, float x, float y) {
  path->ClearPoints();
  path->SetKind(0);
  path->SetClosed(false);
  // The speed of 100 is a percentage: AdvancePath divides it by 100, so the path is followed at
  // full speed.
  path->AddPoint(x, y, 100.0f);
}

// A path builtin's path; a missing one is reported.
CPath* PathFor(int32_t index) {
  CPath* path = Path_Find(index);
  if (!path) Error_Report("Trying to assign to a non-existing path.", false);
  return path;
}

bool TryDirection(float angle, CInstance* self, float step, int32_t target, bool all) {
  float a = std::fmod(angle, 360.0f);
  // Brings the angle into the range above 0 up to 360, while `c` below lies from 0 to just under
  // 360. The mismatch does no harm: 360 against 0 differs by 360, which folds to a turn of 0.
  if (a <= 0.0f) a += 360.0f;
  float c = std::fmod(self->direction, 360.0f);
  if (c < 0.0f) c += 360.0f;
  float turn = std::fabs(c - a);
  // Takes the shorter way round: from 350 to 10 the difference is 340, so the turn is 20.
  if (turn > 180.0f) turn = 360.0f - turn;
  if (turn > g_potential.maxRotation) return false;
  const double r = angle * kPi / 180.0;
  const float cx = float(std::cos(r)), sy = float(std::sin(r));
  // Tests the place further ahead before the landing place, so that the instance turns away before
  // it is right against an obstacle.
  if (!IsFree(self, self->x + g_potential.ahead * step * cx, self->y - g_potential.ahead * step * sy, target, all))
    return false;
  const float nx = self->x + step * cx, ny = self->y - step * sy;
  if (!IsFree(self, nx, ny, target, all)) return false;
  // Self changes after both tests have passed. A false return leaves it untouched, and the caller
  // can try the next angle from the same state.
  self->SetDirection(angle);
  self->SetPosition(nx, ny);
  return true;
}

// ---- grids -------------------------------------------------------------------------------------
struct CGrid {
  // `left` and `top` are the room position of the grid's corner. The cell sizes are divisors, and
  // MotionGrid_Create refuses values below 1.
  int32_t left, top, cellWidth, cellHeight, columns, rows;
  // Distances exist just while FindPath runs; it clears them before it returns.
  std::vector<int32_t> cells;  // cell (c, r) at r + c * rows: 0 free, -1 blocked, > 0 a distance

  bool Inside(int32_t c, int32_t r) const { return c >= 0 && c < columns && r >= 0 && r < rows; }
  // Does no bounds check, so the column and row must have passed Inside or come from a clamped
  // range.
  int32_t& At(int32_t c, int32_t r) { return cells[size_t(r) + size_t(c) * size_t(rows)]; }
  // Cell ranges of a rectangle, clamped to the grid; false when it misses the grid.
  bool Range(float x1, float y1, float x2, float y2, int32_t* c0, int32_t* r0, int32_t* c1, int32_t* r1) const {
    *c0 = std::max(0, int32_t((std::min(x1, x2) - left) / cellWidth));
    *c1 = std::min(columns - 1, int32_t((std::max(x1, x2) - left) / cellWidth));
    *r0 = std::max(0, int32_t((std::min(y1, y2) - top) / cellHeight));
    *r1 = std::min(rows - 1, int32_t((std::max(y1, y2) - top) / cellHeight));
    // Clamping leaves a crossed range when the rectangle lies outside: columns 12 to 14 of a
    // 10-column grid become 12 to 9.
    return *c0 <= *c1 && *r0 <= *r1;
  }
  // The corners may come in any order, and the cells at both ends are included. With left 0 and
  // cells 16 wide, x from 10 to 40 fills columns 0 to 2.
  void Fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    int32_t c0, r0, c1, r1;
    if (!Range(float(x1), float(y1), float(x2), float(y2), &c0, &r0, &c1, &r1)) return;
    for (int32_t c = c0; c <= c1; ++c)
      for (int32_t r = r0; r <= r1; ++r) At(c, r) = value;
  }
  void AddInstance(CInstance* i, bool prec);
  bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);
};

// The id is the index here. A destroyed grid leaves a null slot, so the other ids don't shift.
std::vector<std::unique_ptr<CGrid>> g_grids;
std::vector<int32_t> g_queue;  // the search's ring of cell indices, reused by every search

// Gives null for an id out of range and for a destroyed grid alike; callers must test it.
CGrid* Grid(int32_t id) {
  return id >= 0 && size_t(id) < g_grids.size() ? g_grids[size_t(id)].get() : nullptr;
}

void CGrid::AddInstance(CInstance* i, bool prec) {
  // The box picks the cells to visit, so a stale one has to be recomputed first.
  if (i->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, true);
  int32_t c0, r0, c1, r1;
  if (!Range(float(i->bbox[0]), float(i->bbox[1]), float(i->bbox[2]), float(i->bbox[3]), &c0, &r0, &c1, &r1)) return;
  // Coarse mode blocks every cell that the bounding box touches. Otherwise each cell in that range
  // gets its own collision test.
  const bool coarse = !prec && (i->maskIndex >= 0 || !(i->instanceFlags & INSTANCE_PRECISE));
  for (int32_t c = c0; c <= c1; ++c)
    for (int32_t r = r0; r <= r1; ++r) {
      if (coarse) {
        At(c, r) = -1;
        continue;
      }
      // A cell that is already blocked can't change, so the collision test is saved.
      if (At(c, r) == -1) continue;
      const float x0 = float(left + c * cellWidth), y0 = float(top + r * cellHeight);
      // The -1 gives neighbouring cells separate rectangles: a cell 16 wide at x 32 covers 32 to
      // 47, and the next starts at 48.
      if (i->CollisionRectangle(x0, y0, x0 + cellWidth - 1, y0 + cellHeight - 1, prec)) At(c, r) = -1;
    }
}

bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal) {
  // The sums are in 64 bits so that a large grid can't overflow them. The check must precede the
  // divisions below, which round towards zero and would put a point 5 pixels left of the grid in
  // column 0.
  auto outside = [this](int32_t x, int32_t y) {
    return x < left || int64_t(x) >= int64_t(left) + int64_t(columns) * cellWidth || y < top ||
           int64_t(y) >= int64_t(top) + int64_t(rows) * cellHeight;
  };
  if (!path || outside(xs, ys) || outside(xg, yg)) return false;
  const int32_t sc = (xs - left) / cellWidth, sr = (ys - top) / cellHeight;
  const int32_t gc = (xg - left) / cellWidth, gr = (yg - top) / cellHeight;
  // A blocked start or goal ends the search before the path is touched.
  if (At(sc, sr) != 0 || At(gc, gr) != 0) return false;

  const size_t count = cells.size();
  // A power of two lets the ring wrap with a mask. It must exceed the cell count, since a full
  // ring would have head equal to tail and look empty: 4096 cells get 8192 entries.
  size_t capacity = 4096;
  while (capacity < count + 1) capacity *= 2;
  // The queue may be longer from an earlier search; the mask keeps this one within its own
  // capacity.
  if (g_queue.size() < capacity) g_queue.resize(capacity);
  size_t head = 0, tail = 0;
  auto push = [&](int32_t c, int32_t r, int32_t w) {
    // Marked when queued, not when taken out, so a cell enters the queue at most once and the ring
    // can't overrun.
    At(c, r) = w;
    g_queue[tail] = r + c * rows;
    tail = (tail + 1) & (capacity - 1);
  };
  // 0 when the neighbour is inside and neither blocked nor reached yet.
  auto open = [this](int32_t c, int32_t r) { return Inside(c, r) && At(c, r) == 0; };
  // The start gets 1 because 0 means free. A cell's value is therefore its number of steps from
  // the start plus 1.
  push(sc, sr, 1);
  bool found = false;
  while (head != tail) {
    const int32_t index = g_queue[head];
    head = (head + 1) & (capacity - 1);
    const int32_t c = index / rows, r = index % rows, w = At(c, r);
    // Cells leave the queue in order of distance, so the goal's value is final here and the rest
    // need no visit.
    if (c == gc && r == gr) {
      found = true;
      break;
    }
    // All eight tests are read before the first push. A push writes a distance into the neighbour,
    // and `open` would then refuse it as a side cell of a diagonal.
    const bool L = open(c - 1, r), R = open(c + 1, r), U = open(c, r - 1), D = open(c, r + 1);
    const bool DL = open(c - 1, r + 1), UL = open(c - 1, r - 1), DR = open(c + 1, r + 1), UR = open(c + 1, r - 1);
    if (L) push(c - 1, r, w + 1);
    if (R) push(c + 1, r, w + 1);
    if (U) push(c, r - 1, w + 1);
    if (D) push(c, r + 1, w + 1);
    if (diagonal) {
      // A diagonal needs both cells beside it open as well, which stops the search from cutting
      // blocked corners. It costs one step, like a straight move.
      if (DL && D && L) push(c - 1, r + 1, w + 1);
      if (UL && U && L) push(c - 1, r - 1, w + 1);
      if (DR && D && R) push(c + 1, r + 1, w + 1);
      if (UR && U && R) push(c + 1, r - 1, w + 1);
    }
  }
  if (found) {
    path->ClearPoints();
    path->SetKind(0);
    path->SetClosed(false);
    // The path is built from the goal backwards and uses the exact goal position in place of its
    // cell's centre.
    path->AddPoint(float(xg), float(yg), 100.0f);
    int32_t c = gc, r = gr;
    // The four straight moves come first, so a search without diagonals can stop after 4, and ties
    // go to a straight move.
    static const int32_t kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    // When start and goal share a cell this loop does not run, and the path is just the two exact
    // points.
    while (!(c == sc && r == sr)) {
      // Walks down the distances one at a time. A goal of 4 leads through cells of 3 and 2 to the
      // start at 1, which adds two cell centres between the end points.
      const int32_t want = At(c, r) - 1;
      bool moved = false;
      for (int k = 0; k < (diagonal ? 8 : 4) && !moved; ++k) {
        const int32_t nc = c + kSteps[k][0], nr = r + kSteps[k][1];
        if (Inside(nc, nr) && At(nc, nr) == want) {
          c = nc;
          r = nr;
          moved = true;
        }
      }
      // Stops before the start cell's centre is added, because the exact start position follows
      // below.
      if (!moved || (c == sc && r == sr)) break;
      path->AddPoint(float(left + c * cellWidth + cellWidth / 2), float(top + r * cellHeight + cellHeight / 2), 100.0f);
    }
    path->AddPoint(float(xs), float(ys), 100.0f);
    path->Reverse();
  }
  // Runs after a failed search too: leftover distances would make the next search take those cells
  // for occupied ones. Blocked cells keep their -1.
  for (int32_t& v : cells)
    if (v > 0) v = 0;
  return found;
}

}  // namespace

// ---- the planners -------------------------------------------------------------------------------
float Motion_Direction(float x1, float y1, float x2, float y2) {
  // A vertical line gives exactly 270 down or 90 up, and two equal points give 0. These are the
  // same angles as in CInstance::UpdateDirectionSpeed.
  if (x2 - x1 == 0.0f) return y2 > y1 ? 270.0f : (y2 < y1 ? 90.0f : 0.0f);
  const float a = float(std::atan2(double(y2 - y1), double(x2 - x1)) * 180.0 / kPi);
  return a <= 0.0f ? -a : 360.0f - a;
}

bool Motion_LinearStep(CInstance* self, float x, float y, float step, int32_t target, bool all) {
  if (self->x == x && self->y == y) return true;
  const float dx = x - self->x, dy = y - self->y;
  const float d = std::sqrt(dx * dx + dy * dy);
  bool reached = true;
  float px = x, py = y;
  // With 10 pixels to go and a step of 4, the instance covers 4/10 of both differences. A goal
  // within one step is tried exactly, without overshoot.
  if (step < d) {
    reached = false;
    px = self->x + dx * step / d;
    py = self->y + dy * step / d;
  }
  if (IsFree(self, px, py, target, all)) {
    // The direction needs the old position, so it is set before the move.
    self->SetDirection(Motion_Direction(self->x, self->y, px, py));
    self->SetPosition(px, py);
  }
  // Tells whether the goal lay within this step. A blocked place changes neither position nor
  // direction, and the return value does not show it.
  return reached;
}

bool Motion_LinearPath(CInstance* self, CPath* path, float xg, float yg, float step, int32_t target, bool all) {
  if (!path || step <= 0.0f) return false;
  Saved saved(self);
  path->ClearPoints();
  path->SetKind(0);
  path->SetClosed(false);
  for (;;) {
    // Records where self stands before each step, which makes the starting place the first point.
    path->AddPoint(self->x, self->y, 100.0f);
    const float bx = self->x, by = self->y;
    if (Motion_LinearStep(self, xg, yg, step, target, all)) {
      path->AddPoint(xg, yg, 100.0f);
      saved.Restore();
      return true;
    }
    // A step that went nowhere was blocked and would fail the same way forever. The path keeps the
    // points found so far.
    if (self->x == bx && self->y == by) break;
  }
  saved.Restore();
  return false;
}

bool Motion_PotentialStep(CInstance* self, float x, float y, float step, int32_t target, bool all) {
  if (self->x == x && self->y == y) return true;
  const float dx = x - self->x, dy = y - self->y;
  // The goal is within one step, so it is tried directly and maxRotation does not apply.
  if (step >= std::sqrt(dx * dx + dy * dy)) {
    if (IsFree(self, x, y, target, all)) {
      self->SetDirection(Motion_Direction(self->x, self->y, x, y));
      self->SetPosition(x, y);
    }
    return true;
  }
  const float g = Motion_Direction(self->x, self->y, x, y);
  // Fans out from the goal direction: with a spacing of 10 it tries g, then g - 10, g + 10, g - 20
  // and so on to 170 either way. The first direction that passes makes the move, and false means
  // the goal is still ahead.
  for (float s = 0.0f; s < 180.0f; s += g_potential.rotationStep) {
    if (TryDirection(g - s, self, step, target, all)) return false;
    if (TryDirection(g + s, self, step, target, all)) return false;
  }
  // Turning in place brings other directions within maxRotation for the next call.
  if (g_potential.onSpot) self->SetDirection(self->direction + g_potential.maxRotation);
  return false;
}

bool Motion_PotentialPath(CInstance* self, CPath* path, float xg, float yg, float step, float factor, int32_t target,
                          bool all) {
  // A factor below 1 would ask for a path shorter than the straight line.
  if (!path || factor < 1.0f || step <= 0.0f) return false;
  const float dx = xg - self->x, dy = yg - self->y;
  const float straight = std::sqrt(dx * dx + dy * dy);
  Saved saved(self);
  StartPath(path, self->x, self->y);
  bool ok = true;
  int stalls = 0;
  // No length is negative, so the first round can't count as a stall.
  float previous = -1.0f;
  while (!Motion_PotentialStep(self, xg, yg, step, target, all)) {
    path->AddPoint(self->x, self->y, 100.0f);
    const float length = path->GetLength();
    // Gives up on detours: with the goal 100 away and a factor of 2, the search fails once the
    // path is longer than 200.
    if (straight * factor < length) {
      ok = false;
      break;
    }
    // Turning in place adds the same point again and leaves the length as it was. That is allowed
    // for 100 rounds in a row, and the 101st ends the search.
    stalls = length == previous ? stalls + 1 : 0;
    previous = length;
    if (stalls > 100) {
      ok = false;
      break;
    }
  }
  // A failed search leaves its points in the path, without the goal.
  if (ok) path->AddPoint(xg, yg, 100.0f);
  saved.Restore();
  return ok;
}

void Motion_SetPotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
  // The minimum of 1 keeps the loop over directions moving forward and the look-ahead no shorter
  // than a step.
  g_potential = {std::max(1.0f, maxRotation), std::max(1.0f, rotationStep), std::max(1.0f, ahead), onSpot};
}

// ---- grid operations ------------------------------------------------------------------------------
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight) {
  // A grid needs cells of at least one pixel; its cell count must fit the cell index.
  if (columns < 0 || rows < 0 || cellWidth < 1 || cellHeight < 1 || int64_t(columns) * rows > (int64_t(1) << 28))
    return -1;
  auto grid = std::make_unique<CGrid>(CGrid{left, top, cellWidth, cellHeight, columns, rows, {}});
  // Cells start free. Zero columns or rows are accepted and give a grid without cells.
  grid->cells.assign(size_t(columns) * size_t(rows), 0);
  // The first empty slot is used again: with grids 0, 1 and 2, destroying 1 makes the next grid 1.
  // A script that kept the old id then reaches the new grid.
  for (size_t k = 0; k < g_grids.size(); ++k)
    if (!g_grids[k]) {
      g_grids[k] = std::move(grid);
      return int32_t(k);
    }
  g_grids.push_back(std::move(grid));
  return int32_t(g_grids.size() - 1);
}

void MotionGrid_Destroy(int32_t id) {
  if (Grid(id)) g_grids[size_t(id)].reset();
}

// Drops the slots as well as the grids, so ids start again from 0.
void MotionGrid_FreeAll() {
  g_grids.clear();
  g_grids.shrink_to_fit();
  g_queue.clear();
  g_queue.shrink_to_fit();
}

int32_t MotionGrid_Count() {
  int32_t n = 0;
  for (const auto& g : g_grids) n += g ? 1 : 0;
  return n;
}

int32_t MotionGrid_GetCell(int32_t id, int32_t column, int32_t row) {
  CGrid* g = Grid(id);
  // -1 stands for a blocked cell and also for a missing grid or a cell outside it.
  return g && g->Inside(column, row) ? g->At(column, row) : -1;
}

void MotionGrid_SetCell(int32_t id, int32_t column, int32_t row, bool blocked) {
  CGrid* g = Grid(id);
  if (g && g->Inside(column, row)) g->At(column, row) = blocked ? -1 : 0;
}

void MotionGrid_SetAll(int32_t id, bool blocked) {
  if (CGrid* g = Grid(id)) std::fill(g->cells.begin(), g->cells.end(), blocked ? -1 : 0);
}

void MotionGrid_SetRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool blocked) {
  if (CGrid* g = Grid(id)) g->Fill(x1, y1, x2, y2, blocked ? -1 : 0);
}

void MotionGrid_AddInstances(int32_t id, int32_t target, CInstance* self, CInstance* other, bool prec) {
  CGrid* g = Grid(id);
  if (!g) return;
  // Self and other go to the iterator along with the target. Instances that are not live are
  // passed over and block nothing.
  for (CInstanceIterator it(target, self, other, false); CInstance* i = it.Current(); it.Next())
    if (i->Live()) g->AddInstance(i, prec);
}

bool MotionGrid_FindPath(int32_t id, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal) {
  CGrid* g = Grid(id);
  return g && g->FindPath(path, xs, ys, xg, yg, diagonal);
}

void MotionGrid_Draw(int32_t id) {
  CGrid* g = Grid(id);
  if (!g) return;
  for (int32_t c = 0; c < g->columns; ++c)
    for (int32_t r = 0; r < g->rows; ++r) {
      const float x = float(g->left + c * g->cellWidth), y = float(g->top + r * g->cellHeight);
      const uint32_t colour = g->At(c, r) == -1 ? 0xFFu : 0x8000u;
      GR_Draw_RectangleColour(x, y, x + float(g->cellWidth), y + float(g->cellHeight), colour, colour, colour, colour,
                              false);
    }
}

void MotionGrid_ToDsGrid(int32_t id, int32_t dsGrid) {
  CGrid* g = Grid(id);
  int32_t count = 0;
  CDS_Grid** table = DsGrid_GetTable(&count);
  // The index is checked against the table's size before the table is read; the entry itself may
  // still be null.
  CDS_Grid* d = dsGrid >= 0 && dsGrid < count ? table[dsGrid] : nullptr;
  if (!g || !d) {
    Error_Report("Invalid source or destination grid", false);
    return;
  }
  // Cells are copied to the same column and row, so both sizes must match exactly.
  if (d->Width() != g->columns || d->Height() != g->rows) {
    Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
    return;
  }
  for (int32_t c = 0; c < g->columns; ++c)
    for (int32_t r = 0; r < g->rows; ++r) {
      RValue v;
      RValue_MakeReal(&v, double(g->At(c, r)));
      d->SetCell(c, r, &v);
    }
}

// ---- builtins -------------------------------------------------------------------------------------
namespace {

void Flag(RValue& result, bool b) { RValue_SetReal(&result, b ? 1.0 : 0.0); }

BUILTIN(F_MpLinearStep) {
  NEED_ARGS(4);
  // -3 asks for the tests without a target, and the last argument picks between them. Without an
  // instance the result stays as it was.
  if (self) Flag(result, Motion_LinearStep(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), -3, VXGB(arg, 3)));
}
BUILTIN(F_MpLinearStepObject) {
  NEED_ARGS(4);
  // Here the last argument is the target. The fixed `true` matters just when a script passes -3
  // itself.
  if (self) Flag(result, Motion_LinearStep(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGI32(arg, 3), true));
}
BUILTIN(F_MpLinearPath) {
  NEED_ARGS(5);
  // Looked up before `self` is tested, so a missing path is reported even when no instance is
  // running the call.
  CPath* path = PathFor(VXGI32(arg, 0));
  if (path && self)
    Flag(result, Motion_LinearPath(self, path, VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), -3, VXGB(arg, 4)));
}
BUILTIN(F_MpLinearPathObject) {
  NEED_ARGS(5);
  CPath* path = PathFor(VXGI32(arg, 0));
  if (path && self)
    Flag(result, Motion_LinearPath(self, path, VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGI32(arg, 4), true));
}
BUILTIN(F_MpPotentialSettings) {
  NEED_ARGS(4);
  Motion_SetPotentialSettings(VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGB(arg, 3));
}
BUILTIN(F_MpPotentialStep) {
  NEED_ARGS(4);
  if (self) Flag(result, Motion_PotentialStep(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), -3, VXGB(arg, 3)));
}
BUILTIN(F_MpPotentialStepObject) {
  NEED_ARGS(4);
  if (self)
    Flag(result, Motion_PotentialStep(self, VXGF(arg, 0), VXGF(arg, 1), VXGF(arg, 2), VXGI32(arg, 3), true));
}
BUILTIN(F_MpPotentialPath) {
  NEED_ARGS(6);
  CPath* path = PathFor(VXGI32(arg, 0));
  if (path && self)
    Flag(result, Motion_PotentialPath(self, path, VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4), -3,
                                      VXGB(arg, 5)));
}
BUILTIN(F_MpPotentialPathObject) {
  NEED_ARGS(6);
  CPath* path = PathFor(VXGI32(arg, 0));
  if (path && self)
    Flag(result, Motion_PotentialPath(self, path, VXGF(arg, 1), VXGF(arg, 2), VXGF(arg, 3), VXGF(arg, 4),
                                      VXGI32(arg, 5), true));
}
BUILTIN(F_MpGridCreate) {
  NEED_ARGS(6);
  // Returns the new id, or -1 when the sizes were refused.
  RValue_SetReal(&result, MotionGrid_Create(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3),
                                            VXGI32(arg, 4), VXGI32(arg, 5)));
}
BUILTIN(F_MpGridDestroy) {
  NEED_ARGS(1);
  MotionGrid_Destroy(VXGI32(arg, 0));
}
BUILTIN(F_MpGridClearAll) {
  NEED_ARGS(1);
  MotionGrid_SetAll(VXGI32(arg, 0), false);
}
BUILTIN(F_MpGridClearCell) {
  NEED_ARGS(3);
  MotionGrid_SetCell(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), false);
}
BUILTIN(F_MpGridClearRectangle) {
  NEED_ARGS(5);
  MotionGrid_SetRectangle(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4), false);
}
BUILTIN(F_MpGridAddCell) {
  NEED_ARGS(3);
  MotionGrid_SetCell(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), true);
}
BUILTIN(F_MpGridGetCell) {
  NEED_ARGS(3);
  RValue_SetReal(&result, MotionGrid_GetCell(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2)));
}
BUILTIN(F_MpGridAddRectangle) {
  NEED_ARGS(5);
  MotionGrid_SetRectangle(VXGI32(arg, 0), VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4), true);
}
BUILTIN(F_MpGridAddInstances) {
  NEED_ARGS(3);
  MotionGrid_AddInstances(VXGI32(arg, 0), VXGI32(arg, 1), self, other, VXGB(arg, 2));
}
BUILTIN(F_MpGridPath) {
  NEED_ARGS(7);
  // The path is argument 1 here, after the grid. A missing path is reported, while a missing grid
  // just gives 0.
  CPath* path = PathFor(VXGI32(arg, 1));
  if (path)
    Flag(result, MotionGrid_FindPath(VXGI32(arg, 0), path, VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4),
                                     VXGI32(arg, 5), VXGB(arg, 6)));
}
BUILTIN(F_MpGridDraw) {
  NEED_ARGS(1);
  MotionGrid_Draw(VXGI32(arg, 0));
}
BUILTIN(F_MpGridToDsGrid) {
  NEED_ARGS(2);
  MotionGrid_ToDsGrid(VXGI32(arg, 0), VXGI32(arg, 1));
}

}  // namespace

// The counts given here must agree with the NEED_ARGS value in the function of the same row.
void Motion_RegisterPlanningRows() {
  Function_Add("mp_linear_step", F_MpLinearStep, 4);
  Function_Add("mp_linear_step_object", F_MpLinearStepObject, 4);
  Function_Add("mp_linear_path", F_MpLinearPath, 5);
  Function_Add("mp_linear_path_object", F_MpLinearPathObject, 5);
  Function_Add("mp_potential_settings", F_MpPotentialSettings, 4);
  Function_Add("mp_potential_step", F_MpPotentialStep, 4);
  Function_Add("mp_potential_step_object", F_MpPotentialStepObject, 4);
  Function_Add("mp_potential_path", F_MpPotentialPath, 6);
  Function_Add("mp_potential_path_object", F_MpPotentialPathObject, 6);
  Function_Add("mp_grid_create", F_MpGridCreate, 6);
  Function_Add("mp_grid_destroy", F_MpGridDestroy, 1);
  Function_Add("mp_grid_clear_all", F_MpGridClearAll, 1);
  Function_Add("mp_grid_clear_cell", F_MpGridClearCell, 3);
  Function_Add("mp_grid_clear_rectangle", F_MpGridClearRectangle, 5);
  Function_Add("mp_grid_add_cell", F_MpGridAddCell, 3);
  Function_Add("mp_grid_get_cell", F_MpGridGetCell, 3);
  Function_Add("mp_grid_add_rectangle", F_MpGridAddRectangle, 5);
  Function_Add("mp_grid_add_instances", F_MpGridAddInstances, 3);
  Function_Add("mp_grid_path", F_MpGridPath, 7);
  Function_Add("mp_grid_draw", F_MpGridDraw, 1);
  Function_Add("mp_grid_to_ds_grid", F_MpGridToDsGrid, 2);
}
