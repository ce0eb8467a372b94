// The program's messages in English: every message the sources mark has its English in
// data/zvuchar_en.ts, with the same arguments, and the English the build compiles is what
// Messages::tr gives once it is loaded.
#include "MessageTranslation.h"
#include "Programs.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace zv;

namespace {

struct TsMessage {
    QString context;
    QString source;
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or empty
};

// An element's text, with the carriage returns the format writes as <byte value="xd"/>.
QString elementText(QXmlStreamReader& xml) {
    QString text;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters: text += xml.text(); break;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == u"byte")
                text += QChar(char16_t(xml.attributes().value(QLatin1String("value")).mid(1).toUInt(nullptr, 16)));
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
    return text;
}

std::vector<TsMessage> readTs(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    std::vector<TsMessage> messages;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"name") context = xml.readElementText();
        else if (xml.name() == u"message") messages.push_back({context, {}, {}, {}});
        else if (xml.name() == u"source") messages.back().source = elementText(xml);
        else if (xml.name() == u"translation") {
            messages.back().type = xml.attributes().value(QLatin1String("type")).toString();
            messages.back().translation = elementText(xml);
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

QSet<QString> placeholders(const QString& text) {
    static const QRegularExpression arg(QStringLiteral("%\\d+"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& m : arg.globalMatch(text)) found << m.captured();
    return found;
}

// Collected anew from the sources into a copy of the committed file, as
// update-translations does: a message marked since, or changed, shows as unfinished.
TEST(Messages, EveryMarkedMessageHasItsEnglish) {
    const QString committed = qEnvironmentVariable("ZV_MESSAGES_TS");
    QFile arguments(qEnvironmentVariable("ZV_LUPDATE_ARGUMENTS"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly)) << "ZV_LUPDATE_ARGUMENTS";
    QStringList args = QString::fromUtf8(arguments.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("zvuchar_en.ts"));
    ASSERT_TRUE(QFile::copy(committed, fresh));
    args << QStringLiteral("-silent") << QStringLiteral("-ts") << fresh;
    const test::ProcessResult r = test::runProgram(qEnvironmentVariable("ZV_LUPDATE"), args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const std::vector<TsMessage> messages = readTs(fresh);
    ASSERT_GT(messages.size(), 100u);
    for (const TsMessage& m : messages) {
        const std::string source = m.source.toStdString();
        // Messages::tr looks in this context; lupdate files a call under another only where
        // it did not take it as the class's tr.
        EXPECT_EQ(m.context, QStringLiteral("Messages")) << source;
        EXPECT_TRUE(m.type.isEmpty() && !m.translation.isEmpty())
            << "no English (run the update-translations target and fill it in): " << source;
        EXPECT_EQ(placeholders(m.translation), placeholders(m.source)) << source;
    }
    // And the committed file holds no message the sources have dropped.
    EXPECT_EQ(readTs(committed).size(), messages.size())
        << "data/zvuchar_en.ts is out of date: run the update-translations target";
}

TEST(Messages, RussianUntilTheEnglishIsLoadedThenEnglishWithTheirArguments) {
    EXPECT_EQ(Messages::tr("Запись завершена"), QStringLiteral("Запись завершена"));
    EXPECT_FALSE(englishMessages());
    EXPECT_FALSE(useEnglishMessages(QStringLiteral("/nonexistent/zvuchar_en.qm")));
    EXPECT_FALSE(englishMessages());
    EXPECT_EQ(Messages::tr("Голос не выбран"), QStringLiteral("Голос не выбран"));

    ASSERT_TRUE(useEnglishMessages(qEnvironmentVariable("ZV_MESSAGES_QM")));
    EXPECT_TRUE(englishMessages());
    const std::pair<QString, const char*> cases[] = {
        {Messages::tr("Запись завершена"), "Recording finished"},
        {Messages::tr("Авто ВЫКЛЮЧЕНИЕ Компьютера через %1 сек").arg(7),
         "Switching the computer off in 7 s"},
        {Messages::tr("Недопустимое имя книги «%1»: оно не может содержать «/» и не может быть "
                      "«.» или «..», иначе файлы записи легли бы вне папки текста")
             .arg(QStringLiteral("a/b")),
         "Invalid book name 'a/b': it may not contain '/' nor be '.' or '..', or the recording's "
         "files would lie outside the text's folder"},
        {Messages::tr("Отсутствует файл:\r\r%1\r\rЗагрузка файла отменена")
             .arg(QStringLiteral("/книги/нет.txt")),
         "The file is missing:\r\r/книги/нет.txt\r\rLoading the file was cancelled"},
        // A text that is not a marked message stays as it is.
        {Messages::tr("Запись завершена."), "Запись завершена."},
        {Messages::tr("Другое"), "Другое"},
    };
    for (const auto& [got, english] : cases) EXPECT_EQ(got, QString::fromUtf8(english));
}

}  // namespace
