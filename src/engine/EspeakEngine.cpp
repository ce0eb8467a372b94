#include "EspeakEngine.h"

#include "Error.h"
#include "MessageTranslation.h"
#include "SpokenInput.h"
#include "StressMarks.h"

#include <espeak-ng/speak_lib.h>

#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstring>
#include <exception>

namespace zv {

namespace {

bool isBlank(char32_t c) { return c <= 32 || c == 0xA0; }
// A stress mark is part of its word, wherever it stands in it.
bool isWordChar(char32_t c) {
    if (c == kStressMarkCharacter) return true;
    return c < 0x10000 ? QChar(char16_t(c)).isLetterOrNumber() : true;
}

QString genderName(int gender) {
    switch (gender) {
    case 1: return QStringLiteral("мужской");
    case 2: return QStringLiteral("женский");
    default: return {};
    }
}

// The synthesis in progress, handed to espeak as the call's user data: every event of the
// callback carries it back.
struct Running {
    SynthesisSink* sink = nullptr;
    WordMarkFixer* fixer = nullptr;
    EspeakEngine* engine = nullptr;
    std::exception_ptr error;  // what the sink threw: raised once espeak has returned
    const SpeechRewrite* rewrite = nullptr;  // positions of a text rewritten by the dictionary
};

int deliver(Running& r, short* wav, int numsamples, espeak_EVENT* events) {
    if (r.sink->cancelled()) return 1;
    bool sentence = false;
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        WordMark mark;
        bool keep = false;
        int position = e->text_position, length = e->length;
        if (r.rewrite && (e->type == espeakEVENT_WORD || e->type == espeakEVENT_SENTENCE))
            position = r.rewrite->toOriginal(position - 1, length) + 1;
        if (e->type == espeakEVENT_WORD) {
            keep = r.fixer->fixWord(position, length, mark);
        } else if (e->type == espeakEVENT_SENTENCE) {
            keep = r.fixer->fixSentence(position, mark);
            sentence = true;
        }
        if (keep) {
            mark.sample = e->sample;
            r.sink->mark(mark);
        }
    }
    if (numsamples > 0 && wav &&
        !r.sink->audio(reinterpret_cast<const std::int16_t*>(wav), size_t(numsamples)))
        return 1;
    // New values take effect where a sentence begins, never in the middle of one, so that
    // where they apply follows from the text and not from when they were set.
    EngineParams changed;
    if (sentence && r.sink->changedParams(changed)) r.engine->setParams(changed);
    return r.sink->cancelled() ? 1 : 0;
}

int synthCallback(short* wav, int numsamples, espeak_EVENT* events) {
    // The list always holds at least its terminator, which carries the user data too.
    Running* r = events ? static_cast<Running*>(events->user_data) : nullptr;
    if (!r || r->error) return 1;
    // Nothing may unwind through espeak's C code: the sink's error ends the synthesis.
    try {
        return deliver(*r, wav, numsamples, events);
    } catch (...) {
        r->error = std::current_exception();
        return 1;
    }
}

}  // namespace

bool WordMarkFixer::fixWord(int position, int length, WordMark& out) {
    const int n = int(text_.size());
    int start = std::max(position - 1, 0);
    if (start < wordEnd_) return false;
    auto word = [&](int i) { return i >= 0 && i < n && isWordChar(text_[size_t(i)]); };
    // After an abbreviation espeak may point at the blank before a word or into it.
    while (start < n && !word(start)) ++start;
    if (start >= n) return false;
    while (start > wordEnd_ && word(start - 1)) --start;
    int end = std::min(start + std::max(length, 0), n);
    for (int i = start; i < end; ++i)
        if (isBlank(text_[size_t(i)])) {
            end = i;
            break;
        }
    // A length that stops inside a word (or is missing) runs on to the word's end; one
    // that takes in "3,5" as a whole is kept.
    if (end <= start || (word(end - 1) && word(end)))
        while (word(end)) ++end;
    wordEnd_ = end;
    out.kind = WordMark::Word;
    out.start = start;
    out.length = end - start;
    return true;
}

bool WordMarkFixer::fixSentence(int position, WordMark& out) {
    const int n = int(text_.size());
    int start = std::max(position - 1, 0);
    while (start < n && isBlank(text_[size_t(start)])) ++start;
    if (start >= n || start <= sentenceStart_) return false;
    sentenceStart_ = start;
    out.kind = WordMark::Sentence;
    out.start = start;
    out.length = 0;
    return true;
}

EspeakEngine::EspeakEngine() = default;

EspeakEngine::~EspeakEngine() {
    if (connected_) espeak_Terminate();
}

