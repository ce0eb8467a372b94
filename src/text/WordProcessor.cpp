#include "WordProcessor.h"

#include "Error.h"
#include "FileNames.h"
#include "MessageTranslation.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace zv {
namespace {
int& timeoutSetting() {
    static int ms = 5 * 60 * 1000;
    return ms;
}

// What soffice said, without its start-up warnings, for an error message.
QString reportOf(const QByteArray& output) {
    QStringList kept;
    for (const QString& line : QString::fromLocal8Bit(output).split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("Warning:"))) kept << t;
    }
    return kept.join(u' ');
}
}  // namespace

int WordProcessor::timeoutMs() { return timeoutSetting(); }
void WordProcessor::setTimeoutMs(int ms) { timeoutSetting() = ms; }

std::unique_ptr<WordProcessor> WordProcessor::create() {
    QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty()) return nullptr;
    auto work = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                QStringLiteral("/zvuchar-office-XXXXXX"));
    if (!work->isValid()) return nullptr;
    return std::unique_ptr<WordProcessor>(new WordProcessor(std::move(program), std::move(work)));
}

WordProcessor::WordProcessor(QString program, std::unique_ptr<QTemporaryDir> work)
    : program_(std::move(program)), work_(std::move(work)) {}

WordProcessor::~WordProcessor() = default;

void WordProcessor::FileOpen(const QString& path) {
    if (!work_) throw Error(Messages::tr("Текстовый процессор уже закрыт"));
    converted_.clear();
    // A fresh output folder: the converted document is the only file in it.
    QDir outDir(work_->filePath(QStringLiteral("out")));
    outDir.removeRecursively();
    if (!QDir().mkpath(outDir.path()))
        throw Error(Messages::tr("Не удалось создать папку «%1»").arg(outDir.path()));

    // soffice is handed a link in its private folder rather than the document itself: a
    // link can point at a name that only its bytes can give (see fileSystemName), which
    // no argument in Unicode could name, and soffice's lock file goes to that folder
    // instead of the user's. The path is absolute, so it never reads as an option.
    const QString document = work_->filePath(QStringLiteral("document") + fileExtension(path));
    QFile::remove(document);
    const QByteArray target = fileSystemName(QFileInfo(path).absoluteFilePath());
    if (::symlink(target.constData(), QFile::encodeName(document).constData()) != 0)
        throw Error(Messages::tr("Не удалось передать файл «%1» текстовому процессору. %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    QProcess office;
    office.setProgram(program_);
    office.setArguments({QStringLiteral("-env:UserInstallation=") +
                             QUrl::fromLocalFile(work_->filePath(QStringLiteral("profile")))
                                 .toString(QUrl::FullyEncoded),
                         QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("--nologo"), QStringLiteral("--nodefault"),
                         QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
                         QStringLiteral("txt:Text (encoded):MS_1251,CRLF"),
                         QStringLiteral("--outdir"), outDir.path(), document});
    // Its temporary files go with its private folder too.
    const QString officeTemp = work_->filePath(QStringLiteral("tmp"));
    QDir().mkpath(officeTemp);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), officeTemp);
    office.setProcessEnvironment(env);
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.setStandardInputFile(QProcess::nullDevice());
    // Its own process group, so that a conversion that hangs is ended with every
    // process soffice started.
    office.setChildProcessModifier([] { ::setpgid(0, 0); });

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&office, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    office.start();
    if (!office.waitForStarted(30000))
        throw Error(Messages::tr("Не удалось запустить текстовый процессор %1: %2")
                        .arg(program_, office.errorString()));
    timer.start(timeoutMs());
    // The window keeps painting meanwhile; input waits until the conversion is done,
    // so that no command runs in the middle of this one.
    if (office.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (timedOut) {
        const qint64 pid = office.processId();
        if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
        office.kill();
        office.waitForFinished(5000);
        throw Error(Messages::tr("Текстовый процессор не преобразовал файл «%1» за %2 с")
                        .arg(path)
                        .arg(timeoutMs() / 1000));
    }
    const QString said = reportOf(office.readAll());
    if (office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0)
        throw Error(
            Messages::tr(
                "Текстовый процессор не смог преобразовать файл «%1» (код завершения %2): %3")
                .arg(path)
                .arg(office.exitCode())
                .arg(said));
    const QStringList made = outDir.entryList(QDir::Files);
    if (made.size() != 1)
        throw Error(Messages::tr("Текстовый процессор не смог преобразовать файл «%1»: %2")
                        .arg(path, said.isEmpty() ? Messages::tr("текст не получен") : said));
    converted_ = outDir.filePath(made.front());
}

void WordProcessor::FileSaveAs(const QString& Name, int Format) {
    if (converted_.isEmpty())
        throw Error(Messages::tr("В текстовом процессоре не открыт документ"));
    if (Format != FormatText)
        throw Error(Messages::tr("Текстовый процессор не сохраняет в формате %1").arg(Format));
    QFile::remove(Name);
    QFile converted(converted_);
    if (!converted.rename(Name))
        throw Error(
            Messages::tr("Не удалось создать файл «%1». %2").arg(Name, converted.errorString()));
    converted_.clear();
}

void WordProcessor::AppClose() {
    converted_.clear();
    work_.reset();
}

}  // namespace zv
