/*
 * Gives read access to a zip file through a single libzip handle, opened in the constructor and
 * discarded in the destructor. Members are looked up by name and inflated in steps of at most 1
 * MiB. What has come out is added up over the life of the object, so reading one member twice
 * counts it twice against the limit. Failures in opening or reading leave as Error, with libzip's
 * own reason added where the message has room for one.
 */
#include "ZipArchive.h"

#include "Error.h"
#include "MessageTranslation.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <zip.h>

namespace zv {
namespace {
// The text is copied into a QString before zip_error_fini, because the string libzip returns
// belongs to the error structure.
QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}
}  // namespace

ZipArchive::ZipArchive(const QString& path) : path_(path) {
    if (QFileInfo(path).size() == 0) throw Error(Messages::tr("Файл «%1» пуст").arg(path));
    int code = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip_) {
        if (code == ZIP_ER_NOZIP)
            throw Error(Messages::tr("Файл «%1» не является архивом ZIP").arg(path));
        throw Error(
            Messages::tr("Не удалось открыть архив «%1»: %2").arg(path, zipErrorText(code)));
    }
}

ZipArchive::~ZipArchive() {
    if (zip_) zip_discard(zip_);  // read only: nothing to write back
}

QStringList ZipArchive::names() const {
    QStringList out;
    const zip_int64_t n = zip_get_num_entries(zip_, 0);
    // An entry whose name libzip cannot give is skipped, so the list may be shorter than the entry
    // count.
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0))
            out << QString::fromUtf8(name);
    return out;
}

bool ZipArchive::contains(const QString& name) const {
    return zip_name_locate(zip_, name.toUtf8().constData(), 0) >= 0;
}

QByteArray ZipArchive::read(const QString& name) {
    const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), 0);
    if (index < 0) throw Error(Messages::tr("В архиве «%1» нет файла «%2»").arg(path_, name));
    // Only builds the Error; the places that call it do the throwing.
    const auto damaged = [&](const QString& reason) {
        return Error(
            Messages::tr("Архив «%1» повреждён: файл «%2»: %3").arg(path_, name, reason));
    };
    // The deleter closes the member on every way out, the throws below included.
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
        zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0), zip_fclose);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(zip_));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD)
            throw Error(Messages::tr("Файл «%2» в архиве «%1» зашифрован").arg(path_, name));
        throw damaged(zipErrorText(code));
    }
    // What earlier reads left over: after 150 MiB, 50 MiB remain. It cannot go negative, since
    // inflated_ grows only after the check below has passed.
    const qint64 allowed = kMaxInflatedBytes - inflated_;
    QByteArray bytes;
    zip_stat_t st;
    // The stored size is only a hint: a forged header may understate it, so the limit
    // is checked on what actually comes out.
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_SIZE))
        bytes.reserve(static_cast<qsizetype>(
            std::min<zip_uint64_t>(st.size, static_cast<zip_uint64_t>(allowed))));
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        const qint64 at = bytes.size();
        // One byte more than allowed is asked for, to tell "exactly at the limit" from "past it".
        const qint64 want = std::min(kChunk, allowed + 1 - at);
        // With nothing left to allow, the first round still asks for 1 byte: an empty member gives
        // 0 and passes, any other gives 1 and is refused below.
        if (want <= 0) break;
        bytes.resize(at + want);
        const zip_int64_t got =
            zip_fread(file.get(), bytes.data() + at, static_cast<zip_uint64_t>(want));
        if (got < 0) throw damaged(QString::fromUtf8(zip_file_strerror(file.get())));
        // Cut back to what was really read, as the next round takes its write position from the
        // size.
        bytes.resize(at + got);
        if (got == 0) break;
    }
    if (bytes.size() > allowed)
        throw Error(Messages::tr(
                        "Файл «%2» в архиве «%1» после распаковки больше %3 МБ: загрузка отменена")
                        .arg(path_, name)
                        .arg(kMaxInflatedBytes / (1024 * 1024)));
    // Reached only on success, so a refused or damaged member uses up none of the allowance.
    inflated_ += bytes.size();
    return bytes;
}

}  // namespace zv
