// The profiler's call tree: nodes in one array linked by index (node 0 the root), a stack of
// open sections, frame and step totals, and the optional per-frame sample stream.
#include "core/profiler.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/builtins.h"
#include "core/run_state.h"

ProfilerState g_Profiler;

namespace {

// Entries stand in the order of ProfileLabel, which indexes them directly: a label added to one
// must be added at the same place in the other.
const char* const kLabels[PROF_LABEL_COUNT] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame", "Network_Poll"};

// Links are indices into the node array, -1 for none, so they survive the array's reallocation.
// Times include the time spent in child sections.
struct Node {
  uint32_t id;
  uint64_t count;
  uint64_t time;
  int32_t firstChild;
  int32_t nextSibling;
  uint32_t frameTime;
};

// An open section. `start` is clock time less the overhead known at that moment, so it only
// compares with times corrected the same way.
struct Frame {
  int32_t kind, index, node;
  uint64_t start;
};

struct Profiler {
  bool initialised = false, enabled = false, paused = false, frameOpen = false, sampling = false, dumpMode = false;
  uint64_t overhead = 0, published = 0;
  std::vector<Frame> stack;
  std::vector<Node> nodes;
  std::string dumpPath;
  int32_t interval = 0;
  uint64_t lastDump = 0;
  int32_t frames = 0;
  uint64_t frameStart = 0, totalFrame = 0, startSpan = 0;
  uint64_t stepStart = 0, totalStep = 0, lastStep = 0;
  int32_t current = 0;
  std::vector<int32_t> samples;
};
Profiler g_p;

uint64_t Now() { return uint64_t(Timing_Time()); }

// The one writer of g_Profiler.active, which keeps the byte bytecode calls test beside it.
void SetActive(bool on) {
  // The quick forms of builtins skip the profiler's count: their call sites find their
  // stamps again (Function_QuickStamp) whenever recording starts or stops.
  if (g_Profiler.active != on) Function_RowsChanged();
  g_Profiler.active = on;
  CallWatch_Set(kCallWatchProfiler, on);
}

// Packs kind into the top 4 bits and index into the low 28: kind 6, index 21 gives 0x60000015.
uint32_t IdOf(int32_t kind, int32_t index) { return uint32_t(kind) << 28 | (uint32_t(index) & 0x0FFFFFFFu); }

// The root must be node 0, because an empty stack makes 0 the current node. Its id equals that of
// builtin row 0, but child searches never visit the root.
void AddRoot() {
  g_p.nodes.clear();
  g_p.nodes.push_back(Node{0, 0, 0, -1, -1, 0});
  g_p.current = 0;
}

// Searches only the children of the current node, so one section reached from two parents gets two
// nodes. A new child goes after the last sibling, which keeps first-seen order.
int32_t FindOrAddChild(int32_t kind, int32_t index) {
  const uint32_t id = IdOf(kind, index);
  int32_t last = -1;
  for (int32_t n = g_p.nodes[size_t(g_p.current)].firstChild; n >= 0; n = g_p.nodes[size_t(n)].nextSibling) {
    if (g_p.nodes[size_t(n)].id == id) return n;
    last = n;
  }
  const int32_t added = int32_t(g_p.nodes.size());
  // This may move the array, so nodes are reached by index before and after it, not through a kept
  // reference.
  g_p.nodes.push_back(Node{id, 0, 0, -1, -1, 0});
  if (last < 0) g_p.nodes[size_t(g_p.current)].firstChild = added;
  else g_p.nodes[size_t(last)].nextSibling = added;
  return added;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  std::memcpy(out.data() + at, &v, 4);
}
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(out, v);
}

}  // namespace

const char* Profiler_Label(int32_t index) {
  return index >= 0 && index < PROF_LABEL_COUNT ? kLabels[index] : nullptr;
}

void Profiler_Init(const std::string& dumpPath, int32_t interval, bool sampleStream) {
  g_p = Profiler{};
  g_p.initialised = true;
  g_p.dumpMode = !dumpPath.empty();
  g_p.sampling = sampleStream;
  g_p.interval = interval;
  g_p.dumpPath = dumpPath;
  g_p.stack.reserve(10);
  g_p.nodes.reserve(128);
  AddRoot();
  if (g_p.sampling) g_p.samples.reserve(32768);
  // With a dump path recording begins at the next Profiler_BeginFrame; without one it waits for
  // Profiler_SetEnabled.
  g_p.enabled = g_p.dumpMode;
  SetActive(false);
}

