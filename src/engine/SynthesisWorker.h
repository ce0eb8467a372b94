#pragma once
// The synthesis worker's own side: one engine per process, so that a recording can
// synthesise several pieces of a text at once (espeak-ng keeps global state). It answers
// requests on the socket that is its standard input and output (see WorkerProtocol.h).

#include <sys/types.h>

namespace zv {

// The worker executable's main loop on the given descriptors; returns its exit code.
// `parent` is the id of the program that started it: a worker whose parent is another
// process (the program has gone) ends at once.
int runSynthesisWorker(int in, int out, pid_t parent);

}  // namespace zv
