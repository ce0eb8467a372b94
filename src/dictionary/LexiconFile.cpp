// The dictionary a file holds as it is now: read again when the file changes, and one
// lexicon per file shared by every reader in the process.
#include "DictionaryFile.h"
#include "Error.h"
#include "Lexicon.h"

#include <QFile>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace zv {

namespace {

// One lexicon per file for the whole process: the speech thread, the workers' feeders and
// the editor's preview would each hold one otherwise.
struct SharedLexicons {
    struct Slot {
        LexiconFile::Stamp stamp;
        std::weak_ptr<const Lexicon> lexicon;
        bool unreadable = false;  // the file as stamped could not be read, and that was told
    };
    std::mutex mutex;
    std::map<QString, Slot> files;
};
SharedLexicons& sharedLexicons() {
    static SharedLexicons s;
    return s;
}

}  // namespace

const Lexicon& LexiconFile::current(const QString& path) {
    static const Lexicon none;
    Stamp now;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (!path.isEmpty() && ::stat(native.constData(), &st) == 0) {
        now.exists = true;
        now.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        now.size = std::int64_t(st.st_size);
        now.inode = std::uint64_t(st.st_ino);
        now.device = std::uint64_t(st.st_dev);
    }
    if (loaded_ && path == path_ && now == stamp_) return lexicon_ ? *lexicon_ : none;
    path_ = path;
    stamp_ = now;
    loaded_ = true;
    lexicon_.reset();  // the old one goes before the new one is read
    if (now.exists) {
        SharedLexicons& shared = sharedLexicons();
        std::lock_guard lock(shared.mutex);
        for (auto it = shared.files.begin(); it != shared.files.end();)
            it = it->second.lexicon.expired() && it->first != path ? shared.files.erase(it)
                                                                   : std::next(it);
        SharedLexicons::Slot& slot = shared.files[path];
        if (slot.stamp == now) lexicon_ = slot.lexicon.lock();
        if (!lexicon_ && !(slot.stamp == now && slot.unreadable)) {
            slot.unreadable = false;
            try {
                lexicon_ = std::make_shared<const Lexicon>(
                    Lexicon::fromFileBytes(readDictionaryBytes(path)));
            } catch (...) {
                // An unreadable dictionary is spoken without, as a missing one is; its error
                // is told once for this state of the file.
                slot.unreadable = true;
                qWarning("zvuchar: %s The text is spoken without the dictionary.",
                         qUtf8Printable(errorMessage(std::current_exception())));
            }
            slot.stamp = now;
            slot.lexicon = lexicon_;
        }
    }
    ++generation_;
    return lexicon_ ? *lexicon_ : none;
}

}  // namespace zv
