/*
 * Opens the FFmpeg libraries (libavutil, libswresample, libavcodec, libavformat) and libopenmpt at
 * run time by soname, and defines C functions with the libraries' own names that forward to them.
 * Each group is opened once, on the first ffmpegLoaded or openmptLoaded call, made directly or
 * through a forwarder, with call_once guarding the shared handle table. The FFmpeg group counts as
 * loaded only when all four libraries open. Each forwarder looks up its symbol on its first call,
 * keeps it in a function-local static, and returns a failure value when the group or the symbol is
 * missing.
 */
#include "platform/audio/codec_libraries.h"

#include <dlfcn.h>

#include <cerrno>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
}
#include <libopenmpt/libopenmpt.h>

namespace audio {

namespace {

// Builds a versioned soname from the major version of the headers compiled against; for example
// "avutil" with major 58 gives libavutil.so.58, so only a library of that major version is opened.
#define QUELMOR_SONAME(name, major) ("lib" name ".so." + std::to_string(major))

enum class Group { Ffmpeg, Openmpt };
// Indexes into Libraries::handles; LibraryCount sizes that array.
enum Library { AvUtil, SwResample, AvCodec, AvFormat, Openmpt, LibraryCount };

// One once_flag per group, so each group's dlopen attempts run once per process, even after a
// failure.
struct Libraries {
    std::once_flag ffmpegOnce, openmptOnce;
    // Null until opened; written only inside the call_once lambdas and read afterwards.
    void* handles[LibraryCount] = {};
    // True only when every library of the group opened.
    bool ffmpeg = false, openmpt = false;
};

// A function-local static, built on first use with thread-safe initialization.
Libraries& libraries() {
    static Libraries loaded;
    return loaded;
}

// Kept for the life of the process: decoders, plug-ins and the callbacks the
// libraries hold may run until the very end.
void* openLibrary(const std::string& soname) {
    // RTLD_NOW resolves the library's symbols at load, so an unresolved dependency fails here
    // instead of at a later call; RTLD_LOCAL keeps its symbols out of the global scope, so they do
    // not answer lookups for the same names defined in this file.
    return dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Calls the group's loader first, so a forwarder alone triggers loading; gives null if the group
// failed to load, and dlsym gives null for a name the library lacks.
void* symbol(Library library, const char* name) {
    Libraries& loaded = libraries();
    // Openmpt is its own group; every other Library value belongs to the FFmpeg group.
    bool ready = library == Openmpt ? openmptLoaded() : ffmpegLoaded();
    return ready ? dlsym(loaded.handles[library], name) : nullptr;
}

}  // namespace

// Concurrent first callers wait until one of them finishes loading, and all then see the same
// result.
bool ffmpegLoaded() {
    Libraries& loaded = libraries();
    std::call_once(loaded.ffmpegOnce, [&loaded] {
        // All four are attempted even after one fails; the handles that did open stay open, but
        // the group still counts as not loaded.
        loaded.handles[AvUtil] = openLibrary(QUELMOR_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR));
        loaded.handles[SwResample] = openLibrary(QUELMOR_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR));
        loaded.handles[AvCodec] = openLibrary(QUELMOR_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR));
        loaded.handles[AvFormat] = openLibrary(QUELMOR_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR));
        // With any library missing, every FFmpeg forwarder returns its failure value, even for
        // functions of libraries that did open.
        loaded.ffmpeg = loaded.handles[AvUtil] && loaded.handles[SwResample] && loaded.handles[AvCodec] &&
                        loaded.handles[AvFormat];
    });
    // Read after call_once, which orders this read after the write inside the lambda.
    return loaded.ffmpeg;
}

bool openmptLoaded() {
    Libraries& loaded = libraries();
    std::call_once(loaded.openmptOnce, [&loaded] {
        // The major version comes from OPENMPT_API_VERSION_MAJOR in the libopenmpt header.
        loaded.handles[Openmpt] = openLibrary(QUELMOR_SONAME("openmpt", OPENMPT_API_VERSION_MAJOR));
        loaded.openmpt = loaded.handles[Openmpt] != nullptr;
    });
    return loaded.openmpt;
}

}  // namespace audio

