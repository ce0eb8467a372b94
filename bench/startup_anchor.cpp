// The start-up benchmark's anchor as a program of its own: Qt Widgets and espeak-ng linked,
// RHVoice loaded at run time, nothing else; startup_bench starts it.
#include "StartupAnchor.h"

int main(int, char** argv) { return zv::bench::roundAnchor(1, argv); }
