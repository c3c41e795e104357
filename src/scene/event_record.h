// The event record: one handler of an object (or a timeline moment), its code unit and the
// object that defines it. Inherited entries of an object's event map point at the
// ancestor's record.
#pragma once
#include <cstdint>

#include "gamedata/chunk_reader.h"

class CCode;
class CInstance;

class CEvent {
public:
  CEvent() = default;
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;
  // Reads the handler's code index (word 8 of the action record at file offset `action`)
  // and makes its code unit when the game has code. False when the record is cut short.
  bool Load(const DataImage& image, uint32_t action);
  // Runs the handler on self and other. Defined with the dispatch (event.cpp), which
  // calls it for every event.
  void Execute(CInstance* self, CInstance* other);

  CCode* code = nullptr;
  int32_t owner = -1;  // index of the object that defines the handler
};
