// The profiler: while active, engine routines, code units and builtins open sections that
// nest into a call tree whose nodes add up calls and microseconds. Its own bookkeeping is
// measured and taken out of every time it records. One per process, main thread only.
//
// Call sites test g_Profiler.active (or use ProfileScope) before calling in, so an idle
// profiler costs one test per site. The text dump is written by the application shell
// (shell/profiler_dump.h) from the aggregated records below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Section kinds (the top 4 bits of a section id).
constexpr int32_t PROFILE_BUILTIN = 0;   // by builtin row
constexpr int32_t PROFILE_CODE = 1;      // by code index
constexpr int32_t PROFILE_ROUTINE = 6;   // by label (Profiler_Label)

// Engine routine labels.
enum ProfileLabel : int32_t {
  PROF_HANDLE_COLLISION = 0, PROF_COLLISION_INSTANCE, PROF_COMPUTE_BBOX, PROF_PRECISE_COLLISION,
  PROF_HANDLE_STEP, PROF_HANDLE_MOVEMENT, PROF_PHYSICS_UPDATE, PROF_UPDATE_ACTIVE_LISTS, PROF_HANDLE_ALARM,
  PROF_HANDLE_MOUSE, PROF_HANDLE_OTHER, PROF_PARTICLES_UPDATE, PROF_DRAW_ROOM, PROF_DRAW_THE_ROOM,
  PROF_GRAPHICS_FLUSH, PROF_SPRITE_DRAW, PROF_SPRITE_DRAW_SIMPLE, PROF_SOUND_TICK, PROF_PROCESS_MESSAGES,
  PROF_MAINLOOP_PROCESS, PROF_ROOM_SPEED_SYNC, PROF_DO_A_STEP, PROF_ROUND_TRIP, PROF_PROFILE_CODE,
  PROF_TICK_DEBUGGER, PROF_START_FRAME, PROF_END_FRAME,
  // The frame's networking stage: sockets polled and their events run.
  PROF_NETWORK_POLL,
  PROF_LABEL_COUNT
};
const char* Profiler_Label(int32_t index);  // null outside the table

// The profiler's one shared switch; the call tree itself is private to core/profiler.cpp.
struct ProfilerState {
  // Whether sections are being recorded: set when profiling starts, cleared when it stops
  // or pauses (core/profiler.cpp only, which mirrors it in g_CallWatch). Every call site
  // tests it before calling in.
  bool active = false;
};
extern ProfilerState g_Profiler;

// `dumpPath` is where the text dump goes ("" for none: the debugger fetches records);
// `interval` seconds between periodic dumps (0: only at shutdown). The sample stream is
// kept when asked (debugger mode of older games).
void Profiler_Init(const std::string& dumpPath, int32_t interval, bool sampleStream);
bool Profiler_Initialised();
bool Profiler_DumpFileMode();
const std::string& Profiler_DumpPath();
void Profiler_BeginFrame();
// Closes the frame's books; true when a periodic dump is due now.
bool Profiler_EndFrame();
void Profiler_BeginStep();
void Profiler_EndStep();
void Profiler_Push(int32_t kind, int32_t index);
void Profiler_Pop();
// The bookkeeping time of the previous frame, which the main loop takes out of its frame.
int64_t Profiler_OwnMicros();
void Profiler_SetEnabled(bool on);
void Profiler_SetPaused(bool on);
void Profiler_Reset();
void Profiler_Free();
// The debugger's record: frame count and totals, the nodes, the sample stream; then reset.
// A single s32 0 while a frame is open or before any frame was recorded.
void Profiler_WriteRecord(std::vector<uint8_t>& out);

struct ProfileTotals {
  int32_t frames = 0;
  uint64_t frameMicros = 0;
  uint64_t stepMicros = 0;
};
ProfileTotals Profiler_Totals();
// Every section of the tree merged by (kind, index), the longest first.
struct ProfileRecord {
  int32_t kind = 0;
  int32_t index = 0;
  uint64_t count = 0;
  uint64_t micros = 0;
};
std::vector<ProfileRecord> Profiler_Aggregate();

// Opens a section for the scope when the profiler is active.
struct ProfileScope {
  ProfileScope(int32_t kind, int32_t index) : on(g_Profiler.active) {
    if (on) Profiler_Push(kind, index);
  }
  explicit ProfileScope(ProfileLabel label) : ProfileScope(PROFILE_ROUTINE, label) {}
  ~ProfileScope() {
    if (on) Profiler_Pop();
  }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;
  bool on;
};
