// The room mouse position until it goes through the views (being wired separately; this
// file goes with it). Plain definitions: a second definition fails the link.
#include "core/instance.h"
#include "input/input.h"
#include "input/input_builtins.h"
#include "input/input_events.h"

#define WAITING

// Waiting for view mouse mapping: the room position is the window position, as in a room without views.
WAITING int32_t Mouse_GetRoomX(int32_t device) { return IO_MouseWindowX(device); }
WAITING int32_t Mouse_GetRoomY(int32_t device) { return IO_MouseWindowY(device); }
