// The audio library: decoding, output, tags, levels, FFT data, internet
// streams and format plug-ins behind the BASS_* operations the player calls.
//
// Handles are 32-bit and never 0 or 1 (1 is the player's "connecting"
// placeholder); a stale or foreign handle makes a call fail with
// BASS_ERROR_HANDLE and changes nothing. Positions and lengths are bytes of
// 16-bit interleaved samples at the channel's own rate and channel count.
// Every operation may be called from any thread; the error code is kept per
// thread. Sync and download callbacks run on library threads and may call
// back into the library (except BASS_Free and BASS_PluginFree).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

using QWORD = std::uint64_t;
using HSTREAM = DWORD;
using HMUSIC = DWORD;
using HCHANNEL = DWORD;
using HSYNC = DWORD;
using HPLUGIN = DWORD;

// Version 2.4 in the high word.
constexpr DWORD BASSVERSION = 0x204;

// Error codes (BASS_ErrorGetCode).
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;        // out of memory
constexpr int BASS_ERROR_FILEOPEN = 2;   // the file could not be opened
constexpr int BASS_ERROR_DRIVER = 3;     // no output driver, or it failed
constexpr int BASS_ERROR_HANDLE = 5;     // not a valid handle
constexpr int BASS_ERROR_FORMAT = 6;     // sample format not supported by the output
constexpr int BASS_ERROR_POSITION = 7;   // position outside the channel
constexpr int BASS_ERROR_INIT = 8;       // BASS_Init has not succeeded
constexpr int BASS_ERROR_START = 9;      // the output is not running
constexpr int BASS_ERROR_ALREADY = 14;   // already initialised / already loaded
constexpr int BASS_ERROR_NOTAUDIO = 17;  // the file has no audio
constexpr int BASS_ERROR_ILLTYPE = 19;   // unknown attribute, tag or position mode
constexpr int BASS_ERROR_ILLPARAM = 20;  // a parameter is invalid
constexpr int BASS_ERROR_DEVICE = 23;    // no such device
constexpr int BASS_ERROR_NOPLAY = 24;    // the channel is not playing
constexpr int BASS_ERROR_NOTFILE = 27;   // not a file stream
constexpr int BASS_ERROR_NONET = 32;     // no internet connection could be made
constexpr int BASS_ERROR_NOTAVAIL = 37;  // the requested data is not available
constexpr int BASS_ERROR_DECODE = 38;    // the channel is a decoding channel
constexpr int BASS_ERROR_TIMEOUT = 40;   // the connection timed out
constexpr int BASS_ERROR_FILEFORM = 41;  // unsupported file format
constexpr int BASS_ERROR_VERSION = 43;   // plug-in of a wrong interface version
constexpr int BASS_ERROR_CODEC = 44;     // codec not available
constexpr int BASS_ERROR_ENDED = 45;     // the channel has ended
constexpr int BASS_ERROR_UNKNOWN = -1;

// Creation flags.
constexpr DWORD BASS_SAMPLE_LOOP = 4;
constexpr DWORD BASS_SAMPLE_FLOAT = 0x100;
constexpr DWORD BASS_STREAM_PRESCAN = 0x20000;
constexpr DWORD BASS_STREAM_AUTOFREE = 0x40000;
constexpr DWORD BASS_STREAM_RESTRATE = 0x80000;
constexpr DWORD BASS_STREAM_BLOCK = 0x100000;
constexpr DWORD BASS_STREAM_DECODE = 0x200000;
constexpr DWORD BASS_STREAM_STATUS = 0x800000;
constexpr DWORD BASS_MUSIC_RAMP = 0x200;
constexpr DWORD BASS_MUSIC_POSRESET = 0x8000;
constexpr DWORD BASS_MUSIC_PRESCAN = BASS_STREAM_PRESCAN;
constexpr DWORD BASS_MUSIC_AUTOFREE = BASS_STREAM_AUTOFREE;
constexpr DWORD BASS_MUSIC_DECODE = BASS_STREAM_DECODE;
// The path argument is UTF-16 (char16_t) text rather than UTF-8.
constexpr DWORD BASS_UNICODE = 0x80000000u;

// Channel states (BASS_ChannelIsActive).
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_STALLED = 2;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

// Position modes.
constexpr DWORD BASS_POS_BYTE = 0;

// Attributes: the volume, 0 (silent) to 1 (full).
constexpr DWORD BASS_ATTRIB_VOL = 2;

// Syncs. The low bits are the type; MIXTIME calls the handler at once on the
// decoding thread (so a seek or stop in it takes effect before more data is
// read), without it the handler runs on the library's sync thread.
constexpr DWORD BASS_SYNC_POS = 0;
constexpr DWORD BASS_SYNC_END = 2;
constexpr DWORD BASS_SYNC_META = 4;
constexpr DWORD BASS_SYNC_SLIDE = 5;
constexpr DWORD BASS_SYNC_STALL = 6;
constexpr DWORD BASS_SYNC_FREE = 8;
constexpr DWORD BASS_SYNC_OGG_CHANGE = 12;
constexpr DWORD BASS_SYNC_MIXTIME = 0x40000000u;
constexpr DWORD BASS_SYNC_ONETIME = 0x80000000u;

