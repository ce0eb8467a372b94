// Recording a Russian book to MP3 at 64 kbit/s: the component's SpeakToFile against the
// shell pipeline espeak-ng | lame with the same voice, rate and bit rate, and each of the
// pipeline's stages alone. Prints the times, their ratios, and the peak memory of the
// recording at two lengths of text.
//   record_mp3_bench            the full text, about 700 KB
//   record_mp3_bench --kb N     a text of about N KB (a quick run)
#include "AudioFileWriter.h"
#include "Cp1251.h"
#include "SpeechEngine.h"
#include "TextToSpeech.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>

using namespace zv;

namespace {

// Sentences of ordinary Russian prose, shuffled into paragraphs, CR LF between them.
std::string makeBook(size_t bytes)
{
    const char* sentences[] = {
        "Утро выдалось тихое и ясное, и над рекой ещё стоял лёгкий туман.",
        "Он долго смотрел в окно, не решаясь начать разговор.",
        "«Ты опять опоздал», — сказала она и улыбнулась.",
        "Дорога шла через лес, мимо старой мельницы и заброшенного сада.",
        "В деревне говорили, что зима в этом году придёт рано.",
        "Книга лежала на столе, раскрытая на середине, будто её только что оставили.",
        "Никто не знал, откуда взялся этот человек и зачем он приехал.",
        "Вечером все собрались у печки, и дед начал свой рассказ.",
        "Поезд отходил в семь часов двадцать минут, и времени оставалось мало.",
        "Она писала письма каждую неделю, но ответа так и не дождалась.",
        "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.",
        "Съешь же ещё этих мягких французских булок, да выпей чаю.",
        "На площади было шумно: торговцы кричали, дети бегали между рядами.",
        "Весной река разливалась так широко, что противоположного берега не было видно.",
        "Он вспомнил мать, её руки и тихий голос, которым она пела по вечерам.",
        "Письмо пришло в среду, и с этого дня всё пошло иначе.",
    };
    std::vector<std::string> cp;
    for (const char* s : sentences)
        cp.push_back(cp1251(s));
    std::mt19937 rng(11);
    std::string text;
    text.reserve(bytes + 1024);
    while (text.size() < bytes) {
        const int n = 2 + int(rng() % 6);
        for (int i = 0; i < n; ++i) {
            if (i)
                text += ' ';
            text += cp[rng() % cp.size()];
        }
        text += "\r\n";
    }
    return text;
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int russianVoice(TCTextToSpeech& speech)
{
    for (int i = 0; i < speech.VoiceCount(); ++i)
        if (speech.GetVoiceNameAt(i) == QStringLiteral("Русский"))
            return i;
    return -1;
}

// Records the text with the component; returns seconds.
void prepare(TCTextToSpeech& speech)
{
    const int voice = russianVoice(speech);
    if (voice < 0) {
        std::fprintf(stderr, "no Russian voice\n");
        std::exit(1);
    }
    speech.setVoice(voice);
    speech.setRate(0);
    speech.setVolume(100);
    speech.setPitch(0);
    speech.setFileFormat(1);
    speech.setQuality(4);  // 64 kbit/s, 22 kHz, mono
}

double recordWithComponent(TCTextToSpeech& speech, const std::string& text, const QString& out)
{
    QElapsedTimer t;
    t.start();
    speech.SpeakToFile(text, out, 0);
    return double(t.nsecsElapsed()) / 1e9;
}

// Runs a shell command; returns seconds.
double timeShell(const QString& command)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::fprintf(stderr, "failed: %s\n", command.toUtf8().constData());
    return double(t.nsecsElapsed()) / 1e9;
}

QString audioLength(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                        QStringLiteral("format=duration"), QStringLiteral("-of"),
                                        QStringLiteral("csv=p=0"), path});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The encoder side alone, fed as the engine feeds it (20 ms pieces): its memory must not
