// The native functions of the e2e test game executable (e2e_game): row i of its code table
// runs code entry i of the data file, so a test adds every name below, in this order, as
// the first code entries of its data file (AddE2ECodes) and uses the answered indices.
//
// Each function writes one line "E2E <object>.<event> #<id> room <index>" on the output
// console, then does what its name says through the engine itself.
#pragma once
#include <map>
#include <string>

namespace e2egame {

inline constexpr const char* kCodeNames[] = {
    "e2e_log",          // logs only
    "e2e_goto_next",    // the next room of the order; past the last one a fatal error
    "e2e_goto_room1",   // room 1
    "e2e_end_game_7",   // ends the game with exit code 7
    "e2e_restart_once", // restarts the game the first time, ends it (exit code 3) the second
    "e2e_count",        // adds 1 to the instance's variable slot 100000 and logs "count <n>"
    "e2e_set_global",   // global g := 5; logs "self is the global object" when it is
    "e2e_show_global",  // logs "global g <value>", or "global g unset"
    // Collision events: each logs "hit <self id>@<x>,<y> <other id>@<x>,<y>" and then acts
    // on a count of the run's hits: nothing; pushes the other 23 px right and 7 down;
    // destroys the other every third hit; makes an instance of the other's object 5 px to
    // the right every fourth (the first 60 hits); changes the other into object 0 every
    // third hit.
    "e2e_collide_log", "e2e_collide_push", "e2e_collide_destroy", "e2e_collide_spawn", "e2e_collide_change",
    "e2e_wander",        // sets hspeed and vspeed from the instance id (-4 .. 4 each)
    "e2e_end_after_6",   // on its sixth run logs "left <id> <object> <x>,<y>" for every
                         // active instance, then ends the game (exit code 0)
    "e2e_mouse",         // holds the left mouse button down at the window point that
                         // ds_list 0 names ({x, y, held}; made as {0, 0, 0} on the first run)
};
inline constexpr int kCodeCount = sizeof(kCodeNames) / sizeof(kCodeNames[0]);

}  // namespace e2egame
