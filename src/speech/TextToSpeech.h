#pragma once
// The speech component: voices, speaking aloud, recording into files, and its events.
// Texts arrive as Windows-1251 bytes; word events give 0-based character offsets and
// lengths in the text that was passed. Events reach the owner's thread through its
// event queue. Speak and SpeakToFile block their caller in a nested event loop.
#include "SpeechRequest.h"
#include "WordTimeline.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class RecordingWorkers;  // the worker processes of its recordings (ParallelRecording.h)
class SpeechEngine;      // the synthesiser behind the component (espeak-ng, or a test double)

class TCTextToSpeech : public QObject {
    Q_OBJECT
public:
    // engine == nullptr: the program's engine families, connected on the first operation.
    explicit TCTextToSpeech(QObject* owner, std::unique_ptr<SpeechEngine> engine = nullptr);

    // An engine whose connection (reading its voice lists) runs on a thread of its own,
    // so that its owner builds its window meanwhile.
    struct ConnectingEngine {
        std::unique_ptr<SpeechEngine> engine;
        std::future<void> connected;  // the connection's end; carries its error
    };
    // engine == nullptr: the program's engine families.
    static ConnectingEngine connectInBackground(std::unique_ptr<SpeechEngine> engine = nullptr);
    // The first operation waits for that connection and fails with its error.
    TCTextToSpeech(QObject* owner, ConnectingEngine engine);
    ~TCTextToSpeech() override;

    int VoiceCount();
    QString GetVoiceNameAt(int index);
    void setVoice(int index);
    // The chosen voice's data is read on the engine's thread once it is chosen, unless held:
    // a window holds it until its first paint, which reading a voice's data slows even from
    // another processor (page faults and mappings share the process's memory map). A call
    // meanwhile loads its voice itself.
    void holdVoiceLoading();
    void releaseVoiceLoading();
    int Voice();
    QString VoiceName();
    QString VoiceInfoA();
    QString VoiceInfoB();
    // The speech engines the voices come from, with their versions ("RHVoice 1.8.0").
    QStringList engineNames();
    // The current voice's language ("ru", "en-gb", ...); empty when none is selected.
    QString voiceLanguage();
    // The stress dictionary applied when speaking or recording with a Russian voice;
    // the file is read again whenever it changes.
    void setDictionaryFileName(const QString& path);

    // The request the component's own calls make of a text: its voice, rate, volume,
    // pitch, format and quality as they are now. Connects first. Throws zv::Error when
    // FileFormat is none of the list.
    SpeechRequest request(std::string text = {});

    // readAloud speaks the request's text aloud (its recording fields are not used);
    // record writes it into its file, in its format and quality with its tags and chapters,
    // and when it returns true the file is complete and in place. Both return once the text
    // is done, with OnTTSStart first and OnTTSEnd last; each call depends on its request
    // alone.
    //
    // true: the call ran to its end, or Stop ended it (a stopped recording leaves no file).
    // false: the call was cut short because the application is quitting (its event loops
    // all return at once) or because a handler destroyed the component. Synthesis and
    // sound have then stopped, no file is left under the name or a temporary one, and
    // the caller must not go on to the next text.
    // Throws zv::Error when the call cannot begin or fails (no voice, no sound device, a
    // file that cannot be written, a sound server that stopped taking the audio), and
    // rethrows an event handler's error once the call has ended.
    bool readAloud(const SpeechRequest& request);
    bool record(const SpeechRequest& request);
    // The same over request(): Speak reads the text aloud, SpeakToFile records it into
    // fileName in the current FileFormat and Quality, without tags. flags: always 0, no
    // other value has a meaning.
    bool Speak(const std::string& text, int flags);
    bool SpeakToFile(const std::string& text, const QString& fileName, int flags);
    void Stop();
    void Pause();
    void Resume();

    // A value set during a call: reading aloud takes it from the next sentence the engine
    // begins; a recording is made with its request's values throughout. Setting the value
    // already there changes nothing.
    int Rate();
    void setRate(int value);
    int Volume();
    void setVolume(int value);
    int Pitch();
    void setPitch(int value);

    // The index into the format list: WAV, MP3, WMA, OGG, VOX, AU, AIFF, M4B (see AudioFormat).
    int FileFormat();
    void setFileFormat(int index);
    // The word timeline of the last recording's file, when its request asked for one
    // (SpeechRequest::timeline) and the file was put in place; nothing otherwise.
    std::optional<WordTimeline> recordedTimeline() const;
    int QualityCount();
    int Quality();
    void setQuality(int index);
    QString QualityName();

    // True while a Speak or SpeakToFile call is in progress (also nested inside it).
    bool isBusy() const;

    // The worker processes its recordings use, keep between the fragments of a book and
    // account for; its own unless given others, which the next recording takes up.
    std::shared_ptr<RecordingWorkers> recordingWorkers() const;
    void setRecordingWorkers(std::shared_ptr<RecordingWorkers> workers);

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

}  // namespace zv
