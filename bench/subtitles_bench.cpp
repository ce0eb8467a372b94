// What word-timed subtitles cost a recording: a Russian book recorded to MP3 at 64 kbit/s
// (entry 4) on all processors with the subtitles, against the same recording without them
// (the anchor), in the same run, the two alternating round by round.
//
// Two figures, each the median of the rounds:
//  - the subtitles' own work: the word timeline taken down from a mark for every word and
//    both files written and put on the disk, timed alone over the recording's text, as a
//    share of the anchor's time (the goal: 2 % at most);
//  - the recording with them against the one without, which also holds the machine's noise.
//   subtitles_bench                      a text of about 300 KB, 3 rounds
//   subtitles_bench --kb N --rounds R
#include "GeneratedBook.h"
#include "Measures.h"

#include "ParallelRecording.h"
#include "Subtitles.h"
#include "TextToSpeech.h"
#include "TimelineCapture.h"
#include "WordTimeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zv;

namespace {

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

double record(TCTextToSpeech& speech, const std::string& text, const QString& path,
              bool subtitles) {
    SpeechRequest request = speech.request(text);
    request.fileName = path;
    request.subtitles = subtitles;
    QElapsedTimer t;
    t.start();
    if (!speech.record(request)) std::exit(1);
    return seconds(t);
}

// The subtitles' work for the text on its own: a mark at every word (the engine gives at
// least as many), the timeline finished, both files written and renamed into place.
double subtitlesAlone(const std::string& text, const QString& audioPath) {
    QElapsedTimer t;
    t.start();
    TimelineCapture capture(text, 22050);
    std::int64_t sample = 0;
    for (const auto& [start, length] : timelineWords(text)) {
        capture.mark({WordMark::Word, sample, start, length});
        sample += 7000;
    }
    const WordTimeline timeline = capture.finish(sample + 22050);
    AudioTags tags;
    tags.title = tags.album = QStringLiteral("Книга");
    tags.artist = QStringLiteral("Голос");
    SubtitleFiles files(audioPath);
    files.write(timeline, tags);
    files.commit();
    return seconds(t);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("ZV_SYNTH_WORKER"))
        qputenv("ZV_SYNTH_WORKER", ZV_SYNTH_WORKER_PATH);
    std::size_t kb = 300;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--kb") == 0 && i + 1 < argc)
            kb = std::size_t(std::max(1, std::atoi(argv[++i])));
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    }
    const std::string text = bench::makeProse(kb * 1024);

    TCTextToSpeech speech(nullptr);
    // Every recording starts its workers anew, as the first fragment of a book does.
    speech.setRecordingWorkers(std::make_shared<RecordingWorkers>(std::chrono::milliseconds(0)));
    int voice = -1;
    for (int i = 0; i < speech.VoiceCount() && voice < 0; ++i)
        if (speech.GetVoiceNameAt(i) == QStringLiteral("Русский")) voice = i;
    if (voice < 0) {
        std::fprintf(stderr, "no espeak-ng Russian voice\n");
        return 1;
    }
    speech.setVoice(voice);
    speech.setFileFormat(1);
    speech.setQuality(4);  // 64 kbit/s, 22 kHz, mono

    QTemporaryDir dir;
    std::vector<double> without, with, alone, share, ratio;
    std::printf("%zu KB, %d processors, %d rounds\n", text.size() / 1024, availableProcessors(),
                rounds);
    for (int r = 0; r < rounds; ++r) {
        const double a = record(speech, text, dir.filePath("без.mp3"), false);
        const double b = record(speech, text, dir.filePath("с.mp3"), true);
        const double c = subtitlesAlone(text, dir.filePath("отдельно.mp3"));
        without.push_back(a);
        with.push_back(b);
        alone.push_back(c);
        share.push_back(c / a);
        ratio.push_back(b / a);
        std::printf("round %d: without %.2f s, with %.2f s, the subtitles alone %.3f s\n", r + 1,
                    a, b, c);
    }
    const double s = bench::median(share);
    std::printf("recording without subtitles (anchor): %.2f s\n", bench::median(without));
    std::printf("recording with subtitles:             %.2f s (%.3f of the anchor)\n",
                bench::median(with), bench::median(ratio));
    std::printf("the subtitles' own work:              %.3f s, %.2f %% of the anchor (goal 2 %%): %s\n",
                bench::median(alone), s * 100, s <= 0.02 ? "met" : "NOT met");
    return 0;
}
