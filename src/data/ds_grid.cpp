// ds_grid: a two-dimensional table of values with rectangle, disk and grid-region
// operations, aggregates, searches, row sort and shuffle; its builtins and the cell
// accessors of translated game code. Main thread only; no lock.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/error.h"
#include "core/random.h"
#include "data/compare.h"
#include "data/ds_internal.h"
#include "data/ds_text.h"

namespace {

// The runner's checks flag as the grid sees it: set with release mode through
// DsGrid_RegisterAccessors, on at start.
bool g_GridChecks = true;

// The five arguments must be passed in this order: grid index, x, y, width, height, each as an
// int.
const char* const kReadOutside = "Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n";
const char* const kWriteOutside = "Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n";

inline bool IsString(const RValue* v) { return v->kind == VALUE_STRING; }

// Number cells take the quick path without a call; other kinds are converted by RValue_ToReal.
inline double AsNumber(const RValue* v) { return v->kind == VALUE_NUMBER ? v->real : RValue_ToReal(v); }

// The clipped rectangle of the corners (any order); empty when xa > xb or ya > yb.
struct Span {
  // All four bounds are inclusive, so a single cell has xa == xb and ya == yb.
  int32_t xa, xb, ya, yb;
};

// On a 10 x 10 grid the corners (7,-2) and (3,4) give x 3..7 and y 0..4. A rectangle wholly to the
// right, x 12..15, gives xa 12 and xb 9, which the walks treat as empty; no separate test is
// needed, also not for a grid without cells.
Span ClipRect(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {std::max(0, std::min(x1, x2)), std::min(width - 1, std::max(x1, x2)), std::max(0, std::min(y1, y2)),
          std::min(height - 1, std::max(y1, y2))};
}

// floor / ceil bounds of a disk, clamped to the grid before they become ints (a huge
// or NaN radius must not overflow the conversion; NaN cells then fail the distance test).
int32_t LowBound(double v) {
  // Written as a negated test so that NaN lands here too, along with zero and negative bounds.
  if (!(v > 0.0)) return 0;
  // A bound too large for an int becomes INT32_MAX, which lies past any high bound and so leaves
  // the box empty.
  return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
}
int32_t HighBound(double v, int32_t limit) {
  // The negated test sends NaN to the limit as well, so a NaN radius walks the whole box and
  // leaves the rejection to Contains.
  if (!(v < limit)) return limit;
  // A bound left of or above the grid becomes -1, below the smallest low bound of 0, so the loops
  // never start.
  return v <= -1.0 ? -1 : static_cast<int32_t>(v);
}

// A disk in two parts: the box limits which cells are looked at, and the squared distance decides
// which of them belong.
struct Disk {
  Span box;
  double xm, ym, r2;
  // Measures from the cell's integer coordinates to the centre, edge included. With centre (2,2)
  // and radius 1 the box is 1..3 both ways, but its corners have squared distance 2 and fail,
  // leaving five cells. Any NaN makes the comparison false.
  bool Contains(int32_t x, int32_t y) const {
    const double dx = x - xm, dy = y - ym;
    return dx * dx + dy * dy <= r2;
  }
};

// Rounding outwards may take in a column or row too many, never one too few: centre 2.5 with
// radius 1 gives columns 1..4, and Contains then drops 1 and 4. A radius of -1 around 2 gives
// 3..1, an empty box.
Disk MakeDisk(int32_t width, int32_t height, double xm, double ym, double r) {
  return {{LowBound(std::floor(xm - r)), HighBound(std::ceil(xm + r), width - 1), LowBound(std::floor(ym - r)),
           HighBound(std::ceil(ym + r), height - 1)},
          xm,
          ym,
          r * r};
}

// Column by column: x outer, y inner. The order is every search's and aggregate's tie-break.
template <class Fn>
void ForRect(CDS_Grid* g, const Span& s, Fn fn) {
  // The callback returns true to go on and false to end the whole walk, not just the current
  // column.
  for (int32_t x = s.xa; x <= s.xb; ++x)
    for (int32_t y = s.ya; y <= s.yb; ++y)
      if (!fn(x, y, g->Cell(x, y))) return;
}

// Same order and stop rule as ForRect. Contains is tested first, so the callback never sees a cell
// of the box that lies outside the disk.
template <class Fn>
void ForDisk(CDS_Grid* g, const Disk& d, Fn fn) {
  for (int32_t x = d.box.xa; x <= d.box.xb; ++x)
    for (int32_t y = d.box.ya; y <= d.box.yb; ++y)
      if (d.Contains(x, y) && !fn(x, y, g->Cell(x, y))) return;
}

// The largest (want -1) or smallest (want 1) cell: a later cell wins only when the
// candidate compares as `want` against it, so the first extreme cell stays.
template <class Walk>
void Extreme(RValue* result, Walk walk, int want, const char* warning) {
  // Points into the grid rather than holding a copy; only the winner is copied, once, after the
  // walk.
  RValue* candidate = nullptr;
  bool mixed = false;
  walk([&](int32_t, int32_t, RValue* c) {
    if (!candidate) {
      candidate = c;
      return true;
    }
    // Compares the kind of each cell with that of the current candidate, before the candidate can
    // change. With checks off no mixture is noted and so no warning is printed.
    if (g_GridChecks && IsString(candidate) != IsString(c)) mixed = true;
    // With want -1 the cells 3, 7, 7 move the candidate from 3 to the first 7; the second 7
    // compares equal and does not replace it.
    if (RValue_Compare(candidate, c, DsPrecision, false) == want) candidate = c;
    return true;
  });
  // An empty area leaves result as the caller passed it, unlike the means and searches, which
  // store a default first.
  if (!candidate) return;
  if (mixed) DebugConsole->Output("%s", warning);
  RValue_Assign(result, candidate);
}

// Only cells of kind number take part, in the sum and in the divisor alike: the cells 2, "5" and 4
// give the sum 6 and the mean 3, not 2.
template <class Walk>
void MeanOfReals(RValue* result, Walk walk, bool mean) {
  RValue_SetReal(result, 0.0);
  double sum = 0.0;
  int64_t count = 0;
  walk([&](int32_t, int32_t, RValue* c) {
    if (c->kind == VALUE_NUMBER) {
      sum += c->real;
      ++count;
    }
    return true;
  });
  if (!mean) {
    RValue_SetReal(result, sum);
  } else if (count > 0) {
    // Without a number cell the division is skipped and the 0 stored at the start stands.
    RValue_SetReal(result, sum / static_cast<double>(count));
  }
}

// Selects what Search stores for a hit: 1, the column or the row.
enum class Found { Exists, X, Y };

template <class Walk>
void Search(RValue* result, Walk walk, const RValue* value, Found what) {
  // The answer for a miss is stored first: 0 for the existence test, -1 for a position, which no
  // cell can have.
  RValue_SetReal(result, what == Found::Exists ? 0.0 : -1.0);
  walk([&](int32_t x, int32_t y, RValue* c) {
    // Equality is RValue_Compare giving 0 under DsPrecision, so script-set precision also decides
    // what counts as found.
    if (RValue_Compare(c, value, DsPrecision, false) != 0) return true;
    RValue_SetReal(result, what == Found::Exists ? 1.0 : (what == Found::X ? x : y));
    // Ends the walk at the first hit. As columns are the outer loop, a match at (1,5) is found
    // before one at (2,0).
    return false;
  });
}

}  // namespace

