// Whether the main window is the active one, until window focus is tracked (being wired
// separately; this file goes with it). A plain definition: a second one fails the link.
#include "runner/frame_room.h"

#define WAITING

// Waiting for window focus: the main window always counts as active.
WAITING bool Window_IsActive() { return true; }
