// Named locks and worker threads. A `Mutex` is re-entrant for its holder; a `Thread`
// runs one function and is stopped by its owner: lock the termination lock, set
// stopRequested, unlock, Join.
#pragma once
#include <atomic>
#include <cstdint>

namespace std { class recursive_mutex; class thread; }

class Mutex {
public:
  explicit Mutex(const char* name = nullptr);
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void Init(const char* name);  // for a Mutex placed in raw memory
  bool Lock();
  int Unlock();

private:
  std::recursive_mutex* cs = nullptr;
};

// Holds a Mutex for a scope.
class MutexLock {
public:
  explicit MutexLock(Mutex& m) : m_(m) { m_.Lock(); }
  ~MutexLock() { m_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
private:
  Mutex& m_;
};

class Thread {
public:
  typedef int32_t (*Function)(Thread*);
  Thread();
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // priority: 0 below normal, 1 normal, 2 time-critical; anything else leaves the default.
  // Starting again waits for the previous run to end first.
  bool Start(Function fn, void* data, const char* name, int priority);
  void Join();
  // The owner's stop sequence in one call: flag under the termination lock, then join.
  void Stop();

  std::thread* handle = nullptr;
  int32_t lastError = 0;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> running{false};
  void* data = nullptr;
  Function function = nullptr;
  Mutex* termMutex = nullptr;
};

void Thread_Sleep(int64_t milliseconds);
