#pragma once
// Writes one audio file from mono 16-bit PCM. Encoding runs on a thread of its own behind a
// bounded queue, so the producer (the synthesiser) and the encoder overlap and memory does
// not grow with the length of the recording. The audio goes to a hidden temporary file in
// the target folder and is renamed into place only by finish(): a failure or a crash never
// leaves a truncated file under the final name, nor touches a file already there.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zv {

class AudioFileWriter {
public:
    // Checks the name, folder, format and quality, creates the temporary file and starts the
    // encoding thread. Throws zv::Error naming the file and the reason.
    AudioFileWriter(const QString& finalPath, int format, int quality, int inputRate);
    ~AudioFileWriter();  // without finish(): stops the thread and removes the temporary file

    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Queues a copy of the samples; blocks while the queue is full. Throws the error the
    // encoding thread met, if any.
    void write(const int16_t* samples, size_t count);

    // Drains the queue, completes the file and renames it into place. Throws zv::Error.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zv
