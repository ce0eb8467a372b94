#pragma once
// One recording of a book at a time. A recording holds an advisory lock (flock) on a file
// beside the book's project, ".<project's name>.lock", for as long as it runs; a second recording
// of the same book, from the window or the command line, finds it taken and is refused.
// The system drops the lock when its process ends in any way, a kill included, so a lock
// is never left stale; the file itself is removed by the recording that held it.
#include <QString>
#include <memory>
#include <sys/types.h>

namespace zv {

class RecordingLock {
public:
    enum class Outcome {
        Taken,   // this process holds the lock now
        Busy,    // another recording holds it
        Failed,  // the lock file cannot be made or opened (error())
    };

    // Takes the lock of the project at `projectPath`. Taking it again in the process that
    // holds it gives a share of the same lock: it is released when the last share goes.
    static RecordingLock take(const QString& projectPath);

    Outcome outcome() const { return outcome_; }
    bool taken() const { return outcome_ == Outcome::Taken; }
    // Busy: the process id the holder wrote into the file, 0 when unknown.
    pid_t holder() const { return holder_; }
    // Failed: the errno value.
    int error() const { return error_; }
    const QString& path() const { return path_; }
    // Why a recording that did not take the lock is refused, in Russian or in English.
    QString refusal(bool russian) const;

    struct Held;  // the lock file open and locked, shared by the takers in the process

private:
    std::shared_ptr<Held> held_;
    Outcome outcome_ = Outcome::Failed;
    pid_t holder_ = 0;
    int error_ = 0;
    QString path_;
};

// ".NAME.lock" beside the project NAME.
QString recordingLockPath(const QString& projectPath);

}  // namespace zv
