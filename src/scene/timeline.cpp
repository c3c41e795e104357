// Timelines: moments, the table, the TMLN reader and what the timeline stage reads.
#include "scene/timeline.h"

#include <string>

#include "core/scene_names.h"
#include "scene/event.h"
#include "gamedata/game_data.h"

// Keeps timelines in one global table of slots addressed by index, each timeline being an array of
// moments that hold a time and either an owned event or a script index. The chunk reader empties
// the table and refills it from the game file, the builtin functions add, edit and delete through
// it, and the timeline stage reads moments by position. The position searches take the moments to
// be in ascending time order; AddScript keeps that order, while Load stores them as the file lists
// them. A CTimeLine owns its events, so destroying one frees them through Clear.
CTimeLine::~CTimeLine() { Clear(); }

bool CTimeLine::Load(const DataImage& image, uint32_t at, uint32_t end) {
  Clear();
  uint32_t count = 0;
  // The word at +0 is the name reference, read by TimeLine_LoadChunk, and the moment count follows
  // at +4, hence the 8 bytes. Testing at > end first keeps the unsigned subtraction from wrapping.
  if (at > end || end - at < 8 || !image.U32(at + 4, &count)) return false;
  // A moment takes 8 bytes. Dividing the space left, rather than multiplying the count, cannot
  // overflow: with 40 bytes from at to end, at most (40 - 8) / 8 = 4 moments pass.
  if (count > (end - at - 8) / 8) return false;
  moments_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t time = 0;
    uint32_t action = 0;
    image.I32(at + 8 + 8 * i, &time);
    image.U32(at + 12 + 8 * i, &action);
    CEvent* ev = new CEvent();
    // The event is not in moments_ yet, so Clear would miss it and it has to be deleted here.
    // Moments read before the failure stay until the timeline is cleared or destroyed.
    if (!ev->Load(image, action)) {
      delete ev;
      return false;
    }
    moments_.push_back({time, ev, -1});
  }
  return true;
}

void CTimeLine::Clear() {
  for (Moment& m : moments_) delete m.event;
  moments_.clear();
}

// The 0 for a bad index is also a valid time, so a caller that must tell them apart checks against
// GetCount first.
int32_t CTimeLine::GetTime(int32_t i) const { return i >= 0 && i < GetCount() ? moments_[i].time : 0; }
CEvent* CTimeLine::GetEvent(int32_t i) const { return i >= 0 && i < GetCount() ? moments_[i].event : nullptr; }
int32_t CTimeLine::GetScript(int32_t i) const { return i >= 0 && i < GetCount() ? moments_[i].script : -1; }

// Gives the count, not -1, when every moment is earlier. With times 10, 20, 30: 15 and 20 both
// give 1, and 31 gives 3.
int32_t CTimeLine::FindFirstAtOrAfter(double x) const {
  const int32_t n = GetCount();
  if (n == 0) return 0;
  if (x > moments_[n - 1].time) return n;
  for (int32_t i = 0; i < n; ++i)
    if (moments_[i].time >= x) return i;
  return n;
}

// The mirror search, with -1 for nothing early enough. With times 10, 20, 30: 25 gives 1 and 9
// gives -1.
int32_t CTimeLine::FindLastAtOrBefore(double x) const {
  const int32_t n = GetCount();
  if (n == 0 || x < moments_[0].time) return -1;
  for (int32_t i = n - 1; i >= 0; --i)
    if (moments_[i].time <= x) return i;
  return -1;
}

int32_t CTimeLine::FindByTime(int32_t time) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (moments_[i].time == time) return i;
  return -1;
}

// A moment that already has this time is turned into a script moment in place, so adding never
// creates a second moment for one time.
void CTimeLine::AddScript(int32_t time, int32_t script) {
  const int32_t found = FindByTime(time);
  if (found >= 0) {
    Moment& m = moments_[found];
    delete m.event;
    // Without this, Clear would delete the same event again.
    m.event = nullptr;
    m.script = script;
    return;
  }
  // Stays 0 when no moment is earlier, which inserts at the front. Adding 20 to times 10, 30 stops
  // at the 10 and inserts at 1, keeping the order.
  int32_t at = 0;
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    if (moments_[i].time < time) {
      at = i + 1;
      break;
    }
  }
  moments_.insert(moments_.begin() + at, Moment{time, nullptr, script});
}

void CTimeLine::ClearMoment(int32_t time) {
  const int32_t i = FindFirstAtOrAfter(time);
  // The search may land on a later moment or on the count, so only an exact match is erased.
  if (i >= GetCount() || moments_[i].time != time) return;
  delete moments_[i].event;
  moments_.erase(moments_.begin() + i);
}