// Each name resolves its library's function on its first call; without the
// library it answers as the library does on a failure.
#define QUELMOR_FORWARD(library, result, name, parameters, arguments, failed)                            \
    extern "C" result name parameters {                                                                  \
        static const auto real = reinterpret_cast<result(*) parameters>(audio::symbol(audio::library, #name)); \
        if (!real) return failed;                                                                        \
        return real arguments;                                                                           \
    }
// The function-local static is initialized once, thread-safely, on the first call; a null result
// is kept as well, so a failed lookup is never retried.
#define QUELMOR_FORWARD_VOID(library, name, parameters, arguments)                                     \
    extern "C" void name parameters {                                                                  \
        static const auto real = reinterpret_cast<void(*) parameters>(audio::symbol(audio::library, #name)); \
        if (real) real arguments;                                                                      \
    }

// The failure value of the int-returning FFmpeg forwarders: a negative AVERROR code, which FFmpeg
// callers treat as an error. Other forwarders answer null pointers or 0, avio_feof answers 1 (at
// the end), avio_closep 0, and avcodec_get_name a fixed name; the libopenmpt forwarders answer
// null, 0 or 0.0, so a read yields no frames.
constexpr int Unavailable = AVERROR(ENOSYS);

// libavutil
QUELMOR_FORWARD(AvUtil, int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout* src), (dst, src),
                Unavailable)
QUELMOR_FORWARD_VOID(AvUtil, av_channel_layout_default, (AVChannelLayout * layout, int channels), (layout, channels))
QUELMOR_FORWARD_VOID(AvUtil, av_channel_layout_uninit, (AVChannelLayout * layout), (layout))
QUELMOR_FORWARD_VOID(AvUtil, av_dict_free, (AVDictionary * *m), (m))
QUELMOR_FORWARD(AvUtil, AVDictionaryEntry*, av_dict_get,
                (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags),
                (m, key, prev, flags), nullptr)
QUELMOR_FORWARD(AvUtil, int, av_dict_set, (AVDictionary * *m, const char* key, const char* value, int flags),
                (m, key, value, flags), Unavailable)
QUELMOR_FORWARD(AvUtil, int, av_dict_set_int, (AVDictionary * *m, const char* key, int64_t value, int flags),
                (m, key, value, flags), Unavailable)
QUELMOR_FORWARD(AvUtil, AVFrame*, av_frame_alloc, (void), (), nullptr)
QUELMOR_FORWARD_VOID(AvUtil, av_frame_free, (AVFrame * *frame), (frame))
QUELMOR_FORWARD_VOID(AvUtil, av_frame_unref, (AVFrame * frame), (frame))
QUELMOR_FORWARD_VOID(AvUtil, av_free, (void* pointer), (pointer))
QUELMOR_FORWARD_VOID(AvUtil, av_freep, (void* pointer), (pointer))
QUELMOR_FORWARD_VOID(AvUtil, av_log_set_level, (int level), (level))
QUELMOR_FORWARD(AvUtil, void*, av_malloc, (size_t size), (size), nullptr)
QUELMOR_FORWARD(AvUtil, int, av_opt_get, (void* object, const char* name, int flags, uint8_t** value),
                (object, name, flags, value), Unavailable)
QUELMOR_FORWARD(AvUtil, int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c), 0)
QUELMOR_FORWARD(AvUtil, int64_t, av_rescale_q, (int64_t a, AVRational b, AVRational c), (a, b, c), 0)
QUELMOR_FORWARD(AvUtil, int64_t, av_rescale_rnd, (int64_t a, int64_t b, int64_t c, enum AVRounding rounding),
                (a, b, c, rounding), 0)
QUELMOR_FORWARD(AvUtil, int, av_tx_init,
                (AVTXContext * *context, av_tx_fn* transform, enum AVTXType type, int inverse, int length,
                 const void* scale, uint64_t flags),
                (context, transform, type, inverse, length, scale, flags), Unavailable)
QUELMOR_FORWARD_VOID(AvUtil, av_tx_uninit, (AVTXContext * *context), (context))

// libswresample
QUELMOR_FORWARD(SwResample, int, swr_alloc_set_opts2,
                (SwrContext * *context, AVChannelLayout* outLayout, enum AVSampleFormat outFormat, int outRate,
                 AVChannelLayout* inLayout, enum AVSampleFormat inFormat, int inRate, int logOffset,
                 void* logContext),
                (context, outLayout, outFormat, outRate, inLayout, inFormat, inRate, logOffset, logContext),
                Unavailable)
QUELMOR_FORWARD(SwResample, int, swr_convert,
                (SwrContext * context, uint8_t** out, int outCount, const uint8_t** in, int inCount),
                (context, out, outCount, in, inCount), Unavailable)
QUELMOR_FORWARD_VOID(SwResample, swr_free, (SwrContext * *context), (context))
QUELMOR_FORWARD(SwResample, int64_t, swr_get_delay, (SwrContext * context, int64_t base), (context, base), 0)
QUELMOR_FORWARD(SwResample, int, swr_get_out_samples, (SwrContext * context, int inSamples), (context, inSamples),
                Unavailable)
QUELMOR_FORWARD(SwResample, int, swr_init, (SwrContext * context), (context), Unavailable)

// libavcodec
QUELMOR_FORWARD(AvCodec, int, av_get_bits_per_sample, (enum AVCodecID id), (id), 0)
QUELMOR_FORWARD(AvCodec, AVPacket*, av_packet_alloc, (void), (), nullptr)
QUELMOR_FORWARD_VOID(AvCodec, av_packet_free, (AVPacket * *packet), (packet))
QUELMOR_FORWARD_VOID(AvCodec, av_packet_unref, (AVPacket * packet), (packet))
QUELMOR_FORWARD(AvCodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec), nullptr)
QUELMOR_FORWARD(AvCodec, const AVCodecDescriptor*, avcodec_descriptor_get, (enum AVCodecID id), (id), nullptr)
QUELMOR_FORWARD(AvCodec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id), nullptr)
QUELMOR_FORWARD_VOID(AvCodec, avcodec_flush_buffers, (AVCodecContext * context), (context))
QUELMOR_FORWARD_VOID(AvCodec, avcodec_free_context, (AVCodecContext * *context), (context))
QUELMOR_FORWARD(AvCodec, const char*, avcodec_get_name, (enum AVCodecID id), (id), "unknown_codec")
QUELMOR_FORWARD(AvCodec, int, avcodec_open2, (AVCodecContext * context, const AVCodec* codec, AVDictionary** options),
                (context, codec, options), Unavailable)
