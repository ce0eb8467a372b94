#pragma once
// Runs the program as a user would from a terminal without a display: DISPLAY and
// WAYLAND_DISPLAY unset. A copy of the program in a folder of its own reads its settings
// file there, never the build's.
#include "FileBytes.h"
#include "Programs.h"
#include "Prose.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QRegularExpression>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace zv::test {

inline const QStringList kNoDisplay = {QStringLiteral("DISPLAY"),
                                       QStringLiteral("WAYLAND_DISPLAY"),
                                       QStringLiteral("QT_QPA_PLATFORM")};

inline QString programPath() { return qEnvironmentVariable("ZV_PROGRAM"); }

inline ProcessResult runCli(const QString& program, const QStringList& args,
                            QStringList environment = {}) {
    environment += kNoDisplay;
    return runProgram(program, args, environment);
}

// The program copied into `dir`, with an optional settings file beside it.
inline QString programCopy(const QTemporaryDir& dir, const QByteArray& settings = {}) {
    const QString copy = dir.filePath(QStringLiteral("bin/zvuchar"));
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    if (!QFile::exists(copy) && !QFile::copy(programPath(), copy)) return {};
    if (!settings.isEmpty()) {
        QFile ini(dir.filePath(QStringLiteral("bin/zvuchar.INI")));
        if (!ini.open(QIODevice::WriteOnly)) return {};
        ini.write(settings);
    }
    return copy;
}

inline QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot,
                               QDir::Name);
}

// A recording in WAV fragments of 3000 characters by espeak-ng's Russian voice, one worker.
inline QStringList recordArgs(const QString& book) {
    return {QStringLiteral("--record"), book,           QStringLiteral("--voice"),
            QStringLiteral("Русский"),  QStringLiteral("--format"), QStringLiteral("WAV"),
            QStringLiteral("--quality"), QStringLiteral("0"),  QStringLiteral("--fragment"),
            QStringLiteral("3000"),     QStringLiteral("--jobs"),   QStringLiteral("1")};
}

// "Книга.txt" of that many paragraphs of prose in `dir`, made with its folders.
inline QString bookIn(const QString& dir, int paragraphs = 160) {
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/Книга.txt");
    writeBytes(path, prose(paragraphs));
    return path;
}

// A book of 160 paragraphs in the folder "b" of a temporary folder, a copy of the program
// beside it, and the file its recording's progress is to go to.
struct RecordedBook {
    QTemporaryDir dir;
    QString program = programCopy(dir);
    QString folder = dir.filePath(QStringLiteral("b"));
    QString book = bookIn(folder);
    QString progress = dir.filePath(QStringLiteral("progress.json"));
};

// Waits until the progress a recording writes into `file` shows its fragment `n` under way.
inline bool reachesFragment(const QString& file, int n, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    const QByteArray mark = "\"fragment\":" + QByteArray::number(n) + ',';
    while (t.elapsed() < ms) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(mark)) return true;
        QThread::msleep(5);
    }
    return false;
}

}  // namespace zv::test
