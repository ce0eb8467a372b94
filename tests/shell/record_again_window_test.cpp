// The window's record command on a book it has recorded before: a finished book is
// recorded again only when the user says Yes; a book grown at its end goes on where it
// stopped; a book changed before that point asks first, and tells in the status bar; a
// book without text is refused, and no file is made.
#include "Cp1251.h"
#include "Error.h"
#include "FormFixture.h"
#include "RecordingResume.h"
#include "StatusBar.h"
#include "WindowRecording.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zv;
using zv::test::FormFixture;

namespace {

const std::string kText = cp1251("раз два\r\nтри четыре\r\n");

QStringList wavFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.WAV")}, QDir::Files, QDir::Name);
}

// A window that has recorded kText to its end, fragment by fragment, whose message
// boxes answer `answer` to questions.
struct Recorded {
    FormFixture fx;
    TForm1& f = *fx.form;
    QTemporaryDir dir;
    QMessageBox::StandardButton answer = QMessageBox::No;
    QString panelAtQuestion;  // the status bar's panel 1 while the question is asked

    Recorded() {
        setMessageSink([this](const MessageRecord& m) {
            fx.messages.push_back(m);
            if (!m.text.endsWith(u'?')) return QMessageBox::Ok;
            panelAtQuestion = f.StatusBar1->panelText(1);
            return answer;
        });
        f.SourceFileName = dir.filePath(QStringLiteral("книга.txt"));
        f.MemoMane->setText(kText);
        f.Edit_Step->setText(QStringLiteral("1"));
        zv::test::chooseFormat(f, 0, 0);
        zv::test::chooseFirstVoice(f);
        f.TTS_Read_FileExecute();
        fx.messages.clear();
    }
    // What the engine was given since `from`.
    QStringList spokenSince(qsizetype from) const { return fx.spoken().mid(from); }
};

TEST(RecordAgainWindow, AFinishedBookIsRecordedAgainFromTheStartOnlyOnYes) {
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        Recorded r;
        ASSERT_EQ(wavFiles(r.dir.path()).size(), 2);
        ASSERT_EQ(r.f.Edit_Start->text(), QString::number(kText.size()));
        const qsizetype before = r.fx.spoken().size();
        r.answer = answer;
        r.f.TTS_Read_FileExecute();
        ASSERT_FALSE(r.fx.messages.empty());
        EXPECT_EQ(r.fx.messages.front().text, kFinishedQuestion);
        EXPECT_TRUE(r.fx.messages.front().title.isEmpty());
        const QStringList again = r.spokenSince(before);
        if (answer == QMessageBox::No) {
            EXPECT_TRUE(again.isEmpty()) << again.join(u'|').toStdString();
            EXPECT_EQ(r.fx.messageTexts(), QStringList{kFinishedQuestion});
        } else {
            ASSERT_EQ(again.size(), 2) << again.join(u'|').toStdString();
            EXPECT_TRUE(again[0].contains(QStringLiteral("раз"))) << again[0].toStdString();
            EXPECT_EQ(r.fx.messageTexts(),
                      (QStringList{kFinishedQuestion, QStringLiteral("Запись завершена")}));
            EXPECT_EQ(r.f.Edit_Start->text(), QString::number(kText.size()));
        }
    }
}

TEST(RecordAgainWindow, ABookChangedBeforeItsResumePointAsksAndTellsInPanelOne) {
    const std::string tail = cp1251("пять шесть\r\n");
    struct Case {
        const char* name;
        std::string text;  // the text the window has now
        QMessageBox::StandardButton answer;
        QString question;      // empty: none is asked
        const char* firstWord;  // in the first text recorded
        int format = 0;         // chosen before recording again
    } cases[] = {
        {"grown", kText + tail, QMessageBox::Yes, {}, "пять"},
        {"edited, No", cp1251("сто два\r\nтри четыре\r\n") + tail, QMessageBox::No,
         kTextChangedQuestion, "пять"},
        {"edited, Yes", cp1251("сто два\r\nтри четыре\r\n") + tail, QMessageBox::Yes,
         kTextChangedQuestion, "сто"},
        // Another format is the user's choice; the changed text is still told.
        {"edited, other format", cp1251("сто два\r\nтри четыре\r\n") + tail, QMessageBox::No,
         kTextChangedQuestion, "пять", 5},
    };
    for (const Case& c : cases) {
        Recorded r;
        r.f.MemoMane->setText(c.text);
        if (c.format != 0) zv::test::chooseFormat(r.f, c.format, 0);
        r.answer = c.answer;
        const qsizetype before = r.fx.spoken().size();
        r.f.TTS_Read_FileExecute();
        const QStringList asked = r.fx.messageTexts().filter(QStringLiteral("?"));
        EXPECT_EQ(asked, c.question.isEmpty() ? QStringList{} : QStringList{c.question}) << c.name;
        if (!c.question.isEmpty()) {
            EXPECT_TRUE(r.panelAtQuestion.contains(QStringLiteral("изменился")))
                << c.name << ": " << r.panelAtQuestion.toStdString();
        }
        const QStringList again = r.spokenSince(before);
        ASSERT_FALSE(again.isEmpty()) << c.name;
        EXPECT_TRUE(again[0].contains(QString::fromUtf8(c.firstWord)))
            << c.name << ": " << again[0].toStdString();
    }
}

TEST(RecordAgainWindow, ABookWithoutTextIsRefusedAndMakesNoFile) {
    FormFixture fx;
    TForm1& f = *fx.form;
    QTemporaryDir dir;
    f.SourceFileName = dir.filePath(QStringLiteral("книга.txt"));
    zv::test::chooseFormat(f, 0, 0);
    zv::test::chooseFirstVoice(f);
    for (const bool cut : {true, false}) {
        f.MemoMane->setText("\r\n \r\n");
        f.CheckBoxFileCut->setChecked(cut);
        try {
            f.TTS_Read_FileExecute();  // called directly: the error reaches the caller
            ADD_FAILURE() << "no error, cut " << cut;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("нечего"))) << e.message().toStdString();
        }
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "cut " << cut;
        EXPECT_TRUE(fx.messageTexts().isEmpty()) << fx.messageTexts().join(u'|').toStdString();
    }
}

}  // namespace
