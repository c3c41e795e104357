// OBJT: the objects, each with its flags, parent, physics settings and event table.
//
//   datafile::ObjectRecord o;
//   o.name = "o_player";
//   o.events.push_back({datafile::kEvStep, 0, w.addCode("twl_Object_o_player_Step_0")});
//   datafile::AddObject(w, o);
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

enum : int32_t {
  kEvCreate = 0, kEvDestroy = 1, kEvAlarm = 2, kEvStep = 3, kEvCollision = 4, kEvKeyboard = 5,
  kEvMouse = 6, kEvOther = 7, kEvDraw = 8, kEvKeyPress = 9, kEvKeyRelease = 10, kEvTrigger = 11,
  kEvCleanUp = 12, kEvGesture = 13, kEvPreCreate = 14,
};

struct ObjectEvent {
  int32_t type = 0;
  int32_t number = 0;
  int32_t codeIndex = -1;  // the handler's code entry
};

struct ObjectRecord {
  std::string name;            // empty: no name
  uint32_t spriteWord = 0xffffffffu;  // as stored: bit 31 is the overlay marker when bits 28-30 are clear
  bool visible = true;
  bool solid = false;
  int32_t depth = 0;
  bool persistent = false;
  int32_t parent = -1;
  int32_t mask = -1;
  // Physics (format version 6 and later; friction, awake, kinematic from 9).
  bool usesPhysics = false;
  bool isSensor = false;
  int32_t shape = 1;
  float density = 0.5f;
  float restitution = 0.1f;
  int32_t group = 0;
  float linearDamping = 0.1f;
  float angularDamping = 0.1f;
  float friction = 0.2f;
  bool awake = true;
  bool kinematic = false;
  std::vector<std::pair<float, float>> points;
  std::vector<ObjectEvent> events;
};

class ObjtChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "OBJT";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !objects.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  // An object slot may be empty (offset 0 in the table): `present` false.
  struct Slot {
    bool present = true;
    ObjectRecord record;
  };
  std::vector<Slot> objects;
  uint32_t eventTypeCount = 15;  // lists written per object (types 0 .. count-1)
};

// Appends the object; answers its index.
int AddObject(DataFileWriter& w, const ObjectRecord& record);
// Appends an empty object slot; answers its index.
int AddEmptyObjectSlot(DataFileWriter& w);

// The action record a handler is read from: nine words, the code index in word 8
// (the first eight are drag-and-drop fields that code-only games leave 0).
void WriteActionRecord(ChunkBytes& out, int32_t codeIndex);

}  // namespace datafile
