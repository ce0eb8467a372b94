#pragma once
// A small file system mounted over a folder for one test (root only): a full disk or a
// read-only folder for real. Unmounted when it goes.
#include "Programs.h"

#include <QString>
#include <QStringList>

namespace zv::test {

class TmpfsMount {
public:
    // options: "size=64k", "ro,size=64k", ...
    TmpfsMount(const QString& dir, const QString& options)
        : dir_(dir), ok_(run(QStringLiteral("mount"),
                             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                              options, QStringLiteral("tmpfs"), dir})) {}
    ~TmpfsMount() {
        if (ok_) run(QStringLiteral("umount"), {dir_});
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool ok() const { return ok_; }

private:
    static bool run(const QString& program, const QStringList& args) {
        return runProgram(program, args).exitCode == 0;
    }
    QString dir_;
    bool ok_;
};

}  // namespace zv::test
