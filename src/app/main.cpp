#include "Application.h"
#include "CommandLineMain.h"
#include "Form1.h"

int main(int argc, char** argv) {
    // The options that need no display run without a window.
    if (const std::optional<int> status = zv::runCommandLine(argc, argv)) return *status;
    return zv::runApplication(argc, argv,
                              [](zv::TForm1& form) { zv::attachStressDictionary(form); });
}