QUELMOR_FORWARD(AvCodec, int, avcodec_parameters_to_context,
                (AVCodecContext * context, const AVCodecParameters* parameters), (context, parameters), Unavailable)
QUELMOR_FORWARD(AvCodec, int, avcodec_receive_frame, (AVCodecContext * context, AVFrame* frame), (context, frame),
                Unavailable)
QUELMOR_FORWARD(AvCodec, int, avcodec_send_packet, (AVCodecContext * context, const AVPacket* packet),
                (context, packet), Unavailable)

// libavformat
QUELMOR_FORWARD(AvFormat, int, av_find_best_stream,
                (AVFormatContext * context, enum AVMediaType type, int wanted, int related, const AVCodec** decoder,
                 int flags),
                (context, type, wanted, related, decoder, flags), Unavailable)
QUELMOR_FORWARD(AvFormat, int, av_read_frame, (AVFormatContext * context, AVPacket* packet), (context, packet),
                Unavailable)
QUELMOR_FORWARD(AvFormat, int, av_seek_frame,
                (AVFormatContext * context, int stream, int64_t timestamp, int flags),
                (context, stream, timestamp, flags), Unavailable)
QUELMOR_FORWARD(AvFormat, const AVInputFormat*, av_find_input_format, (const char* name), (name), nullptr)
QUELMOR_FORWARD(AvFormat, AVFormatContext*, avformat_alloc_context, (void), (), nullptr)
QUELMOR_FORWARD_VOID(AvFormat, avformat_close_input, (AVFormatContext * *context), (context))
QUELMOR_FORWARD(AvFormat, int, avformat_find_stream_info, (AVFormatContext * context, AVDictionary** options),
                (context, options), Unavailable)
QUELMOR_FORWARD(AvFormat, int, avformat_index_get_entries_count, (const AVStream* stream), (stream), 0)
QUELMOR_FORWARD(AvFormat, const AVIndexEntry*, avformat_index_get_entry, (AVStream * stream, int index),
                (stream, index), nullptr)
