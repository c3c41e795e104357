// Paths: control points {x, y, speed}, straight or smooth, open or closed, and the polyline
// of computed points with cumulative distances that instances follow by a fraction 0..1 of
// its length. The path table keeps them by index with their names; PATH fills it.
#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/chunk_reader.h"

struct PathPoint {
  float x, y, speed;  // speed: percent of the instance's path speed (100 normal)
};
struct PathComputedPoint {
  float x, y, speed, distance;
};

class CPath {
public:
  // Reads kind, closed, precision and points from the record at file offset `record`,
  // every byte of it before `end`. False when it is cut short.
  bool Load(const DataImage& image, uint32_t record, uint32_t end);

  float GetLength() const { return length_; }
  float GetTime() const { return time_; }
  PathPoint GetPoint(int32_t index) const;  // {0, 0, 1} outside the points
  PathPoint GetPosition(float t) const;     // x, y, speed at fraction t
  float GetX(float t) const { return GetPosition(t).x; }
  float GetY(float t) const { return GetPosition(t).y; }
  float GetSpeed(float t) const { return GetPosition(t).speed; }

  int32_t AddPoint(float x, float y, float speed);
  void InsertPoint(int32_t index, float x, float y, float speed);
  void ChangePoint(int32_t index, float x, float y, float speed);
  void DeletePoint(int32_t index);
  void ClearPoints();
  void Append(const CPath* other);
  void Assign(const CPath* other);
  void SetKind(int32_t kind);       // 0 straight, 1 smooth; anything else straight
  void SetClosed(bool closed);
  void SetPrecision(int32_t precision);  // clamped to 0..8
  void Shift(float dx, float dy);
  void Mirror();
  void Flip();
  void Rescale(float sx, float sy);
  void Rotate(float degrees);
  void Reverse();

  int32_t Kind() const { return kind_; }
  bool Closed() const { return closed_; }
  int32_t Precision() const { return precision_; }
  int32_t Count() const { return static_cast<int32_t>(points_.size()); }
  int32_t ComputedCount() const { return static_cast<int32_t>(computed_.size()); }
  const PathComputedPoint& Computed(int32_t index) const { return computed_[index]; }

private:
  void Recompute();
  void Subdivide(int32_t depth, PathPoint s, PathPoint k, PathPoint e);
  void Add(const PathPoint& p);
  void Centre(float* cx, float* cy) const;

  std::vector<PathPoint> points_;
  std::vector<PathComputedPoint> computed_;
  int32_t kind_ = 0;
  bool closed_ = true;
  int32_t precision_ = 4;
  float length_ = 0.0f;
  float time_ = 0.0f;
};

// ---- the path table ----------------------------------------------------------------------------
CPath* Path_Find(int32_t index);  // null outside the table or for an empty slot
bool Path_Exists(int32_t index);
int32_t Path_FindByName(const char* name);  // -1 when none
const char* Path_Name(int32_t index);       // "<undefined>" outside the table or for an empty slot
int32_t Path_Count();                       // slots
int32_t Path_CountExisting();               // filled slots
int32_t Path_Add();                         // path_add: "__newpath<index>"
bool Path_Assign(int32_t target, int32_t source);
int32_t Path_Duplicate(int32_t source);     // -1 when the source is missing
void Path_Delete(int32_t index);
void Paths_Free();
// The PATH reader of the second chunk pass, and its registration.
bool Path_LoadChunk(const DataImage& image, const Chunk& chunk);
void Paths_RegisterChunkLoader();
