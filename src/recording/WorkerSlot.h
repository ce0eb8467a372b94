#pragma once
// One worker process of a parallel recording and the thread that serves it: takes pieces
// from the schedule, sends the worker their text, reads what it says, and encodes it (MP3,
// M4B) or hands the samples on to the file's one encoder (the other formats).
#include "AudioFormats.h"

#include <QString>

namespace zv {

class SynthesisProcess;

namespace pipeline {

class PieceSchedule;

// What a pipeline's workers are made for: a recording takes a kept pipeline only when all
// of this is the same, the number of workers aside (a kept pipeline keeps its own).
struct Setup {
    QString program;
    AudioFormat format = AudioFormat::Wav;
    int quality = 0;
    int inputRate = 0;
    int workers = 0;
    int voice = 0;
    QString dictionary;
    // A pipeline with fewer workers than asked for would make the recording slower.
    bool serves(const Setup& o) const {
        return program == o.program && format == o.format && quality == o.quality &&
               inputRate == o.inputRate && voice == o.voice && dictionary == o.dictionary &&
               workers >= o.workers;
    }
};

// A request sent while the worker still speaks waits in the socket: far below its buffer.
inline constexpr std::size_t kAheadRequestLimit = std::size_t(32) << 10;

// The processor time of the calling thread, in seconds.
double threadCpuSeconds();

// Serves the worker until the schedule has nothing more for it or is over, on the calling
// thread. Nothing leaves it: an error ends the recording through the schedule. Gives the
// processor time the thread used. index: the worker's number in its pipeline.
double serveWorker(PieceSchedule& schedule, SynthesisProcess& process, const Setup& setup,
                   const QualityInfo& quality, int index);

}  // namespace pipeline
}  // namespace zv
