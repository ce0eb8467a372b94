#include "Application.h"
#include "Form1.h"

int main(int argc, char** argv) {
    return zv::runApplication(argc, argv,
                              [](zv::TForm1& form) { zv::attachStressDictionary(form); });
}
