// Time from the call of Speak to the first audio handed to the sound output, for a
// Russian paragraph of 2,000 characters. Needs a sound server (PULSE_SERVER or the
// desktop's own). Prints the first call of the process (which also starts the engine)
// and the median of the calls after it, for the default voice (entry 1: RHVoice's when it
// is installed) and for espeak-ng's "Русский".
#include "AudioOutput.h"
#include "Cp1251.h"
#include "Error.h"
#include "SpeechEngine.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace zv;

namespace {

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
    QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &tts, [&] { tts.Stop(); });
    std::vector<int> voices = {1};
    for (int i = 0; i < tts.VoiceCount(); ++i)
        if (tts.GetVoiceNameAt(i) == QStringLiteral("Русский") && i != 1) voices.push_back(i);
    for (const int voice : voices) {
        tts.setVoice(voice);
        std::vector<double> ms;
        try {
            for (int i = 0; i < 11; ++i) {
                const std::int64_t start = nowNs();
                tts.Speak(text, 0);
                const std::int64_t first = AudioOutput::firstAudioNsecs();
                ms.push_back(first > start ? double(first - start) / 1e6 : -1);
            }
        } catch (const Error& e) {
            std::printf("speech_first_audio: %s\n", e.message().toUtf8().constData());
            return 1;
        }
        const double cold = ms.front();
        std::vector<double> warm(ms.begin() + 1, ms.end());
        std::sort(warm.begin(), warm.end());
        std::printf("speech_first_audio, %s (%s): %zu characters, first call %.1f ms, then "
                    "median %.1f ms, worst %.1f ms (goal < 100 ms)\n",
                    tts.VoiceName().toUtf8().constData(), tts.VoiceInfoB().toUtf8().constData(),
                    text.size(), cold, warm[warm.size() / 2], warm.back());
    }
    return 0;
}
