/*
 * Merges the voices of two speech engines into one numbered list and passes calls on to the engine
 * that owns the chosen voice. connect() builds the list once; a voice's position in it is its
 * public number, while the entry keeps the number its own engine knows it by. A voice must be set
 * before parameters or text, which otherwise throw. With loudness on, speech runs through a
 * limiting sink whose gain comes from this process's measurements, then from the cache, and
 * failing both from speaking a reference text on the same engine, after which the caller's voice
 * and parameters are put back.
 */
#include "EngineFamilies.h"

#include "Error.h"
#include "EspeakEngine.h"
#include "Lexicon.h"
#include "Loudness.h"
#include "MessageTranslation.h"
#ifdef ZV_HAVE_RHVOICE
#include "RhvoiceEngine.h"
#endif

#include <QCryptographicHash>
#include <QSet>
#include <exception>

namespace zv {

CombinedEngine::CombinedEngine() : espeak_(std::make_unique<EspeakEngine>()) {
#ifdef ZV_HAVE_RHVOICE
    rhvoice_ = std::make_unique<RhvoiceEngine>();
#endif
}

// Defined here because destroying the unique_ptr needs the complete EspeakEngine, which the header
// only declares.
CombinedEngine::~CombinedEngine() = default;

void CombinedEngine::connect() {
    if (connected_) return;
    std::vector<VoiceDescription> rh;
    if (rhvoice_) {
        rhvoice_->connect();
        rh = rhvoice_->voices();
    }
    std::exception_ptr espeakError;
    std::vector<VoiceDescription> es;
    try {
        espeak_->connect();
        es = espeak_->voices();
    } catch (const Error&) {
        // One family is enough to speak with.
        if (rh.empty()) throw;
        espeakError = std::current_exception();
    }
    SpeechEngine* rhFamily = rhvoice_.get();
    QSet<QString> taken;
    // Runs twice per family, once for Russian voices and once for the rest. The stored index is
    // the position in the family's unfiltered list, so skipped voices still count. If "Anna" is
    // taken, the next one from espeak-ng becomes "Anna (espeak-ng)" and the one after it "Anna
    // (espeak-ng 2)".
    auto add = [&](const std::vector<VoiceDescription>& list, SpeechEngine* family,
                   const QString& familyName, bool russian) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (dictionaryAppliesToLanguage(list[i].language) != russian) continue;
            Entry e{list[i], family, int(i)};
            // Every name once in the list: a clash takes its engine's name, then a number.
            QString name = e.description.name;
            if (taken.contains(name)) name = QStringLiteral("%1 (%2)").arg(e.description.name, familyName);
            for (int k = 2; taken.contains(name); ++k)
                name = QStringLiteral("%1 (%2 %3)").arg(e.description.name, familyName).arg(k);
            taken.insert(name);
            e.description.name = name;
            entries_.push_back(std::move(e));
        }
    };
    const QString rhName = QStringLiteral("RHVoice"), esName = QStringLiteral("espeak-ng");
    add(rh, rhFamily, rhName, true);
    add(es, espeak_.get(), esName, true);
    add(rh, rhFamily, rhName, false);
    add(es, espeak_.get(), esName, false);
    // Must be set before setVoice() below, which calls connect() while this is false and would
    // append every voice again.
    connected_ = true;
    // The default voice's data is read now, not at its first word.
    if (loadDefaultVoice_ && entries_.size() > 1) setVoice(1);
}

const CombinedEngine::Entry* CombinedEngine::entryAt(int voice) const {
    return voice >= 0 && voice < int(entries_.size()) ? &entries_[size_t(voice)] : nullptr;
}

QString CombinedEngine::engineName() const { return engineNameOf(voice_); }

QString CombinedEngine::engineNameOf(int voice) const {
    const Entry* e = entryAt(voice);
    return e ? e->family->engineName() : espeak_->engineName();
}

int CombinedEngine::sampleRate() const { return sampleRateOf(voice_); }

