/*
 * Runs a speech component on a scripted engine and keeps what it signals in two lists: one of word
 * positions, one of the order of all events. The engine's record stays reachable beside them. A
 * test can compare the positions with those computed straight from the text.
 */
#pragma once
// A speech component on the scripted engine, with what its events reported.
#include "ScriptedEngine.h"
#include "TextToSpeech.h"

#include <QObject>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zv::test {

// The handlers capture this, so a Rig must stay where it was built.
struct Rig {
    explicit Rig(zv::ScriptedEngine::Options options = {}) {
        auto engine = std::make_unique<ScriptedEngine>(options);
        // Taken before the engine is moved into the component, after which this pointer is null.
        record = engine->record();
        tts = std::make_unique<TCTextToSpeech>(nullptr, std::move(engine));
        QObject::connect(tts.get(), &TCTextToSpeech::OnTTSStart, [this] { log.push_back("start"); });
        QObject::connect(tts.get(), &TCTextToSpeech::OnTTSEnd, [this] { log.push_back("end"); });
        QObject::connect(tts.get(), &TCTextToSpeech::OnTTSWord, [this](int s, int n) {
            words.push_back({s, n});
            log.push_back("word");
        });
    }
    std::shared_ptr<ScriptedEngine::Record> record;
    std::unique_ptr<TCTextToSpeech> tts;
    std::vector<std::pair<int, int>> words;
    std::vector<std::string> log;
};

// The words of a Windows-1251 text: runs of non-blank bytes.
inline std::vector<std::pair<int, int>> wordsOf(const std::string& text) {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < text.size();) {
        // Unsigned, or Cyrillic bytes above 127 could turn negative and count as blanks. "ab  cd"
        // gives {0, 2} and {4, 2}.
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32)
            ++i;
        const size_t start = i;
        while (i < text.size() && static_cast<unsigned char>(text[i]) > 32)
            ++i;
        if (i > start)
            out.push_back({int(start), int(i - start)});
    }
    return out;
}


} // namespace zv::test
