// Time from the call of Speak to the first audio handed to the sound output, for a
// Russian paragraph of 2,000 characters, and from Stop (called at the first word) to the
// end of the call, when the output is silenced and the engine has let go. Needs a sound
// server (PULSE_SERVER or the desktop's own). Prints the first call of the process (which
// also starts the engine) and the median of the calls after it, for the default voice
// (entry 1), for espeak-ng's "Русский" and for RHVoice's "Александр" when it is installed.
// Goals: first sound within 100 ms with espeak-ng and 150 ms with RHVoice, the stop within
// 50 ms with both.
#include "AudioOutput.h"
#include "Cp1251.h"
#include "Error.h"
#include "SpeechEngine.h"
#include "Measures.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace zv;

namespace {

std::string paragraph() {
    const char* sentences[] = {
        "Над рекой медленно поднимался туман, и первые лучи солнца окрашивали его в розовый цвет. ",
        "Старый мельник вышел на крыльцо, посмотрел на небо и сказал, что день будет тёплым. ",
        "В деревне уже проснулись: где-то скрипели ворота, лаяли собаки, звенели вёдра у колодца. ",
        "Дети бежали к реке, перекликаясь звонкими голосами, а за ними не спеша шёл пастух. ",
    };
    std::string utf8;
    for (int i = 0; utf8.size() < 4000; ++i) utf8 += sentences[i % 4];
    std::string text = cp1251(utf8.c_str());
    text.resize(2000);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string text = paragraph();
    TCTextToSpeech tts(nullptr);
    // The first word means sound is playing; the rest of the paragraph is not needed.
    std::int64_t stopAt = 0;
    QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &tts, [&] {
        if (stopAt) return;
        stopAt = bench::nowNs();
        tts.Stop();
    });
    std::vector<int> voices = {1};
    for (const char* name : {"Русский", "Александр"})
        for (int i = 0; i < tts.VoiceCount(); ++i)
            if (tts.GetVoiceNameAt(i) == QString::fromUtf8(name) &&
                std::find(voices.begin(), voices.end(), i) == voices.end())
                voices.push_back(i);
    bool met = true;
    for (const int voice : voices) {
        tts.setVoice(voice);
        std::vector<double> ms, stops;
        try {
            for (int i = 0; i < 11; ++i) {
                stopAt = 0;
                const std::int64_t start = bench::nowNs();
                tts.Speak(text, 0);
                const std::int64_t end = bench::nowNs();
                const std::int64_t first = AudioOutput::firstAudioNsecs();
                ms.push_back(first > start ? double(first - start) / 1e6 : -1);
                stops.push_back(stopAt ? double(end - stopAt) / 1e6 : -1);
            }
        } catch (const Error& e) {
            std::printf("speech_first_audio: %s\n", e.message().toUtf8().constData());
            return 1;
        }
        const double cold = ms.front();
        std::vector<double> warm(ms.begin() + 1, ms.end());
        std::sort(warm.begin(), warm.end());
        std::vector<double> warmStops(stops.begin() + 1, stops.end());
        std::sort(warmStops.begin(), warmStops.end());
        const bool rhvoice = tts.VoiceInfoB().contains(QLatin1String("RHVoice"));
        const double goal = rhvoice ? 150 : 100;
        const double firstMedian = warm[warm.size() / 2];
        const double stopMedian = warmStops[warmStops.size() / 2];
        const bool ok = firstMedian >= 0 && firstMedian < goal && stopMedian >= 0 && stopMedian < 50;
        met = met && ok;
        std::printf("speech_first_audio, %s (%s): %zu characters, first sound: first call %.1f "
                    "ms, then median %.1f ms, worst %.1f ms (goal < %.0f ms); stop to the end: "
                    "median %.1f ms, worst %.1f ms (goal < 50 ms): %s\n",
                    tts.VoiceName().toUtf8().constData(), tts.VoiceInfoB().toUtf8().constData(),
                    text.size(), cold, firstMedian, warm.back(), goal, stopMedian,
                    warmStops.back(), ok ? "met" : "MISSED");
    }
    return met ? 0 : 1;
}
