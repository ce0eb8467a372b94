#pragma once
// Work that would stall the window, done on a thread of its own while the calling thread's
// event loop goes on in a nested loop: timers fire, the window paints and takes input.
#include <functional>

namespace zv {

// Returns once the work has ended, rethrowing what it threw. The work must not touch
// the calling thread's objects: they may change meanwhile. When the application quits
// meanwhile (every event loop then ends), `onQuit` is called before the wait for the
// work, so that long work may be told to stop.
void runOffThread(const std::function<void()>& work, const std::function<void()>& onQuit = {});

}  // namespace zv
