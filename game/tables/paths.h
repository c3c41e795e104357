// The game's paths (tables/assets.h names their indices): control points in room pixels.
#pragma once
#include <cstdint>
#include <vector>

struct GamePathPoint {
  float x, y, speed;
};

struct GamePathSpec {
  const char* name;
  bool smooth;
  bool closed;
  int32_t precision;
  std::vector<GamePathPoint> points;
};

// Paths 0 .. kGamePathCount - 1 in index order.
const std::vector<GamePathSpec>& GamePaths();
