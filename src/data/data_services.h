// The data layer's service table (see core/service_table.h): what the builtins of this layer
// need from the layers above it (event dispatch, the object table, the game clock, the
// options file, the collector, the debug overlay, the remote debugger). The shell fills its rows at start-up
// (Shell_InstallServices); without it every row gives the answer noted beside it.
#pragma once
#include <cstdint>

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

struct DataServices {
  // ---- events and objects (runner) ----
  // The event being performed: its object index, type and number; -1, 0, 0 when none is.
  void (*currentEvent)(int32_t* object, int32_t* type, int32_t* number);
  void (*performEvent)(CInstance* self, CInstance* other, int32_t type, int32_t number);  // nothing
  // The event of object `object`'s own handler (nothing for an index naming no object).
  void (*performObjectEvent)(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number);
  int32_t (*objectParent)(int32_t object);  // the parent's index as stored; -1 without the object
  bool (*objectExists)(int32_t object);     // false
  // ---- game clock (runner) ----
  double (*gameClockTarget)();   // the target frames per second; 0
  double (*gameClockGetFPS)();   // the target
  void (*gameClockSetFPS)(double fps);
  // ---- the options file "options.ini" (runner) ----
  bool (*optionsHasSection)(const char* section);  // false: no options file
  // The key's text or `fallback`; null when there is no text.
  const char* (*optionsReadString)(const char* section, const char* key, const char* fallback);
  // ---- debug switches of other subsystems ----
  void (*setVMTrace)(bool on);
  void (*setVMIgnoreBadRefs)(bool on);
  void (*setGCMultithread)(bool on);
  void (*setBreakOnError)();
  void (*setDebugOverlay)(bool on);  // bit 2 of the debug-overlay flags word
  int32_t (*resourceCount)(MiscResource which);  // 0
  // ---- the remote debugger ----
  bool (*debuggerWantsMessages)();  // newer data format with debug byte 0; false
  void (*debuggerQueueMessage)(int32_t kind, const char* text);
  // A restart the debugger asked for is under way (the game-end code does not run); false.
  bool (*debuggerRestarting)();
  // A modal dialog opens (true) or closes (false): a connected debugger is served from
  // another thread meanwhile; nothing.
  void (*debuggerModal)(bool open);
};
const DataServices& DataServices_Default();
const DataServices& Data_GetServices();
void Data_SetServices(const DataServices& services);
