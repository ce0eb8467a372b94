/*
 * A plain equality test decides, so an empty or differently spelled name gives false.
 */
#include "StressEditorVoice.h"

namespace zv {

bool stressEditorEnabledFor(const QString& voiceName) {
    return voiceName == QStringLiteral("Speech Cube Russian (Nicolai 16Khz)");
}

}  // namespace zv
