// Waiting for timelines: until they land there are none. Weak: the timeline code's own
// definitions replace these at link time.
#include "runner/event.h"

#define WAITING __attribute__((weak))

WAITING int32_t Timeline_MomentCount(int32_t timeline) { return -1; }
WAITING float Timeline_MomentTime(int32_t timeline, int32_t moment) { return 0.0f; }
WAITING bool Timeline_MomentHandler(int32_t timeline, int32_t moment, CEvent** event, int32_t* script) {
  return false;
}
