// Virtual keys: screen rectangles (in GUI coordinates) that act as a keyboard key or a
// mouse button while a pointer is down on them. They live in the input state's pool of
// 128 entries (input.h); game code adds them (virtual_key_add) or "options.ini" lists them
// in its "IO_VIRTUAL_BUTTONS" section. Once a frame, inside IO_StartFrame, the pointers
// of the frame's snapshot are tested against them; visible ones are drawn over the
// finished frame. Only the first 32 entries can be hit. Main thread only.
#pragma once
#include <cstdint>

class IniText;

// The first free entry's index; -1 when the pool is full (or not made yet).
int32_t VirtualKey_FindFree();
void VirtualKey_Free(int32_t index);  // an index outside the pool is passed over
void VirtualKey_FreeAll();            // every room end
// The virtual buttons of an "options.ini" (after IO_Init made the pool).
void VirtualKey_LoadIni(const IniText& ini);
// The pointers of the frame's snapshot against the keys; ORs the keys' and buttons'
// pressed, held and released flags into the frame copy.
void VirtualKey_Update();
// The visible keys as white rectangles in window pixels, after the room's draw.
void VirtualKey_DrawAll();
// Forgets which keys were hit (a new pool).
void VirtualKey_Reset();

// Vexa_AddVirtualKey .. virtual_key_hide: the first rows of the platform family.
void Input_RegisterVirtualKeyFunctions();
