#include "TextToSpeech.h"

#include "Error.h"

#include <algorithm>

namespace zv {

// First version: holds the settings; speaking arrives with the engine.
struct TCTextToSpeech::Impl {
    int voice = 1, rate = 0, volume = 100, pitch = 0, format = 0, quality = 4;
    bool busy = false;
};

TCTextToSpeech::TCTextToSpeech(QObject* owner, std::unique_ptr<SpeechEngine>)
    : QObject(owner), d(std::make_unique<Impl>()) {}
TCTextToSpeech::~TCTextToSpeech() = default;

int TCTextToSpeech::VoiceCount() { return 0; }
QString TCTextToSpeech::GetVoiceNameAt(int) { return {}; }
void TCTextToSpeech::setVoice(int index) { d->voice = index; }
int TCTextToSpeech::Voice() { return d->voice; }
QString TCTextToSpeech::VoiceName() { return {}; }
QString TCTextToSpeech::VoiceInfoA() { return {}; }
QString TCTextToSpeech::VoiceInfoB() { return {}; }

void TCTextToSpeech::Speak(const std::string&, int) {
    throw Error(QStringLiteral("Синтезатор речи недоступен"));
}
void TCTextToSpeech::SpeakToFile(const std::string&, const QString&, int) {
    throw Error(QStringLiteral("Синтезатор речи недоступен"));
}
void TCTextToSpeech::Stop() {}
void TCTextToSpeech::Pause() {}
void TCTextToSpeech::Resume() {}

int TCTextToSpeech::Rate() { return d->rate; }
void TCTextToSpeech::setRate(int value) { d->rate = std::clamp(value, -10, 10); }
int TCTextToSpeech::Volume() { return d->volume; }
void TCTextToSpeech::setVolume(int value) { d->volume = std::clamp(value, 0, 100); }
int TCTextToSpeech::Pitch() { return d->pitch; }
void TCTextToSpeech::setPitch(int value) { d->pitch = std::clamp(value, -10, 10); }

int TCTextToSpeech::FileFormat() { return d->format; }
void TCTextToSpeech::setFileFormat(int index) { d->format = index; }
int TCTextToSpeech::QualityCount() { return 0; }
int TCTextToSpeech::Quality() { return d->quality; }
void TCTextToSpeech::setQuality(int index) { d->quality = index; }
QString TCTextToSpeech::QualityName() { return {}; }

bool TCTextToSpeech::isBusy() const { return d->busy; }

} // namespace zv
