// OBJT: an offset table, then one record per object with its event table.
#include "datafile/chunk_objt.h"

namespace datafile {

// The 32 zero bytes fill words 0 to 7, which puts the code index at byte 32 of a 36-byte record.
void WriteActionRecord(ChunkBytes& out, int32_t codeIndex) {
  out.zeros(32);
  out.i32(codeIndex);
}

// Appends the objects in slot order and patches the offset table as it goes. The format version
// decides which physics words exist, so their order and version tests fix where the event table
// starts.
void ObjtChunk::write(const DataFileWriter& w, ChunkBytes& out) const {
  const uint8_t version = w.gen8().version;
  const uint32_t count = static_cast<uint32_t>(objects.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!objects[i].present) {
      out.patchU32(table + 4 * i, 0);
      continue;
    }
    const ObjectRecord& o = objects[i].record;
    out.patchLocalRef(table + 4 * i, out.size());
    out.strOrNull(o.name);
    out.u32(o.spriteWord);
    out.u32(o.visible ? 1 : 0);
    out.u32(o.solid ? 1 : 0);
    out.i32(o.depth);
    out.u32(o.persistent ? 1 : 0);
    out.i32(o.parent);
    out.i32(o.mask);
    if (version >= 6) {
      out.u32(o.usesPhysics ? 1 : 0);
      out.u32(o.isSensor ? 1 : 0);
      out.i32(o.shape);
      out.f32(o.density);
      out.f32(o.restitution);
      out.i32(o.group);
      out.f32(o.linearDamping);
      out.f32(o.angularDamping);
      // The point count goes here, but from version 9 three more words stand between it and the
      // points themselves.
      out.i32(static_cast<int32_t>(o.points.size()));
      if (version >= 9) {
        out.f32(o.friction);
        out.u32(o.awake ? 1 : 0);
        out.u32(o.kinematic ? 1 : 0);
      }
      for (const auto& p : o.points) {
        out.f32(p.first);
        out.f32(p.second);
      }
    }
    // Event table: one list per type, each entry {number, action record}.
    out.u32(eventTypeCount);
    // The table has a list for each type below eventTypeCount, including types without events,
    // whose list is just a count of 0.
    const uint32_t lists = out.offsetTable(eventTypeCount);
    for (uint32_t type = 0; type < eventTypeCount; ++type) {
      out.patchLocalRef(lists + 4 * type, out.size());
      std::vector<const ObjectEvent*> mine;
      // Picks out this type's events in the order they were added. Events {3,0}, {8,0}, {3,1} give
      // list 3 the numbers 0 and 1, list 8 one entry, and the rest a count of 0. An event whose
      // type is outside 0 to eventTypeCount - 1 matches no list and is not written.
      for (const ObjectEvent& e : o.events)
        if (e.type == static_cast<int32_t>(type)) mine.push_back(&e);
      out.u32(static_cast<uint32_t>(mine.size()));
      const uint32_t entries = out.offsetTable(static_cast<uint32_t>(mine.size()));
      for (size_t k = 0; k < mine.size(); ++k) {
        out.patchLocalRef(entries + 4 * static_cast<uint32_t>(k), out.size());
        out.i32(mine[k]->number);
        WriteActionRecord(out, mine[k]->codeIndex);
      }
    }
  }
}

// The record is copied, so later changes to the caller's object don't reach the chunk. The answer
// is its place in the offset table.
int AddObject(DataFileWriter& w, const ObjectRecord& record) {
  ObjtChunk& c = w.chunk<ObjtChunk>();
  c.objects.push_back({true, record});
  return static_cast<int>(c.objects.size()) - 1;
}

// Uses up an index, so objects added afterwards are numbered past the gap.
int AddEmptyObjectSlot(DataFileWriter& w) {
  ObjtChunk& c = w.chunk<ObjtChunk>();
  c.objects.push_back({false, {}});
  return static_cast<int>(c.objects.size()) - 1;
}

}  // namespace datafile
