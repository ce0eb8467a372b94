#pragma once
// Who speaks each part of a text, as Russian books mark dialogue: a line of direct speech
// begins with a dash, the author's remark inside it stands between dashes
// ("— Ты придёшь? — спросила она. — Я буду ждать."), and quoted speech «…» or „…“ is
// speech when a remark follows it or a colon leads into it.
#include <cstdint>
#include <string_view>
#include <vector>

namespace zv {

enum class DialogueRole : std::uint8_t { Author, Speech, Remark };

struct DialogueSegment {
    int start = 0;   // byte offset in the text given
    int length = 0;
    DialogueRole role = DialogueRole::Author;
    bool operator==(const DialogueSegment&) const = default;
};

// No sentence is cut into more segments than this: a run of dashes and short words
// ("— а, — б, — в, …") keeps its role past it until the sentence ends.
inline constexpr int kMostSegmentsPerSentence = 8;

// The segments of a Windows-1251 text, in order, covering it without gap or overlap;
// neighbours differ in role. Each paragraph (line breaks CR, LF or CR LF end one, and
// belong to the segment before them) is read on its own. A segment begins at its first
// printed character, so the blanks between two segments end the first. Empty text: none.
// Linear in the text's length.
std::vector<DialogueSegment> dialogueSegments(std::string_view cp1251Text);

}  // namespace zv
