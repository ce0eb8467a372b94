#pragma once
// The speech component: voices, speaking aloud, recording into files, and its events.
// Texts arrive as Windows-1251 bytes; word events give 0-based character offsets and
// lengths in the text that was passed. Events reach the owner's thread through its
// event queue. Speak and SpeakToFile block their caller in a nested event loop.
#include <QObject>
#include <QString>
#include <memory>
#include <string>

namespace zv {

class SpeechEngine;  // the synthesiser behind the component (espeak-ng, or a test double)

class TCTextToSpeech : public QObject {
    Q_OBJECT
public:
    // engine == nullptr: the real espeak-ng engine, connected on the first operation.
    explicit TCTextToSpeech(QObject* owner, std::unique_ptr<SpeechEngine> engine = nullptr);
    ~TCTextToSpeech() override;

    int VoiceCount();
    QString GetVoiceNameAt(int index);
    void setVoice(int index);
    int Voice();
    QString VoiceName();
    QString VoiceInfoA();
    QString VoiceInfoB();

    void Speak(const std::string& text, int flags);
    void SpeakToFile(const std::string& text, const QString& fileName, int flags);
    void Stop();
    void Pause();
    void Resume();

    int Rate();
    void setRate(int value);
    int Volume();
    void setVolume(int value);
    int Pitch();
    void setPitch(int value);

    int FileFormat();
    void setFileFormat(int index);
    int QualityCount();
    int Quality();
    void setQuality(int index);
    QString QualityName();

    // True while a Speak or SpeakToFile call is in progress (also nested inside it).
    bool isBusy() const;

signals:
    void OnTTSStart();
    void OnTTSEnd();
    void OnTTSWord(int nStart, int nLength);
    void OnTTSSentence(int nStart, int nLength);
    void OnTTSProgress(int nPercent);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zv
