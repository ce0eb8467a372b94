#pragma once
// How a speech call speaks a dialogue and where it pauses. A value here adds nothing until
// it is set: the analysis off, no pauses; the settings file gives the user's.
namespace zv {

struct DialogueSettings {
    bool on = false;
    // Each role's pitch offset, added to the track bar's pitch and clamped to its range.
    int author = 0, speech = 0, remark = 0;
    int pauseMs = 0;        // at each change of role
    int speechVoice = -1;   // the characters' voice, an index into the voice list; -1: the author's
    bool operator==(const DialogueSettings&) const = default;
};

struct PauseSettings {
    int paragraphMs = 0;       // after each paragraph
    int beforeChapterMs = 0;   // before a chapter's title
    int afterChapterMs = 0;    // after it
    bool operator==(const PauseSettings&) const = default;
};

}  // namespace zv
