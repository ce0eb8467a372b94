#include "SpokenParts.h"

#include "SpeechRanges.h"
#include "SpeechText.h"

#include <algorithm>

namespace zv {

namespace {

bool isBreak(char c) { return c == '\r' || c == '\n'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\xA0'; }

struct Cut {
    int at;
    int pauseMs;
};

}  // namespace

DialoguePlan dialoguePlan(const DialogueSettings& d, int voice, int rate, int volume, int pitch,
                          const std::function<EngineRanges(int voice)>& rangesOf) {
    const int speechVoice = d.speechVoice >= 0 ? d.speechVoice : voice;
    auto role = [&](int v, int offset) {
        return RoleVoice{v, engineParams(rate, volume,
                                         std::clamp(pitch + offset, kPitchMin, kPitchMax),
                                         rangesOf(v))};
    };
    return {role(voice, d.author), role(speechVoice, d.speech), role(speechVoice, d.remark),
            d.pauseMs};
}

std::vector<SpokenSegment> spokenParts(std::string_view text, const RoleVoice& plain,
                                       const DialoguePlan* plan, const PauseSettings& pauses,
                                       const std::vector<int>& titleStarts) {
    const int n = int(text.size());
    std::vector<SpokenSegment> parts;
    if (plan) parts = dialogueParts(text, *plan, plain);
    if (parts.empty() && n > 0) parts.push_back({0, n, plain.voice, plain.params, 0});

    // Where each paragraph's printed text begins, with the pause before it.
    std::vector<Cut> cuts;
    bool afterTitle = false;  // the paragraph before was a title
    int trailing = 0;
    for (int p = 0; p < n;) {
        int first = p;
        while (first < n && isBlank(text[size_t(first)])) ++first;
        int end = first;
        while (end < n && !isBreak(text[size_t(end)])) ++end;
        if (first < end) {
            // A title's offset may point at the paragraph's first byte or its first letter.
            const bool title = std::any_of(titleStarts.begin(), titleStarts.end(),
                                           [&](int t) { return t >= p && t <= first; });
            int pause = cuts.empty() ? 0 : pauses.paragraphMs;
            if (title) pause = std::max(pause, pauses.beforeChapterMs);
            if (afterTitle) pause = std::max(pause, pauses.afterChapterMs);
            cuts.push_back({first, pause});
            afterTitle = title;
            trailing = 0;
        }
        p = end;
        if (p < n && first < end)
            trailing = afterTitle ? std::max(pauses.paragraphMs, pauses.afterChapterMs)
                                  : pauses.paragraphMs;
        while (p < n && isBreak(text[size_t(p)])) ++p;
    }

    // Each cut begins a part (splitting the one it falls in) and gives it its pause.
    std::vector<SpokenSegment> out;
    std::size_t c = 0;
    for (const SpokenSegment& part : parts) {
        SpokenSegment rest = part;
        while (c < cuts.size() && cuts[c].at < rest.start + rest.length) {
            const Cut cut = cuts[c++];
            if (cut.at < rest.start || cut.pauseMs == 0) continue;
            // Blanks and breaks before the paragraph need no part of their own.
            const bool printedBefore = std::any_of(
                text.begin() + rest.start, text.begin() + cut.at,
                [](char ch) { return !isBlank(ch) && !isBreak(ch); });
            if (cut.at > rest.start && printedBefore) {
                SpokenSegment head = rest;
                head.length = cut.at - rest.start;
                out.push_back(head);
                rest.length -= head.length;
                rest.start = cut.at;
                rest.pauseMs = 0;
            }
            // A change of role at the paragraph's start keeps its own pause if longer.
            rest.pauseMs = std::max(rest.pauseMs, cut.pauseMs);
        }
        out.push_back(rest);
    }
    if (trailing > 0 && !out.empty())
        out.push_back({n, 0, out.back().voice, out.back().params, trailing});
    if (out.size() == 1 && out[0].voice == plain.voice && out[0].params == plain.params &&
        out[0].pauseMs == 0)
        out.clear();
    return out;
}

}  // namespace zv
