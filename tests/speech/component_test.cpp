// The speech component's own behaviour, on the scripted engine: no sound server needed.
#include "SpeechRig.h"

#include "Cp1251.h"
#include "Error.h"
#include "ScriptedEngine.h"
#include "TextToSpeech.h"

#include "AudioFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace zv;
using namespace zv::test;

// The text opens with two spaces and holds a line break and guillemets, so offsets taken from a
// trimmed or converted copy would not match. In Cp1251 each character is one byte, so an offset
// indexes the string passed: «же» begins at 8, while in the UTF-8 given to the engine it begins at
// byte 13 (2 spaces, 5 letters of two bytes, 1 space).
TEST(SpeechComponent, WordEventsGiveCharacterOffsetsInTheTextPassed) {
    Rig rig;
    const std::string text =
        cp1251("  Съешь же ещё\r\nэтих мягких «французских» булок, да выпей чаю.");
    EXPECT_TRUE(rig.tts->Speak(text, 0));
    EXPECT_EQ(rig.words, wordsOf(text));
    ASSERT_EQ(rig.record->texts.size(), 1u);
    EXPECT_EQ(QString::fromStdString(rig.record->texts[0]),
              fromCp1251(text));  // UTF-8 to the engine
    // A fatal check, because front() and back() on an empty log are undefined. Three entries also
    // mean that something was logged between the start and the end.
    ASSERT_GE(rig.log.size(), 3u);
    EXPECT_EQ(rig.log.front(), "start");
    EXPECT_EQ(rig.log.back(), "end");
    EXPECT_FALSE(rig.tts->isBusy());
}

TEST(SpeechComponent, EventsComeThroughTheEventQueueNotFromInsideTheCall) {
    Rig rig;
    // The flag is true only while Speak is on the stack. The start handler copies it, so
    // startedInside stays false both when the event comes after the return and when it never
    // comes.
    bool insideSpeak = false;
    bool startedInside = false;
    QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSStart,
                     [&] { startedInside = insideSpeak; });
    insideSpeak = true;
    rig.tts->Speak(cp1251("раз два"), 0);
    insideSpeak = false;
    EXPECT_TRUE(startedInside);  // delivered before Speak returned
    // A setter or Stop raises no event by itself.
    rig.log.clear();
    rig.tts->setRate(3);
    rig.tts->Stop();
    rig.tts->Pause();
    rig.tts->Resume();
    // Runs whatever the four calls may have queued. Without it an empty log could just mean that
    // the events had not been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.log.empty());
}

TEST(SpeechComponent, StopFromAWordHandlerDropsTheRestButStillEnds) {
    Rig rig({.wordMs = 5, .realTime = true});
    QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSWord, [&](int, int) {
        // The count includes the present word: the rig's own handler is connected earlier and Qt
        // calls handlers in the order of connection. The stop therefore comes during the second
        // word, and the final count of 2 shows that no later word gets through.
        if (rig.words.size() == 2) rig.tts->Stop();
    });
    std::string text;
    for (int i = 0; i < 200; ++i) text += cp1251("слово ");
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(rig.tts->Speak(text, 0));  // a stop is no reason to end the run at once
    EXPECT_LT(t.elapsed(), 500);           // 200 words would take a second
    EXPECT_EQ(rig.words.size(), 2u);
    EXPECT_EQ(rig.log.back(), "end");
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "end"), 1);
    EXPECT_EQ(rig.record->cancelled, 1);
    // The component is ready for the next text.
    rig.words.clear();
    // The rig gathers words across calls, hence the clear before this one. The two words show that
    // the earlier stop does not carry over into a new call.
    rig.tts->Speak(cp1251("ещё раз"), 0);
    EXPECT_EQ(rig.words.size(), 2u);
}

