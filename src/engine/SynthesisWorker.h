#pragma once
// The synthesis worker's own side: one engine per process, so that a recording can
// synthesise several pieces of a text at once (espeak-ng keeps global state). It answers
// requests on the socket that is its standard input and output (see WorkerProtocol.h).

namespace zv {

// The worker executable's main loop on the given descriptors; returns its exit code.
int runSynthesisWorker(int in, int out);

}  // namespace zv
