// Reading aloud and its live statistics.
#include "Form1.h"

#include "Chunking.h"
#include "Memo.h"
#include "Messages.h"
#include "Statistics.h"
#include "StatusBar.h"
#include "TextOps.h"
#include "TextToSpeech.h"

#include <QSlider>

namespace zv {

namespace {
// One run at a time: a run command given while a run is in progress is ignored.
struct RunScope {
    bool& active;
    explicit RunScope(bool& a) : active(a) { active = true; }
    ~RunScope() { active = false; }
};
} // namespace

void TForm1::TTS_ReadExecute(QObject*) {
    if (runActive_) return;
    RunScope scope(runActive_);
    TRunState& st = RunState;

    st.startSession();                                   // 1. SessionStartTime
    st.SessionStartPos = MemoMane->SelStart();           // 2.
    st.StopRequested = false;                            // 3.
    st.ChunkStart = MemoMane->SelStart();                // 4. used as a 1-based position
    st.ChunkStep = 1;

    while (st.ChunkStart < st.TextLength && !st.StopRequested) {  // 5.
        st.ChunkEnd = nextChunkEnd(MemoMane->Text(), st.ChunkStart, st.ChunkStep, st.TextLength);
        MemoMane->Select(st.ChunkStart - 1, st.ChunkEnd - st.ChunkStart);
        const std::string ChunkText = copyRange(MemoMane->Text(), st.ChunkStart, st.ChunkEnd);
        MemoTemp->setText(ChunkText);
        if (!ChunkText.empty()) {
            st.IsReading = true;
            Speech->Speak(ChunkText, 0);
        }
        st.ChunkStart = st.ChunkEnd + 1;  // the LF after the chunk's CR
        MemoTemp->setText(std::string());
    }

    Speech->Stop();        // 6.
    TTS_StopExecute(this);  // 7. also releases the lock: no end of speech follows now
    showInformation(this, QStringLiteral("Чтение завершено"));  // 8.
}

void TForm1::SpeechTTSWord(QObject*, int nStart, int nLength) {
    const TRunState& st = RunState;
    if (!st.IsReading && !st.IsRecording) return;
    MemoTemp->Select(nStart, nLength);
    const WordStatistics s = computeWordStatistics(st, nStart, nLength, st.sessionElapsedMs());
    const StatisticsTexts t = statisticsTexts(s);
    for (int panel : {1, 2, 3, 5, 4}) StatusBar1->setPanelText(panel, t.panel[panel]);
    Speech->setRate(TrackBarRate->value());
    Speech->setVolume(TrackBarVolume->value());
    Speech->setPitch(TrackBarPitch->value());
}

void TForm1::MemoManeClick(QObject*) {
    StatusBar1->setPanelText(1, QStringLiteral("Позиция чтения: %1").arg(MemoMane->SelStart()));
}

} // namespace zv