// ---- cell operation ---------------------------------------------------------------------------
void DsGrid_ApplyOp(int32_t op, RValue* cell, const RValue* value) {
  // The one place where an operation meets a cell; single cells, rectangles, disks and grid
  // regions all come through here. The value may be the cell itself, so each branch that computes
  // something reads both operands before it writes.
  switch (op) {
    case DsGridOp_Set: RValue_Assign(cell, value); break;
    case DsGridOp_Add: {
      // Adding depends on how many operands are strings. Two are joined, "ab" and "cd" to "abcd";
      // with just one the value replaces the cell, so 5 plus "x" gives "x" and "x" plus 5 gives 5;
      // with none the numbers are summed.
      const bool cs = IsString(cell), vs = IsString(value);
      if (cs && vs) {
        // Built before the cell is released: the value may be the cell itself. No length
        // cap: a fixed buffer would cut the text (and a character) short.
        const char* a = RValue_GetCString(cell);
        const char* b = RValue_GetCString(value);
        std::string text = std::string(a ? a : "") + (b ? b : "");
        RValue_SetStringN(cell, text.data(), text.size());
      } else if (cs || vs) {
        RValue_Assign(cell, value);
      } else {
        // Kept in a local so both operands are read before the cell is overwritten.
        const double sum = AsNumber(cell) + AsNumber(value);
        RValue_SetReal(cell, sum);
      }
      break;
    }
    case DsGridOp_Multiply: {
      // A string on either side leaves the cell unchanged.
      if (IsString(cell) || IsString(value)) break;
      const double product = AsNumber(cell) * AsNumber(value);
      RValue_SetReal(cell, product);
      break;
    }
    // An unknown operation number leaves the cell as it is.
    default: break;
  }
}

// ---- CDS_Grid ---------------------------------------------------------------------------------
CDS_Grid::CDS_Grid(int32_t width, int32_t height) { Resize(width, height); }

// Resizing to nothing releases each value and then the block, and allocates no new one.
CDS_Grid::~CDS_Grid() { Resize(0, 0); }