TEST(SpeechComponent, WordEventsFollowTheTimelineAndPauseHoldsThem) {
    Rig rig({.wordMs = 40});
    QElapsedTimer t;
    std::vector<qint64> at;
    QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSWord, [&](int, int) {
        at.push_back(t.elapsed());
        // The pause begins inside the second word's event, so the held gap is the one between
        // at[1] and at[2]. The timer can fire only if Speak keeps running the event loop while
        // paused; otherwise Resume would never be called and the test would hang.
        if (at.size() == 2) {
            rig.tts->Pause();
            QTimer::singleShot(300, [&] { rig.tts->Resume(); });
        }
    });
    t.start();
    rig.tts->Speak(cp1251("один два три четыре"), 0);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_GE(at[1] - at[0], 30);
    EXPECT_GE(at[2] - at[1], 300);  // held while paused
    EXPECT_LT(at[2] - at[1], 600);
    // 300 ms of pause plus four words of 40 ms make 460 ms, less 10 ms of tolerance. Leaving out
    // the last word's own 40 ms would give about 420 and fail.
    EXPECT_GE(t.elapsed(), 300 + 4 * 40 - 10);  // the end waits for the last word's time too
}

TEST(SpeechComponent, RefusesASecondSpeakWhileOneIsInProgress) {
    Rig rig({.wordMs = 2});
    QString error;
    QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSStart, [&] {
        EXPECT_TRUE(rig.tts->isBusy());
        // The refusal is caught inside the handler, so it does not leave through the outer Speak,
        // which has to finish normally. The message is kept and checked afterwards, which also
        // catches a nested call that was quietly accepted.
        try {
            rig.tts->Speak(cp1251("вложенный"), 0);
        } catch (const Error& e) {
            error = e.message();
        }
    });
    rig.tts->Speak(cp1251("первый текст"), 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(rig.words.size(), 2u);
    // One text only: the refused one never got as far as the engine, and the two words counted
    // above are those of the outer text.
    EXPECT_EQ(rig.record->texts.size(), 1u);
}

TEST(SpeechComponent, ParametersAreClampedAndMappedOntoEngineUnits) {
    Rig rig;
    struct Case {
        int rate, volume, pitch;
        int wantRate, wantVolume, wantPitch;  // read back
        EngineParams engine;
    };
    // Values outside the range are clamped first, then mapped. Rate 0 gives 175 and rate 10 gives
    // 450, so rate 5 falls at 312.5 and is expected as 313; pitch 4 gives 50 + 4 * 5 = 70; volume
    // goes through unchanged. In the fourth row 25, 150 and -99 become 10, 100 and -10 before the
    // mapping.
    const Case cases[] = {
        {0, 100, 0, 0, 100, 0, {175, 100, 50}},   {-10, 0, -10, -10, 0, -10, {80, 0, 0}},
        {10, 50, 10, 10, 50, 10, {450, 50, 100}}, {25, 150, -99, 10, 100, -10, {450, 100, 0}},
        {5, -3, 4, 5, 0, 4, {313, 0, 70}},
    };
    for (const Case& c : cases) {
        rig.tts->setRate(c.rate);
        rig.tts->setVolume(c.volume);
        rig.tts->setPitch(c.pitch);
        EXPECT_EQ(rig.tts->Rate(), c.wantRate);
        EXPECT_EQ(rig.tts->Volume(), c.wantVolume);
        EXPECT_EQ(rig.tts->Pitch(), c.wantPitch);
        // The engine's side is read from what it recorded for a call, so each case has to speak.
        // The last entry is the one that counts, since the record grows from case to case.
        rig.tts->Speak(cp1251("слово"), 0);
        ASSERT_FALSE(rig.record->params.empty());
        const EngineParams got = rig.record->params.back();
        EXPECT_EQ(got.rate, c.engine.rate) << c.rate;
        EXPECT_EQ(got.volume, c.engine.volume) << c.volume;
        EXPECT_EQ(got.pitch, c.engine.pitch) << c.pitch;
    }
}