bool Profiler_Initialised() { return g_p.initialised; }
bool Profiler_DumpFileMode() { return g_p.initialised && g_p.dumpMode; }
const std::string& Profiler_DumpPath() { return g_p.dumpPath; }

void Profiler_BeginFrame() {
  if (!g_p.initialised || !g_p.enabled || g_p.paused) {
    SetActive(false);
    // Zero marks a break, so the next recorded frame does not add the idle gap to startSpan.
    g_p.frameStart = 0;
    return;
  }
  SetActive(true);
  g_p.frameOpen = true;
  // The finished frame's overhead is published before the counter restarts, which is what
  // Profiler_OwnMicros reports.
  g_p.published = g_p.overhead;
  g_p.overhead = 0;
  g_p.stack.clear();
  g_p.current = 0;
  const uint64_t now = Now();
  // Adds the time from one frame start to the next, overhead included, unlike totalFrame.
  if (g_p.frameStart != 0) g_p.startSpan += now - g_p.frameStart;
  g_p.frameStart = now;
}

// A frame that was switched off or paused midway is not counted, since the active flag is already
// down here.
bool Profiler_EndFrame() {
  g_p.frameOpen = false;
  if (!g_Profiler.active) return false;
  ++g_p.frames;
  const uint64_t now = Now();
  const uint64_t frameTime = now - g_p.overhead - g_p.frameStart;
  g_p.totalFrame += frameTime;
  if (g_p.sampling) {
    g_p.samples.push_back(int32_t(frameTime));
    g_p.samples.push_back(int32_t(g_p.lastStep));
    g_p.samples.push_back(int32_t(g_p.nodes.size()));
    if (g_p.nodes.size() > 1)
      for (Node& n : g_p.nodes) {
        g_p.samples.push_back(int32_t((n.id >> 28) * 100000 + (n.id & 0x0FFFFFFFu)));
        g_p.samples.push_back(int32_t(n.frameTime));
        // Two 16-bit links share a word, next sibling in the upper half; a missing link (-1)
        // becomes 0xFFFF.
        g_p.samples.push_back(int32_t((uint32_t(n.nextSibling) & 0xFFFF) << 16 | (uint32_t(n.firstChild) & 0xFFFF)));
        n.frameTime = 0;
      }
  }
  if (!g_p.dumpMode || g_p.interval <= 0) return false;
  // The first recorded frame only starts the interval. With an interval of 5, a dump falls due
  // once more than 5,000,000 microseconds have passed.
  if (g_p.lastDump == 0) g_p.lastDump = now;
  if (now - g_p.lastDump > uint64_t(g_p.interval) * 1000000u) {
    g_p.lastDump = now;
    return true;
  }
  return false;
}

// Measures its own search and bookkeeping as overhead. The start is filled in last, once that
// overhead is known, so the section does not pay for its own opening.
void Profiler_Push(int32_t kind, int32_t index) {
  if (!g_p.initialised) return;
  const uint64_t t0 = Now();
  const int32_t node = FindOrAddChild(kind, index);
  g_p.current = node;
  g_p.stack.push_back(Frame{kind, index, node, 0});
  const uint64_t t1 = Now();
  g_p.overhead += t1 - t0;
  g_p.stack.back().start = t1 - g_p.overhead;
}

void Profiler_Pop() {
  if (g_p.stack.empty()) return;
  // Overhead added by nested pushes since the start drops out here. Opened with overhead 2 at
  // clock 102, start is 100; if nested pushes add 3, a pop at clock 205 gives 205 - 5 - 100 = 100.
  const uint32_t elapsed = uint32_t((Now() - g_p.overhead) - g_p.stack.back().start);
  Node& n = g_p.nodes[size_t(g_p.stack.back().node)];
  g_p.stack.pop_back();
  n.count += 1;
  n.time += elapsed;
  n.frameTime += elapsed;
  // Later sections attach to the parent again, or to the root when nothing is open.
  g_p.current = g_p.stack.empty() ? 0 : g_p.stack.back().node;
}

