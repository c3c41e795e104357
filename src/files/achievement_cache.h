// The achievement cache: a persistent queue of achievement and score posts a platform
// service has not taken yet, kept in the save area as "player" + "achievementcache.dat";
// the pause event (os_is_paused); and the queue of script calls platform code hands to the
// main thread. On this platform achievements are never available, so the cache is only
// loaded, kept and written back.
#pragma once
#include <cstdint>
#include <string>

struct AchievementEntry {
  uint32_t kind;
  std::string name;
  uint32_t value;  // an integer or the bits of a float, as the poster chose
};

// Once, as the platform family registers: does nothing when the cache holds entries.
void AchievementCache_Load();
// Appends unless the cache already holds more than 2048 entries; writes the file.
void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value);
void AchievementCache_Write();
void AchievementCache_SaveAtShutdown();
int AchievementCache_Count();
const AchievementEntry* AchievementCache_At(int index);  // null outside 0..count-1
void AchievementCache_Reset();  // tests and game restart: forgets the entries, no write

// Whether a platform service takes posts (never on this platform).
void Achievements_SetAvailable(bool available);
bool Achievements_Available();

// The pump's answers from the platform service: the posted entry was taken or refused.
void AchievementCache_PostAnswered(bool success);

// Once a frame after the input start: the cache's pump and the pause event.
void Platform_FrameTick();
// Another program took the window's activation: os_is_paused answers 1 next frame.
void Platform_RegisterPause();
bool Platform_IsPaused();

// The script calls queued by platform code, first in the frame's async stage. A queued
// call is: script index (a real >= 0), argument count n, then n values.
void ScriptCallbacks_SetQueue(int32_t dsQueue);  // -1: none (the start)
void ScriptCallbacks_Run();
