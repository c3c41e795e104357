// Value comparison: the one three-way comparison of two script values, behind every
// comparison operator of game code and every equality, sort and search of the ds_*
// containers.
#pragma once

struct RValue;

// Tolerance of every comparison the data structures make (ds_set_precision). Read as
// DsPrecision; written only through the setters, which keep the ds quick forms' switch
// (data/ds_internal.h) in step with it.
extern double g_DsPrecisionCell;
inline constexpr const double& DsPrecision = g_DsPrecisionCell;
constexpr double kDsPrecisionDefault = 0.00000001;
// Stores |p|; any magnitude is accepted.
void DsSetPrecision(double p);
// Stores p as it is: a negative or NaN one too, which ds_set_precision never stores and
// under which no key equals even itself (the containers' general way decides). For tests.
void DsSetPrecisionAsGiven(double p);

// -1, 0 or 1; 1 also for every pair that cannot be compared (undefined against a number,
// objects, NaN). `epsilon` applies to real/bool pairs and to int32/real pairs (taken in
// single precision); string/number pairs compare exactly. `report` raises the text
// conversion errors of mixed string pairs ("unable to convert string ..."); without it
// a text that does not convert compares as 1.
// Game code passes MathEpsilon, with report false for == and != and true for ordering;
// the containers pass DsPrecision and false.
int RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool report);

// ds_grid_sort's order of two cells of the sort column: direction (+1 ascending, -1
// descending) times RValue_Compare with DsPrecision, report off. The tolerance makes it
// intransitive (and NaN is never equal to itself), so sort with an algorithm that stays
// in bounds whatever the comparison answers (std::stable_sort), not std::sort.
inline int DsGrid_SortCompare(const RValue* cellA, const RValue* cellB, int direction) {
  return direction * RValue_Compare(cellA, cellB, DsPrecision, false);
}