// Drops all contents; ResizePreserve is the variant that keeps them. The constructor calls this on
// a fresh object, so the cell count must already read as 0 at that point.
void CDS_Grid::Resize(int32_t width, int32_t height) {
  const int64_t cells = CellCount();
  for (int64_t i = 0; i < cells; ++i) RValue_Free(&cells_[i]);
  std::free(cells_);
  cells_ = nullptr;
  // The sizes go to 0 together with the block, so a failed allocation below leaves a consistent
  // empty grid instead of sizes without cells.
  width_ = height_ = 0;
  // A negative size is taken as 0: the grid then simply has no cells.
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Multiplied in 64 bits: 70000 x 70000 is 4.9 billion cells, more than an int32 holds.
  const int64_t wanted = static_cast<int64_t>(width) * height;
  if (wanted > 0) {
    // Zeroed memory is real 0 in every cell.
    cells_ = static_cast<RValue*>(std::calloc(static_cast<size_t>(wanted), sizeof(RValue)));
    if (!cells_) {
      Error_Fatal("Out of memory creating a grid of %d x %d", width, height);
      return;
    }
  }
  // Set only once the block exists. A 5 x 0 grid still reports width 5, with no cell block behind
  // it.
  width_ = width;
  height_ = height;
}

// The old block is detached before Resize runs; otherwise Resize would release the very values
// that are to be kept.
void CDS_Grid::ResizePreserve(int32_t width, int32_t height) {
  RValue* old = cells_;
  const int32_t oldWidth = width_, oldHeight = height_;
  cells_ = nullptr;
  width_ = height_ = 0;
  Resize(width, height);
  // Cells inside both rectangles move over as they are (no copy, no reference change);
  // the rest of the old block is released.
  for (int32_t y = 0; y < oldHeight; ++y) {
    for (int32_t x = 0; x < oldWidth; ++x) {
      // Cells lie row by row, so the old width gives the old position: at width 4, cell (1,2) is
      // entry 9.
      RValue* from = &old[static_cast<int64_t>(y) * oldWidth + x];
      // Tests the sizes actually reached, not the ones asked for: if the allocation failed they
      // are 0 and each old value is released instead of moved.
      if (x < width_ && y < height_) {
        RValue* to = Cell(x, y);
        *to = *from;
        // Called after the bitwise move with the new address first and the old one second; the
        // values' bits do not change, only where they live.
        Ds_Relocated(to, from);
      } else {
        RValue_Free(from);
      }
    }
  }
  // Frees the memory only. Each value in it has by now either moved to the new block or been
  // released.
  std::free(old);
}

// The caller must have tested the position; nothing is checked here.
void CDS_Grid::SetCell(int32_t x, int32_t y, const RValue* value) { RValue_Assign(Cell(x, y), value); }

void CDS_Grid::Clear(const RValue* value) {
  RValue copy;
  RValue_Copy(&copy, value);  // the value may be one of the cells
  for (int32_t x = 0; x < width_; ++x)
    for (int32_t y = 0; y < height_; ++y) RValue_Assign(Cell(x, y), &copy);
  // Releases the local copy's own hold on the value, after the cells have taken theirs.
  RValue_Free(&copy);
}

void CDS_Grid::Assign(const CDS_Grid* source) {
  // Onto itself the resize would lose the cells it is about to read.
  if (source == this || !source) return;
  Resize(source->width_, source->height_);
  // Counted after the resize, so a failed allocation gives 0 and nothing is copied.
  const int64_t cells = CellCount();
  // The target cells are fresh zeros with nothing to release, so a plain copy is enough. The
  // source keeps its own values.
  for (int64_t i = 0; i < cells; ++i) RValue_Copy(&cells_[i], &source->cells_[i]);
}

// The index serves only the console line; the grid does not know its own slot number. This test
// does not depend on the checks flag.
void CDS_Grid::ApplyToCell(int32_t index, int32_t op, int32_t x, int32_t y, const RValue* value) {
  if (!Inside(x, y)) {
    DebugConsole->Output(kWriteOutside, index, x, y, width_, height_);
    return;
  }
  DsGrid_ApplyOp(op, Cell(x, y), value);
}

// Clipped to the grid without a message, in contrast to ApplyToCell; an area wholly outside
// changes nothing.
void CDS_Grid::ApplyToRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
  ForRect(this, ClipRect(width_, height_, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* c) {
    DsGrid_ApplyOp(op, c, value);
    return true;
  });
}

// As ApplyToRegion, with cells picked by distance from a centre that may be fractional or outside
// the grid.
void CDS_Grid::ApplyToDisk(int32_t op, double xm, double ym, double r, const RValue* value) {
  ForDisk(this, MakeDisk(width_, height_, xm, ym, r), [&](int32_t, int32_t, RValue* c) {
    DsGrid_ApplyOp(op, c, value);
    return true;
  });
}

