/*
 * Speaks text through an RHVoice library opened at run time and passes the audio and marks to a
 * SynthesisSink. connect() fills the voice list, setVoice() chooses from it, and synthesize()
 * refuses to run until a voice is chosen. RHVoice answers through C callbacks while a message is
 * spoken; each gets a Speaking record as its user pointer, which holds the sink, the running
 * sample count and the reason to stop. The callbacks turn byte positions of the prepared text into
 * character offsets of the text passed. When parameters change, the sentence callback ends the
 * message and synthesize() starts another from that sentence.
 */
#include "RhvoiceEngine.h"

#include "Error.h"
#include "MessageTranslation.h"
#include "RhvoiceText.h"
#include "SpokenInput.h"

#include <RHVoice.h>

#include <QChar>
#include <QList>
#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>

namespace zv {

// The few functions of the library, found at run time so that the program runs (with
// espeak-ng alone) where RHVoice is not installed.
struct RhvoiceEngine::Library {
    void* handle = nullptr;
    decltype(&RHVoice_get_version) getVersion = nullptr;
    decltype(&RHVoice_new_tts_engine) newEngine = nullptr;
    decltype(&RHVoice_delete_tts_engine) deleteEngine = nullptr;
    decltype(&RHVoice_get_number_of_voices) voiceCount = nullptr;
    decltype(&RHVoice_get_voices) voices = nullptr;
    decltype(&RHVoice_new_message) newMessage = nullptr;
    decltype(&RHVoice_delete_message) deleteMessage = nullptr;
    decltype(&RHVoice_speak) speak = nullptr;
    RHVoice_tts_engine engine = nullptr;

