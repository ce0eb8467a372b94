#pragma once
// The tests written against espeak-ng speak with its first Russian voice ("Русский"),
// wherever other engines' voices put it in the component's list.
#include "TextToSpeech.h"

#include <QString>

namespace zv::test {

inline int espeakRussian(TCTextToSpeech& tts) {
    for (int i = 0; i < tts.VoiceCount(); ++i)
        if (tts.GetVoiceNameAt(i) == QStringLiteral("Русский")) return i;
    return 0;
}

}  // namespace zv::test