void CDS_Grid::ApplyGridRegion(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t xpos, int32_t ypos) {
  // 64-bit arithmetic: offsets near the int range must not wrap into the grid.
  int64_t sxa = std::max(0, std::min(x1, x2)), sxb = std::min(source->width_ - 1, std::max(x1, x2));
  int64_t sya = std::max(0, std::min(y1, y2)), syb = std::min(source->height_ - 1, std::max(y1, y2));
  int64_t dx = xpos, dy = ypos;
  // A negative offset cuts the leading source columns instead: columns 0..4 sent to -2 become
  // columns 2..4 landing at 0..2.
  if (dx < 0) {
    sxa -= dx;
    dx = 0;
  }
  if (dy < 0) {
    sya -= dy;
    dy = 0;
  }
  // Cuts what would stick out on the far side. On width 10, columns 0..4 sent to 8 end at source
  // column 0 + 10 - 1 - 8 = 1, so only 8 and 9 are written. An offset past the edge makes the end
  // smaller than the start, which the next test catches.
  if (dx + (sxb - sxa) > width_ - 1) sxb = sxa + width_ - 1 - dx;
  if (dy + (syb - sya) > height_ - 1) syb = sya + height_ - 1 - dy;
  if (sxa > sxb || sya > syb) return;
  // On one grid, walk away from the destination so every source cell is read before
  // it is overwritten.
  const bool xUp = sxa >= dx, yUp = sya >= dy;
  for (int64_t i = 0; i <= sxb - sxa; ++i) {
    const int64_t sx = xUp ? sxa + i : sxb - i;
    for (int64_t j = 0; j <= syb - sya; ++j) {
      const int64_t sy = yUp ? sya + j : syb - j;
      // The distance from the region's start is the same on both sides, whichever way the walk
      // runs.
      const int64_t tx = dx + sx - sxa, ty = dy + sy - sya;
      // Both positions are tested in 64 bits before the casts below narrow them to int32.
      if (tx < 0 || tx >= width_ || ty < 0 || ty >= height_) continue;
      if (sx < 0 || sx >= source->width_ || sy < 0 || sy >= source->height_) continue;
      DsGrid_ApplyOp(op, Cell(int32_t(tx), int32_t(ty)), source->Cell(int32_t(sx), int32_t(sy)));
    }
  }
}

namespace {
const char* const kMaxWarning = "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n";
const char* const kMinWarning = "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n";
const char* const kDiskMinWarning =
    "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n";
}  // namespace

// Each macro makes a walk: a lambda that takes the per-cell callback and runs it over the area.
// They read the enclosing method's parameters by name, so a method using them must call these x1,
// y1, x2, y2 or xm, ym, r.
#define RECT_WALK [&](auto fn) { ForRect(this, ClipRect(width_, height_, x1, y1, x2, y2), fn); }
#define DISK_WALK [&](auto fn) { ForDisk(this, MakeDisk(width_, height_, xm, ym, r), fn); }

// The -1 asks Extreme to replace the candidate when it compares as less than a later cell; GetMin
// passes 1 for the reverse.
void CDS_Grid::GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Extreme(result, RECT_WALK, -1, kMaxWarning);
}
void CDS_Grid::GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Extreme(result, RECT_WALK, 1, kMinWarning);
}
void CDS_Grid::GetMean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  MeanOfReals(result, RECT_WALK, true);
}
void CDS_Grid::GetSum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Every cell counts here, read as a number argument is read (a numeric text parses).
  RValue_SetReal(result, 0.0);
  double sum = 0.0;
  ForRect(this, ClipRect(width_, height_, x1, y1, x2, y2), [&](int32_t, int32_t, RValue* c) {
    // VXGR reads an argument by its position in an argument array, so each cell is posed as
    // argument 1 with an undefined value before it.
    RValue args[2];
    RValue_MakeUndefined(&args[0]);
    args[1] = *c;  // shallow: only read
    sum += VXGR(args, 1);
    return true;
  });
  RValue_SetReal(result, sum);
}
void CDS_Grid::GetDiskMax(RValue* result, double xm, double ym, double r) {
  Extreme(result, DISK_WALK, -1, kMaxWarning);
}
void CDS_Grid::GetDiskMin(RValue* result, double xm, double ym, double r) {
  Extreme(result, DISK_WALK, 1, kDiskMinWarning);
}
void CDS_Grid::GetDiskMean(RValue* result, double xm, double ym, double r) { MeanOfReals(result, DISK_WALK, true); }
// Sums number cells only, unlike GetSum, which converts every cell of its rectangle.
void CDS_Grid::GetDiskSum(RValue* result, double xm, double ym, double r) { MeanOfReals(result, DISK_WALK, false); }

// The six searches differ only in the walk and in what a hit stores. ValueX and ValueY run
// separately but stop at the same cell as long as the grid is unchanged, so their answers belong
// together.
void CDS_Grid::ValueExists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
  Search(result, RECT_WALK, value, Found::Exists);
}
void CDS_Grid::ValueX(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
  Search(result, RECT_WALK, value, Found::X);
}
void CDS_Grid::ValueY(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
  Search(result, RECT_WALK, value, Found::Y);
}
void CDS_Grid::ValueDiskExists(RValue* result, double xm, double ym, double r, const RValue* value) {
  Search(result, DISK_WALK, value, Found::Exists);
}
void CDS_Grid::ValueDiskX(RValue* result, double xm, double ym, double r, const RValue* value) {
  Search(result, DISK_WALK, value, Found::X);
}
void CDS_Grid::ValueDiskY(RValue* result, double xm, double ym, double r, const RValue* value) {
  Search(result, DISK_WALK, value, Found::Y);
}

