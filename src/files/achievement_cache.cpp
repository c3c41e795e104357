/*
 * Keeps a list of posts that is written back to the save area after an addition, a removal or a
 * refused post, and walks its front entry through a small state machine. Platform_FrameTick drives
 * both the pump and the pause flag. AchievementCache_PostAnswered does no more than record an
 * answer in the state; the next pump acts on it, so an answer never touches the list itself. The
 * queue of script calls is separate: it has its own state and its own lock, and
 * ScriptCallbacks_Run drains it in one pass.
 */
#include "files/achievement_cache.h"

#include <cstring>
#include <algorithm>
#include <list>
#include <vector>

#include "core/console.h"
#include "core/rvalue.h"
#include "core/threads.h"
#include "data/ds.h"
#include "files/loadsave.h"
#include "gamedata/script.h"

namespace {

constexpr const char* kPlayer = "player";
constexpr int kMaxEntries = 2048;
constexpr int kCoolDownFrames = 600;
// A name is cut here on load: no post names anything near it, and a corrupt file must not
// make the runner hold its whole size as one name.
constexpr size_t kMaxName = 4096;

// Idle goes to waiting when the front entry is picked, then to succeeded or failed with the
// answer. Success leads back to idle on the next pump; failure passes through the cool-down first.
enum PumpState { kIdle = 0, kWaiting = 1, kSucceeded = 2, kFailed = 3, kCoolingDown = 4 };

struct Cache {
  std::list<AchievementEntry> entries;
  bool changed = false;
  Mutex lock{"comsachievementcache"};
  PumpState state = kIdle;
  // Valid only while hasPosted is true. A list iterator survives additions and splices, so entries
  // may be appended while one is waiting.
  std::list<AchievementEntry>::iterator posted;
  bool hasPosted = false;
  int coolDown = 0;
  bool available = false;
  bool pausePending = false;
  bool paused = false;
};

Cache& C() {
  static Cache* cache = new Cache;  // lives to the end of the process: shutdown writes it
  return *cache;
}

struct Callbacks {
  int32_t queue = -1;
  Mutex lock{"comstwlcallbacks"};
};
Callbacks& CB() {
  static Callbacks* callbacks = new Callbacks;
  return *callbacks;
}

std::string FileName() { return std::string(kPlayer) + "achievementcache.dat"; }

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The iterator is dead after this call, so callers clear hasPosted around it.
void Remove(std::list<AchievementEntry>::iterator at) {
  C().entries.erase(at);
  C().changed = true;
  AchievementCache_Write();
}

}  // namespace

void AchievementCache_Load() {
  Cache& c = C();
  // A second load would append the saved records to the ones already held.
  if (!c.entries.empty()) return;
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadSaveFile(FileName().c_str(), bytes)) return;
  // Records are kind, name and its NUL, value. A record cut short ends the reading: what
  // came before it is kept, nothing is read past the file's bytes.
  size_t at = 0;
  // The checks below keep at within the file's size, so this unsigned subtraction can't wrap
  // round.
  while (bytes.size() - at >= 4) {
    const uint32_t kind = ReadU32(bytes.data() + at);
    const uint8_t* name = bytes.data() + at + 4;
    const void* nul = std::memchr(name, 0, bytes.size() - at - 4);
    if (!nul) break;
    const size_t n = static_cast<const uint8_t*>(nul) - name;
    if (n > kMaxName || bytes.size() - (at + 4 + n + 1) < 4) break;
    const uint32_t value = ReadU32(name + n + 1);
    AchievementCache_Add(kind, std::string(reinterpret_cast<const char*>(name), n).c_str(), value);
    // Kind 4, NUL 1 and value 4 make the 9: a record named "abc" takes 12 bytes.
    at += n + 9;
  }
}

void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value) {
  Cache& c = C();
  // With 2048 entries held an addition still goes in, making 2049; the one after it is dropped.
  if (int(c.entries.size()) > kMaxEntries) return;
  c.entries.push_back(AchievementEntry{kind, name ? name : "", value});
  c.changed = true;
  AchievementCache_Write();
}

void AchievementCache_Write() {
  Cache& c = C();
  std::vector<uint8_t> out;
  for (const AchievementEntry& e : c.entries) {
    PutU32(out, e.kind);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.push_back(0);
    PutU32(out, e.value);
  }
  LoadSave_WriteFile(FileName().c_str(), out.data(), int(out.size()));
  c.changed = false;
}

void AchievementCache_SaveAtShutdown() { AchievementCache_Write(); }

int AchievementCache_Count() { return int(C().entries.size()); }

const AchievementEntry* AchievementCache_At(int index) {
  if (index < 0 || index >= AchievementCache_Count()) return nullptr;
  auto it = C().entries.begin();
  std::advance(it, index);
  return &*it;
}

