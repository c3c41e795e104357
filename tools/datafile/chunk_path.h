// PATH: the paths, each with its kind, closed flag, precision and control points.
//
//   datafile::PathRecord p;
//   p.name = "pth_patrol";
//   p.points = {{0, 0, 100}, {100, 0, 100}};
//   datafile::AddPath(w, p);
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

struct PathPointRecord {
  float x = 0.0f, y = 0.0f, speed = 100.0f;
};

struct PathRecord {
  std::string name;
  int32_t kind = 0;       // 0 straight, 1 smooth
  bool closed = true;
  int32_t precision = 4;
  std::vector<PathPointRecord> points;
};

class PathChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "PATH";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !paths.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  struct Slot {
    bool present = true;
    PathRecord record;
  };
  std::vector<Slot> paths;
};

// Appends the path; answers its index.
int AddPath(DataFileWriter& w, const PathRecord& record);
int AddEmptyPathSlot(DataFileWriter& w);

}  // namespace datafile
