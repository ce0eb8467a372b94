#pragma once
// Synthesis in a separate process. espeak-ng keeps global state, so each synthesis that runs
// beside another needs a process of its own: the worker executable (zvuchar-synth) runs the
// engine and answers requests on a socket that is its standard input and output.
//
// The conversation, in native byte order (both ends are on the same machine):
//   worker -> Hello {sample rate} once the engine is loaded, or Failure {message}
//   parent -> Request {voice, rate, volume, pitch, ...} + dictionary path + UTF-8 text
//   worker -> Mark {...} and Audio {samples} in the order the engine gives them, then Done,
//             or Failure {message} when the text could not be spoken
// The parent ends a worker by closing the socket or, to stop at once, by killing it.
#include "SpeechEngine.h"

#include <QString>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace zv {

namespace synthesis {

enum Type : std::uint32_t { Hello = 1, Request, Audio, Mark, Done, Failure };

struct Header {
    std::uint32_t type = 0;
    std::uint32_t size = 0;  // bytes of body that follow
};

struct RequestBody {
    std::int32_t voice = 0;
    std::int32_t endPause = 0;  // the text is followed by more: end it with a sentence's pause
    EngineParams params;
    std::uint32_t dictionaryBytes = 0;  // the stress dictionary's path (UTF-8) comes first
};

struct MarkBody {
    std::int32_t kind = 0;  // WordMark::Kind
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::int32_t reserved = 0;
    std::int64_t sample = 0;
};

}  // namespace synthesis

// The worker executable's main loop on the given descriptors; returns its exit code.
int runSynthesisWorker(int in, int out);

// The parent's end of one worker process.
class SynthesisProcess {
public:
    // Starts the program; throws zv::Error when it cannot be started.
    explicit SynthesisProcess(const QString& program);
    ~SynthesisProcess();  // kills the process if it is still running, and reaps it

    SynthesisProcess(const SynthesisProcess&) = delete;
    SynthesisProcess& operator=(const SynthesisProcess&) = delete;

    // Waits for the worker's greeting (once); returns its sample rate. Throws zv::Error.
    int waitReady();
    // True while the process runs (it has not exited or been killed).
    bool alive() const;
    // Sends one text to speak. Throws zv::Error when the worker is gone.
    void request(int voice, const EngineParams& params, bool endPause, const QString& dictionary,
                 const std::string& utf8);
    // Reads the next message; false when the worker has gone (end of stream).
    bool next(synthesis::Header& header, std::string& body);
    // Ends the process at once (safe from any thread while another one reads).
    void kill();

    // Memory of the running process, in KB, from /proc: its peak resident size, and what
    // of it is its own (not shared with other processes); 0 when gone.
    long peakKb() const;
    long privateKb() const;

    // Why the worker is gone, in words, after next() returned false.
    QString exitReason();

private:
    bool readAll(void* data, size_t size);
    pid_t pid_ = -1;
    int fd_ = -1;
    int rate_ = 0;  // from the greeting
};

// The worker program: $ZV_SYNTH_WORKER when set, else zvuchar-synth beside the running
// executable; empty when there is none to run.
QString synthesisWorkerProgram();

}  // namespace zv
