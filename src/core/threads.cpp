#include "core/threads.h"

#include <chrono>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/os.h"

Mutex::Mutex(const char* name) { Init(name); }

Mutex::~Mutex() { delete cs; }

void Mutex::Init(const char*) {
  // The name documents the lock at its definition; it is not kept.
  if (!cs) cs = new std::recursive_mutex();
}

bool Mutex::Lock() {
  cs->lock();
  return true;
}

int Mutex::Unlock() {
  cs->unlock();
  return 0;
}

Thread::Thread() : termMutex(new Mutex("TermMutex")) {}

Thread::~Thread() {
  if (handle) {
    if (handle->joinable()) handle->join();
    delete handle;
  }
  delete termMutex;
}

bool Thread::Start(Function fn, void* d, const char* name, int priority) {
  // A thread object may run its function again once the last run has been joined.
  if (handle) {
    if (handle->joinable()) handle->join();
    delete handle;
    handle = nullptr;
  }
  stopRequested = false;
  data = d;
  function = fn;
  running = true;
  std::string threadName = name ? name : "";
  try {
    handle = new std::thread([this, threadName, priority] {
      if (!threadName.empty()) os::SetCurrentThreadName(threadName);
      if (priority >= 0 && priority <= 2) os::SetCurrentThreadPriority(priority);
      function(this);
      running = false;
    });
  } catch (const std::system_error& e) {
    lastError = e.code().value();
    running = false;
    return false;
  }
  return true;
}

void Thread::Join() {
  if (handle && handle->joinable()) handle->join();
}

void Thread::Stop() {
  termMutex->Lock();
  stopRequested = true;
  termMutex->Unlock();
  Join();
}

// Worker threads always sleep on the real clock; only the frame loop follows a test clock.
void Thread_Sleep(int64_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
