// Which thread is the main one: the thread that runs the frames and owns the window's
// messages. The message pump asks on every turn of the wait's spin, so the answer is a
// thread-local read and one relaxed load.
#pragma once

// Records the calling thread as the main thread.
void Run_SetMainThread();
bool Run_IsMainThread();