void AchievementCache_Reset() {
  Cache& c = C();
  // Clearing the list kills the posted iterator, so hasPosted has to fall with it. Availability
  // stays as it was.
  c.entries.clear();
  c.changed = false;
  c.state = kIdle;
  c.hasPosted = false;
  c.coolDown = 0;
  c.pausePending = c.paused = false;
}

void Achievements_SetAvailable(bool available) { C().available = available; }
bool Achievements_Available() { return C().available; }

void AchievementCache_PostAnswered(bool success) {
  MutexLock hold(C().lock);
  // An answer that comes outside the waiting state is ignored, so a second one can't overturn the
  // first.
  if (C().state == kWaiting) C().state = success ? kSucceeded : kFailed;
}

namespace {

// Takes one step per call, under the lock that AchievementCache_PostAnswered also takes.
void Pump() {
  Cache& c = C();
  if (!c.available || c.entries.empty()) return;
  MutexLock hold(c.lock);
  switch (c.state) {
    case kIdle:
      c.posted = c.entries.begin();
      c.hasPosted = true;
      c.state = kWaiting;
      // Kind 1 goes to the platform's achievement post, kinds 2 and 3 to its score post;
      // neither exists here. Any other kind can never be posted.
      if (c.posted->kind < 1 || c.posted->kind > 3) {
        c.hasPosted = false;
        Remove(c.posted);
        c.coolDown = kCoolDownFrames;
        c.state = kCoolingDown;
      }
      break;
    case kWaiting:
      break;
    case kSucceeded:
      if (c.hasPosted) Remove(c.posted);
      c.hasPosted = false;
      c.state = kIdle;
      break;
    case kFailed:
      // Splicing moves the node without copying it: A, B, C becomes B, C, A, so one refused post
      // doesn't hold up the others.
      if (c.hasPosted) c.entries.splice(c.entries.end(), c.entries, c.posted);
      AchievementCache_Write();
      c.hasPosted = false;
      c.coolDown = kCoolDownFrames;
      c.state = kCoolingDown;
      break;
    case kCoolingDown:
      // After 600 counting ticks the next one sets idle and the one after that picks an entry.
      // Ticks that leave Pump early don't count.
      if (c.coolDown > 0) --c.coolDown;
      else c.state = kIdle;
      break;
  }
}

}  // namespace

void Platform_FrameTick() {
  Pump();
  Cache& c = C();
  // A registered pause sets paused until the next tick, which clears it unless another pause was
  // registered meanwhile.
  if (c.pausePending) {
    DebugConsole->Output("Pause event has been registered for this frame\n");
    c.paused = true;
    c.pausePending = false;
  } else if (c.paused) {
    DebugConsole->Output("Pause event has been unregistered\n");
    c.paused = false;
  }
}

void Platform_RegisterPause() { C().pausePending = true; }
bool Platform_IsPaused() { return C().paused; }

void ScriptCallbacks_SetQueue(int32_t dsQueue) {
  MutexLock hold(CB().lock);
  CB().queue = dsQueue;
}

void ScriptCallbacks_Run() {
  Callbacks& cb = CB();
  MutexLock hold(cb.lock);
  // The size is read again each time round, so calls a script queues while it runs are performed
  // in this same pass.
  while (cb.queue >= 0 && DsQueue_Size(cb.queue) > 0) {
    RValue head;
    RValue_MakeUndefined(&head);
    DsQueue_Dequeue(cb.queue, &head);
    const uint32_t k = head.Kind();
    const bool real = k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
    const double index = real ? RValue_ToReal(&head) : -1;
    RValue_Free(&head);
    // Just the head has been taken so far: a bad head costs one element, and the search for a call
    // goes on with the next.
    if (!real || index < 0) continue;
    RValue count;
    RValue_MakeUndefined(&count);
    DsQueue_Dequeue(cb.queue, &count);
    const double wanted = RValue_ToReal(&count);
    RValue_Free(&count);
    // The count is trimmed to what the queue still holds: 5 wanted with 2 left gives 2. A negative
    // count or NaN gives 0.
    const int n = wanted > 0 ? int(std::min<double>(wanted, DsQueue_Size(cb.queue))) : 0;
    std::vector<RValue> values(static_cast<size_t>(n));
    for (RValue& v : values) {
      RValue_MakeUndefined(&v);
      DsQueue_Dequeue(cb.queue, &v);
    }
    ScriptArguments args{n, values.data()};
    RValue result;
    RValue_MakeUndefined(&result);
    Script_Perform(int(index), nullptr, nullptr, n, &result, &args);
    RValue_Free(&result);
    for (RValue& v : values) RValue_Free(&v);
  }
}
