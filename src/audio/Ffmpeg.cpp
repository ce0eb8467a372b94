#include "Ffmpeg.h"

#include "Error.h"
#include "MessageTranslation.h"

#include <dlfcn.h>
#include <iterator>
#include <type_traits>

namespace zv::ff {
namespace {

// The sonames of the headers the program was built with: an FFmpeg of another major
// version has another interface.
constexpr const char* kLibraries[] = {
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
};

struct Loaded {
    Library functions;
    QString error;  // empty: loaded

    Loaded() {
        void* handles[std::size(kLibraries)] = {};
        for (std::size_t i = 0; i < std::size(kLibraries); ++i) {
            handles[i] = ::dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
            if (!handles[i]) {
                error = QString::fromLocal8Bit(::dlerror());
                return;
            }
        }
        auto find = [&](auto& f, const char* name) {
            for (void* handle : handles) {
                if (void* symbol = ::dlsym(handle, name)) {
                    f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(symbol);
                    return;
                }
            }
            if (error.isEmpty()) error = QString::fromLatin1(name);
        };
#define ZV_FFMPEG_FIND(name) find(functions.name, #name);
        ZV_FFMPEG_FUNCTIONS(ZV_FFMPEG_FIND)
#undef ZV_FFMPEG_FIND
        // FFmpeg tells on standard error what its encoders did ("[aac @ ...] Qavg: ..."),
        // which is nothing to the user; its errors still show.
        if (error.isEmpty()) functions.av_log_set_level(AV_LOG_ERROR);
        // The libraries stay loaded for the life of the process: their functions may be
        // called from any thread at any time.
    }
};

}  // namespace

const Library& library() {
    static const Loaded loaded;
    if (!loaded.error.isEmpty())
        throw Error(Messages::tr("Не удалось загрузить библиотеки FFmpeg, нужные для форматов "
                                 "WMA и M4B (%1)")
                        .arg(loaded.error));
    return loaded.functions;
}

}  // namespace zv::ff
