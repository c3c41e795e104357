// Motion planning: planners that step an instance towards a goal around obstacles, their
// path forms that simulate the steps into a path and put the instance back, and grids of
// blocked cells with a breadth-first shortest path (the mp_* builtins).
//
// A target of -3 means every solid instance (or, with `all`, every instance); any other
// target is an object or instance the instance must not meet. Main thread only.
#pragma once
#include <cstdint>

class CInstance;
class CPath;

// Direction in degrees from (x1, y1) to (x2, y2), y growing downwards.
float Motion_Direction(float x1, float y1, float x2, float y2);
bool Motion_LinearStep(CInstance* self, float x, float y, float step, int32_t target, bool all);
bool Motion_LinearPath(CInstance* self, CPath* path, float xg, float yg, float step, int32_t target, bool all);
bool Motion_PotentialStep(CInstance* self, float x, float y, float step, int32_t target, bool all);
bool Motion_PotentialPath(CInstance* self, CPath* path, float xg, float yg, float step, float factor, int32_t target,
                          bool all);
// Maximum rotation per step, rotation step, look-ahead (each at least 1), rotate on the spot.
void Motion_SetPotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);

// Grids: ids are slots of one table (a destroyed grid's slot is reused); an id that names no
// grid is passed over (a cell read gives -1). Cells are 0 free or -1 blocked.
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight);  // -1 for sizes that make no grid
void MotionGrid_Destroy(int32_t id);
void MotionGrid_FreeAll();  // shutdown
int32_t MotionGrid_Count();
int32_t MotionGrid_GetCell(int32_t id, int32_t column, int32_t row);
void MotionGrid_SetCell(int32_t id, int32_t column, int32_t row, bool blocked);
void MotionGrid_SetAll(int32_t id, bool blocked);
// Every cell the rectangle (room coordinates, either corner order) touches.
void MotionGrid_SetRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool blocked);
// Blocks the cells under every live instance of the target (precisely with `prec`).
void MotionGrid_AddInstances(int32_t id, int32_t target, CInstance* self, CInstance* other, bool prec);
// The shortest cell path from the start to the goal into `path` (start, the cells' centres,
// goal); false, leaving the path alone, when there is none.
bool MotionGrid_FindPath(int32_t id, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);
void MotionGrid_Draw(int32_t id);  // blocked cells red, free ones green
void MotionGrid_ToDsGrid(int32_t id, int32_t dsGrid);

// The mp_* rows, in their place among the game builtins.
void Motion_RegisterPlanningRows();
