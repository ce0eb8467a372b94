#pragma once
// A processor timeline of parallel recordings, for finding where their time goes: each
// thread of the recording (the workers' threads, the joining thread) tells which state it
// is in, and a sampler reads, every 100 ms, the processor time of this process, of each
// worker process with the children it speaks in, and of the whole machine. Off unless
// ZV_RECORDING_TIMELINE names a file; then each recording writes it anew when it ends
// ("%n" in the name: the recording's number in this process, from 1), as a chart of the
// states over time and a summary (lines that begin with "summary").
#include <sys/types.h>

namespace zv::pipeline::timeline {

enum class State {
    SetUp,    // starting a worker, an encoder: work before any audio
    Idle,     // nothing to do: no piece may be taken
    Worker,   // waiting for the worker process, which speaks
    First,    // waiting for the first answer of a piece (the worker's start on it included)
    Busy,     // the thread's own work: encoding, handing over
    Held,     // held back: too much audio waits for the file, or the recording is paused
    Joining,  // the joining thread writes into the file
    Waiting,  // the joining thread waits for the piece it is at
    Gone,     // the thread's part is over
};

// Whether timelines are written; cheap.
bool on();
// A recording begins and ends on the calling thread, its joining thread.
void begin();
void end();
// The calling thread is the named one (a worker's "slot 3", "join") and is now in this state.
void enter(const char* name, int index, State state);
// The calling thread, once named, is now in this state.
void enter(State state);
// The sampler reads this worker process (and the children it speaks in) until forgotten.
void watch(pid_t pid, int index);
void forget(pid_t pid);

}  // namespace zv::pipeline::timeline
