// What the controller's files share.
#pragma once
#include <cstdint>

#include "kit/kit.h"

namespace controller {

// Arms one of the instance's alarms; -1 turns it off.
inline void SetAlarm(CInstance* self, int32_t alarm, double steps) {
  kit::set(self, v_alarm, kit::Value(steps), alarm);
}

}  // namespace controller
