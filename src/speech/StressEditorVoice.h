#pragma once
// Which voices the stress editor serves: its dictionary belongs to one engine voice, so
// the editor command is enabled only while that voice is the current one.
#include <QString>

namespace zv {

// True for the voice whose name is exactly "Speech Cube Russian (Nicolai 16Khz)"
// (whole name, letter case included).
bool stressEditorEnabledFor(const QString& voiceName);

}  // namespace zv