#undef RECT_WALK
#undef DISK_WALK

namespace {
// What the sort callback needs beside the two row numbers: the grid, the column holding the keys
// and the direction.
struct RowOrder {
  CDS_Grid* grid;
  int32_t column;
  int32_t direction;
};
// Takes row numbers, not cells. It reads the keys from the live grid, which works because Sort
// moves no row until the order is complete.
bool RowBefore(int32_t a, int32_t b, void* ctx) {
  const RowOrder* o = static_cast<const RowOrder*>(ctx);
  return DsGrid_SortCompare(o->grid->Cell(o->column, a), o->grid->Cell(o->column, b), o->direction) < 0;
}
}  // namespace

void CDS_Grid::Sort(int32_t column, int32_t direction) {
  // A column outside the grid, or fewer than two rows, leaves everything in place; past this line
  // the grid has cells.
  if (column < 0 || column >= width_ || height_ < 2) return;
  // A merge sort of row numbers: the comparison is not a strict weak order, and a sort
  // that relies on one may run out of bounds. Rows then move once each, bitwise.
  int32_t* perm = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(height_)));
  RValue* before = static_cast<RValue*>(std::malloc(sizeof(RValue) * static_cast<size_t>(CellCount())));
  // Both blocks are obtained before anything moves, so a failure leaves the grid unsorted but
  // whole; free accepts the null one.
  if (!perm || !before) {
    std::free(perm);
    std::free(before);
    Error_Fatal("Out of memory sorting a grid of %d x %d", width_, height_);
    return;
  }
  // Starts as the identity; after the sort perm[i] is the old number of the row that belongs at i.
  for (int32_t i = 0; i < height_; ++i) perm[i] = i;
  RowOrder order{this, column, direction};
  Ds_SortPermutation(perm, height_, RowBefore, &order);
  // A bitwise snapshot of the whole grid to read from while rows are overwritten.
  std::memcpy(static_cast<void*>(before), cells_, sizeof(RValue) * static_cast<size_t>(CellCount()));
  for (int32_t i = 0; i < height_; ++i) {
    if (perm[i] == i) continue;
    RValue* row = Cell(0, i);
    // Copies from the snapshot because the live row may be gone already: with the order 2, 0, 1,
    // old row 1 is overwritten in the second step and needed in the third. One copy suffices as a
    // row is contiguous.
    std::memcpy(static_cast<void*>(row), &before[static_cast<int64_t>(perm[i]) * width_],
                sizeof(RValue) * static_cast<size_t>(width_));
    // The old address given is the one in the grid, where the value lived, not its place in the
    // snapshot.
    for (int32_t x = 0; x < width_; ++x) Ds_Relocated(&row[x], Cell(x, perm[i]));
  }
  // Only memory is freed. The snapshot's bits are not values of their own; the grid still holds
  // each value exactly once.
  std::free(before);
  std::free(perm);
}

void CDS_Grid::Shuffle() {
  // Eight swap attempts per cell: a 3 x 4 grid makes 96. An empty grid makes none, so Random_Int
  // is never asked for a range of 0.
  const int64_t attempts = CellCount() * 8;
  for (int64_t n = 0; n < attempts; ++n) {
    // Four draws per attempt, columns before rows, made even when the two cells turn out to be the
    // same; the resulting order depends on this sequence.
    const int32_t x1 = static_cast<int32_t>(Random_Int(width_));
    const int32_t x2 = static_cast<int32_t>(Random_Int(width_));
    const int32_t y1 = static_cast<int32_t>(Random_Int(height_));
    const int32_t y2 = static_cast<int32_t>(Random_Int(height_));
    if (x1 == x2 && y1 == y2) continue;
    RValue* a = Cell(x1, y1);
    RValue* b = Cell(x2, y2);
    // Swapped bitwise through a plain temporary, so neither value is copied or released.
    const RValue t = *a;
    *a = *b;
    *b = t;
    Ds_Relocated(a, b);
    Ds_Relocated(b, a);
  }
}

// Goes through the block in memory order, row by row, not column by column like ForRect.
void CDS_Grid::VisitValues(DsValueVisitor visit, void* context) const {
  const int64_t cells = CellCount();
  for (int64_t i = 0; i < cells; ++i) visit(&cells_[i], context);
}

// ---- functions for other code -------------------------------------------------------------
int32_t DsGrid_Create(int32_t width, int32_t height) { return g_DsGrids.Insert(new CDS_Grid(width, height)); }

