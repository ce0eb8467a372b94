/*
 * Plays a text as a timeline of equal words and notes each request in a record shared with the
 * test. Synthesis walks the UTF-8 text once, and each finished word sends its mark, then its
 * samples, then picks up changed parameters. The record's mutex is held just for short updates,
 * never across a delay or a call to the sink, so another thread can read the record meanwhile.
 */
#include "ScriptedEngine.h"

#include "Error.h"

#include <chrono>
#include <thread>
#include <vector>

namespace zv {

namespace {
void waitOrCancel(const SynthesisSink& sink, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!sink.cancelled() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

ScriptedEngine::ScriptedEngine(Options options)
    : options_(options), record_(std::make_shared<Record>()) {}

void ScriptedEngine::connect() {
    if (options_.connectMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.connectMs));
    // Counted before the throw below, so a failed connect also shows in the record.
    std::lock_guard lock(record_->mutex);
    ++record_->connects;
    record_->connectThread = std::this_thread::get_id();
    if (options_.failConnect) throw Error(QStringLiteral("Синтезатор речи недоступен"));
}

std::vector<VoiceDescription> ScriptedEngine::voices() const {
    std::vector<VoiceDescription> out;
    // With firstVoice 2 and voiceCount 3 the names run from 2 to 4, while the last field still
    // runs from 0 to 2.
    for (int i = 0; i < options_.voiceCount; ++i)
        out.push_back({QStringLiteral("Голос %1").arg(options_.firstVoice + i), QStringLiteral("ru"),
                       QStringLiteral("мужской"), QStringLiteral("scripted %1").arg(i)});
    return out;
}

EngineRanges ScriptedEngine::ranges() const {
    return {{80, 175, 450}, {0, 100, 100}, {0, 50, 100}};
}

void ScriptedEngine::setVoice(int index) {
    if (options_.setVoiceMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.setVoiceMs));
    std::lock_guard lock(record_->mutex);
    record_->voices.push_back(index);
    record_->voiceThreads.push_back(std::this_thread::get_id());
}

void ScriptedEngine::setDictionaryFile(const QString& path) {
    std::lock_guard lock(record_->mutex);
    record_->dictionaryFile = path;
}

void ScriptedEngine::setLoudness(bool on) {
    std::lock_guard lock(record_->mutex);
    record_->loudness.push_back(on);
}

void ScriptedEngine::setParams(const EngineParams& params) {
    std::lock_guard lock(record_->mutex);
    record_->params.push_back(params);
}

void ScriptedEngine::synthesize(const std::string& utf8, SynthesisSink& sink) {
    {
        // The lock must end with this block: endWord may call setParams, which takes the same
        // non-recursive mutex.
        std::lock_guard lock(record_->mutex);
        record_->texts.push_back(utf8);
    }
    // 100 ms at 22050 Hz gives 2205 samples, sent below as five blocks of 441, so a stop is
    // noticed between blocks.
    const std::int64_t wordSamples = std::int64_t(options_.wordMs) * options_.sampleRate / 1000;
    std::vector<std::int16_t> silence(options_.silence ? size_t(options_.sampleRate / 50) : 0, 0);
    std::int64_t sample = 0;
    int chars = 0;  // character offset: UTF-8 continuation bytes do not start a character
    int wordStart = -1;
    auto isBlank = [](unsigned char c) { return c <= 32; };
    auto endWord = [&](int end) {
        // Offsets count characters, not bytes: in "раз два" the second word is marked at 4 with
        // length 3, though it starts at byte 7.
        sink.mark({WordMark::Word, sample, wordStart, end - wordStart});
        for (std::int64_t left = wordSamples; left > 0 && !sink.cancelled();) {
            const std::int64_t n =
                silence.empty() ? left : std::min<std::int64_t>(left, std::int64_t(silence.size()));
            if (!sink.audio(silence.empty() ? nullptr : silence.data(), size_t(n))) break;
            left -= n;
        }
        if (options_.realTime) waitOrCancel(sink, options_.wordMs);
        sample += wordSamples;
        wordStart = -1;
        EngineParams changed;
        if (sink.changedParams(changed)) setParams(changed);
    };
    for (size_t i = 0; i < utf8.size() && !sink.cancelled(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;
        if (isBlank(c)) {
            if (wordStart >= 0) endWord(chars);
        } else if (wordStart < 0) {
            wordStart = chars;
        }
        ++chars;
    }
    // A last word with no blank after it ends here; one cut short by a stop gets no mark.
    if (wordStart >= 0 && !sink.cancelled()) endWord(chars);
    if (sink.cancelled()) {
        std::lock_guard lock(record_->mutex);
        ++record_->cancelled;
    }
}

}  // namespace zv
