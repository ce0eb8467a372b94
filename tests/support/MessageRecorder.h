#pragma once
// What the text sources told the user, recorded instead of shown.
#include "TextFile.h"

#include <QStringList>

namespace zv::test {

struct MessageRecorder {
    QStringList errors;  // error boxes
    QStringList plains;  // plain boxes
    UserMessages messages() {
        return {[this](const QString& t) { errors << t; },
                [this](const QString& t) { plains << t; }};
    }
};

}  // namespace zv::test
