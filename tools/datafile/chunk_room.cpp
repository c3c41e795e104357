// ROOM: an offset table, then each room record followed by its lists and entries.
#include "datafile/chunk_room.h"

namespace datafile {

namespace {

// A list: count, then offsets of the entries that follow it.
template <class T, class WriteEntry>
void WriteList(ChunkBytes& out, uint32_t refAt, const std::vector<T>& items, WriteEntry&& entry) {
  // The four bytes at refAt must already be reserved, since the list goes at the end of the output
  // and they are filled in afterwards. An empty list is still referred to and consists of a count
  // of 0.
  out.patchLocalRef(refAt, out.size());
  out.u32(static_cast<uint32_t>(items.size()));
  const uint32_t table = out.offsetTable(static_cast<uint32_t>(items.size()));
  for (size_t k = 0; k < items.size(); ++k) {
    // The offset is taken just before the entry is written, so entries may differ in length and
    // may hold lists of their own, as asset layers do.
    out.patchLocalRef(table + 4 * static_cast<uint32_t>(k), out.size());
    entry(items[k]);
  }
}

// The layer list: count, offsets, then each layer record with what its kind holds.
void WriteLayers(ChunkBytes& out, uint32_t refAt, const std::vector<RoomLayerRecord>& layers) {
  // All layers share these nine words; what comes after them depends on the kind.
  WriteList(out, refAt, layers, [&](const RoomLayerRecord& l) {
    out.strOrNull(l.name);
    out.i32(l.id);
    out.i32(l.kind);
    out.i32(l.depth);
    out.f32(l.x);
    out.f32(l.y);
    out.f32(l.hspeed);
    out.f32(l.vspeed);
    out.u32(l.visible ? 1 : 0);
    // Only the fields belonging to the layer's kind are written. Any other kind ends after the
    // common words.
    switch (l.kind) {
      case kLayerBackground: {
        const RoomLayerBackground& b = l.background;
        out.u32(b.visible); out.u32(b.foreground); out.i32(b.sprite); out.u32(b.htiled); out.u32(b.vtiled);
        out.u32(b.stretch); out.u32(b.colour); out.f32(b.imageIndex); out.f32(b.imageSpeed); out.i32(b.speedType);
        break;
      }
      case kLayerInstances:
        // The ids follow the count directly, without an offset table, so WriteList doesn't fit
        // here.
        out.u32(static_cast<uint32_t>(l.instances.size()));
        for (int32_t id : l.instances) out.i32(id);
        break;
      case kLayerAssets: {
        // Two references are reserved side by side, tiles first and sprites at +4, before either
        // list is appended. Reserving the second one later would put it behind the tile list.
        const uint32_t lists = out.size();
        out.zeros(8);
        WriteList(out, lists, l.tiles, [&](const RoomLayerTile& t) {
          out.i32(t.x); out.i32(t.y); out.i32(t.sprite); out.i32(t.left); out.i32(t.top); out.i32(t.width);
          out.i32(t.height); out.zeros(8); out.f32(t.xscale); out.f32(t.yscale); out.u32(t.colour);
        });
        WriteList(out, lists + 4, l.sprites, [&](const RoomLayerSprite& p) {
          // The animation fields are ordered differently from a background layer: here speed,
          // speed type, then index; there index, speed, then speed type.
          out.strOrNull(p.name); out.i32(p.sprite); out.i32(p.x); out.i32(p.y); out.f32(p.xscale); out.f32(p.yscale);
          out.u32(p.colour); out.f32(p.imageSpeed); out.i32(p.speedType); out.f32(p.imageIndex); out.f32(p.angle);
        });
        break;
      }
      case kLayerTilemap:
        out.i32(l.tileset);
        out.i32(l.tilemapWidth);
        out.i32(l.tilemapHeight);
        // Writes exactly width x height words whatever tileData holds: a 4 x 3 map with 10 words
        // gets two zeros at the end, and surplus words are dropped. The sizes are widened before
        // multiplying, so neither may be negative.
        for (size_t k = 0; k < size_t(l.tilemapWidth) * size_t(l.tilemapHeight); ++k)
          out.u32(k < l.tileData.size() ? l.tileData[k] : 0u);
        break;
      default: break;
    }
  });
}

}  // namespace

// A room record has a fixed part followed by its lists. The fixed part holds the list references
// at bytes 40, 44, 48 and 52, then from format 6 the physics block at 56 to 87 and, for layered
// rooms, the layer reference at 88. Adding or moving a word there shifts these positions, which
// the calls below use as constants.
void RoomChunk::write(const DataFileWriter& w, ChunkBytes& out) const {
  const uint8_t version = w.gen8().version;
  const uint32_t count = static_cast<uint32_t>(rooms.size());
  out.u32(count);
  const uint32_t table = out.offsetTable(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!rooms[i].present) {
      out.patchU32(table + 4 * i, 0);
      continue;
    }
    const RoomRecord& r = rooms[i].record;
    // Kept because the list references are patched relative to the record's start, after the
    // output has grown.
    const uint32_t at = out.size();
    out.patchLocalRef(table + 4 * i, at);
    out.strOrNull(r.name);
    out.strOrNull(r.caption);
    out.i32(r.width);
    out.i32(r.height);
    out.i32(r.speed);
    out.u32(r.persistent ? 1 : 0);
    out.i32(r.colour);
    out.u32(r.showColour ? 1 : 0);
    out.i32(r.creationCode);
    // The room version sits in the upper half: views enabled, keepDisplay and room version 2 give
    // 0x00020005.
    out.u32((r.viewsEnabled ? 1u : 0u) | (r.clearViewBackground ? 2u : 0u) | (r.keepDisplay ? 4u : 0u) |
            static_cast<uint32_t>(r.roomVersion) << 16);
    out.zeros(16);  // the four list offsets, patched below
    if (version >= 6) {
      out.u32(r.physics ? 1 : 0);
      out.zeros(16);
      out.f32(r.gravityX);
      out.f32(r.gravityY);
      out.f32(r.pixelsToMetres);
    }
    const bool layers = r.roomVersion >= 2;
    // Has to be reserved before the first list is appended, or byte 88 would fall inside that
    // list.
    if (layers && version >= 6) out.zeros(4);
    WriteList(out, at + 40, r.backgrounds, [&](const RoomBackgroundRecord& b) {
      out.u32(b.visible); out.u32(b.foreground); out.i32(b.index); out.i32(b.x); out.i32(b.y);
      out.u32(b.tileH); out.u32(b.tileV); out.i32(b.hspeed); out.i32(b.vspeed); out.u32(b.stretch);
    });
    WriteList(out, at + 44, r.views, [&](const RoomViewRecord& v) {
      out.u32(v.visible); out.i32(v.viewX); out.i32(v.viewY); out.i32(v.viewW); out.i32(v.viewH);
      out.i32(v.portX); out.i32(v.portY); out.i32(v.portW); out.i32(v.portH);
      out.i32(v.hborder); out.i32(v.vborder); out.i32(v.hspeed); out.i32(v.vspeed); out.i32(v.follow);
    });
    WriteList(out, at + 48, r.instances, [&](const RoomInstanceRecord& e) {
      out.i32(e.x); out.i32(e.y); out.i32(e.object); out.i32(e.id); out.i32(e.creationCode);
      out.f32(e.xscale); out.f32(e.yscale); out.f32(e.imageSpeed); out.i32(e.imageIndex);
      out.u32(e.colour); out.f32(e.angle); out.i32(e.preCreateCode);
    });
    // Without the list the reserved reference stays 0. A present but empty list differs: its
    // reference points at a count of 0.
    if (r.tileListPresent) {
      WriteList(out, at + 52, r.tiles, [&](const RoomTileRecord& t) {
        out.i32(t.x); out.i32(t.y); out.i32(t.background); out.i32(t.left); out.i32(t.top);
        out.i32(t.width); out.i32(t.height); out.i32(t.depth); out.i32(t.id);
        out.f32(t.xscale); out.f32(t.yscale); out.u32(t.colour);
      });
    }
    // Needs format 6 as well as room version 2, since byte 88 follows the physics block that older
    // formats lack.
    if (layers && version >= 6) WriteLayers(out, at + 88, r.layers);
  }
}

// The index is the room's slot in the table, while the room order is a separate list of such
// indices. With addToOrder false the room is stored but the order is left as it was.
int AddRoom(DataFileWriter& w, const RoomRecord& record, bool addToOrder) {
  RoomChunk& c = w.chunk<RoomChunk>();
  c.rooms.push_back({true, record});
  const int index = static_cast<int>(c.rooms.size()) - 1;
  if (addToOrder) w.gen8().roomOrder.push_back(static_cast<uint32_t>(index));
  return index;
}

// Takes an index without entering the room order.
int AddEmptyRoomSlot(DataFileWriter& w) {
  RoomChunk& c = w.chunk<RoomChunk>();
  c.rooms.push_back({false, {}});
  return static_cast<int>(c.rooms.size()) - 1;
}

}  // namespace datafile
