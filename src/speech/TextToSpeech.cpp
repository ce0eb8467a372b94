// The speech component's operations and values, the engine's connection, and the voices
// with their early loading; a call itself runs in SpeechCallLoop.cpp.
#include "TextToSpeechImpl.h"

#include "AudioFileSink.h"
#include "AudioFormats.h"
#include "EngineFamilies.h"
#include "SpokenParts.h"
#include "Error.h"
#include "MessageTranslation.h"

#include <optional>
#include <utility>

namespace zv {

namespace {

// How often a playback looks at the sound output while nothing else wakes it: a server
// that has gone or stalled is noticed this soon.
constexpr int kWatchMs = 250;

// Called by the constructor and by connectInBackground when they are given no engine, so both ways
// of connecting get the same setup.
std::unique_ptr<SpeechEngine> programEngine() {
    auto engine = std::make_unique<CombinedEngine>();
    // A voice's data is read on the engine's thread once the voice is chosen (preload):
    // reading the default voice's while connecting would hold up the window.
    engine->setLoadDefaultVoice(false);
    return engine;
}

}  // namespace

// Nothing is connected here: the voices and the worker thread are made by ensureConnected on the
// first operation that needs them. Without a pending connection the future is invalid, which tells
// ensureConnected to connect by itself.
TCTextToSpeech::Impl::Impl(TCTextToSpeech* owner, std::unique_ptr<SpeechEngine> e,
                           std::future<void> pending)
    : q(owner), engine(std::move(e)), connecting(std::move(pending)) {
    if (!engine) engine = programEngine();
    timer.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent, so a wait of 1000 ms could end 50 ms away
    // from its word.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &queue, [this] { pump(); });
    watchdog.setInterval(kWatchMs);
    QObject::connect(&watchdog, &QTimer::timeout, &queue, [this] { pump(); });
}

// The flag is cleared first, and it is shared, so whoever holds a copy can still read it after
// this object is gone.
TCTextToSpeech::Impl::~Impl() {
    *alive = false;
    if (call) {
        stop();
        if (call->loop) call->loop->quit();
    }
    // A preload job uses this object and its engine, so the thread has to be joined while both
    // still exist.
    worker.reset();  // joins; the call's output and file go with the Speak that made them
    // The connecting thread holds a bare pointer to the engine, which therefore must outlive it.
    // wait, unlike get, does not rethrow the connection's error, and a destructor must not throw.
    if (connecting.valid()) connecting.wait();
}

// The connected flag is set last, so an exception on the way leaves it false and the next
// operation tries again. get also empties the future, which sends that next try to the engine's
// own connect.
void TCTextToSpeech::Impl::ensureConnected() {
    if (connected) return;
    if (connecting.valid())
        connecting.get();  // its error once; a later operation connects again
    else
        engine->connect();
    voices = engine->voices();
    // The second voice is the default where there is one: 5 voices give min(1, 4) = 1, a single
    // voice gives min(1, 0) = 0, and an empty list gives -1.
    voice = voices.empty() ? -1 : std::min<int>(1, int(voices.size()) - 1);
    worker = std::make_unique<SpeechWorker>();
    connected = true;
}

std::vector<SpokenSegment> TCTextToSpeech::Impl::partsFor(const SpeechRequest& r) const {
    // The bars' values are clamped before dialoguePlan adds a role's offset to the pitch, so the
    // offset counts from a value the bar can really have.
    const int rate = std::clamp(r.rate, kRateMin, kRateMax);
    const int volume = std::clamp(r.volume, kVolumeMin, kVolumeMax);
    const int pitch = std::clamp(r.pitch, kPitchMin, kPitchMax);
    std::optional<DialoguePlan> plan;
    if (r.dialogue.on) {
        DialogueSettings d = r.dialogue;
        // dialoguePlan takes a negative speech voice as the call's own, so an index past the list
        // falls back to that voice. The change is made on a copy; the request stays as it was.
        if (d.speechVoice >= int(voices.size())) d.speechVoice = -1;
        plan = dialoguePlan(d, r.voice, rate, volume, pitch,
                            [this](int v) { return engine->rangesOf(v); });
    }
    std::vector<int> titles;
    for (const ChapterMark& c : r.chapters)
        if (c.textOffset >= 0) titles.push_back(int(c.textOffset));
    // A null plan means no roles. An empty result means that the text is spoken in one go with the
    // request's own voice and values.
    return spokenParts(r.text, {r.voice, paramsFor(r)}, plan ? &*plan : nullptr, r.pauses, titles);
}

std::vector<SynthesisRequest> TCTextToSpeech::Impl::upcomingOf(const SpeechRequest& r) const {
    std::vector<SynthesisRequest> out;
    for (const SpeechRequest& next : r.upcoming) {
        // The first request that differs ends the list, and later ones that match again are not
        // taken: voices 2, 2, 3, 2 after a request with voice 2 give two entries.
        if (next.voice != r.voice || next.format != r.format || next.quality != r.quality) break;
        out.push_back({next.text, paramsFor(next), next.loudness, partsFor(next)});
    }
    return out;
}

void TCTextToSpeech::Impl::preload(int v) {
    // During a call, before the connection, or for the voice already asked for, there is nothing
    // to start.
    if (call || v < 0 || !worker || v == preloadAsked) return;
    preloadAsked = v;
    // Stored before the start, so that a load already running finds the new voice at its next
    // check.
    preloadWanted->store(v);
    startPreload();
}

void TCTextToSpeech::Impl::startPreload() {
    // While loading is held, the voice asked for stays remembered and releaseVoiceLoading comes
    // back here. While a start is pending, further choices share it.
    if (preloadHeld || preloadPending || preloadAsked < 0) return;
    preloadPending = true;
    // Begun from the event loop, after what is queued there.
    QTimer::singleShot(0, q, [this] {
        // Cleared before the check for a call, or a start given up there would block each later
        // one.
        preloadPending = false;
        if (call) return;  // a call loads its voice itself
        // A voice not measured yet is measured for its loudness here too, at the pitch
        // the track bar has now, unless the last call had the loudness off.
        worker->tryRun([this, wanted = preloadWanted, pitchBar = pitch, loudness = lastLoudness] {
            // Repeats until the wanted voice is the one just handled. With 3 wanted, 3 is loaded;
            // if 5 is stored meanwhile, the next check reads 5 and loads it; the check after that
            // reads 5 again and ends the job.
            for (int done = -1, next; (next = wanted->load()) != done; done = next) {
                try {
                    engine->setVoice(next);
                    preloadFailure = {};
                    // Only the pitch is taken from the converted values, so the 0 and 100 merely
                    // fill the places of rate and volume. The bar's pitch was copied when the job
                    // was made, because the window's thread may change it meanwhile.
                    if (loudness)
                        engine->prepareLoudness(next, paramsFor(next, 0, 100, pitchBar).pitch);
                } catch (...) {
                    // Keeping the error with its voice lets the loop go on to a voice chosen
                    // since.
                    preloadFailure = {next, std::current_exception()};
                }
            }
        });
    });
}

TCTextToSpeech::TCTextToSpeech(QObject* owner, std::unique_ptr<SpeechEngine> engine)
    : QObject(owner), d(std::make_unique<Impl>(this, std::move(engine))) {}

TCTextToSpeech::TCTextToSpeech(QObject* owner, ConnectingEngine engine)
    : QObject(owner),
      d(std::make_unique<Impl>(this, std::move(engine.engine), std::move(engine.connected))) {}

TCTextToSpeech::ConnectingEngine
TCTextToSpeech::connectInBackground(std::unique_ptr<SpeechEngine> engine) {
    if (!engine) engine = programEngine();
    // Taken before the move: the thread needs the engine's address, which stays the same when its
    // owner changes.
    SpeechEngine* e = engine.get();
    // Without the async policy the connection could be put off until someone waits for it. If the
    // result is dropped unused, the future is destroyed before the engine and waits for the
    // thread.
    return {std::move(engine), std::async(std::launch::async, [e] { e->connect(); })};
}

// Defined here because Impl is an incomplete type in the header, where its unique_ptr could not be
// destroyed.
TCTextToSpeech::~TCTextToSpeech() = default;

int TCTextToSpeech::VoiceCount() {
    d->ensureConnected();
    return int(d->voices.size());
}

QString TCTextToSpeech::GetVoiceNameAt(int index) {
    d->ensureConnected();
    if (index < 0 || index >= int(d->voices.size()))
        throw Error(Messages::tr("Нет голоса с номером %1").arg(index));
    return d->voices[size_t(index)].name;
}

void TCTextToSpeech::setVoice(int index) {
    d->ensureConnected();
    // No such voice leaves none selected; speaking then says so. The connection reads no
    // voice's data: the first voice chosen, the default one too, is loaded here.
    d->voice = index >= 0 && index < int(d->voices.size()) ? index : -1;
    d->preload(d->voice);
}

void TCTextToSpeech::holdVoiceLoading() { d->preloadHeld = true; }

// Only the last voice chosen during the hold is loaded: after 2 and then 4, the load begins with
// 4.
void TCTextToSpeech::releaseVoiceLoading() {
    if (!d->preloadHeld) return;
    d->preloadHeld = false;
    d->startPreload();
}

int TCTextToSpeech::Voice() {
    d->ensureConnected();
    return d->voice;
}

QString TCTextToSpeech::VoiceName() {
    d->ensureConnected();
    return d->voice < 0 ? QString() : d->voices[size_t(d->voice)].name;
}

QStringList TCTextToSpeech::engineNames() {
    d->ensureConnected();
    return voiceEngines(*d->engine, int(d->voices.size()));
}

QString TCTextToSpeech::VoiceInfoA() {
    d->ensureConnected();
    if (d->voice < 0) return {};
    const VoiceDescription& v = d->voices[size_t(d->voice)];
    QString text = QStringLiteral("язык %1").arg(v.language);
    if (!v.gender.isEmpty()) text += QStringLiteral(", голос %1").arg(v.gender);
    return text;
}

QString TCTextToSpeech::VoiceInfoB() {
    d->ensureConnected();
    if (d->voice < 0) return {};
    return QStringLiteral("%1 (%2), %3 Гц")
        .arg(d->engine->engineNameOf(d->voice), d->voices[size_t(d->voice)].description)
        .arg(d->engine->sampleRateOf(d->voice));
}

QString TCTextToSpeech::voiceLanguage() {
    d->ensureConnected();
    return d->voice < 0 ? QString() : d->voices[size_t(d->voice)].language;
}

void TCTextToSpeech::setDictionaryFileName(const QString& path) { d->dictionaryFile = path; }

SpeechRequest TCTextToSpeech::request(std::string text) {
    // Connecting comes first because it sets the default voice, which requestFor copies.
    d->ensureConnected();
    const std::optional<AudioFormat> f = audioFormatAt(d->format);
    if (!f) throw Error(Messages::tr("неизвестный формат записи (%1)").arg(d->format));
    return d->requestFor(std::move(text), *f);
}

bool TCTextToSpeech::readAloud(const SpeechRequest& request) { return d->run(request, false); }
bool TCTextToSpeech::record(const SpeechRequest& request) { return d->run(request, true); }

bool TCTextToSpeech::Speak(const std::string& text, int) {
    d->ensureConnected();
    // Reading aloud needs no format: one outside the list is no reason to fail.
    return readAloud(d->requestFor(text, audioFormatAt(d->format).value_or(AudioFormat::Wav)));
}

bool TCTextToSpeech::SpeakToFile(const std::string& text, const QString& fileName, int) {
    d->ensureConnected();
    const std::optional<AudioFormat> f = audioFormatAt(d->format);
    // Checked before any recording begins, and reported together with the file's name.
    if (!f)
        throw Error(audioFileError(fileName,
                                   Messages::tr("неизвестный формат записи (%1)").arg(d->format)));
    SpeechRequest r = d->requestFor(text, *f);
    r.fileName = fileName;
    return record(r);
}

void TCTextToSpeech::Stop() { d->stop(); }
void TCTextToSpeech::Pause() { d->pause(); }
void TCTextToSpeech::Resume() { d->resume(); }

int TCTextToSpeech::Rate() { return d->rate; }
// The clamped value is kept for later calls. A call in progress is offered rate, volume and pitch
// together, converted for the voice it speaks with, even if another has been selected since.
void TCTextToSpeech::setRate(int value) {
    d->rate = std::clamp(value, kRateMin, kRateMax);
    d->paramsChanged();
}
int TCTextToSpeech::Volume() { return d->volume; }
void TCTextToSpeech::setVolume(int value) {
    d->volume = std::clamp(value, kVolumeMin, kVolumeMax);
    d->paramsChanged();
}
int TCTextToSpeech::Pitch() { return d->pitch; }
void TCTextToSpeech::setPitch(int value) {
    d->pitch = std::clamp(value, kPitchMin, kPitchMax);
    d->paramsChanged();
}

namespace {
const std::vector<QualityInfo>& qualityList(int format) {
    // Static, so that the returned reference stays valid. A format outside the list thus has no
    // qualities and an empty quality name, without an error.
    static const std::vector<QualityInfo> none;
    const std::optional<AudioFormat> f = audioFormatAt(format);
    return f ? qualitiesFor(*f) : none;
}
}  // namespace

int TCTextToSpeech::FileFormat() { return d->format; }
std::optional<WordTimeline> TCTextToSpeech::recordedTimeline() const { return d->recordedTimeline; }
// Kept unchecked: request and SpeakToFile are where an index outside the list raises an error.
void TCTextToSpeech::setFileFormat(int index) { d->format = index; }
int TCTextToSpeech::QualityCount() { return int(qualityList(d->format).size()); }
int TCTextToSpeech::Quality() { return d->quality; }
// The index is not tied to the format, so after a change of format QualityName looks it up in the
// new format's list.
void TCTextToSpeech::setQuality(int index) { d->quality = index; }
QString TCTextToSpeech::QualityName() {
    const std::vector<QualityInfo>& list = qualityList(d->format);
    return d->quality >= 0 && d->quality < int(list.size()) ? list[size_t(d->quality)].name
                                                            : QString();
}

bool TCTextToSpeech::isBusy() const { return bool(d->call); }

std::shared_ptr<RecordingWorkers> TCTextToSpeech::recordingWorkers() const {
    return d->recordingWorkers;
}

void TCTextToSpeech::setRecordingWorkers(std::shared_ptr<RecordingWorkers> workers) {
    // A null pointer is ignored, so the component keeps the workers it has.
    if (workers) d->recordingWorkers = std::move(workers);
}

}  // namespace zv
