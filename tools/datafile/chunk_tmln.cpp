// TMLN: an offset table, then one record per timeline: its name, the moment count, the
// {time, action record} pairs and the action records they point to.
#include "datafile/chunk_tmln.h"

#include "datafile/chunk_objt.h"

namespace datafile {

void TmlnChunk::write(const DataFileWriter&, ChunkBytes& out) const {
  const uint32_t count = static_cast<uint32_t>(timelines.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!timelines[i].present) {
      out.patchU32(table + 4 * i, 0);
      continue;
    }
    const TimelineRecord& t = timelines[i].record;
    out.patchLocalRef(table + 4 * i, out.size());
    out.strOrNull(t.name);
    const uint32_t n = static_cast<uint32_t>(t.moments.size());
    out.u32(n);
    const uint32_t pairs = out.size();
    for (uint32_t k = 0; k < n; ++k) {
      out.i32(t.moments[k].time);
      out.u32(0);  // the action record's offset, patched below
    }
    for (uint32_t k = 0; k < n; ++k) {
      out.patchLocalRef(pairs + 8 * k + 4, out.size());
      WriteActionRecord(out, t.moments[k].codeIndex);
    }
  }
}

int AddTimeline(DataFileWriter& w, const TimelineRecord& record) {
  TmlnChunk& c = w.chunk<TmlnChunk>();
  c.timelines.push_back({true, record});
  return static_cast<int>(c.timelines.size()) - 1;
}

int AddEmptyTimelineSlot(DataFileWriter& w) {
  TmlnChunk& c = w.chunk<TmlnChunk>();
  c.timelines.push_back({false, {}});
  return static_cast<int>(c.timelines.size()) - 1;
}

}  // namespace datafile
