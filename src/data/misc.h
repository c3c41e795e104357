// The miscellaneous builtin family: performing events from code, reading and writing
// global and instance variables by name, debug messages and debug commands, the game
// speed and extension options, and (registered here, written elsewhere) the DLL-call,
// GIF, window, clipboard, alarm and date builtins. Also the direct entry points the
// game's translated event functions call instead of the builtins.
//
// Events go straight to the runner's dispatch and instances to the runtime core. The game
// clock, the options file, the debug flags and counts of other subsystems and the remote
// debugger plug in through MiscServices, installed at start-up; a service left null
// gives the least behaviour noted beside it.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

// Counts printed by the "ResourceCounts" debug command that live outside the data
// structures (whose own counts are read directly).
enum class MiscResource : int32_t {
  MotionGrids,
  Sprites,
  Surfaces,
  Paths,
  Buffers,
  Fonts,
  Rooms,
  Timelines,
  AudioEmitters,
  ParticleSystems,
  ParticleTypes,
  ParticleEmitters,
};

struct MiscServices {
  // ---- game clock (runner) ----
  double (*gameClockTarget)() = nullptr;   // the target frames per second; null: 0
  double (*gameClockGetFPS)() = nullptr;   // null: the target
  void (*gameClockSetFPS)(double fps) = nullptr;
  // ---- the options file "options.ini" (runner and ini reader) ----
  bool (*optionsHasSection)(const char* section) = nullptr;  // null: no options file
  // The key's text or `fallback`; null when the ini reader gives no text.
  const char* (*optionsReadString)(const char* section, const char* key, const char* fallback) = nullptr;
  // ---- debug switches of other subsystems ----
  void (*setVMTrace)(bool on) = nullptr;
  void (*setVMIgnoreBadRefs)(bool on) = nullptr;
  void (*setGCMultithread)(bool on) = nullptr;
  void (*setBreakOnError)() = nullptr;
  void (*setDebugOverlay)(bool on) = nullptr;  // bit 2 of the debug-overlay flags word
  int32_t (*resourceCount)(MiscResource which) = nullptr;  // null: 0
  // ---- the remote debugger ----
  bool (*debuggerWantsMessages)() = nullptr;  // newer data format with debug byte 0; null: no
  void (*debuggerQueueMessage)(int32_t kind, const char* text) = nullptr;
};
void Misc_SetServices(const MiscServices& services);
const MiscServices& Misc_GetServices();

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

// Registers the 102 builtins of the family in their fixed order; the date and alarm
// builtins come from data/date_time.h, the rows of subsystems still to come from
// stand-ins each of them replaces with Function_Replace.
void InitMiscFunctions();
