#include "Application.h"
#include "CommandLineMain.h"
#include "Form1.h"
#include "SpokenTextOfBook.h"

int main(int argc, char** argv) {
    // The options that need no display run without a window.
    zv::CommandLineHooks hooks;
    hooks.spokenText = zv::printSpokenText;
    if (const std::optional<int> status = zv::runCommandLine(argc, argv, hooks)) return *status;
    return zv::runApplication(argc, argv,
                              [](zv::TForm1& form) { zv::attachStressDictionary(form); });
}
