#pragma once
// A main window on the scripted speech engine, with every message box recorded
// instead of shown. Its settings file is its own: by default one that does not exist yet,
// in a temporary folder, so a test never reads or writes a user's settings.
#include "Form1.h"
#include "Memo.h"
#include "Messages.h"
#include "ScriptedEngine.h"
#include "SettingsFile.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::test {

// Settings under which the window starts with its layout whole, every panel shown (by default the
// settings hide the dialogue analyser panel).
inline const std::string kAllPanelsShown = "[Vid]\r\nV_NastroikiTage=1\r\n";

// A scripted engine that speaks each word in wordMs; realTime: it also takes that long to
// synthesise it, as speech does.
inline ScriptedEngine::Options pacedWords(int wordMs, bool realTime = false) {
    ScriptedEngine::Options o;
    o.wordMs = wordMs;
    o.realTime = realTime;
    return o;
}

struct FormFixture {
    QTemporaryDir settingsDir;
    QString settingsFile;
    std::shared_ptr<ScriptedEngine::Record> engine;
    std::vector<MessageRecord> messages;
    std::unique_ptr<TForm1> form;

    // settingsBytes: the settings file's content at start-up (none: no file yet).
    // settingsPath: a settings file elsewhere than in the fixture's own folder.
    explicit FormFixture(ScriptedEngine::Options options = {},
                         const std::optional<std::string>& settingsBytes = std::nullopt,
                         const QString& settingsPath = {})
        : settingsFile(settingsPath.isEmpty() ? settingsDir.filePath(QStringLiteral("zvuchar.INI"))
                                              : settingsPath) {
        if (settingsBytes) {
            QFile file(settingsFile);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(settingsBytes->data(), qint64(settingsBytes->size()));
        }
        const QString runWide = settingsFileLocationOverride();
        setSettingsFileLocationOverride(settingsFile);
        setMessageSink([this](const MessageRecord& m) {
            messages.push_back(m);
            return QMessageBox::Ok;
        });
        form = std::make_unique<TForm1>(nullptr, [this, options] {
            auto e = std::make_unique<ScriptedEngine>(options);
            engine = e->record();
            return e;
        });
        setSettingsFileLocationOverride(runWide);
    }
    ~FormFixture() {
        form.reset();
        setMessageSink({});
    }

    // Texts the engine synthesised, as UTF-8 QStrings.
    QStringList spoken() const {
        QStringList out;
        if (!engine) return out;
        std::lock_guard lock(engine->mutex);
        for (const auto& t : engine->texts) out << QString::fromStdString(t);
        return out;
    }
    QStringList messageTexts() const {
        QStringList out;
        for (const auto& m : messages) out << m.text;
        return out;
    }
};

}  // namespace zv::test
