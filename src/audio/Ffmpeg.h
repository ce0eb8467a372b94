#pragma once
// FFmpeg, loaded the first time a file needs it (WMA and M4B). Its three libraries pull in
// about a hundred more (video codecs, network protocols, GPU interfaces) whose loading took
// some 35 ms at every start of the program and of every test, while most recordings never
// touch them. The code calls ff::name(...) where it would call name(...): the same
// function, found in the library at first use.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include <utility>

// Every function of FFmpeg the program calls. A call to one not listed here fails to link,
// since the program does not link FFmpeg itself.
#define ZV_FFMPEG_FUNCTIONS(X)                                                                \
    X(av_calloc)                                                                            \
    X(av_channel_layout_copy)                                                               \
    X(av_channel_layout_default)                                                            \
    X(av_dict_free)                                                                         \
    X(av_dict_get)                                                                          \
    X(av_dict_set)                                                                          \
    X(av_find_best_stream)                                                                  \
    X(av_frame_alloc)                                                                       \
    X(av_frame_free)                                                                        \
    X(av_frame_get_buffer)                                                                  \
    X(av_frame_make_writable)                                                               \
    X(av_free)                                                                              \
    X(av_freep)                                                                             \
    X(av_interleaved_write_frame)                                                           \
    X(av_log_set_level)                                                                     \
    X(av_malloc)                                                                            \
    X(av_mallocz)                                                                           \
    X(av_new_packet)                                                                        \
    X(av_packet_alloc)                                                                      \
    X(av_packet_free)                                                                       \
    X(av_packet_rescale_ts)                                                                 \
    X(av_packet_unref)                                                                      \
    X(av_read_frame)                                                                        \
    X(av_rescale_q)                                                                         \
    X(av_strerror)                                                                          \
    X(av_write_trailer)                                                                     \
    X(avcodec_alloc_context3)                                                               \
    X(avcodec_find_encoder)                                                                 \
    X(avcodec_find_encoder_by_name)                                                         \
    X(avcodec_free_context)                                                                 \
    X(avcodec_open2)                                                                        \
    X(avcodec_parameters_copy)                                                              \
    X(avcodec_parameters_from_context)                                                      \
    X(avcodec_receive_packet)                                                               \
    X(avcodec_send_frame)                                                                   \
    X(avformat_alloc_output_context2)                                                       \
    X(avformat_close_input)                                                                 \
    X(avformat_free_context)                                                                \
    X(avformat_new_stream)                                                                  \
    X(avformat_open_input)                                                                  \
    X(avformat_write_header)                                                                \
    X(avio_alloc_context)                                                                   \
    X(avio_context_free)                                                                    \
    X(avio_flush)

namespace zv::ff {

struct Library {
#define ZV_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    ZV_FFMPEG_FUNCTIONS(ZV_FFMPEG_POINTER)
#undef ZV_FFMPEG_POINTER
};

// The libraries of the FFmpeg version the program was built with, loaded once for the whole
// process, saying only their errors. Throws zv::Error when they cannot be loaded.
const Library& library();

#define ZV_FFMPEG_FORWARD(name)                                                               \
    template <typename... Args>                                                             \
    inline auto name(Args&&... args) {                                                      \
        return library().name(std::forward<Args>(args)...);                                 \
    }
ZV_FFMPEG_FUNCTIONS(ZV_FFMPEG_FORWARD)
#undef ZV_FFMPEG_FORWARD

}  // namespace zv::ff
