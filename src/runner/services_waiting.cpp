// The global object's release, until the global object exists (being wired separately;
// this file goes with it). A plain definition: a second one fails the link.
#include "runner/services.h"

#define WAITING

// Waiting for the global object: nothing to release yet.
WAITING void GlobalObject_Release() {}
