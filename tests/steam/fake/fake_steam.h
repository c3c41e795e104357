// The test side of the fake Steam client library (tests/steam/fake_steam_api.cpp): how a
// test sets it up, feeds it messages and reads back the calls the runner made. The
// library is loaded by the runner from beside its executable; a test in the same process
// opens the same file and finds these entry points in it.
#pragma once
#include <cstdint>

extern "C" {
// Forgets every setting, call, message and stored file.
typedef void (*FakeSteam_ResetFn)();
// Settings by key (see the fake's source for the keys); also read at SteamAPI_InitSafe
// from FAKE_STEAM_CONFIG="key=value;key=value".
typedef void (*FakeSteam_SetFn)(const char* key, const char* value);
// The calls made so far, one line each ("SetAchievement ACH_WIN"); also appended to the
// file FAKE_STEAM_LOG names, when set.
typedef const char* (*FakeSteam_CallsFn)();
// Queues a callback message for the next SteamAPI_RunCallbacks.
typedef void (*FakeSteam_PostFn)(int32_t messageId, const void* message, int32_t size);
// Delivers the call results held back while "hold_results" is set at the next run.
typedef void (*FakeSteam_ReleaseResultsFn)();
// Marks the next delivered call result (of any kind) as an I/O failure.
typedef void (*FakeSteam_FailNextResultFn)();
}
