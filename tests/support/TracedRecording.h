#pragma once
// A recording by the component in this process, with espeak-ng's phoneme trace: what the
// engine was given to say, and the word events. The test points ZV_SYNTH_WORKER at nothing
// first, so that the recording is made here, where the trace sees it.
#include "TextToSpeech.h"

#include <QObject>
#include <QString>
#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace zv::test {

struct Said {
    std::vector<std::pair<int, int>> words;
    std::string phonemes;
};

inline Said recordTraced(TCTextToSpeech& tts, const std::string& text, const QString& wav) {
    Said said;
    QObject guard;
    QObject::connect(&tts, &TCTextToSpeech::OnTTSWord, &guard, [&](int s, int n) {
        said.words.push_back({s, n});
    });
    FILE* trace = std::tmpfile();
    espeak_SetPhonemeTrace(espeakPHONEMES_SHOW, trace);
    tts.SpeakToFile(text, wav, 0);
    espeak_SetPhonemeTrace(0, nullptr);
    std::rewind(trace);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, trace)) > 0;)
        said.phonemes.append(buffer, n);
    std::fclose(trace);
    return said;
}

}  // namespace zv::test