TEST(SpeechComponent, ASetterDuringSpeechReachesTheEngineAtOnce) {
    Rig rig({.wordMs = 2, .realTime = true});
    int wanted = 0;
    QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSWord, [&](int, int) {
        // What the statistics do on every word: the track bar's value again.
        if (rig.words.size() == 3) wanted = -10;
        rig.tts->setRate(wanted);
    });
    std::string text;
    for (int i = 0; i < 100; ++i) text += cp1251("слово ");
    rig.tts->Speak(text, 0);
    ASSERT_GE(rig.record->params.size(), 2u);
    EXPECT_EQ(rig.record->params.front().rate, 175);
    EXPECT_EQ(rig.record->params.back().rate, 80);
    // The two entries are the 175 the call began with and the 80 sent at the third word. Passing
    // on every setter call would give about a hundred.
    EXPECT_EQ(rig.record->params.size(), 2u);  // repeating a value sends nothing
}

// A recording is made with the values its call began with, whatever the word handler sets
// meanwhile (as the window's statistics do on every word); the next call takes the new ones.
TEST(SpeechComponent, ASetterDuringARecordingTakesEffectFromTheNextCall) {
    QTemporaryDir dir;
    Rig rig({.wordMs = 5, .realTime = true});
    QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSWord, [&](int, int) {
        // From the third word to the hundredth this asks for -10 while the recording is running.
        // The single parameter entry expected below shows that none of these calls reaches the
        // engine before the file is done.
        rig.tts->setRate(rig.words.size() >= 3 ? -10 : 0);
    });
    std::string text;
    for (int i = 0; i < 100; ++i) text += cp1251("слово ");
    ASSERT_TRUE(rig.tts->SpeakToFile(text, dir.filePath("один.wav"), 0));
    ASSERT_EQ(rig.words.size(), 100u);
    EXPECT_EQ(rig.record->params.size(), 1u);  // the call's own values only
    EXPECT_EQ(rig.record->params.back().rate, 175);
    // The words are not cleared, so the count stays above 3 and the handler goes on asking for
    // -10. The rate left by the first recording is thus the one this call begins with.
    ASSERT_TRUE(rig.tts->SpeakToFile(cp1251("слово"), dir.filePath("два.wav"), 0));
    EXPECT_EQ(rig.record->params.back().rate, 80);
}

// Whatever the engine throws on its thread, a zv::Error or not, ends the call with a clear
// error and leaves the program and the component working.
TEST(SpeechComponent, AnEngineThatThrowsAnythingEndsTheCallWithAnError) {
    struct Throwing : ScriptedEngine {
        int what = 0;
        bool once = true;
        void synthesize(const std::string& utf8, SynthesisSink& sink) override {
            // The flag is cleared before the throw, so only the first synthesis fails and the
            // later Speak on the same engine goes through to the scripted one. The int stands for
            // a thrown value that is not a std::exception and has no text to show.
            if (std::exchange(once, false)) {
                if (what == 0) throw std::bad_alloc();
                if (what == 1) throw 42;
                throw std::runtime_error("boom");
            }
            ScriptedEngine::synthesize(utf8, sink);
        }
    };
    // Indexed by what: running out of memory has a message of its own, the int gives the general
    // one, and the runtime_error adds its own text after a colon.
    const char* wanted[] = {"Не хватает памяти", "Внутренняя ошибка программы",
                            "Внутренняя ошибка программы: boom"};
    for (int what = 0; what < 3; ++what)
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(std::to_string(what) + (toFile ? " file" : " aloud"));
            QTemporaryDir dir;
            auto engine = std::make_unique<Throwing>();
            // Has to be set before the engine is moved into the component, after which this
            // pointer is null.
            engine->what = what;
            TCTextToSpeech tts(nullptr, std::move(engine));
            SpeechEvents ev(tts);
            try {
                if (toFile)
                    tts.SpeakToFile(cp1251("слово"), dir.filePath("книга.wav"), 0);
                else
                    tts.Speak(cp1251("слово"), 0);
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(wanted[what]));
            }
            // The start and end events stay paired even when the engine fails at once, so a
            // listener that changes state at the start can rely on the end to undo it.
            EXPECT_EQ(ev.log.front(), "start");
            EXPECT_EQ(ev.log.back(), "end");
            EXPECT_TRUE(ev.words.empty());
            EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
            EXPECT_TRUE(tts.Speak(cp1251("ещё раз"), 0));
            // No clear is needed: the failed call reported no words, as checked above, so the list
            // holds those of this call alone.
            EXPECT_EQ(ev.words, wordsOf(cp1251("ещё раз")));
        }
}