// ---- the table ----------------------------------------------------------------------------------------
namespace {

// A null timeline marks an index the file left empty. The slot does not free its pointer, so
// whoever removes a slot deletes the timeline first.
struct Slot {
  CTimeLine* timeline = nullptr;
  std::string name;
};
std::vector<Slot> g_timelines;

}  // namespace

CTimeLine* TimeLine_Find(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_timelines.size()) return nullptr;
  return g_timelines[index].timeline;
}

bool TimeLine_Exists(int32_t index) { return TimeLine_Find(index) != nullptr; }

int32_t TimeLine_FindByName(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < g_timelines.size(); ++i)
    if (g_timelines[i].timeline && g_timelines[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

// The pointer refers to the slot's own string, so it must not be kept across a change to the
// table.
const char* TimeLine_Name(int32_t index) {
  if (!TimeLine_Find(index)) return "<undefined>";
  return g_timelines[index].name.c_str();
}

int32_t TimeLine_Count() { return static_cast<int32_t>(g_timelines.size()); }

int32_t TimeLine_CountExisting() {
  int32_t n = 0;
  for (const Slot& s : g_timelines) n += s.timeline ? 1 : 0;
  return n;
}

int32_t TimeLine_Add() {
  const size_t index = g_timelines.size();
  g_timelines.push_back({new CTimeLine(), "__newtimeline" + std::to_string(index)});
  return static_cast<int32_t>(index);
}

bool TimeLine_Delete(int32_t index) {
  if (!TimeLine_Find(index)) return false;
  delete g_timelines[index].timeline;
  g_timelines.erase(g_timelines.begin() + index);
  return true;
}

// Moments need no preparation: their code units were bound when they were read.
bool TimeLine_Prepare() { return true; }

void TimeLines_Free() {
  for (Slot& s : g_timelines) delete s.timeline;
  // Swapping with an empty vector also gives up the slots' memory, which clear() need not do.
  std::vector<Slot>().swap(g_timelines);
}

bool TimeLine_LoadChunk(const DataImage& image, const Chunk& chunk) {
  TimeLines_Free();
  uint32_t count = 0;
  if (!chunk.U32(image, 0, &count)) return Chunk_Damaged(chunk, "no timeline count");
  // The count takes 4 bytes and each offset 4 more, so a chunk of 20 bytes has room for (20 - 4) /
  // 4 = 4 timelines.
  if (count > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "timeline count runs past the chunk");
  g_timelines.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    chunk.U32(image, 4 + 4 * i, &at);
    // A zero offset leaves its slot empty, so the timelines after it keep their index.
    if (at == 0) continue;
    uint32_t nameRef = 0;
    const char* name = nullptr;
    CTimeLine* t = new CTimeLine();
    // The order matters: the record must start inside the chunk before its name and its moments
    // are read.
    if (at < chunk.offset || at >= chunk.End() || !image.U32(at, &nameRef) || !image.String(nameRef, &name) ||
        !t->Load(image, at, chunk.End())) {
      // This timeline is not in the table yet, so TimeLines_Free would not reach it. One bad
      // record drops the whole table.
      delete t;
      TimeLines_Free();
      return Chunk_Damaged(chunk, "timeline record outside the chunk or cut short");
    }
    g_timelines[i] = {t, name ? name : ""};
  }
  return true;
}

void TimeLines_RegisterChunkLoader() {
  ChunkLoader_Register(ChunkTag("TMLN"), TimeLine_LoadChunk);
  // Both hooks may run in turn, since freeing an empty table does nothing.
  GameData_AddResetHook(TimeLines_Free);
  GameData_AddReleaseHook(TimeLines_Free);
  // An error in a timeline moment names the timeline.
  SceneNames names = g_SceneNames;
  // The current set of names is copied and only this entry replaced, so the entries of other
  // resource kinds survive.
  names.timelineName = [](int32_t index) -> const char* {
    return TimeLine_Exists(index) ? TimeLine_Name(index) : nullptr;
  };
  SceneNames_Set(names);
}

// ---- what the timeline stage reads ------------------------------------------------------------------------
int32_t Timeline_MomentCount(int32_t timeline) {
  // -1 tells a missing timeline from an empty one, which gives 0.
  const CTimeLine* t = TimeLine_Find(timeline);
  return t ? t->GetCount() : -1;
}

float Timeline_MomentTime(int32_t timeline, int32_t moment) {
  const CTimeLine* t = TimeLine_Find(timeline);
  return t ? static_cast<float>(t->GetTime(moment)) : 0.0f;
}

bool Timeline_MomentHandler(int32_t timeline, int32_t moment, CEvent** event, int32_t* script) {
  *event = nullptr;
  *script = -1;
  const CTimeLine* t = TimeLine_Find(timeline);
  if (!t || moment < 0 || moment >= t->GetCount()) return false;
  *event = t->GetEvent(moment);
  *script = t->GetScript(moment);
  // A script moment with a negative script index counts as having nothing to run.
  return *event || *script >= 0;
}
