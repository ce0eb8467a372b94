// What bringing every voice to one loudness costs, each against the same work with the
// loudness off in the same run, for the default voice, espeak-ng's "Русский" and RHVoice's
// "Александр" when it is installed:
//  - reading aloud: the time from the call to the first audio handed to the sound output
//    (needs a sound server, PULSE_SERVER or the desktop's own), the median of 9 rounds each
//    with the cache of measurements warm, and the first call with it cold (the measurement
//    of the voice), against the first call with it off;
//  - synthesis: the engine's time for a paragraph, median of 5 rounds, with the gain and the
//    limiter on and off.
// Goal: with the cache warm, the first sound no later than with the loudness off, within the
// rounds' spread. The cache is a folder of its own, empty at the start: the user's stays.
#include "AudioOutput.h"
#include "Cp1251.h"
#include "EngineFamilies.h"
#include "Error.h"
#include "Measures.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zv;

namespace {

const char* kParagraph =
    "Над рекой медленно поднимался туман, и первые лучи солнца окрашивали его в розовый цвет. "
    "Старый мельник вышел на крыльцо, посмотрел на небо и сказал, что день будет тёплым. "
    "В деревне уже проснулись: где-то скрипели ворота, лаяли собаки, звенели вёдра у колодца. "
    "Дети бежали к реке, перекликаясь звонкими голосами, а за ними не спеша шёл пастух. ";

// Milliseconds from the call to its first sound; the call ends at its first word.
double firstSound(TCTextToSpeech& tts, int voice, bool loudness) {
    SpeechRequest r = tts.request(cp1251(kParagraph));
    r.voice = voice;
    r.loudness = loudness;
    const std::int64_t start = bench::nowNs();
    tts.readAloud(r);
    const std::int64_t first = AudioOutput::firstAudioNsecs();
    return first > start ? double(first - start) / 1e6 : -1;
}

struct NoSink : SynthesisSink {
    bool audio(const std::int16_t*, std::size_t count) override {
        samples += count;
        return true;
    }
    void mark(const WordMark&) override {}
    bool cancelled() const override { return false; }
    bool changedParams(EngineParams&) override { return false; }
    std::size_t samples = 0;
};

double synthesisMs(CombinedEngine& engine, int voice, bool loudness) {
    engine.setVoice(voice);
    const EngineRanges r = engine.rangesOf(voice);
    engine.setParams({r.rate.normal, r.volume.normal, r.pitch.normal});
    engine.setLoudness(loudness);
    NoSink sink;
    QElapsedTimer t;
    t.start();
    engine.synthesize(kParagraph, sink);
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    std::vector<int> voices = {1};
    bool met = true;
    {
        TCTextToSpeech tts(nullptr);
        QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &tts, [&] { tts.Stop(); });
        for (const char* name : {"Русский", "Александр"})
            for (int i = 0; i < tts.VoiceCount(); ++i)
                if (tts.GetVoiceNameAt(i) == QString::fromUtf8(name) &&
                    std::find(voices.begin(), voices.end(), i) == voices.end())
                    voices.push_back(i);
        try {
            for (const int voice : voices) {
                tts.setVoice(voice);
                // The voice loaded first, so that the cold call pays for the measurement alone.
                const double offFirst = firstSound(tts, voice, false);
                const double onCold = firstSound(tts, voice, true);
                std::vector<double> on, off;
                for (int i = 0; i < 9; ++i) {
                    off.push_back(firstSound(tts, voice, false));
                    on.push_back(firstSound(tts, voice, true));
                }
                const double onMedian = bench::median(on), offMedian = bench::median(off);
                std::sort(off.begin(), off.end());
                const double spread = off[off.size() * 3 / 4] - off[off.size() / 4];
                const bool ok = onMedian >= 0 && onMedian <= offMedian + std::max(spread, 2.0);
                met = met && ok;
                std::printf(
                    "loudness, %s: first sound with the cache warm median %.1f ms, off %.1f "
                    "ms (spread %.1f ms): %s; the first use, measuring the voice, %.1f ms "
                    "(the first call off %.1f ms)\n",
                    tts.GetVoiceNameAt(voice).toUtf8().constData(), onMedian, offMedian, spread,
                    ok ? "met" : "MISSED", onCold, offFirst);
            }
        } catch (const Error& e) {
            std::printf("loudness: %s\n", e.message().toUtf8().constData());
            return 1;
        }
    }  // the component's engine ends: espeak-ng is one for the process

    // The engine alone, in this process: synthesis with the gain and the limiter, and without.
    CombinedEngine engine;
    engine.connect();
    for (const int voice : voices) {
        synthesisMs(engine, voice, true);  // measured and warmed up
        std::vector<double> on, off;
        for (int i = 0; i < 5; ++i) {
            off.push_back(synthesisMs(engine, voice, false));
            on.push_back(synthesisMs(engine, voice, true));
        }
        std::printf("loudness, %s: synthesis of %zu bytes, median %.1f ms with the limiter, %.1f "
                    "ms without (%+.1f%%)\n",
                    engine.voices()[size_t(voice)].name.toUtf8().constData(),
                    std::string(kParagraph).size(), bench::median(on), bench::median(off),
                    100 * (bench::median(on) / bench::median(off) - 1));
    }
    // espeak-ng's shutdown can hang; there is nothing left to release.
    std::fflush(stdout);
    ::_exit(met ? 0 : 1);
}
