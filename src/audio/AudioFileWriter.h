#pragma once
// Writes one audio file from mono 16-bit PCM. Encoding runs on a thread of its own behind a
// bounded queue, so the producer (the synthesiser) and the encoder overlap and memory does
// not grow with the length of the recording. The audio goes to a temporary file in the
// target's folder and replaces the target only by commit(): a failure or a crash never
// leaves a truncated file under the final name, nor touches a file already there.
#include "AudioFormats.h"
#include "AudioTags.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zv {

class AudioFileWriter {
public:
    // Checks the name, folder, format and quality, creates the temporary file and starts the
    // encoding thread. Throws zv::Error naming the file and the reason.
    AudioFileWriter(const QString& finalPath, AudioFormat format, int quality, int inputRate);
    ~AudioFileWriter();  // without finish(): stops the thread and removes the temporary file

    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Queues a copy of the samples; blocks while the queue is full. Throws the error the
    // encoding thread met, if any.
    void write(const int16_t* samples, size_t count);

    // From any thread: the file will not be completed. The encoding stops, and a write
    // waiting for room returns at once.
    void cancel();

    // Holds the encoding (pausing a recording): on return nothing more is written to the
    // file until hold(false).
    void hold(bool on);

    // The file's chapter marks, for a format that holds them (M4B); before complete().
    void setChapters(std::vector<ChapterMark> chapters);

    // Drains the queue, completes the file and puts it on the disk, still under its
    // temporary name. Throws zv::Error. Then commit() or the destructor decides its fate.
    void complete();
    // Replaces the target with the completed file, after beforeRename (see
    // AudioFileSink::commit) has had its say. Throws zv::Error.
    void commit(const std::function<void(const QString& openPath)>& beforeRename = {});
    // Changes the completed file before commit (see AudioFileSink::amend). Throws zv::Error.
    void amend(const std::function<void(const QString& openPath)>& change);
    // complete() and commit().
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zv
