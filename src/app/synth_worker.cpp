// The synthesis worker: one espeak-ng per process, so that recordings can synthesise
// several pieces of a text at once. Started by the speech component, never by hand: its
// argument is the id of the program that started it, then "en" when that program says its
// messages in English.
#include "MessageTranslation.h"
#include "SynthesisWorker.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    char* end = nullptr;
    errno = 0;
    const bool english = argc == 3 && std::strcmp(argv[2], "en") == 0;
    const long parent = argc == 2 || english ? std::strtol(argv[1], &end, 10) : 0;
    if (parent <= 0 || errno != 0 || !end || *end != '\0') {
        std::fputs("zvuchar-synth: started by zvuchar only (its argument is zvuchar's process id)\n",
                   stderr);
        ::_exit(2);
    }
    if (english) zv::useEnglishMessages();
    const int code = zv::runSynthesisWorker(0, 1, pid_t(parent));
    // espeak-ng's shutdown can hang; there is nothing left to release.
    ::_exit(code);
}
