// PATH: an offset table, then one record per path.
#include "datafile/chunk_path.h"

namespace datafile {

// Table slots are patched as the records are appended, because a record's length depends on its
// name reference, settings and 12 bytes per point. A path without points still gets its count of
// 0.
void PathChunk::write(const DataFileWriter&, ChunkBytes& out) const {
  const uint32_t count = static_cast<uint32_t>(paths.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!paths[i].present) {
      out.patchU32(table + 4 * i, 0);
      continue;
    }
    const PathRecord& p = paths[i].record;
    out.patchLocalRef(table + 4 * i, out.size());
    out.str(p.name);
    out.i32(p.kind);
    out.u32(p.closed ? 1 : 0);
    out.i32(p.precision);
    out.u32(static_cast<uint32_t>(p.points.size()));
    for (const PathPointRecord& q : p.points) {
      out.f32(q.x);
      out.f32(q.y);
      out.f32(q.speed);
    }
  }
}

// Copies the record and answers its slot position, which is also its position in the offset table.
int AddPath(DataFileWriter& w, const PathRecord& record) {
  PathChunk& c = w.chunk<PathChunk>();
  c.paths.push_back({true, record});
  return static_cast<int>(c.paths.size()) - 1;
}

// The empty slot takes an index, so the next path gets the one after it.
int AddEmptyPathSlot(DataFileWriter& w) {
  PathChunk& c = w.chunk<PathChunk>();
  c.paths.push_back({false, {}});
  return static_cast<int>(c.paths.size()) - 1;
}

}  // namespace datafile
