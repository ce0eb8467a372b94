/*
 * Converts the component's Windows-1251 text and track-bar values for the engine, and measures
 * sentences by their closing punctuation.
 */
#include "SpeechText.h"

#include "Cp1251.h"
#include "SentenceEnds.h"

#include <cmath>

namespace zv {

namespace {

int mapCentered(int value, const ParamRange& r) {
    // Each side of normal has its own scale, so 0 gives exactly normal: in -100..100 around 0,
    // value 5 gives 50.
    const double span = value >= 0 ? r.max - r.normal : r.normal - r.min;
    return r.normal + int(std::lround(span * value / 10.0));
}

int mapVolume(int value, const ParamRange& r) {
    return r.min + int(std::lround(double(r.max - r.min) * value / 100.0));
}

}  // namespace

std::string engineText(std::string_view cp1251Text) { return fromCp1251(cp1251Text).toStdString(); }

int sentenceLength(std::string_view text, int start) {
    // A start outside the text gives 0.
    if (start < 0 || size_t(start) >= text.size()) return 0;
    size_t i = size_t(start);
    while (i < text.size()) {
        if (isSentenceStop(static_cast<unsigned char>(text[i]))) {
            const size_t past = pastStops(text, i);
            if (endsSentence(text, i)) return int(past) - start;
            // A stop that ends no sentence is skipped with its whole run; without an ending, the
            // sentence reaches the text's end.
            i = past;
        } else {
            ++i;
        }
    }
    return int(text.size()) - start;
}

EngineParams engineParams(int rate, int volume, int pitch, const EngineRanges& ranges) {
    return {mapCentered(rate, ranges.rate), mapVolume(volume, ranges.volume),
            mapCentered(pitch, ranges.pitch)};
}

}  // namespace zv
