// Layer tests: the room fixture's game (ROOM reader, native handlers) with the layer
// builtins registered and the layer state fresh for every test, plus helpers that call
// builtins by name and read back arrays.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "scene/pending.h"
#include "scene/room_fixture.h"
#include "support/builtin_call.h"
#include "scene/layer.h"

namespace layertest {

inline RValue Num(double v) {
  RValue r;
  RValue_MakeReal(&r, v);
  return r;
}
inline RValue Str(const char* s) {
  RValue r;
  RValue_MakeString(&r, s);
  return r;
}

// The numbers of a one-row array result.
inline std::vector<double> Row(const RValue& v) {
  std::vector<double> out;
  if (v.Kind() != VALUE_ARRAY || !v.arr || v.arr->rowCount < 1) return out;
  const RefArrayRow& row = v.arr->rows[0];
  for (int32_t k = 0; k < row.length; ++k) out.push_back(row.items[k].real);
  return out;
}

inline std::vector<double> TakeRow(RValue v) {
  std::vector<double> out = Row(v);
  RValue_Free(&v);
  return out;
}

// Calls builtin `name` with copies of `args`; the caller frees the result.
inline RValue Call(const char* name, std::initializer_list<RValue> args = {}) {
  std::vector<RValue> values(args);
  RValue result = testsupport::CallBuiltin(name, values);
  for (RValue& v : values) RValue_Free(&v);
  return result;
}
inline double CallNum(const char* name, std::initializer_list<RValue> args = {}) {
  RValue r = Call(name, args);
  const double d = r.Kind() == VALUE_NUMBER ? r.real : -99999;
  RValue_Free(&r);
  return d;
}

// Ids of the room's layers, first to last.
inline std::vector<int32_t> LayerIds(CRoom* room) {
  std::vector<int32_t> out;
  if (LayerRoom* r = Layer_RoomOf(room))
    for (CLayer* l = r->first; l; l = l->next) out.push_back(l->id);
  return out;
}
inline std::vector<int32_t> ElementIds(const CLayer* l) {
  std::vector<int32_t> out;
  for (CLayerElementBase* e = l ? l->elements.first : nullptr; e; e = e->next) out.push_back(e->id);
  return out;
}

class LayerTest : public roomtest::RoomTest {
protected:
  void SetUp() override {
    RoomTest::SetUp();
    Layer_Shutdown();
    Layer_SetInUseOverride(1);
    InitLayerFunctions();
  }
  void TearDown() override {
    delete room_;
    room_ = nullptr;
    for (CInstance* i : made_) {
      PendingLists_Remove(i);
      Instance_Unregister(i);
      delete i;
    }
    made_.clear();
    RoomTest::TearDown();
    Layer_Shutdown();
    Layer_SetInUseOverride(-1);
  }

  // A room outside the table, made the current one (builtins act on it).
  CRoom* Room() {
    if (!room_) {
      room_ = new CRoom();
      Room_SetCurrent(room_, 0);
    }
    return room_;
  }
  // An instance in the id table only (no room list), freed by the fixture.
  CInstance* Instance(int32_t id, float depth = 0) {
    CInstance* i = new CInstance(0, 0, id, -1, false);
    i->depth = depth;
    Instance_Register(i);
    made_.push_back(i);
    return i;
  }

  CRoom* room_ = nullptr;
  std::vector<CInstance*> made_;
};

}  // namespace layertest