namespace {
// Without checks: no report, but still no read or write outside the cell block.
inline RValue* TrustedCell(int32_t index, int32_t x, int32_t y) {
  CDS_Grid* g = g_DsGrids.Get(index);
  if (!g) return nullptr;
  const int64_t flat = static_cast<int64_t>(y) * g->Width() + x;
  // Cast to unsigned, a negative position becomes a huge number, so one comparison rejects both
  // ends of the block.
  return static_cast<uint64_t>(flat) < static_cast<uint64_t>(g->CellCount()) ? &g->Cells()[flat] : nullptr;
}

// A dead index goes through Ds_ReportMissing, an outside position is only a console line. Result
// is set on each path that returns, so callers need no further test.
RValue* CheckedGet(RValue* result, int32_t index, int32_t x, int32_t y) {
  CDS_Grid* g = g_DsGrids.Get(index);
  if (!g) {
    Ds_ReportMissing();
    RValue_SetUndefined(result);
    return result;
  }
  if (!g->Inside(x, y)) {
    DebugConsole->Output(kReadOutside, index, x, y, g->Width(), g->Height());
    RValue_SetUndefined(result);
    return result;
  }
  RValue_Assign(result, g->Cell(x, y));
  return result;
}

// Reports like CheckedGet; in both error cases the value is dropped and no cell changes.
void CheckedSet(int32_t index, int32_t x, int32_t y, const RValue* value) {
  CDS_Grid* g = g_DsGrids.Get(index);
  if (!g) {
    Ds_ReportMissing();
    return;
  }
  if (!g->Inside(x, y)) {
    DebugConsole->Output(kWriteOutside, index, x, y, g->Width(), g->Height());
    return;
  }
  RValue_Assign(g->Cell(x, y), value);
}
}  // namespace

// Returns the same pointer it was given, so the call can be used directly as an operand.
RValue* DsGrid_Get(RValue* result, int32_t index, int32_t x, int32_t y) {
  if (g_GridChecks) return CheckedGet(result, index, x, y);
  if (const RValue* cell = TrustedCell(index, x, y)) {
    RValue_Assign(result, cell);
  } else {
    RValue_SetUndefined(result);
  }
  return result;
}

void DsGrid_Set(int32_t index, int32_t x, int32_t y, const RValue* value) {
  if (g_GridChecks) {
    CheckedSet(index, x, y, value);
  } else if (RValue* cell = TrustedCell(index, x, y)) {
    RValue_Assign(cell, value);
  }
}

// ---- builtins ------------------------------------------------------------------------------------
namespace {

// Reports a dead index itself, so callers only need to skip their work on null.
CDS_Grid* GridArg(RValue* arg, int i) {
  CDS_Grid* g = g_DsGrids.Get(VXGI32(arg, i));
  if (!g) Ds_ReportMissing();
  return g;
}

BUILTIN(F_DsGridCreate) {
  DS_NEED_ARGS(2);
  const int32_t w = VXGI32(arg, 0);
  const int32_t h = VXGI32(arg, 1);
  RValue_SetReal(&result, DsGrid_Create(w, h));
}

BUILTIN(F_DsGridDestroy) {
  DS_NEED_ARGS(1);
  // Take removes the grid from the slot table and hands it over, so the table keeps no pointer to
  // what is deleted below.
  CDS_Grid* g = g_DsGrids.Take(VXGI32(arg, 0));
  if (!g) {
    Ds_ReportMissing();
    return;
  }
  delete g;
}

BUILTIN(F_DsGridCopy) {
  DS_NEED_ARGS(2);
  // The destination is looked up first; if it is dead the source is not looked at and one report
  // is made.
  CDS_Grid* dst = GridArg(arg, 0);
  if (!dst) return;
  if (CDS_Grid* src = GridArg(arg, 1)) dst->Assign(src);
}

BUILTIN(F_DsGridResize) {
  DS_NEED_ARGS(3);
  if (CDS_Grid* g = GridArg(arg, 0)) g->ResizePreserve(VXGI32(arg, 1), VXGI32(arg, 2));
}

BUILTIN(F_DsGridWidth) {
  DS_NEED_ARGS(1);
  // Stored before the lookup so that a dead index yields 0.
  RValue_SetReal(&result, 0.0);
  if (CDS_Grid* g = GridArg(arg, 0)) RValue_SetReal(&result, g->Width());
}

BUILTIN(F_DsGridHeight) {
  DS_NEED_ARGS(1);
  RValue_SetReal(&result, 0.0);
  if (CDS_Grid* g = GridArg(arg, 0)) RValue_SetReal(&result, g->Height());
}

BUILTIN(F_DsGridClear) {
  DS_NEED_ARGS(2);
  if (CDS_Grid* g = GridArg(arg, 0)) g->Clear(&arg[1]);
}

// ds_grid_get and ds_grid_set: checked unless release mode turned the checks off.
BUILTIN(F_DsGridGet) {
  DS_NEED_ARGS(3);
  const int32_t index = VXGI32(arg, 0);
  const int32_t x = VXGI32(arg, 1), y = VXGI32(arg, 2);
  // The same choice as in DsGrid_Get, made on each call, so switching the flag takes effect at
  // once.
  if (g_GridChecks) {
    CheckedGet(&result, index, x, y);
  } else if (const RValue* cell = TrustedCell(index, x, y)) {
    RValue_Assign(&result, cell);
  } else {
    RValue_SetUndefined(&result);
  }
}

BUILTIN(F_DsGridSet) {
  DS_NEED_ARGS(4);
  const int32_t index = VXGI32(arg, 0);
  const int32_t x = VXGI32(arg, 1), y = VXGI32(arg, 2);
  if (g_GridChecks) {
    CheckedSet(index, x, y, &arg[3]);
  } else if (RValue* cell = TrustedCell(index, x, y)) {
    RValue_Assign(cell, &arg[3]);
  }
}

// set_pre / set_post: always tested. Returns the cell, or null after the writing line.
RValue* TestedCell(RValue* arg, CDS_Grid** grid) {
  // The index is kept rather than using GridArg, because the outside line prints it.
  const int32_t index = VXGI32(arg, 0);
  CDS_Grid* g = g_DsGrids.Get(index);
  if (!g) {
    Ds_ReportMissing();
    return nullptr;
  }
  const int32_t x = VXGI32(arg, 1), y = VXGI32(arg, 2);
  if (!g->Inside(x, y)) {
    DebugConsole->Output(kWriteOutside, index, x, y, g->Width(), g->Height());
    return nullptr;
  }
  *grid = g;
  return g->Cell(x, y);
}

// Gives the new value as its result: setting 8 over 3 returns 8. On a dead index or outside
// position result is left alone.
BUILTIN(F_DsGridSetPre) {
  DS_NEED_ARGS(4);
  CDS_Grid* g = nullptr;
  if (RValue* cell = TestedCell(arg, &g)) {
    RValue_Assign(cell, &arg[3]);
    RValue_Assign(&result, &arg[3]);
  }
}

BUILTIN(F_DsGridSetPost) {
  DS_NEED_ARGS(4);
  CDS_Grid* g = nullptr;
  if (RValue* cell = TestedCell(arg, &g)) {
    // The old value must be saved before the cell is overwritten: setting 8 over 3 returns 3.
    RValue_Assign(&result, cell);
    RValue_Assign(cell, &arg[3]);
  }
}

// Looks the grid up itself instead of through GridArg, since ApplyToCell needs the index for its
// message.
void CellOp(int argc, RValue* arg, int32_t op) {
  DS_NEED_ARGS(4);
  const int32_t index = VXGI32(arg, 0);
  CDS_Grid* g = g_DsGrids.Get(index);
  if (!g) {
    Ds_ReportMissing();
    return;
  }
  g->ApplyToCell(index, op, VXGI32(arg, 1), VXGI32(arg, 2), &arg[3]);
}

BUILTIN(F_DsGridAdd) { CellOp(argc, arg, DsGridOp_Add); }
BUILTIN(F_DsGridMultiply) { CellOp(argc, arg, DsGridOp_Multiply); }

// Argument 0 is the grid, 1 to 4 are the corners in any order, 5 is the value.
void RegionOp(int argc, RValue* arg, int32_t op) {
  DS_NEED_ARGS(6);
  if (CDS_Grid* g = GridArg(arg, 0))
    g->ApplyToRegion(op, VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4), &arg[5]);
}