void Profiler_BeginStep() {
  // Taken net of overhead, so the subtraction in Profiler_EndStep removes only what accumulated
  // during the step.
  g_p.stepStart = Now() - g_p.overhead;
  g_p.lastStep = 0;
  Profiler_Push(PROFILE_ROUTINE, PROF_DO_A_STEP);
}

void Profiler_EndStep() {
  Profiler_Pop();
  g_p.lastStep = Now() - g_p.overhead - g_p.stepStart;
  g_p.totalStep += g_p.lastStep;
}

int64_t Profiler_OwnMicros() { return int64_t(g_p.published); }

// Switching off acts at once, while switching on takes effect at the next Profiler_BeginFrame, so
// recording starts on a frame boundary. Pausing works the same way.
void Profiler_SetEnabled(bool on) {
  g_p.enabled = on;
  if (!on) SetActive(false);
}

void Profiler_SetPaused(bool on) {
  g_p.paused = on;
  if (on) SetActive(false);
}

// Clears the totals and the tree but leaves the settings, the dump timer and the collected samples
// alone.
void Profiler_Reset() {
  g_p.frames = 0;
  g_p.totalFrame = g_p.startSpan = g_p.totalStep = 0;
  g_p.stack.clear();
  AddRoot();
}

void Profiler_Free() {
  if (!g_p.initialised) return;
  g_p = Profiler{};
  SetActive(false);
}

void Profiler_WriteRecord(std::vector<uint8_t>& out) {
  if (g_p.frameOpen || g_p.frames == 0) {
    Put32(out, 0);
    return;
  }
  Put32(out, uint32_t(g_p.frames));
  // Totals are kept in microseconds and sent as milliseconds.
  PutF32(out, float(g_p.totalFrame) / 1000.0f);
  PutF32(out, float(g_p.totalStep) / 1000.0f);
  PutF32(out, float(g_p.startSpan) / 1000.0f);
  // A lone root is announced as count 1 with no node data after it; otherwise five words follow
  // for each node, root included.
  Put32(out, uint32_t(g_p.nodes.size()));
  if (g_p.nodes.size() > 1)
    for (const Node& n : g_p.nodes) {
      // The id is sent in decimal form: kind 6, index 21 becomes 600021.
      Put32(out, (n.id >> 28) * 100000 + (n.id & 0x0FFFFFFFu));
      Put32(out, uint32_t(n.count));
      Put32(out, uint32_t(n.time));
      Put32(out, uint32_t(n.firstChild));
      Put32(out, uint32_t(n.nextSibling));
    }
  if (g_p.sampling) {
    Put32(out, 1);
    for (int32_t v : g_p.samples) Put32(out, uint32_t(v));
    // Profiler_Reset does not touch the samples, so they are emptied here once sent.
    g_p.samples.clear();
  } else {
    Put32(out, 0);
  }
  Profiler_Reset();
}

ProfileTotals Profiler_Totals() { return {g_p.frames, g_p.totalFrame, g_p.totalStep}; }

// Adds up nodes with the same id across the tree, skipping the root. Times are inclusive, so a
// section nested in itself counts twice: an outer 100 holding an inner 40 gives 140.
std::vector<ProfileRecord> Profiler_Aggregate() {
  std::map<uint32_t, ProfileRecord> merged;
  for (size_t k = 1; k < g_p.nodes.size(); ++k) {
    const Node& n = g_p.nodes[k];
    ProfileRecord& r = merged[n.id];
    r.kind = int32_t(n.id >> 28);
    r.index = int32_t(n.id & 0x0FFFFFFFu);
    r.count += n.count;
    r.micros += n.time;
  }
  std::vector<ProfileRecord> out;
  out.reserve(merged.size());
  for (auto& [id, r] : merged) out.push_back(r);
  // The map yields ascending ids and the sort is stable, so equal times stay ordered by kind, then
  // index.
  std::stable_sort(out.begin(), out.end(), [](const ProfileRecord& a, const ProfileRecord& b) { return a.micros > b.micros; });
  return out;
}
