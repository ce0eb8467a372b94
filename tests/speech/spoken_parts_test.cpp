// The parts a call's text is spoken in: the dialogue's roles, the pause after each
// paragraph and those around a chapter's title, the longer one where two fall together.
#include "Cp1251.h"
#include "SpokenParts.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

// The roles below differ in this third value and in the voice number; the zeros keep the other two
// out of the comparison.
EngineParams pitch(int p) { return {0, 0, p}; }

TEST(SpokenParts, PausesAndRoles) {
    const RoleVoice plain{0, pitch(0)};
    // Author, speech, remark, then the pause in milliseconds at a change of role. Author and
    // remark share voice 0, so pitch alone tells their parts apart.
    const DialoguePlan plan{plain, {1, pitch(3)}, {0, pitch(-2)}, 500};
    const PauseSettings none;
    // Milliseconds after a paragraph, before a title and after a title, all different so that a
    // part's pause shows which rule won.
    const PauseSettings pauses{400, 1500, 800};
    struct Case {
        const char* what;
        const char* text;
        bool dialogue;
        PauseSettings pauses;
        // Offsets into the Windows-1251 text, one byte a character, a line break counting as two.
        std::vector<int> titles;
        // Start, length, voice, parameters, and the silence before the part. A pause that ends the
        // text therefore needs a last part of length 0. An empty list means the text needs no
        // splitting.
        std::vector<SpokenSegment> parts;
    };
    // Lengths add up to the whole text, breaks included: "Она вошла.\r\n" is 12, "— Да? " 6 and "—
    // спросил он." 13, so the parts start at 0, 12 and 18. At 12 the paragraph's 400 meets the
    // role's 500, and 500 is kept, not 900.
    const Case cases[] = {
        {"one paragraph, no pauses", "Был вечер.", false, none, {}, {}},
        {"one paragraph with its pause, but no break after it", "Был вечер.", false, pauses, {}, {}},
        {"two paragraphs", "Раз.\r\nДва.", false, pauses, {},
         {{0, 6, 0, pitch(0), 0}, {6, 4, 0, pitch(0), 400}}},
        {"a chunk as a run cuts it: its paragraph's pause at its end", "\nРаз.\r", false, pauses, {},
         {{0, 6, 0, pitch(0), 0}, {6, 0, 0, pitch(0), 400}}},
        {"an empty line between is no paragraph", "Раз.\r\n\r\nДва.", false, pauses, {},
         {{0, 8, 0, pitch(0), 0}, {8, 4, 0, pitch(0), 400}}},
        {"a title: before it, after it, then a paragraph's", "Глава 1\r\nТекст.\r\nЕщё.", false,
         pauses, {0}, {{0, 9, 0, pitch(0), 1500}, {9, 8, 0, pitch(0), 800}, {17, 4, 0, pitch(0), 400}}},
        {"a title inside: the longer pause before it", "Текст.\r\nГлава 2\r\nЕщё.", false, pauses,
         {8}, {{0, 8, 0, pitch(0), 0}, {8, 9, 0, pitch(0), 1500}, {17, 4, 0, pitch(0), 800}}},
        {"a title's offset at the break before its letters", "Текст.\r\n  Глава 2", false, pauses,
         {8}, {{0, 10, 0, pitch(0), 0}, {10, 7, 0, pitch(0), 1500}}},
        {"a title that ends the text", "Текст.\r\nГлава 2\r\n", false, pauses, {8},
         {{0, 8, 0, pitch(0), 0}, {8, 9, 0, pitch(0), 1500}, {17, 0, 0, pitch(0), 800}}},
        {"roles, and a paragraph's pause under a role's longer one",
         "Она вошла.\r\n— Да? — спросил он.", true, pauses, {},
         {{0, 12, 0, pitch(0), 0}, {12, 6, 1, pitch(3), 500}, {18, 13, 0, pitch(-2), 500}}},
        {"roles without pauses of paragraphs", "— Да? — спросил он.", true, none, {},
         {{0, 6, 1, pitch(3), 0}, {6, 13, 0, pitch(-2), 500}}},
        {"narration with the analysis on is spoken as without it", "Был вечер.\r\nТихо.", true,
         none, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null plan turns the search for roles off, and the plain voice speaks everything.
        EXPECT_EQ(spokenParts(cp1251(c.text), plain, c.dialogue ? &plan : nullptr, c.pauses,
                              c.titles),
                  c.parts);
    }
}

TEST(SpokenParts, RolePitchIsClampedToTheBar) {
    // The same ranges for every voice, so parameters of different voices can be compared.
    auto ranges = [](int) { return EngineRanges{{0, 50, 100}, {0, 50, 100}, {0, 50, 100}}; };
    // The last value, -1, leaves direct speech without a voice of its own.
    const DialogueSettings d{true, 0, 3, -2, 500, -1};
    const DialoguePlan high = dialoguePlan(d, 2, 0, 100, 9, ranges);
    EXPECT_EQ(high.speech.voice, 2);  // no voice of its own: the author's
    // 9 + 3 = 12 is held at 10, so it must match an author set to 10.
    EXPECT_EQ(high.speech.params.pitch, dialoguePlan(d, 2, 0, 100, 10, ranges).author.params.pitch);
    // Clamping still leaves the roles apart: 10 for speech, 9 for the author, 7 for the remark.
    EXPECT_GT(high.speech.params.pitch, high.author.params.pitch);
    EXPECT_LT(high.remark.params.pitch, high.author.params.pitch);
    // The lower end: -10 - 15 = -25 is held at -10, where the author already is.
    const DialoguePlan other = dialoguePlan({true, 0, -15, 0, 0, 1}, 0, 0, 100, -10, ranges);
    EXPECT_EQ(other.speech.voice, 1);
    EXPECT_EQ(other.speech.params.pitch, other.author.params.pitch);  // -10 and below: -10
    EXPECT_EQ(other.speech.params.rate, other.author.params.rate);
}

}  // namespace