BUILTIN(F_DsGridSetRegion) { RegionOp(argc, arg, DsGridOp_Set); }
BUILTIN(F_DsGridAddRegion) { RegionOp(argc, arg, DsGridOp_Add); }
BUILTIN(F_DsGridMultiplyRegion) { RegionOp(argc, arg, DsGridOp_Multiply); }

// Centre and radius are read as reals, not ints, so fractions count in the distance test.
void DiskOp(int argc, RValue* arg, int32_t op) {
  DS_NEED_ARGS(5);
  if (CDS_Grid* g = GridArg(arg, 0)) g->ApplyToDisk(op, VXGR(arg, 1), VXGR(arg, 2), VXGR(arg, 3), &arg[4]);
}

BUILTIN(F_DsGridSetDisk) { DiskOp(argc, arg, DsGridOp_Set); }
BUILTIN(F_DsGridAddDisk) { DiskOp(argc, arg, DsGridOp_Add); }
BUILTIN(F_DsGridMultiplyDisk) { DiskOp(argc, arg, DsGridOp_Multiply); }

// Argument 0 is the grid written to and 1 the one read; they may be the same. Arguments 2 to 5 are
// corners in the source, 6 and 7 the target position of its first cell.
void GridRegionOp(int argc, RValue* arg, int32_t op) {
  DS_NEED_ARGS(8);
  CDS_Grid* g = GridArg(arg, 0);
  if (!g) return;
  CDS_Grid* source = GridArg(arg, 1);
  if (!source) return;
  g->ApplyGridRegion(op, source, VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4), VXGI32(arg, 5), VXGI32(arg, 6),
                     VXGI32(arg, 7));
}

BUILTIN(F_DsGridSetGridRegion) { GridRegionOp(argc, arg, DsGridOp_Set); }
BUILTIN(F_DsGridAddGridRegion) { GridRegionOp(argc, arg, DsGridOp_Add); }
BUILTIN(F_DsGridMultiplyGridRegion) { GridRegionOp(argc, arg, DsGridOp_Multiply); }

