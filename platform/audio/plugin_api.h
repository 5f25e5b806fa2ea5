/* The format plug-in interface: plain C, versioned.
 *
 * A plug-in is a shared object Plugins/bass<name>.so beside the executable.
 * It exports one function, quelmor_plugin_entry, which the library calls
 * once after dlopen with its own interface version. The plug-in returns its
 * description (static data that lives as long as the object is loaded), or
 * null when it cannot serve that version.
 *
 * Streams: the library asks every loaded plug-in in load order to open a
 * file the built-in decoders rejected. open() returns an opaque stream and
 * fills the stream information and the operations table, or returns null.
 * All operations of one stream are called from one thread at a time, never
 * concurrently; different streams may be used from different threads.
 * Samples are always 16-bit signed, interleaved, native byte order.
 */
#ifndef QUELMOR_PLUGIN_API_H
#define QUELMOR_PLUGIN_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUELMOR_PLUGIN_API_VERSION 1u
#define QUELMOR_PLUGIN_ENTRY "quelmor_plugin_entry"

typedef struct QuelmorPluginFormat {
    uint32_t ctype;   /* channel type code reported for streams of this format */
    const char* name; /* format name, UTF-8 */
    const char* exts; /* extension filter: "*.flac;*.fla" */
} QuelmorPluginFormat;

/* What the library already found out about the file, so that a plug-in
 * which decodes through the same demuxers can refuse cheaply. Either field
 * may be null; container and codec both empty ("") mean the common demuxers
 * could not read the file at all. */
typedef struct QuelmorProbeHint {
    const char* container;
    const char* codec;
} QuelmorProbeHint;

typedef struct QuelmorStreamInfo {
    uint32_t rate;
    uint32_t channels;
    uint32_t origres;       /* source bits per sample, 0 when not meaningful */
    uint32_t ctype;         /* one of the plug-in's format type codes */
    uint64_t length_frames; /* 0 when unknown */
} QuelmorStreamInfo;

typedef struct QuelmorStreamOps {
    /* Decodes up to `frames` frames into out; returns the frames written,
     * 0 at the end, negative on an unrecoverable error. */
    int32_t (*read)(void* stream, int16_t* out, int32_t frames);
    /* Moves so that the next read starts exactly at frame; 0 on failure. */
    int (*seek)(void* stream, uint64_t frame);
    /* A tag block in the library's forms (see BASS_TAG_*), or null. The block
     * stays valid until the stream is closed. */
    const char* (*tags)(void* stream, uint32_t kind);
    /* File positions in bytes (BASS_FILEPOS_*); UINT64_MAX when unknown. */
    uint64_t (*file_position)(void* stream, uint32_t mode);
    void (*close)(void* stream);
} QuelmorStreamOps;

typedef struct QuelmorPlugin {
    uint32_t api_version; /* QUELMOR_PLUGIN_API_VERSION the plug-in was built for */
    uint32_t version;     /* the plug-in's own version, 0xMMmm */
    uint32_t format_count;
    const QuelmorPluginFormat* formats;
    /* path is UTF-8; hint may be null. */
    void* (*open)(const char* path, const QuelmorProbeHint* hint, QuelmorStreamInfo* info,
                  const QuelmorStreamOps** ops);
} QuelmorPlugin;

typedef const QuelmorPlugin* (*QuelmorPluginEntry)(uint32_t host_api_version);

#ifdef __cplusplus
}
#endif

#endif
