// Asynchronous buffer saves and loads and their groups. A request is recorded when game
// code asks; its file work runs on the main thread in the frame's async stage, which then
// delivers a map {"id", "status", "error"} with the Other event 72.
#pragma once
#include <cstdint>

constexpr int kAsyncSaveLoadEvent = 72;

// The async stage's step for these requests: processes and completes every pending
// request, oldest first. Main thread.
void AsyncSaveLoad_RunPending();

// Where completed requests go: by default the runner's async event queue (the event is
// performed in the same async stage); without the runner the map is logged and destroyed.
// Tests install their own.
typedef void (*AsyncEventSink)(int eventNumber, int32_t map);
void AsyncSaveLoad_SetEventSink(AsyncEventSink sink);

// Tests and game restart: drops pending requests, lists, the open group and the options.
void AsyncSaveLoad_Reset();

// The ids of save and load requests: their own counter (the event tells them apart from
// HTTP requests, whose ids come from the runner's queue).
int32_t AsyncRequest_NextId();

// buffer_save_async, buffer_load_async and the three group builtins, in that order.
void InitBufferGroupFunctions();