// Tag kinds (BASS_ChannelGetTags).
constexpr DWORD BASS_TAG_ID3 = 0;     // 128-byte ID3v1 block
constexpr DWORD BASS_TAG_ID3V2 = 1;   // the raw ID3v2 block, header included
constexpr DWORD BASS_TAG_OGG = 2;     // "key=value" texts, each zero-terminated, then an empty one
constexpr DWORD BASS_TAG_HTTP = 3;    // HTTP headers, same list form
constexpr DWORD BASS_TAG_ICY = 4;     // ICY headers ("icy-br: 128", ...), same list form
constexpr DWORD BASS_TAG_META = 5;    // stream metadata "StreamTitle='...';"
constexpr DWORD BASS_TAG_APE = 6;     // APE tag items as "key=value" list
constexpr DWORD BASS_TAG_MP4 = 7;     // MP4 items as "key=value" list
constexpr DWORD BASS_TAG_WMA = 8;     // ASF/WMA attributes as "key=value" list

// File positions (BASS_StreamGetFilePosition).
constexpr DWORD BASS_FILEPOS_CURRENT = 0;
constexpr DWORD BASS_FILEPOS_DOWNLOAD = 1;
constexpr DWORD BASS_FILEPOS_END = 2;
constexpr DWORD BASS_FILEPOS_START = 3;
constexpr DWORD BASS_FILEPOS_CONNECTED = 4;
constexpr DWORD BASS_FILEPOS_BUFFER = 5;

// BASS_ChannelGetData length flags.
constexpr DWORD BASS_DATA_AVAILABLE = 0;
constexpr DWORD BASS_DATA_FFT256 = 0x80000000u;
constexpr DWORD BASS_DATA_FFT512 = 0x80000001u;
constexpr DWORD BASS_DATA_FFT1024 = 0x80000002u;
constexpr DWORD BASS_DATA_FFT2048 = 0x80000003u;
constexpr DWORD BASS_DATA_FLOAT = 0x40000000u;

// Device flags (BASS_DEVICEINFO).
constexpr DWORD BASS_DEVICE_ENABLED = 1;
constexpr DWORD BASS_DEVICE_DEFAULT = 2;
constexpr DWORD BASS_DEVICE_INIT = 4;

// Capability flags of BASS_INFO.
constexpr DWORD DSCAPS_CONTINUOUSRATE = 0x10;
constexpr DWORD DSCAPS_EMULDRIVER = 0x20;
constexpr DWORD DSCAPS_CERTIFIED = 0x40;
constexpr DWORD DSCAPS_SECONDARYMONO = 0x100;
constexpr DWORD DSCAPS_SECONDARYSTEREO = 0x200;
constexpr DWORD DSCAPS_SECONDARY8BIT = 0x400;
constexpr DWORD DSCAPS_SECONDARY16BIT = 0x800;

// Channel type codes (BASS_CHANNELINFO.ctype).
constexpr DWORD BASS_CTYPE_STREAM = 0x10000;
constexpr DWORD BASS_CTYPE_STREAM_VORBIS = 0x10002;
constexpr DWORD BASS_CTYPE_STREAM_OGG = 0x10002;
constexpr DWORD BASS_CTYPE_STREAM_MP1 = 0x10003;
constexpr DWORD BASS_CTYPE_STREAM_MP2 = 0x10004;
constexpr DWORD BASS_CTYPE_STREAM_MP3 = 0x10005;
constexpr DWORD BASS_CTYPE_STREAM_AIFF = 0x10006;
constexpr DWORD BASS_CTYPE_STREAM_WAV = 0x40000;  // plus the WAVE format tag
constexpr DWORD BASS_CTYPE_STREAM_WAV_PCM = 0x50001;
constexpr DWORD BASS_CTYPE_STREAM_WAV_FLOAT = 0x50003;
constexpr DWORD BASS_CTYPE_MUSIC_MOD = 0x20000;
constexpr DWORD BASS_CTYPE_MUSIC_MTM = 0x20001;
constexpr DWORD BASS_CTYPE_MUSIC_S3M = 0x20002;
constexpr DWORD BASS_CTYPE_MUSIC_XM = 0x20003;
constexpr DWORD BASS_CTYPE_MUSIC_IT = 0x20004;
constexpr DWORD BASS_CTYPE_MUSIC_MO3 = 0x00100;  // flag on a module type
// Formats of the shipped plug-ins.
constexpr DWORD BASS_CTYPE_STREAM_WMA = 0x10300;
constexpr DWORD BASS_CTYPE_STREAM_WV = 0x10500;
constexpr DWORD BASS_CTYPE_STREAM_APE = 0x10700;
constexpr DWORD BASS_CTYPE_STREAM_FLAC = 0x10900;
constexpr DWORD BASS_CTYPE_STREAM_FLAC_OGG = 0x10901;
constexpr DWORD BASS_CTYPE_STREAM_MPC = 0x10a00;
constexpr DWORD BASS_CTYPE_STREAM_AAC = 0x10b00;
constexpr DWORD BASS_CTYPE_STREAM_MP4 = 0x10b01;
constexpr DWORD BASS_CTYPE_STREAM_SPX = 0x10c00;
constexpr DWORD BASS_CTYPE_STREAM_MIDI = 0x10d00;
constexpr DWORD BASS_CTYPE_STREAM_ALAC = 0x10e00;
constexpr DWORD BASS_CTYPE_STREAM_TTA = 0x10f00;
constexpr DWORD BASS_CTYPE_STREAM_AC3 = 0x11000;
constexpr DWORD BASS_CTYPE_STREAM_DTS = 0x11001;
constexpr DWORD BASS_CTYPE_STREAM_OPUS = 0x11200;
constexpr DWORD BASS_CTYPE_STREAM_DSD = 0x11700;
constexpr DWORD BASS_CTYPE_STREAM_TAK = 0x11a00;

