#pragma once
// A main window on the scripted speech engine, with every message box recorded
// instead of shown.
#include "Form1.h"
#include "Memo.h"
#include "Messages.h"
#include "ScriptedEngine.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <vector>

namespace zv::test {

struct FormFixture {
    std::shared_ptr<ScriptedEngine::Record> engine;
    std::vector<MessageRecord> messages;
    std::unique_ptr<TForm1> form;

    explicit FormFixture(ScriptedEngine::Options options = {}) {
        setMessageSink([this](const MessageRecord& m) {
            messages.push_back(m);
            return QMessageBox::Ok;
        });
        form = std::make_unique<TForm1>(nullptr, [this, options] {
            auto e = std::make_unique<ScriptedEngine>(options);
            engine = e->record();
            return e;
        });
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

} // namespace zv::test
