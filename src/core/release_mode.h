// Release mode (`twl_release_mode`): the runner's checks flag, on at start. Off, the grid
// accessors and the vertex writers skip their argument checks for speed: the shell's
// checksChanged row passes the flag on to them.
#pragma once

void Run_SetReleaseMode(bool checks);
bool Run_ChecksEnabled();