// depend on the length of the recording.
double encodeTone(double hours, const QString& out)
{
    QElapsedTimer t;
    t.start();
    AudioFileWriter writer(out, 1, 4, 22050);
    std::vector<int16_t> piece(441);
    const long pieces = long(hours * 3600 * 22050 / 441);
    for (long i = 0; i < pieces; ++i) {
        for (size_t j = 0; j < piece.size(); ++j)
            piece[j] = int16_t(6000 * std::sin(double(i * 441 + long(j)) * 0.07));
        writer.write(piece.data(), piece.size());
    }
    writer.finish();
    return double(t.nsecsElapsed()) / 1e9;
}

QString quoted(const QString& path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    size_t kb = 700;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--kb") == 0)
            kb = size_t(std::atol(argv[i + 1]));

    QTemporaryDir dir;
    const std::string book = makeBook(kb * 1024);
    const std::string quarter = makeBook(kb * 256);
    const QString textPath = dir.filePath(QStringLiteral("book.txt"));
    {
        // The espeak-ng program reads UTF-8; the component gets the Windows-1251 bytes.
        QFile f(textPath);
        f.open(QIODevice::WriteOnly);
        f.write(fromCp1251(book).toUtf8());
    }
    std::printf("text: %zu bytes (Windows-1251), voice ru, rate 175 words/min, MP3 64 kbit/s mono 22 kHz\n",
                book.size());
    std::printf("peak memory before recording: %ld KB\n", peakKb());
    const QString tone = dir.filePath(QStringLiteral("tone.mp3"));
    for (double hours : {0.5, 2.0}) {
        const double seconds = encodeTone(hours, tone);
        std::printf("AudioFileWriter alone, %.1f h of audio: %7.2f s, peak memory %ld KB\n", hours, seconds, peakKb());
    }

    // One component for the whole run, as the program has: the engine is set up once.
    TCTextToSpeech speech(nullptr);
    prepare(speech);
    const QString ours = dir.filePath(QStringLiteral("ours.mp3"));
    const double tQuarter = recordWithComponent(speech, quarter, ours);
    const long memQuarter = peakKb();
    std::printf("SpeakToFile, %7zu bytes: %8.2f s, peak memory %ld KB\n", quarter.size(), tQuarter, memQuarter);
    const double tOurs = recordWithComponent(speech, book, ours);
    const long memFull = peakKb();
    std::printf("SpeakToFile, %7zu bytes: %8.2f s, peak memory %ld KB (audio %s s)\n", book.size(), tOurs, memFull,
                audioLength(ours).toUtf8().constData());
    std::printf("peak memory growth for %zu more bytes of text: %ld KB\n", book.size() - quarter.size(),
                memFull - memQuarter);

    const QString theirs = dir.filePath(QStringLiteral("pipeline.mp3"));
    const double tPipe = timeShell(QStringLiteral("espeak-ng -v ru -f %1 --stdout | lame -b 64 - %2 2>/dev/null")
                                       .arg(quoted(textPath), quoted(theirs)));
    std::printf("pipeline espeak-ng | lame:  %8.2f s (audio %s s)\n", tPipe, audioLength(theirs).toUtf8().constData());

    const double tEspeak =
        timeShell(QStringLiteral("espeak-ng -v ru -f %1 --stdout > /dev/null").arg(quoted(textPath)));
    const QString wav = dir.filePath(QStringLiteral("book.wav"));
    timeShell(QStringLiteral("espeak-ng -v ru -f %1 -w %2").arg(quoted(textPath), quoted(wav)));
    const double tLame = timeShell(QStringLiteral("lame -b 64 %1 %2 2>/dev/null")
                                       .arg(quoted(wav), quoted(dir.filePath(QStringLiteral("alone.mp3")))));
    QFile::remove(wav);
    const double slower = std::max(tEspeak, tLame);
    std::printf("espeak-ng alone:            %8.2f s\n", tEspeak);
    std::printf("lame alone on the WAV:      %8.2f s\n", tLame);
    std::printf("ratio SpeakToFile / pipeline:       %.3f (goal at most 1.0)\n", tOurs / tPipe);
    std::printf("ratio SpeakToFile / slower stage:   %.3f (goal at most 1.15)\n", tOurs / slower);
    std::fflush(stdout);
    // The engine library's shutdown can hang (seen with libespeak-ng 1.51): leave without
    // running destructors, once the recordings (hundreds of MB) are deleted.
    dir.remove();
    std::_Exit(0);
}