// Member pointer types, one per parameter shape, so each builtin below only names its method and
// shares the argument reading.
typedef void (CDS_Grid::*RectAggregate)(RValue*, int32_t, int32_t, int32_t, int32_t);
typedef void (CDS_Grid::*DiskAggregate)(RValue*, double, double, double);
typedef void (CDS_Grid::*RectSearch)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*);
typedef void (CDS_Grid::*DiskSearch)(RValue*, double, double, double, const RValue*);

// With a dead grid the method is not called and result stays as it came in.
void RectAggregateOp(RValue& result, int argc, RValue* arg, RectAggregate fn) {
  DS_NEED_ARGS(5);
  if (CDS_Grid* g = GridArg(arg, 0)) (g->*fn)(&result, VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4));
}
void DiskAggregateOp(RValue& result, int argc, RValue* arg, DiskAggregate fn) {
  DS_NEED_ARGS(4);
  if (CDS_Grid* g = GridArg(arg, 0)) (g->*fn)(&result, VXGR(arg, 1), VXGR(arg, 2), VXGR(arg, 3));
}
// The value searched for follows the corners as argument 5; in DiskSearchOp it follows the radius
// as argument 4.
void RectSearchOp(RValue& result, int argc, RValue* arg, RectSearch fn) {
  DS_NEED_ARGS(6);
  if (CDS_Grid* g = GridArg(arg, 0))
    (g->*fn)(&result, VXGI32(arg, 1), VXGI32(arg, 2), VXGI32(arg, 3), VXGI32(arg, 4), &arg[5]);
}
void DiskSearchOp(RValue& result, int argc, RValue* arg, DiskSearch fn) {
  DS_NEED_ARGS(5);
  if (CDS_Grid* g = GridArg(arg, 0)) (g->*fn)(&result, VXGR(arg, 1), VXGR(arg, 2), VXGR(arg, 3), &arg[4]);
}

BUILTIN(F_DsGridGetSum) { RectAggregateOp(result, argc, arg, &CDS_Grid::GetSum); }
BUILTIN(F_DsGridGetMax) { RectAggregateOp(result, argc, arg, &CDS_Grid::GetMax); }
BUILTIN(F_DsGridGetMin) { RectAggregateOp(result, argc, arg, &CDS_Grid::GetMin); }
BUILTIN(F_DsGridGetMean) { RectAggregateOp(result, argc, arg, &CDS_Grid::GetMean); }
BUILTIN(F_DsGridGetDiskSum) { DiskAggregateOp(result, argc, arg, &CDS_Grid::GetDiskSum); }
BUILTIN(F_DsGridGetDiskMax) { DiskAggregateOp(result, argc, arg, &CDS_Grid::GetDiskMax); }
BUILTIN(F_DsGridGetDiskMin) { DiskAggregateOp(result, argc, arg, &CDS_Grid::GetDiskMin); }
BUILTIN(F_DsGridGetDiskMean) { DiskAggregateOp(result, argc, arg, &CDS_Grid::GetDiskMean); }
BUILTIN(F_DsGridValueExists) { RectSearchOp(result, argc, arg, &CDS_Grid::ValueExists); }
BUILTIN(F_DsGridValueX) { RectSearchOp(result, argc, arg, &CDS_Grid::ValueX); }
BUILTIN(F_DsGridValueY) { RectSearchOp(result, argc, arg, &CDS_Grid::ValueY); }
BUILTIN(F_DsGridValueDiskExists) { DiskSearchOp(result, argc, arg, &CDS_Grid::ValueDiskExists); }
BUILTIN(F_DsGridValueDiskX) { DiskSearchOp(result, argc, arg, &CDS_Grid::ValueDiskX); }
BUILTIN(F_DsGridValueDiskY) { DiskSearchOp(result, argc, arg, &CDS_Grid::ValueDiskY); }

BUILTIN(F_DsGridShuffle) {
  DS_NEED_ARGS(1);
  if (CDS_Grid* g = GridArg(arg, 0)) g->Shuffle();
}

BUILTIN(F_DsGridSort) {
  DS_NEED_ARGS(3);
  // The script's boolean becomes 1 for true and -1 for false, the direction handed on to
  // DsGrid_SortCompare.
  if (CDS_Grid* g = GridArg(arg, 0)) g->Sort(VXGI32(arg, 1), VXGB(arg, 2) ? 1 : -1);
}

}  // namespace

// One flag serves the accessors, ds_grid_get, ds_grid_set and the mixed-kind warnings;
// ds_grid_set_pre, ds_grid_set_post, ds_grid_add and ds_grid_multiply test positions regardless of
// it.
void DsGrid_RegisterAccessors(bool testing) { g_GridChecks = testing; }

// Each row gives script name, function and argument count. The count must agree with the
// function's own DS_NEED_ARGS when either is changed.
const DsBuiltinRow kDsGridRows[] = {
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};
// Derived from the array, so adding a row needs no second edit.
const int kDsGridRowCount = sizeof(kDsGridRows) / sizeof(kDsGridRows[0]);
