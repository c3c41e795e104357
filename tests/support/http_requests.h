// Brings the HTTP requests a test started to their end without a frame loop: waits for
// their threads, reaps them (a reaped thread lets a waiting request start) and walks the
// async list once, handing each event number to `perform` (nothing when null) with its map
// as AsyncEvent_CurrentMap.
#pragma once
#include <chrono>
#include <thread>

#include "files/async_queue.h"
#include "files/http.h"

namespace testsupport {

inline void FinishHttpRequests(void (*perform)(int32_t) = nullptr, int timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    LoadSave_PollHttpThreads();
    if (LoadSave_HttpThreadCount() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
  Async_ProcessRecords(perform ? perform : [](int32_t) {});
}

}  // namespace testsupport