struct BASS_DEVICEINFO {
    const char* name;    // description, UTF-8
    const char* driver;  // the ALSA device name ("default", "hw:0,0", ...)
    DWORD flags;         // BASS_DEVICE_*
};

struct BASS_INFO {
    DWORD flags;      // DSCAPS_*
    DWORD hwsize;     // total hardware memory
    DWORD hwfree;     // free hardware memory
    DWORD freesam;    // free sample slots
    DWORD free3d;     // free 3D sample slots
    DWORD minrate;    // lowest and highest sample rate
    DWORD maxrate;
    BOOL eax;
    DWORD minbuf;     // recommended minimum buffer, ms
    DWORD dsver;      // DirectSound version
    DWORD latency;    // output delay, ms
    DWORD initflags;  // the flags given to BASS_Init
    DWORD speakers;   // output channels
    DWORD freq;       // output rate
};

struct BASS_CHANNELINFO {
    DWORD freq;
    DWORD chans;
    DWORD flags;
    DWORD ctype;
    DWORD origres;  // bits per sample of the source; 0 when it has none
    HPLUGIN plugin;
    DWORD sample;
    const char* filename;  // UTF-8; null for streams without a file
};

struct BASS_PLUGINFORM {
    DWORD ctype;
    const char* name;  // format name
    const char* exts;  // extension filter, "*.flac;*.fla"
};

struct BASS_PLUGININFO {
    DWORD version;
    DWORD formatc;
    const BASS_PLUGINFORM* formats;
};

using SYNCPROC = void(HSYNC handle, DWORD channel, DWORD data, void* user);
// Called with the HTTP/ICY header list and length 0 once connected (with
// BASS_STREAM_STATUS), then with every downloaded block, and with null and 0
// when the download ends.
using DOWNLOADPROC = void(const void* buffer, DWORD length, void* user);

DWORD BASS_GetVersion();
int BASS_ErrorGetCode();

// device: -1 the default, 0 no sound, 1 the system default, 2... ALSA devices.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND window, const void* guid);
BOOL BASS_Free();
DWORD BASS_GetDevice();
// Whether the initialised device's output runs: FALSE before BASS_Init and
// once the device failed (unplugged, its sound server gone); playback then
// goes on silently by the clock until the device is freed.
BOOL BASS_IsStarted();
BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO* info);
BOOL BASS_GetInfo(BASS_INFO* info);
// Share of real time spent decoding and mixing, in percent.
float BASS_GetCPU();

// file: UTF-8 path, or char16_t path with BASS_UNICODE.
HPLUGIN BASS_PluginLoad(const void* file, DWORD flags);
const BASS_PLUGININFO* BASS_PluginGetInfo(HPLUGIN handle);
// 0 frees every plug-in. Channels made by a freed plug-in are freed first.
BOOL BASS_PluginFree(HPLUGIN handle);

// The player opens whole files only: mem must be FALSE, offset and length 0.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
// Blocks until the stream's format is known. Gives up when the server stays
// silent for five seconds while connecting (BASS_ERROR_TIMEOUT), after
// twenty seconds in all, or when BASS_StreamCancelURL is called.
HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);
// Linux addition: makes every BASS_StreamCreateURL still connecting, on any
// thread, give up at once (BASS_ERROR_ENDED). Streams already made play on.
// BASS_Free does the same.
void BASS_StreamCancelURL();
// Both free any channel, stream or module, so a probe never leaks a module.
BOOL BASS_StreamFree(HSTREAM handle);
QWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode);
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq);
BOOL BASS_MusicFree(HMUSIC handle);

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelPause(DWORD handle);
BOOL BASS_ChannelStop(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask);
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
const char* BASS_ChannelGetTags(DWORD handle, DWORD tags);

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double seconds);

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time);
BOOL BASS_ChannelIsSliding(DWORD handle, DWORD attrib);

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);

// Sample data: length bytes of 16-bit samples, or with BASS_DATA_FLOAT of
// floats; BASS_DATA_FFTn gives n/2 magnitudes of the channels mixed to mono.
// A decoding channel is advanced by the data taken; a playing channel
// answers from what is being heard. -1 on failure.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
// Peaks of 20 ms (0 to 32768): left in the low word, right in the high word.
// -1 at the end of a decoding channel.
DWORD BASS_ChannelGetLevel(DWORD handle);
