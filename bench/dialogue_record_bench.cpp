// Recording a dialogue-rich book to MP3 on all cores with the dialogue analysis on, against
// the same recording with it off (the anchor), in the same run: each round records both, in
// turn, and the medians of the rounds are compared. The goal: on at most 1.1 times off.
//   dialogue_record_bench                      300 KB, espeak-ng's "Русский", 3 rounds
//   dialogue_record_bench --kb N --rounds R    another length, another number of rounds
//   dialogue_record_bench --engine rhvoice     RHVoice's "Александр" (speech by "Анна")
//   dialogue_record_bench --pause MS           the pause at each change of role (default the
//                                              panel's 500; the pauses add audio to encode)
//   dialogue_record_bench --same-voice         speech in the author's voice
//   dialogue_record_bench --no-loudness        the engines' own loudness in both
#include "GeneratedBook.h"
#include "Measures.h"
#include "ParallelRecording.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace zv;

namespace {

int voiceNamed(TCTextToSpeech& speech, const QString& name) {
    for (int i = 0; i < speech.VoiceCount(); ++i)
        if (speech.GetVoiceNameAt(i) == name) return i;
    std::fprintf(stderr, "no voice %s\n", name.toUtf8().constData());
    std::exit(1);
}

double recordSeconds(TCTextToSpeech& speech, SpeechRequest request, const QString& path) {
    request.fileName = path;
    QElapsedTimer t;
    t.start();
    if (!speech.record(request)) {
        std::fprintf(stderr, "the recording was cut short\n");
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("ZV_SYNTH_WORKER"))
        qputenv("ZV_SYNTH_WORKER", ZV_SYNTH_WORKER_PATH);
    std::size_t kb = 300;
    int rounds = 3;
    bool rhvoice = false;
    int pause = 500;
    bool sameVoice = false;
    bool loudness = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--kb") == 0 && i + 1 < argc)
            kb = std::size_t(std::atol(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--engine") == 0 && i + 1 < argc)
            rhvoice = std::strcmp(argv[++i], "rhvoice") == 0;
        else if (std::strcmp(argv[i], "--pause") == 0 && i + 1 < argc)
            pause = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--same-voice") == 0)
            sameVoice = true;
        else if (std::strcmp(argv[i], "--no-loudness") == 0)
            loudness = false;
    }
    const std::string text = bench::makeDialogue(kb * 1024);

    TCTextToSpeech speech(nullptr);
    // Workers of each recording's own, on every processor, ended with it.
    speech.setRecordingWorkers(std::make_shared<RecordingWorkers>(std::chrono::milliseconds(0)));
    const int author = voiceNamed(speech, rhvoice ? QStringLiteral("Александр") : QStringLiteral("Русский"));
    const int other = voiceNamed(speech, rhvoice ? QStringLiteral("Анна") : QStringLiteral("Русский женский"));
    SpeechRequest request = speech.request(text);
    request.voice = author;
    request.format = AudioFormat::Mp3;
    request.quality = 4;  // 64 kbit/s, 22 kHz, mono
    request.pauses = {400, 1500, 800};
    request.loudness = loudness;
    SpeechRequest on = request;
    on.dialogue = {true, 0, 3, -2, pause, sameVoice ? -1 : other};

    QTemporaryDir dir;
    std::vector<double> offTimes, onTimes, ratios;
    for (int r = 0; r < rounds; ++r) {
        // Each round in turn starts with the other, so that neither always comes first.
        const bool onFirst = r % 2 == 1;
        double a = 0, b = 0;
        if (onFirst) b = recordSeconds(speech, on, dir.filePath(QStringLiteral("on.mp3")));
        a = recordSeconds(speech, request, dir.filePath(QStringLiteral("off.mp3")));
        if (!onFirst) b = recordSeconds(speech, on, dir.filePath(QStringLiteral("on.mp3")));
        offTimes.push_back(a);
        onTimes.push_back(b);
        ratios.push_back(b / a);
        std::printf("round %d: off %.2f s, on %.2f s, %.3f\n", r + 1, a, b, b / a);
        std::fflush(stdout);
    }
    const double ratio = bench::median(ratios);
    std::printf("%zu KB of dialogue to MP3 on %u processors (%s, speech in %s, role pause %d ms): "
                "off %.2f s, on %.2f s (medians of %d rounds); on / off %.3f, goal at most 1.1: %s\n",
                kb, std::thread::hardware_concurrency(), rhvoice ? "RHVoice" : "espeak-ng",
                sameVoice ? "the author's voice" : "another voice", pause,
                bench::median(offTimes), bench::median(onTimes), rounds, ratio,
                ratio <= 1.1 ? "met" : "NOT met");
    return 0;
}
