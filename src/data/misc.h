// The miscellaneous builtin family: performing events from code, reading and writing
// global and instance variables by name, debug messages and debug commands, the game
// speed and extension options, and (registered here, written elsewhere) the DLL-call,
// GIF, window, clipboard, alarm and date builtins. Also the direct entry points the
// game's translated event functions call instead of the builtins.
//
// Instances go straight to the runtime core. Event dispatch, the object table, the game
// clock, the options file, the debug flags and counts of other subsystems and the remote
// debugger are reached through the data layer's service table (data/data_services.h).
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

// ---- direct entry points of the game's translated functions -------------------------
// The parent's handler of the running event (nothing when the object has no parent).
void Event_Inherited(CInstance* self, CInstance* other);
void Event_PerformDirect(CInstance* self, CInstance* other, int32_t type, int32_t number);
// User event n: Other event 10 + n.
void Event_User(CInstance* self, CInstance* other, int32_t n);
// show_debug_message: the value's text on the output console, in pieces of 1023 bytes
// when it is longer than 1024.
void ShowDebugMessage(const RValue* value);

// The "debug_event" command (exact-length prefixes, first match acts).
void Debug_Event(const char* command);

// Binds the family's builtins; the date and alarm builtins come from data/date_time.h. The
// DLL, GIF, window handle, device and title and call-stack builtins are bound by their
// owners (ext/dll.cpp, draw/gif_recorder.cpp, shell/window_ops.cpp, vm/vm_disasm.cpp).
void InitMiscFunctions();