QUELMOR_FORWARD(AvFormat, int, avformat_open_input,
                (AVFormatContext * *context, const char* url, const AVInputFormat* format, AVDictionary** options),
                (context, url, format, options), Unavailable)
QUELMOR_FORWARD(AvFormat, int, avformat_seek_file,
                (AVFormatContext * context, int stream, int64_t low, int64_t timestamp, int64_t high, int flags),
                (context, stream, low, timestamp, high, flags), Unavailable)
QUELMOR_FORWARD(AvFormat, AVIOContext*, avio_alloc_context,
                (unsigned char* buffer, int size, int writable, void* opaque,
                 int (*read)(void* opaque, uint8_t* buffer, int size),
                 int (*write)(void* opaque, uint8_t* buffer, int size),
                 int64_t (*seek)(void* opaque, int64_t offset, int whence)),
                (buffer, size, writable, opaque, read, write, seek), nullptr)
QUELMOR_FORWARD(AvFormat, int, avio_closep, (AVIOContext * *context), (context), 0)
QUELMOR_FORWARD_VOID(AvFormat, avio_context_free, (AVIOContext * *context), (context))
QUELMOR_FORWARD(AvFormat, int, avio_feof, (AVIOContext * context), (context), 1)
QUELMOR_FORWARD(AvFormat, int, avio_open2,
                (AVIOContext * *context, const char* url, int flags, const AVIOInterruptCB* interrupt,
                 AVDictionary** options),
                (context, url, flags, interrupt, options), Unavailable)
QUELMOR_FORWARD(AvFormat, int, avio_read, (AVIOContext * context, unsigned char* buffer, int size),
                (context, buffer, size), Unavailable)
QUELMOR_FORWARD(AvFormat, int, avio_read_partial, (AVIOContext * context, unsigned char* buffer, int size),
                (context, buffer, size), Unavailable)
QUELMOR_FORWARD(AvFormat, int64_t, avio_seek, (AVIOContext * context, int64_t offset, int whence),
                (context, offset, whence), Unavailable)
QUELMOR_FORWARD(AvFormat, int64_t, avio_size, (AVIOContext * context), (context), Unavailable)

// libopenmpt
QUELMOR_FORWARD(Openmpt, int, openmpt_error_func_ignore, (int error, void* user), (error, user), 0)
QUELMOR_FORWARD_VOID(Openmpt, openmpt_free_string, (const char* text), (text))
QUELMOR_FORWARD_VOID(Openmpt, openmpt_log_func_silent, (const char* message, void* user), (message, user))
QUELMOR_FORWARD(Openmpt, openmpt_module*, openmpt_module_create_from_memory2,
                (const void* data, size_t size, openmpt_log_func log, void* logUser, openmpt_error_func error,
                 void* errorUser, int* errorCode, const char** errorMessage, const openmpt_module_initial_ctl* controls),
                (data, size, log, logUser, error, errorUser, errorCode, errorMessage, controls), nullptr)
QUELMOR_FORWARD_VOID(Openmpt, openmpt_module_destroy, (openmpt_module * module), (module))
QUELMOR_FORWARD(Openmpt, double, openmpt_module_get_duration_seconds, (openmpt_module * module), (module), 0.0)
QUELMOR_FORWARD(Openmpt, const char*, openmpt_module_get_metadata, (openmpt_module * module, const char* key),
                (module, key), nullptr)
QUELMOR_FORWARD(Openmpt, size_t, openmpt_module_read_interleaved_stereo,
                (openmpt_module * module, int32_t rate, size_t count, int16_t* out), (module, rate, count, out), 0)
QUELMOR_FORWARD(Openmpt, double, openmpt_module_set_position_seconds, (openmpt_module * module, double seconds),
                (module, seconds), 0.0)
QUELMOR_FORWARD(Openmpt, int, openmpt_module_set_render_param, (openmpt_module * module, int parameter, int32_t value),
                (module, parameter, value), 0)
QUELMOR_FORWARD(Openmpt, int, openmpt_module_set_repeat_count, (openmpt_module * module, int32_t count),
                (module, count), 0)
