// ROOM: the rooms, each with its backgrounds, views, instance and tile entries.
//
//   datafile::RoomRecord r;
//   r.name = "rm_start";
//   r.instances.push_back({.x = 32, .y = 32, .object = player, .id = 100001});
//   datafile::AddRoom(w, r);   // also appended to the header's room order
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

struct RoomBackgroundRecord {
  bool visible = false;
  bool foreground = false;
  int32_t index = -1;
  int32_t x = 0, y = 0;
  bool tileH = true, tileV = true;
  int32_t hspeed = 0, vspeed = 0;
  bool stretch = false;
};

struct RoomViewRecord {
  bool visible = false;
  int32_t viewX = 0, viewY = 0, viewW = 640, viewH = 480;
  int32_t portX = 0, portY = 0, portW = 640, portH = 480;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;
  int32_t follow = -1;
};

struct RoomInstanceRecord {
  int32_t x = 0, y = 0;
  int32_t object = -1;          // negative: the entry makes no instance
  int32_t id = 0;
  int32_t creationCode = -1;    // code index, -1 none
  float xscale = 1.0f, yscale = 1.0f;
  float imageSpeed = 1.0f;
  int32_t imageIndex = 0;
  uint32_t colour = 0xFFFFFFFFu;  // low 24 bits blend, top byte alpha
  float angle = 0.0f;
  int32_t preCreateCode = -1;
};

struct RoomTileRecord {
  int32_t x = 0, y = 0;
  int32_t background = -1;
  int32_t left = 0, top = 0, width = 16, height = 16;
  int32_t depth = 0;
  int32_t id = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;
};

// The layer records of a room of room version 2 or more.
enum RoomLayerKind : int32_t { kLayerBackground = 1, kLayerInstances = 2, kLayerAssets = 3, kLayerTilemap = 4 };

struct RoomLayerBackground {
  bool visible = true;
  bool foreground = false;
  int32_t sprite = -1;
  bool htiled = false, vtiled = false, stretch = false;
  uint32_t colour = 0xFFFFFFFFu;  // low 24 bits blend, top byte alpha
  float imageIndex = 0.0f, imageSpeed = 1.0f;
  int32_t speedType = 0;
};

struct RoomLayerTile {
  int32_t x = 0, y = 0;
  int32_t sprite = -1;
  int32_t left = 0, top = 0, width = 16, height = 16;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;
};

struct RoomLayerSprite {
  std::string name;
  int32_t sprite = -1;
  int32_t x = 0, y = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;
  float imageSpeed = 1.0f;
  int32_t speedType = 0;
  float imageIndex = 0.0f;
  float angle = 0.0f;
};

struct RoomLayerRecord {
  std::string name;               // empty: no name
  int32_t id = 0;
  int32_t kind = kLayerInstances; // any other value: a layer without elements
  int32_t depth = 0;
  float x = 0.0f, y = 0.0f, hspeed = 0.0f, vspeed = 0.0f;
  bool visible = true;
  RoomLayerBackground background;             // kind 1
  std::vector<int32_t> instances;             // kind 2: instance ids
  std::vector<RoomLayerTile> tiles;           // kind 3
  std::vector<RoomLayerSprite> sprites;       // kind 3
  int32_t tileset = -1;                       // kind 4
  int32_t tilemapWidth = 0, tilemapHeight = 0;
  std::vector<uint32_t> tileData;             // width x height words, row by row
};

struct RoomRecord {
  std::string name;
  std::string caption;
  int32_t width = 640, height = 480;
  int32_t speed = 30;
  bool persistent = false;
  int32_t colour = 0;
  bool showColour = true;
  int32_t creationCode = -1;
  bool viewsEnabled = false;
  bool clearViewBackground = false;
  bool keepDisplay = false;       // flag bit 2
  uint16_t roomVersion = 1;       // 2 or more: the layer list follows (format 6 and later)
  std::vector<RoomLayerRecord> layers;
  std::vector<RoomBackgroundRecord> backgrounds;
  std::vector<RoomViewRecord> views;
  std::vector<RoomInstanceRecord> instances;
  std::vector<RoomTileRecord> tiles;
  bool tileListPresent = true;    // false writes 0 for the tile-list offset
  // Physics (format version 6 and later).
  bool physics = false;
  float gravityX = 0.0f, gravityY = 10.0f;
  float pixelsToMetres = 0.1f;
};

class RoomChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "ROOM";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !rooms.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  struct Slot {
    bool present = true;
    RoomRecord record;
  };
  std::vector<Slot> rooms;
};

// Appends the room (and, unless told not to, its index to the header's room order);
// answers its index.
int AddRoom(DataFileWriter& w, const RoomRecord& record, bool addToOrder = true);
int AddEmptyRoomSlot(DataFileWriter& w);

}  // namespace datafile