void EspeakEngine::connect() {
    if (connected_) return;
    // Small buffers: the first audio of a text is handed on after 20 ms of speech.
    const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 20, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0)
        throw Error(Messages::tr(
            "Не удалось запустить синтезатор речи espeak-ng: не найдены его данные"));
    sampleRate_ = rate;
    espeak_SetSynthCallback(synthCallback);
    connected_ = true;

    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    QByteArray russian;
    std::vector<Entry> others;
    for (int i = 0; list && list[i]; ++i) {
        const espeak_VOICE* v = list[i];
        const QByteArray id = v->identifier ? QByteArray(v->identifier) : QByteArray();
        const QString language = v->languages ? QString::fromUtf8(v->languages + 1) : QString();
        // MBROLA voices need a separate synthesiser that is not part of this program.
        if (id.isEmpty() || id.startsWith("mb/")) continue;
        if (language == QLatin1String("ru") && russian.isEmpty()) {
            russian = id;
            continue;
        }
        const QString name = QString::fromUtf8(v->name ? v->name : v->identifier);
        others.push_back({{name, language, genderName(v->gender), name}, id});
    }
    if (!russian.isEmpty()) {
        const QString base = QStringLiteral("Russian");
        const QString ru = QStringLiteral("ru");
        entries_.push_back({{QStringLiteral("Русский"), ru, genderName(1), base}, russian});
        entries_.push_back({{QStringLiteral("Русский мужской"), ru, genderName(1), base + "+m3"},
                            russian + "+m3"});
        entries_.push_back({{QStringLiteral("Русский женский"), ru, genderName(2), base + "+f3"},
                            russian + "+f3"});
    }
    entries_.insert(entries_.end(), others.begin(), others.end());
    // Loading a language's dictionary takes a while: do it now, not at the first word.
    if (!entries_.empty()) setVoice(entries_.size() > 1 ? 1 : 0);
}

QString EspeakEngine::engineName() const {
    return QStringLiteral("espeak-ng %1").arg(QString::fromUtf8(espeak_Info(nullptr)));
}

std::vector<VoiceDescription> EspeakEngine::voices() const {
    std::vector<VoiceDescription> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.description);
    return out;
}

EngineRanges EspeakEngine::ranges() const {
    return {
        {espeakRATE_MINIMUM, espeakRATE_NORMAL, espeakRATE_MAXIMUM}, {0, 100, 100}, {0, 50, 100}};
}

void EspeakEngine::setVoice(int index) {
    if (index == loadedVoice_) return;
    if (index < 0 || index >= int(entries_.size())) throw Error(Messages::tr("Голос не выбран"));
    if (espeak_SetVoiceByName(entries_[size_t(index)].voiceId.constData()) != EE_OK)
        throw Error(Messages::tr("Синтезатор речи не смог загрузить голос «%1»")
                        .arg(entries_[size_t(index)].description.name));
    loadedVoice_ = index;
    paramsApplied_ = false;  // a new voice starts from its own defaults
}

void EspeakEngine::setParams(const EngineParams& p) {
    if (!paramsApplied_ || p.rate != applied_.rate) espeak_SetParameter(espeakRATE, p.rate, 0);
    if (!paramsApplied_ || p.volume != applied_.volume)
        espeak_SetParameter(espeakVOLUME, p.volume, 0);
    if (!paramsApplied_ || p.pitch != applied_.pitch) espeak_SetParameter(espeakPITCH, p.pitch, 0);
    applied_ = p;
    paramsApplied_ = true;
}

void EspeakEngine::synthesize(const std::string& utf8, SynthesisSink& sink) {
    if (!connected_) connect();
    // Characters, not bytes: espeak counts positions in characters.
    const QList<uint> ucs4 = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4();
    const std::u32string chars(ucs4.begin(), ucs4.end());
    // Numbers and abbreviations in words for a Russian voice; the marks come back to the
    // words of this text.
    if (loadedVoice_ >= 0 &&
        dictionaryAppliesToLanguage(entries_[size_t(loadedVoice_)].description.language) &&
        speakNormalised(chars, &dictionary_.lexicon(), sink, normalising_,
                        [this](const std::string& text, SynthesisSink& s) { synthesize(text, s); }))
        return;
    // espeak reads up to the first NUL; a blank in its place keeps the positions.
    std::string withoutNul;
    const std::string* input = &utf8;
    if (utf8.find('\0') != std::string::npos) {
        withoutNul = utf8;
        std::replace(withoutNul.begin(), withoutNul.end(), '\0', ' ');
        input = &withoutNul;
    }
    // The stress dictionary and the text's stress marks: their words go to espeak as
    // phonemes; marks map back.
    SpeechRewrite rewrite;
    if (loadedVoice_ >= 0)
        rewrite = dictionary_.rewrite(
            chars, loadedVoice_,
            dictionaryAppliesToLanguage(entries_[size_t(loadedVoice_)].description.language));
    if (rewrite.changed()) input = &rewrite.utf8();
    WordMarkFixer fixer(chars);
    Running r{&sink, &fixer, this, {}, rewrite.changed() ? &rewrite : nullptr};
    const espeak_ERROR result =
        espeak_Synth(input->c_str(), input->size() + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8 | (rewrite.changed() ? espeakPHONEMES : 0) |
                         (endPause_ ? espeakENDPAUSE : 0),
                     nullptr, &r);
    if (r.error) {
        try {
            std::rethrow_exception(r.error);
        } catch (const Error&) {
            throw;
        } catch (...) {
            throw Error(Messages::tr("Синтезатор речи остановлен: %1")
                            .arg(errorReason(std::current_exception())));
        }
    }
    if (result != EE_OK && !sink.cancelled())
        throw Error(Messages::tr("Синтезатор речи espeak-ng не смог произнести текст"));
}

}  // namespace zv
