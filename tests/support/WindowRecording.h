#pragma once
// The recording settings of a main window as its voice and format controls would give
// them to the speech component.
#include "EspeakVoice.h"
#include "Form1.h"
#include "TextToSpeech.h"

#include <QComboBox>
#include <QLineEdit>

namespace zv::test {

// The format (index in ComboBoxFormat) and the quality entry.
inline void chooseFormat(TForm1& f, int format, int quality) {
    f.ComboBoxFormat->setCurrentIndex(format);
    f.Speech->setFileFormat(format);
    f.Speech->setQuality(quality);
}

// The voice list filled (when the window has not filled it) and its first voice selected.
inline void chooseFirstVoice(TForm1& f) {
    if (f.ComboBoxVoice->count() == 0)
        for (int i = 0; i < f.Speech->VoiceCount(); ++i)
            f.ComboBoxVoice->addItem(f.Speech->GetVoiceNameAt(i));
    f.ComboBoxVoice->setCurrentIndex(0);
    f.Speech->setVoice(zv::test::espeakRussian(*f.Speech));
}

// A recording in fragments of at least one character (a fragment a paragraph), into WAV
// at its first quality, with the first voice.
inline void chooseSmallWavFragments(TForm1& f) {
    f.Edit_Step->setText(QStringLiteral("1"));
    chooseFormat(f, 0, 0);
    chooseFirstVoice(f);
}

}  // namespace zv::test
