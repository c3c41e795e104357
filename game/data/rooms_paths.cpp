// Rooms and paths from the game's tables.
#include <algorithm>
#include <string>

#include "datafile/chunk_path.h"
#include "datafile/chunk_room.h"
#include "datafile/writer.h"
#include "game_data.h"
#include "tables/objects.h"
#include "tables/paths.h"
#include "tables/room_plans.h"

namespace datagen {

namespace {

// Every room shows view 0 over the whole base frame; the controller refits its camera to
// the window.
std::vector<datafile::RoomViewRecord> Views() {
  // The seven slots after view 0 keep the record's default values.
  std::vector<datafile::RoomViewRecord> views(8);
  datafile::RoomViewRecord& v = views[0];
  v.visible = true;
  v.viewW = v.portW = kRoomWidth;
  v.viewH = v.portH = kRoomHeight;
  return views;
}

// Packs alpha into the top byte above the colour, discarding whatever the top byte of bgr held.
// Alpha is clamped and rounded to the nearest step: 0.5 gives 127.5 + 0.5 = 128, so 0xFFFFFF
// becomes 0x80FFFFFF.
uint32_t Colour(uint32_t bgr, float alpha) {
  const uint32_t a = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
  return (a << 24) | (bgr & 0xFFFFFFu);
}

// A code named by its row; "" is none (-1).
bool RowOf(const std::vector<std::string>& rows, const std::string& name, int32_t* index, std::string* error) {
  *index = -1;
  if (name.empty()) return true;
  // The result is the zero-based position in rows, and the first of any duplicate names wins.
  auto it = std::find(rows.begin(), rows.end(), name);
  if (it == rows.end()) {
    *error = "room code " + name + " is no function-table row";
    return false;
  }
  *index = int32_t(it - rows.begin());
  return true;
}

}  // namespace

bool WriteRooms(datafile::DataFileWriter& w, const std::vector<std::string>& rows, std::string* error) {
  // Both counters run on across rooms instead of restarting, so no two rooms share an instance or
  // layer id.
  int32_t nextInstance = kFirstRoomInstanceId;
  int32_t nextLayer = 1;
  for (const RoomPlan& plan : GameRooms()) {
    datafile::RoomRecord r;
    r.name = plan.name;
    r.width = kRoomWidth;
    r.height = kRoomHeight;
    r.speed = kRoomSpeed;
    r.colour = int32_t(plan.colour);
    r.showColour = true;
    r.viewsEnabled = true;
    r.roomVersion = 2;
    r.views = Views();
    for (const RoomLayerPlan& l : plan.layers) {
      datafile::RoomLayerRecord layer;
      layer.name = l.name;
      layer.id = nextLayer++;
      layer.depth = l.depth;
      if (l.kind == RoomLayerKind::Background) {
        layer.kind = datafile::kLayerBackground;
        layer.background.sprite = l.sprite;
        layer.background.htiled = l.htiled;
        layer.background.vtiled = l.vtiled;
        layer.background.stretch = l.stretch;
        layer.background.colour = Colour(l.colour, l.alpha);
        layer.background.visible = l.shown;
      } else {
        layer.kind = datafile::kLayerInstances;
      }
      // One record is pushed for each planned layer, in plan order; the instance loop relies on
      // this to use a plan index on r.layers.
      r.layers.push_back(std::move(layer));
    }
    for (const RoomInstancePlan& i : plan.instances) {
      datafile::RoomInstanceRecord rec;
      rec.x = int32_t(i.x);
      rec.y = int32_t(i.y);
      rec.object = i.object;
      rec.id = nextInstance++;
      rec.xscale = i.xscale;
      rec.yscale = i.yscale;
      // A failure from here on leaves the rooms added earlier in the writer, so after a false
      // return its room list is incomplete.
      if (!RowOf(rows, i.creationCode, &rec.creationCode, error) ||
          !RowOf(rows, i.preCreateCode, &rec.preCreateCode, error))
        return false;
      // Both name and kind must match, so a background layer of the same name is passed over.
      auto layer = std::find_if(plan.layers.begin(), plan.layers.end(), [&](const RoomLayerPlan& l) {
        return l.name == i.layer && l.kind == RoomLayerKind::Instances;
      });
      if (layer == plan.layers.end()) {
        *error = "room " + plan.name + " has no instance layer " + i.layer;
        return false;
      }
      r.layers[size_t(layer - plan.layers.begin())].instances.push_back(rec.id);
      r.instances.push_back(rec);
    }
    datafile::AddRoom(w, r);
  }
  // nextInstance is one past the last id handed out: three instances starting at 100 would leave
  // it at 103 and store 102.
  w.gen8().lastInstanceId = uint32_t(nextInstance - 1);
  return true;
}

// No step here reports a failure, so the error parameter is unnamed and the result is always true.
bool WritePaths(datafile::DataFileWriter& w, std::string*) {
  for (const GamePathSpec& p : GamePaths()) {
    datafile::PathRecord rec;
    rec.name = p.name;
    rec.kind = p.smooth ? 1 : 0;
    rec.closed = p.closed;
    rec.precision = p.precision;
    for (const GamePathPoint& pt : p.points) rec.points.push_back({pt.x, pt.y, pt.speed});
    datafile::AddPath(w, rec);
  }
  return true;
}

}  // namespace datagen
