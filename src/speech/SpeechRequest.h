#pragma once
// One speech call, whole: what is spoken, with which voice and values, and, for a
// recording, into which file, in which format and quality, with which tags and chapters,
// and the texts of the recordings to come. The component's calls take it as it is, so a
// call's outcome depends on nothing set beforehand; the window's property setters fill
// the request that its own calls (Speak, SpeakToFile) make.
//
// A plain value: a new per-call setting is a field here, read where it is used
// (FileRecording for a file, SynthesisRequest for the workers' pieces).
#include "AudioFormats.h"
#include "AudioTags.h"
#include "DialogueSettings.h"
#include "SpeechRanges.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace zv {

struct SpeechRequest {
    std::string text{};  // Windows-1251; word events give offsets into it
    int voice = -1;    // an index into the component's voice list
    // The track bars' values (SpeechRanges.h), clamped to their ranges. Reading aloud
    // starts with them and follows the component's setters during the call; a recording is
    // spoken with them throughout.
    int rate = 0;
    int volume = 100;
    int pitch = 0;
    // Every voice brought to one loudness, its peaks held under -1 dBTP (Loudness.h); off,
    // the engine's samples as it gives them.
    bool loudness = true;
    // The dialogue read by its roles, and the pauses after paragraphs and around chapters'
    // titles (at the chapters' textOffset); by default neither.
    DialogueSettings dialogue{};
    PauseSettings pauses{};

    // Recording only.
    QString fileName{};
    AudioFormat format = AudioFormat::Wav;
    int quality = 0;  // an index into qualitiesFor(format)
    // Written into the file before it takes its name, in the formats that carry tags; their
    // chapters are those of `chapters`, placed in time.
    std::optional<AudioTags> tags{};
    // Where chapters begin in the text (textOffset); the recording places them in time and
    // writes them where the format holds chapters. An M4B with tags and none has one
    // chapter, named as the file.
    std::vector<ChapterMark> chapters{};
    // The recordings that will follow this one, in order (the next fragments of a book):
    // workers may begin on them while this one ends, and a later call takes what they made
    // when its text, voice and settings are the same. Only their texts and values are
    // used, not their own upcoming ones.
    std::vector<SpeechRequest> upcoming{};
    // Take down when each word of the text is heard in the file (WordTimeline.h): the
    // component's recordedTimeline() gives it once the file is in place.
    bool timeline = false;
    // Subtitles beside the file, with the time of each word (Subtitles.h): NAME.vtt and
    // NAME.lrc, written with it and put in place with it, never without it.
    bool subtitles = false;
};

}  // namespace zv