int CombinedEngine::sampleRateOf(int voice) const {
    const Entry* e = entryAt(voice);
    return e ? e->family->sampleRate() : espeak_->sampleRate();
}

std::vector<VoiceDescription> CombinedEngine::voices() const {
    std::vector<VoiceDescription> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.description);
    return out;
}

EngineRanges CombinedEngine::ranges() const { return rangesOf(voice_); }

EngineRanges CombinedEngine::rangesOf(int voice) const {
    const Entry* e = entryAt(voice);
    return e ? e->family->ranges() : espeak_->ranges();
}

// The family switches first, so if it throws, voice_ still names the old voice. Parameters are not
// sent along: after a move to the other family, setParams() has to be called for them to reach it.
void CombinedEngine::setVoice(int index) {
    if (!connected_) connect();
    const Entry* e = entryAt(index);
    if (!e) throw Error(Messages::tr("Голос не выбран"));
    e->family->setVoice(e->index);
    voice_ = index;
}

void CombinedEngine::setParams(const EngineParams& params) {
    const Entry* e = entryAt(voice_);
    if (!e) throw Error(Messages::tr("Голос не выбран"));
    e->family->setParams(params);
    params_ = params;
}

void CombinedEngine::synthesize(const std::string& utf8, SynthesisSink& sink) {
    const Entry* e = entryAt(voice_);
    if (!e) throw Error(Messages::tr("Голос не выбран"));
    if (!loudness_) {
        e->family->synthesize(utf8, sink);
        return;
    }
    // The gain is settled before the text is spoken, because an unknown one makes the same engine
    // speak the whole reference text first.
    LoudnessSink limited(sink, loudnessGainDb(voice_, currentPitch()), e->family->sampleRate());
    e->family->synthesize(utf8, limited);
    limited.finish();
}

int CombinedEngine::currentPitch() const {
    if (params_) return params_->pitch;
    const Entry* e = entryAt(voice_);
    return e ? e->family->ranges().pitch.normal : 0;
}

QString CombinedEngine::loudnessKey(int voice, int pitch) const {
    const Entry* e = entryAt(voice);
    if (!e) return {};
    // Everything that identifies the measurement goes into the key; the reference text is
    // represented by the first eight hex digits of its SHA-1, so editing it changes the key.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(e->family->engineName(), e->description.name, e->description.description,
             e->description.language)
        .arg(e->family->sampleRate())
        .arg(pitch)
        .arg(QString::fromUtf8(QCryptographicHash::hash(
                                   loudnessReferenceText(dictionaryAppliesToLanguage(
                                       e->description.language)),
                                   QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(8)));
}

bool CombinedEngine::loudnessKnown(int voice, int pitch) {
    // A stored nullopt counts as known too, so a voice without measurable speech is not measured
    // again in this process.
    if (loudnessOf_.count({voice, pitch})) return true;
    const std::optional<double> cached = loudnesscache::read(loudnessKey(voice, pitch));
    if (cached) loudnessOf_[{voice, pitch}] = cached;
    return cached.has_value();
}

namespace {

// Collects what a measurement speaks.
class CollectingSink : public SynthesisSink {
public:
    // A null pointer stands for count samples of silence, kept as zeros so that pauses keep their
    // length in the measurement.
    bool audio(const std::int16_t* s, std::size_t count) override {
        if (s)
            samples.insert(samples.end(), s, s + count);
        else
            samples.resize(samples.size() + count, 0);
        return true;
    }
    void mark(const WordMark&) override {}
    bool cancelled() const override { return false; }
    // Refusing changes keeps the whole reference text at the pitch being measured.
    bool changedParams(EngineParams&) override { return false; }
    std::vector<std::int16_t> samples;
};

}  // namespace

