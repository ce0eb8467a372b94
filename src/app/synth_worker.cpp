// The synthesis worker: one espeak-ng per process, so that recordings can synthesise
// several pieces of a text at once. Started by the speech component, never by hand.
#include "SynthesisWorker.h"

#include <unistd.h>

int main() {
    const int code = zv::runSynthesisWorker(0, 1);
    // espeak-ng's shutdown can hang; there is nothing left to release.
    ::_exit(code);
}