// A voice whose data could not be read when it was chosen: the call that uses it fails with
// that error instead of going on as though it had loaded; the next call loads it again.
TEST(SpeechComponent, AVoiceThatFailedToLoadWhenChosenFailsTheCallThatUsesIt) {
    struct FailsFirstLoad : ScriptedEngine {
        std::atomic<int> loads{0};
        void setVoice(int index) override {
            if (loads++ == 0)
                throw Error(QStringLiteral("Синтезатор речи не смог загрузить голос «Голос 2»"));
            ScriptedEngine::setVoice(index);
        }
    };
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "file" : "aloud");
        QTemporaryDir dir;
        auto engine = std::make_unique<FailsFirstLoad>();
        FailsFirstLoad& e = *engine;
        TCTextToSpeech tts(nullptr, std::move(engine));
        tts.setVoice(2);
        QElapsedTimer waited;
        waited.start();
        while (e.loads == 0 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_EQ(e.loads, 1);  // the load when chosen, which failed
        const auto speak = [&] {
            return toFile ? tts.SpeakToFile(cp1251("слово"), dir.filePath("книга.wav"), 0)
                          : tts.Speak(cp1251("слово"), 0);
        };
        try {
            speak();
            ADD_FAILURE() << "no error";
        } catch (const Error& err) {
            EXPECT_EQ(err.message(),
                      QStringLiteral("Синтезатор речи не смог загрузить голос «Голос 2»"));
        }
        EXPECT_TRUE(speak());
        EXPECT_EQ(e.record()->voices, std::vector<int>{2});
    }
}

TEST(SpeechComponent, NoVoiceOrAVoiceOutOfRangeIsAClearErrorWhenSpeaking) {
    {
        Rig rig;
        EXPECT_EQ(rig.tts->VoiceCount(), 3);
        EXPECT_EQ(rig.tts->Voice(), 1);
        // With three voices the valid indices are 0 to 2, so 3 is the first one past the end. The
        // setter does not throw: it leaves the voice at -1 with a null name, and the error comes
        // only when something is to be spoken.
        for (int bad : {-1, 3, 100}) {
            rig.tts->setVoice(bad);
            EXPECT_EQ(rig.tts->Voice(), -1);
            EXPECT_EQ(rig.tts->VoiceName(), QString());
            EXPECT_THROW(rig.tts->Speak(cp1251("текст"), 0), Error);
        }
        EXPECT_TRUE(rig.log.empty());  // nothing started
        rig.tts->setVoice(2);
        EXPECT_EQ(rig.tts->VoiceName(), QStringLiteral("Голос 2"));
        rig.tts->Speak(cp1251("текст"), 0);
        EXPECT_EQ(rig.record->voices.back(), 2);
        // Asking for a name by a bad index throws, unlike VoiceName, which returns a null string
        // when no voice is chosen.
        EXPECT_THROW(rig.tts->GetVoiceNameAt(-1), Error);
    }
    {
        Rig none({.voiceCount = 0});
        EXPECT_EQ(none.tts->VoiceCount(), 0);
        EXPECT_EQ(none.tts->Voice(), -1);
        none.tts->setVoice(-1);
        try {
            none.tts->Speak(cp1251("текст"), 0);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("голос")));
        }
    }
    {
        Rig broken({.failConnect = true});
        EXPECT_THROW(broken.tts->VoiceCount(), Error);
        EXPECT_THROW(broken.tts->Speak(cp1251("текст"), 0), Error);
    }
}

