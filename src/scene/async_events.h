// The frame's async stage: the completed records of the async request queue
// (files/async_queue.h, where any layer posts them) become Other events 60 to 75 on the
// main thread, with their result map as `async_load`.
#pragma once
#include <cstdint>

#include "files/async_queue.h"

// The frame's async stage (main thread).
void AsyncEvents();
// Performs Other event `number` (60-64, 66-75) on every instance whose object has it. The
// networking event (68) comes here straight from the networking stage, not through the queue.
void DispatchAsyncEvent(int32_t number);
