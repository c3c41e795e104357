// For the net tests: the frame's networking stage run until something happened, and what
// the last networking event put into async_load's map.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "net/net.h"
#include "net/net_internal.h"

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

// Runs the networking stage every 10 ms until `done` holds; false after 5 s.
inline bool PollUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    Network_Poll();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The connection handshake's bytes as a peer sends or reads them: the server's greeting
// (NUL-padded), the client's answer and the server's reply.
inline std::string U32(uint32_t v) {
  std::string s(4, '\0');
  WriteU32(reinterpret_cast<uint8_t*>(&s[0]), v);
  return s;
}
inline const std::string kGreetingBytes = std::string(kGreeting) + std::string(2, '\0');
inline const std::string kAnswer = U32(kCheckA) + U32(kCheckB) + U32(16) + "....";
inline const std::string kReply = U32(kCheckC) + U32(kCheckD) + U32(12);

}  // namespace nettest