    // True only when the library opens and every name below is found; the search ends at the first
    // that is missing. The handle is then left for the destructor to close.
    bool open(const char* file) {
        handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        auto find = [&](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(::dlsym(handle, name));
            return f != nullptr;
        };
        return find(getVersion, "RHVoice_get_version") &&
               find(newEngine, "RHVoice_new_tts_engine") &&
               find(deleteEngine, "RHVoice_delete_tts_engine") &&
               find(voiceCount, "RHVoice_get_number_of_voices") &&
               find(voices, "RHVoice_get_voices") && find(newMessage, "RHVoice_new_message") &&
               find(deleteMessage, "RHVoice_delete_message") && find(speak, "RHVoice_speak");
    }
    ~Library() {
        // The engine goes first, since the code that deletes it lives in the library. An engine is
        // created only after open() succeeded, so deleteEngine is set here.
        if (engine) deleteEngine(engine);
        if (handle) ::dlclose(handle);
    }
};

namespace {

// One message being spoken: what RHVoice's callbacks need.
struct Speaking {
    SynthesisSink* sink = nullptr;  // null: a synthesis nobody hears
    const RhvoiceText* text = nullptr;
    std::u32string_view original;  // the text passed
    unsigned offset = 0;           // where in text->utf8() this message begins
    // Counts samples over all messages of one synthesize() call, so the counter lives there. This
    // pointer, text and wordEnd stay null in setVoice(): a callback must test sink before using
    // them.
    std::int64_t* delivered = nullptr;
    int* wordEnd = nullptr;        // the end of the last word reported
    int rate = 0;                  // as RHVoice reports it
    int expectedRate = 0;          // the rate the audio is taken at (0: any)
    bool sentenceSeen = false;
    long restartAt = -1;           // new parameters: speak again from this byte
    EngineParams changed;
    std::exception_ptr error;
    bool stopped() const { return error || restartAt >= 0 || (sink && sink->cancelled()); }
};

// Nothing may unwind through RHVoice's code: an error stops the message and is raised
// once RHVoice has returned.
template <typename F>
int guarded(void* user, F&& f) {
    Speaking& s = *static_cast<Speaking*>(user);
    if (s.stopped()) return 0;
    try {
        // The sink may be cancelled while f runs, so the state is read again afterwards. RHVoice
        // goes on at 1 and gives up the message at 0.
        return f(s) && !s.stopped() ? 1 : 0;
    } catch (...) {
        s.error = std::current_exception();
        return 0;
    }
}

int onRate(int rate, void* user) {
    return guarded(user, [&](Speaking& s) {
        s.rate = rate;
        // The error is kept by guarded() and raised by synthesize(). Once it is set, onAudio()
        // does nothing, so no samples at the wrong rate reach the sink.
        if (s.expectedRate > 0 && rate != s.expectedRate)
            throw Error(
                Messages::tr("Синтезатор речи RHVoice работает с частотой %1 Гц вместо %2 Гц")
                    .arg(rate)
                    .arg(s.expectedRate));
        return true;
    });
}

int onAudio(const short* samples, unsigned count, void* user) {
    return guarded(user, [&](Speaking& s) {
        // The running count is where the next mark falls: after blocks of 480 and 512 samples, the
        // next word is marked at sample 992.
        if (!s.sink) return true;
        *s.delivered += count;
        return s.sink->audio(reinterpret_cast<const std::int16_t*>(samples), count);
    });
}

int onWord(unsigned position, unsigned length, void* user) {
    return guarded(user, [&](Speaking& s) {
        if (!s.sink) return true;
        WordMark m;
        // RHVoice counts from the start of the message, which after a restart is not the start of
        // utf8(); hence the offset.
        s.text->toOriginal(s.offset + position, length, m.start, m.length);
        // RHVoice's tokens take in the punctuation around a word ("«это»,"): the word alone.
        auto inWord = [&](int i) {
            const char32_t c = s.original[size_t(i)];
            // QChar holds 16 bits, so a character beyond them is not classified but counted as
            // part of the word.
            return c >= 0x10000 || QChar(char16_t(c)).isLetterOrNumber();
        };
        // Example: "«это»," at 10 with length 6 gives end 16; the loops move the start to 11 and
        // the end to 14, leaving length 3. Pure punctuation shrinks to nothing and gets no mark.
        int end = std::min(m.start + m.length, int(s.original.size()));
        while (m.start < end && !inWord(m.start)) ++m.start;
        while (end > m.start && !inWord(end - 1)) --end;
        // Example for the test below: two spoken words both standing for characters 4 to 9 each
        // map to start 4. The first moves wordEnd to 9, so the second is dropped.
        m.length = end - m.start;
        // A pronunciation of several words stands for one word of the text: reported once.
        if (m.length <= 0 || m.start < *s.wordEnd) return true;
        *s.wordEnd = m.start + m.length;
        m.kind = WordMark::Word;
        m.sample = *s.delivered;
        s.sink->mark(m);
        return true;
    });
}

int onSentence(unsigned position, unsigned length, void* user) {
    return guarded(user, [&](Speaking& s) {
        if (!s.sink) return true;
        // New values take effect where a sentence begins: the rest is spoken anew with them.
        if (s.sentenceSeen && s.sink->changedParams(s.changed)) {
            // A message begun at byte 40 whose next sentence is at position 25 restarts at byte 65
            // of utf8().
            s.restartAt = long(s.offset + position);
            return false;
        }
        // Set after the test above, so a message speaks at least one sentence before it can
        // restart, and each restart moves forward. Until then changedParams() is not called,
        // because asking uses the change up.
        s.sentenceSeen = true;
        WordMark m;
        s.text->toOriginal(s.offset + position, length, m.start, m.length);
        m.kind = WordMark::Sentence;
        m.length = 0;
        m.sample = *s.delivered;
        s.sink->mark(m);
        return true;
    });
}

QString genderName(RHVoice_voice_gender gender) {
    switch (gender) {
    case RHVoice_voice_gender_male: return QStringLiteral("мужской");
    case RHVoice_voice_gender_female: return QStringLiteral("женский");
    default: return {};
    }
}

}  // namespace

QString rhvoiceVoiceName(const QString& name) {
    static const std::pair<const char*, const char*> names[] = {
        {"Aleksandr", "Александр"}, {"Aleksandr-hq", "Александр HQ"}, {"Anna", "Анна"},
        {"Arina", "Арина"},         {"Artemiy", "Артемий"},           {"Elena", "Елена"},
        {"Evgeniy-Rus", "Евгений"}, {"Irina", "Ирина"},               {"Mikhail", "Михаил"},
        {"Pavel", "Павел"},         {"Tatiana", "Татьяна"},           {"Victoria", "Виктория"},
        {"Vitaliy", "Виталий"},     {"Yuriy", "Юрий"},
    };
    // The whole name must match, so "aleksandr-hq" finds its own entry and not that of
    // "Aleksandr".
    for (const auto& [own, russian] : names)
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(russian);
    return name;
}

// Defined here, where Library is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
RhvoiceEngine::RhvoiceEngine() = default;
RhvoiceEngine::~RhvoiceEngine() = default;

void RhvoiceEngine::connect() {
    // One attempt only: lib_ stays set after a failure, so a later call does not look for the
    // library again.
    if (lib_) return;
    lib_ = std::make_unique<Library>();
    const char* file = std::getenv("ZV_RHVOICE_LIBRARY");
    if (!lib_->open(file && *file ? file : "libRHVoice.so.5")) return;
    RHVoice_init_params init{};
    // The callbacks serve all messages of the engine; which Speaking they get is decided by the
    // last argument of newMessage.
    init.callbacks.set_sample_rate = onRate;
    init.callbacks.play_speech = onAudio;
    init.callbacks.word_starts = onWord;
    init.callbacks.sentence_starts = onSentence;
    lib_->engine = lib_->newEngine(&init);
    if (!lib_->engine) return;
    const unsigned count = lib_->voiceCount(lib_->engine);
    const RHVoice_voice_info* info = lib_->voices(lib_->engine);
    std::vector<Voice> russian, others;
    for (unsigned i = 0; info && i < count; ++i) {
        if (!info[i].name || !*info[i].name) continue;
        const QString own = QString::fromUtf8(info[i].name);
        const QString language = QString::fromUtf8(info[i].language ? info[i].language : "");
        // The shown name may be translated, so RHVoice's own name is kept twice: as the
        // description, and as the profile that selects the voice.
        Voice v{{rhvoiceVoiceName(own), language, genderName(info[i].gender), own},
                info[i].name,
                false};
        (dictionaryAppliesToLanguage(language) ? russian : others).push_back(std::move(v));
    }
    // Without Russian voice data the engine offers nothing.
    if (russian.empty()) return;
    // Russian voices come first. The index passed to setVoice() counts in this order, the one
    // voices() returns.
    voices_ = std::move(russian);
    voices_.insert(voices_.end(), others.begin(), others.end());
}

QString RhvoiceEngine::engineName() const {
    return QStringLiteral("RHVoice %1")
        .arg(lib_ && lib_->handle ? QString::fromUtf8(lib_->getVersion()) : QString());
}

std::vector<VoiceDescription> RhvoiceEngine::voices() const {
    std::vector<VoiceDescription> out;
    out.reserve(voices_.size());
    for (const Voice& v : voices_) out.push_back(v.description);
    return out;
}

// Hundredths of RHVoice's absolute values (-1..1, 0 normal); a volume above normal would
// clip, so the loudest is the voice's own.
EngineRanges RhvoiceEngine::ranges() const { return {{-100, 0, 100}, {-100, 0, 0}, {-100, 0, 100}}; }

void RhvoiceEngine::setVoice(int index) {
    // An empty list fails here too. So voice_ >= 0 implies that the library and its engine exist,
    // which lexicon() and synthesize() rely on.
    if (index < 0 || index >= int(voices_.size())) throw Error(Messages::tr("Голос не выбран"));
    voice_ = index;
    Voice& v = voices_[size_t(index)];
    if (v.loaded) return;
    // RHVoice reads a voice's data at its first text: that is done here, unheard.
    RHVoice_synth_params p{};
    p.voice_profile = v.profile.c_str();
    // These are factors: the zeros left by p{} would not be neutral, while a zero absolute value
    // is the normal one.
    p.relative_rate = p.relative_pitch = p.relative_volume = 1;
    // With no sink and expectedRate 0, any rate is accepted and the callbacks only record it.
    Speaking s;
    static const char warm[] = "а.";
    RHVoice_message m = lib_->newMessage(lib_->engine, warm, sizeof warm - 1,
                                         RHVoice_message_text, &p, &s);
    if (!m)
        throw Error(Messages::tr("Синтезатор речи RHVoice не смог загрузить голос «%1»")
                        .arg(v.description.name));
    lib_->speak(m);
    lib_->deleteMessage(m);
    if (s.rate > 0) rate_ = s.rate;
    // Set last, so a voice whose message was refused is tried again at the next call.
    v.loaded = true;
}

void RhvoiceEngine::setDictionaryEntries(std::string fileBytes) {
    given_ = std::make_unique<const Lexicon>(Lexicon::fromFileBytes(std::move(fileBytes)));
}

// Entries given as bytes win over the dictionary file, even when a path is set. Null means no
// dictionary: no voice, a language it does not apply to, or no source.
const Lexicon* RhvoiceEngine::lexicon() {
    if (voice_ < 0 || !dictionaryAppliesToLanguage(voices_[size_t(voice_)].description.language))
        return nullptr;
    if (given_) return given_.get();
    return path_.isEmpty() ? nullptr : &file_.current(path_);
}

void RhvoiceEngine::synthesize(const std::string& utf8, SynthesisSink& sink) {
    if (voice_ < 0) throw Error(Messages::tr("Голос не выбран"));
    // Characters, not bytes: marks are character offsets of the text passed. Invalid
    // UTF-8 is replaced here and never reaches RHVoice.
    const QList<uint> ucs4 = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4();
    const std::u32string chars(ucs4.begin(), ucs4.end());
    // The lambda re-enters this method with the normalised text, and normalising_ marks that inner
    // call. On true the text has been dealt with; otherwise it is spoken below as it stands.
    if (dictionaryAppliesToLanguage(voices_[size_t(voice_)].description.language) &&
        speakNormalised(chars, lexicon(), sink, normalising_,
                        [this](const std::string& text, SynthesisSink& s) { synthesize(text, s); }))
        return;
    const RhvoiceText text = rhvoiceText(chars, lexicon());
    const std::string& input = text.utf8();
    // These two outlive a restart, so sample positions run on and a word already reported is not
    // reported again.
    std::int64_t delivered = 0;
    int wordEnd = 0;
    unsigned offset = 0;
    while (offset < input.size() && !sink.cancelled()) {
        RHVoice_synth_params p{};
        p.voice_profile = voices_[size_t(voice_)].profile.c_str();
        p.absolute_rate = params_.rate / 100.0;
        p.absolute_volume = params_.volume / 100.0;
        p.absolute_pitch = params_.pitch / 100.0;
        p.relative_rate = p.relative_pitch = p.relative_volume = 1;
        Speaking s;
        s.sink = &sink;
        s.text = &text;
        s.offset = offset;
        s.delivered = &delivered;
        s.wordEnd = &wordEnd;
        s.original = chars;
        s.expectedRate = rate_.load();
        RHVoice_message m =
            lib_->newMessage(lib_->engine, input.data() + offset, unsigned(input.size() - offset),
                             RHVoice_message_text, &p, &s);
        if (!m) throw Error(Messages::tr("Синтезатор речи RHVoice не смог принять текст"));
        lib_->speak(m);
        lib_->deleteMessage(m);
        // Raised only now, after speak() has returned and the message is deleted, so an error does
        // not leak it.
        if (s.error) {
            try {
                std::rethrow_exception(s.error);
            } catch (const Error&) {
                throw;
            } catch (...) {
                throw Error(Messages::tr("Синтезатор речи остановлен: %1")
                                .arg(errorReason(std::current_exception())));
            }
        }
        // No restart was asked for: the text is finished or the sink cancelled. Otherwise the new
        // values stay in params_ and the loop speaks the rest.
        if (s.restartAt < 0) break;
        params_ = s.changed;
        offset = unsigned(s.restartAt);
    }
}

}  // namespace zv
