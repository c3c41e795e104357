// What the last networking event put into async_load's map, for the net tests.
#pragma once
#include <string>

#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"

namespace nettest {

// The entry `key` of the event map, or null when there is no map or no such key.
inline const RValue* EventValue(const char* key) {
  CDS_Map* map = Network_CurrentEventMap >= 0 ? DsMap_Get(Network_CurrentEventMap) : nullptr;
  if (!map) return nullptr;
  RValue k;
  RValue_MakeString(&k, key);
  const CDS_MapEntry* e = map->Find(&k);
  RValue_Free(&k);
  return e ? &e->value : nullptr;
}

// A number of the map; -999 when absent.
inline double EventReal(const char* key) {
  const RValue* v = EventValue(key);
  return v ? RValue_ToReal(v) : -999;
}

inline std::string EventText(const char* key) {
  const RValue* v = EventValue(key);
  const char* t = v ? RValue_GetCString(v) : nullptr;
  return t ? t : "<none>";
}

}  // namespace nettest
