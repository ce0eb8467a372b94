#pragma once

namespace zv {
// The program entry: application object, title, main window, message loop.
int runApplication(int argc, char** argv);
} // namespace zv