// An engine connected on a thread of its own while its owner goes on: the first operation
// waits for that connection and takes its voices, or its error, once; an operation after
// an error connects again. A component that goes before any operation waits for it too.
TEST(SpeechComponent, AConnectionBegunInTheBackgroundIsTakenByTheFirstOperation) {
    {
        auto engine = std::make_unique<ScriptedEngine>(ScriptedEngine::Options{.connectMs = 100});
        // Taken before the engine is moved away. The record is shared, so it can still be read
        // after the component and its engine are gone.
        const auto record = engine->record();
        TCTextToSpeech tts(nullptr, TCTextToSpeech::connectInBackground(std::move(engine)));
        EXPECT_EQ(tts.VoiceCount(), 3);
        EXPECT_EQ(tts.GetVoiceNameAt(2), QStringLiteral("Голос 2"));
        EXPECT_EQ(tts.Voice(), 1);
        // The connection wrote to the record from another thread, so it is read under its mutex.
        // The lock is declared after the component and so is released before the component is
        // destroyed.
        std::lock_guard lock(record->mutex);
        EXPECT_EQ(record->connects, 1);
        EXPECT_NE(record->connectThread, std::this_thread::get_id());
    }
    {
        auto engine = std::make_unique<ScriptedEngine>(
            ScriptedEngine::Options{.failConnect = true, .connectMs = 50});
        const auto record = engine->record();
        TCTextToSpeech tts(nullptr, TCTextToSpeech::connectInBackground(std::move(engine)));
        try {
            tts.VoiceCount();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Синтезатор речи недоступен"));
        }
        // The first operation used up the background connection's error. This one connects anew
        // and fails again, which makes the two connects counted below.
        EXPECT_THROW(tts.Speak(cp1251("текст"), 0), Error);
        std::lock_guard lock(record->mutex);
        EXPECT_EQ(record->connects, 2);
    }
    {
        auto engine = std::make_unique<ScriptedEngine>(ScriptedEngine::Options{.connectMs = 100});
        const auto record = engine->record();
        {
            // Destroyed at once, while the connection may still need most of its 100 ms. The
            // destructor has to wait, or the count read below could still be 0 and the engine
            // would be freed under its thread.
            TCTextToSpeech tts(nullptr, TCTextToSpeech::connectInBackground(std::move(engine)));
        }
        std::lock_guard lock(record->mutex);
        EXPECT_EQ(record->connects, 1);  // finished before its engine went
    }
}

// A handler that throws: the call ends cleanly, the error comes out of Speak once
// everything has stopped, and the component goes on working.
TEST(SpeechComponent, AHandlerThatThrowsEndsTheCallWithItsError) {
    enum Where { OnStart, OnSecondWord, OnEnd, OnProgress };
    struct Case {
        const char* label;
        Where where;
        bool toFile;
        bool stopsEarly;  // the rest of the text is not synthesised
    };
    const Case cases[] = {
        {"start", OnStart, false, true},
        {"word", OnSecondWord, false, true},
        {"end", OnEnd, false, false},
        {"word while recording", OnSecondWord, true, true},
        {"progress while recording", OnProgress, true, true},
    };
    std::string text;
    for (int i = 0; i < 100; ++i) text += cp1251("слово ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("книга.wav"));
        Rig rig({.wordMs = 5, .realTime = true});
        auto maybeThrow = [&](Where here) {
            if (here == c.where) throw Error(QStringLiteral("ошибка обработчика"));
        };
        // The context object for the throwing handlers alone. Disconnecting by it later removes
        // all four at once and leaves the rig's own recording handlers in place for the second
        // call.
        QObject handlers;
        QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSStart, &handlers,
                         [&] { maybeThrow(OnStart); });
        QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSEnd, &handlers,
                         [&] { maybeThrow(OnEnd); });
        QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSWord, &handlers, [&](int, int) {
            if (rig.words.size() == 2) maybeThrow(OnSecondWord);
        });
        QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSProgress, &handlers, [&](int p) {
            // A report of 0 is passed over, so the error comes once the recording has made some
            // progress.
            if (p > 0) maybeThrow(OnProgress);
        });
        QElapsedTimer t;
        t.start();
        try {
            if (c.toFile)
                rig.tts->SpeakToFile(text, path, 0);
            else
                rig.tts->Speak(text, 0);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("ошибка обработчика"));
        }
        EXPECT_FALSE(rig.tts->isBusy());
        EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "end"), 1);
        if (c.stopsEarly) {
            EXPECT_LT(t.elapsed(), 400);  // 100 words take half a second
            EXPECT_EQ(rig.record->cancelled, 1);
        }
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
        // Nothing of the failed call is left over for the next one.
        QObject::disconnect(rig.tts.get(), nullptr, &handlers, nullptr);
        rig.words.clear();
        rig.log.clear();
        EXPECT_TRUE(rig.tts->Speak(cp1251("ещё раз"), 0));
        EXPECT_EQ(rig.words, wordsOf(cp1251("ещё раз")));
        EXPECT_EQ(rig.log.front(), "start");
        // One text from the failed call and one from this: the failed text was not sent to the
        // engine again.
        EXPECT_EQ(rig.record->texts.size(), 2u);
    }
}