std::optional<double> CombinedEngine::measureLoudness(int voice, int pitch) {
    if (!connected_) connect();
    const Entry* e = entryAt(voice);
    if (!e) throw Error(Messages::tr("Голос не выбран"));
    // Saved now because setVoice() overwrites voice_. If it is -1, the measured voice stays
    // selected afterwards.
    const int previous = voice_;
    setVoice(voice);
    const EngineRanges r = e->family->ranges();
    // Goes straight to the family so that params_ keeps the caller's values for the restore below.
    e->family->setParams({r.rate.normal, r.volume.normal, pitch});
    CollectingSink collected;
    std::exception_ptr failure;
    try {
        // The family is called directly: this class's synthesize() would apply a gain, and would
        // ask for the very measurement being made.
        e->family->synthesize(loudnessReferenceText(dictionaryAppliesToLanguage(e->description.language)),
                              collected);
    } catch (...) {
        failure = std::current_exception();
    }
    // What the caller had set comes back, whatever happened.
    if (previous >= 0 && previous != voice) setVoice(previous);
    // Needed even when the voice did not change, since the measurement replaced the family's
    // parameters.
    if (const Entry* p = entryAt(voice_); p && params_) p->family->setParams(*params_);
    if (failure) std::rethrow_exception(failure);
    const int rate = e->family->sampleRate();
    std::optional<double> lufs =
        integratedLoudness(collected.samples.data(), collected.samples.size(), rate);
    if (lufs) {
        // A voice whose peaks the limiter lowers loses a little loudness with them (espeak-ng's
        // most, half a decibel): the reference limited as speech will be says how much, and the
        // measurement is taken that much lower.
        PeakLimiter limiter(gainDbFor(*lufs), rate);
        // Only a copy is limited, to be measured. If it comes out 0.5 below kTargetLufs, the
        // result drops by 0.5, say from -20 to -20.5; if it cannot be measured, the first result
        // stands.
        std::vector<std::int16_t> out;
        limiter.process(collected.samples.data(), collected.samples.size(), out);
        limiter.finish(out);
        if (const std::optional<double> limited = integratedLoudness(out.data(), out.size(), rate))
            *lufs -= kTargetLufs - *limited;
    }
    // A missing loudness is remembered here but not written to the cache, so another process will
    // try again.
    loudnessOf_[{voice, pitch}] = lufs;
    if (lufs) loudnesscache::write(loudnessKey(voice, pitch), *lufs);
    return lufs;
}

// Work done ahead of speech, so errors are dropped. A measurement that throws stores nothing, and
// the next synthesis at this pitch with loudness on tries again and reports the error.
void CombinedEngine::prepareLoudness(int voice, int pitch) {
    try {
        if (!loudnessKnown(voice, pitch)) measureLoudness(voice, pitch);
    } catch (...) {
    }
}

double CombinedEngine::loudnessGainDb(int voice, int pitch) {
    if (!loudnessKnown(voice, pitch)) measureLoudness(voice, pitch);
    // The entry exists by now: both calls above store one, unless the measurement throws.
    const std::optional<double> lufs = loudnessOf_[{voice, pitch}];
    // A voice that gave no measurable speech keeps its own level.
    return lufs ? gainDbFor(*lufs) : 0.0;
}

// Both families get the path, so a later change of voice needs no new call.
void CombinedEngine::setDictionaryFile(const QString& path) {
    espeak_->setDictionaryFile(path);
    if (rhvoice_) rhvoice_->setDictionaryFile(path);
}

// RHVoice's pieces add up to the whole without a pause of their own.
void CombinedEngine::setEndPause(bool on) { espeak_->setEndPause(on); }

// The entries reach only the current voice's family, so setVoice() has to come first; with no
// voice set they go to espeak-ng.
void CombinedEngine::setDictionaryEntries(const std::string& fileBytes) {
    const Entry* e = entryAt(voice_);
#ifdef ZV_HAVE_RHVOICE
    if (e && e->family == rhvoice_.get()) {
        // The cast holds because the constructor puts nothing but a RhvoiceEngine in rhvoice_.
        static_cast<RhvoiceEngine&>(*rhvoice_).setDictionaryEntries(fileBytes);
        return;
    }
#endif
    (void)e;
    espeak_->setDictionaryEntries(fileBytes);
}

}  // namespace zv
