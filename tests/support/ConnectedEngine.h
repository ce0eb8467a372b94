#pragma once
// The program's voice list, connected once for the test process: espeak-ng keeps global
// state, so a process has one.
#include "EngineFamilies.h"

namespace zv::test {

inline CombinedEngine& connectedEngine() {
    static CombinedEngine e;
    static bool once = [] {
        e.connect();
        return true;
    }();
    (void)once;
    return e;
}

}  // namespace zv::test