// A handler may destroy the component from inside any of its events. Speak then returns
// false, touches nothing of what was freed (AddressSanitizer shows it if it does) and
// leaves no file.
TEST(SpeechComponent, DestroyedFromInsideItsOwnEvents) {
    enum Where { OnStart, OnSecondWord, OnEnd, OnProgress };
    struct Case {
        const char* label;
        Where where;
        bool toFile;
    };
    const Case cases[] = {
        {"start", OnStart, false},
        {"word", OnSecondWord, false},
        {"end", OnEnd, false},
        {"word while recording", OnSecondWord, true},
        {"progress while recording", OnProgress, true},
    };
    std::string text;
    for (int i = 0; i < 40; ++i) text += cp1251("слово ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("книга.wav"));
        auto engine = std::make_unique<ScriptedEngine>(ScriptedEngine::Options{.wordMs = 5});
        const auto record = engine->record();
        auto* tts = new TCTextToSpeech(nullptr, std::move(engine));
        // Becomes null when the component is destroyed, by whichever handler. After the call it is
        // the only way to tell, as tts itself may then dangle and must not be used.
        QPointer<TCTextToSpeech> watch = tts;
        int words = 0;
        auto maybeDestroy = [&](Where here) {
            // The check of watch prevents a second delete if an event of the same kind should
            // still arrive after the first.
            if (here == c.where && watch) delete tts;
        };
        QObject::connect(tts, &TCTextToSpeech::OnTTSStart, [&] { maybeDestroy(OnStart); });
        QObject::connect(tts, &TCTextToSpeech::OnTTSEnd, [&] { maybeDestroy(OnEnd); });
        QObject::connect(tts, &TCTextToSpeech::OnTTSWord, [&](int, int) {
            if (++words == 2) maybeDestroy(OnSecondWord);
        });
        QObject::connect(tts, &TCTextToSpeech::OnTTSProgress, [&](int p) {
            if (p > 0) maybeDestroy(OnProgress);
        });
        const bool done = c.toFile ? tts->SpeakToFile(text, path, 0) : tts->Speak(text, 0);
        EXPECT_FALSE(done);
        EXPECT_TRUE(watch.isNull());
        if (c.where == OnSecondWord) {
            // The count would go past 2 if a queued word event were still delivered after the
            // component had been destroyed in the second one.
            EXPECT_EQ(words, 2);
        }
        EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
        if (!watch.isNull()) delete tts;
        // The events queued for the freed component are dropped with it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

TEST(SpeechComponent, ManyShortCallsInARow) {
    Rig rig;
    int ends = 0;
    QObject::connect(rig.tts.get(), &TCTextToSpeech::OnTTSEnd, [&] { ++ends; });
    for (int i = 0; i < 2000; ++i) rig.tts->Speak(cp1251("абзац из нескольких слов"), 0);
    EXPECT_EQ(ends, 2000);
    // The words are never cleared, so they add up over all the calls: 2000 times 4 words is 8000.
    // One event lost or left over from a neighbouring call would change the sum.
    EXPECT_EQ(rig.words.size(), 2000u * 4);
}
