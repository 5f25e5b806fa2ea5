/*
 * Builds the waveform overview on a detached worker thread and serves it to the GUI thread.
 * startWaveformScan packs the open track into a ScanJob and starts scanThread, which lowers its
 * own priority and runs scanTrack. scanTrack decodes a second channel, merges level readings into
 * one value per block, stores each in levelHistory and draws it with drawWaveformColumn while
 * holding the store's lock. resizeWaveform rebuilds the 8-bit bottom-up DIB section and replays
 * the stored levels into it, and copyWaveform blits it with black as the transparent colour. The
 * engine's scanThreadSlot and scanAbort tie the two threads together, and freeWaveform polls that
 * slot until the worker has let go.
 */
#include "audio/waveform_scan.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "audio/audio_engine.h"
#include "audio/cue_track.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/heap.h"
#include "platform/audio/bass.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"

namespace {

WaveformStore store;

// The palette's last index: a pixel's value is its distance from the centre,
// and an 8-bit picture has 256 colours.
constexpr int MaxPaletteIndex = 255;

// RGBQUAD stores its bytes as blue, green, red, reserved, so the arguments are reordered to build
// a colour from red, green and blue.
constexpr RGBQUAD quad(BYTE r, BYTE g, BYTE b) {
    return RGBQUAD{b, g, r, 0};
}

// The sum is taken in 32 bits so that two large levels do not wrap: 60000 and 60000 give 60000,
// not a wrapped value.
std::uint16_t average(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(a) + b) / 2);
}

// A height of 60 gives 30. A height of 600 gives 255, because every pixel value must fit one
// palette byte.
int halfHeight(const WaveformStore& s) {
    return std::min<int>(static_cast<int>(s.height) / 2, MaxPaletteIndex);
}

// Maps a level from 0 ... 32768 to 0 ... half, rounded to nearest. With half 30, level 20000 gives
// (600000 + 16384) / 32768 = 18.
int scaleLevel(std::uint32_t level, int half) {
    return static_cast<int>((static_cast<std::uint64_t>(level) * half + 16384) / 32768);
}

void clearBits(WaveformStore& s) {
    // Padding bytes are cleared too. The revision moves on even when there is no bitmap.
    if (s.bits) std::memset(s.bits, 0, static_cast<std::size_t>(s.stride) * s.height);
    ++s.revision;
}

// Column `column` with the left height above the centre and the right one below.
void paintColumn(WaveformStore& s, int column, int left, int right) {
    // Calls for columns outside the bitmap are ignored. This happens when rounding puts a column
    // at width.
    if (!s.bits || column < 0 || column >= static_cast<int>(s.width)) return;
    ++s.revision;
    const int h = static_cast<int>(s.height);
    const int centre = static_cast<int>(s.height) / 2;  // from the top
    const int half = halfHeight(s);
    // y counts from the top. Each value is capped at half, so every pixel is a valid palette
    // index, and the untouched value 0 stays black.
    auto put = [&](int y, int value) {
        if (y < 0 || y >= h) return;
        // Rows are stored bottom-up.
        s.bits[static_cast<std::size_t>(h - 1 - y) * s.stride + static_cast<std::size_t>(column)] =
            static_cast<BYTE>(std::min(value, half));
    };
    // A pixel's value is its distance k from the centre row, so the palette gradient runs outward
    // from the centre line.
    for (int k = 1; k <= right; ++k) put(centre + k, k);
    for (int k = 1; k <= left; ++k) put(centre - k, k);
}

void postRepaint(WaveformStore& s) {
    const HWND hwnd = s.notifyWindow;
    // Posts only while the graphical seek bar is shown. A zero window, as set by freeWaveform,
    // stops every post.
    if (hwnd && s.seekGraphical) PostMessageW(hwnd, s.notifyMessage, s.notifyParam, 0);
}

void resetDrawing(WaveformStore& s) {
    // For example, 400 columns over 2432 blocks gives about 0.164 columns per block. With no
    // blocks it gives 0, and nothing is drawn.
    s.pixelsPerBlock = s.blocks ? static_cast<double>(s.width) / s.blocks : 0.0;
    s.columnPosition = 0.0;
    s.currentColumn = 0;
    s.firstInColumn = true;
    s.currentLeft = 0;
    s.currentRight = 0;
}

void onSilenceReached(HSYNC, DWORD, DWORD, void*) {
    // Runs as a BASS sync callback on the playing channel, not on the GUI thread.
    trackEndReached();
}

void lowerPriority() {
    // The scan only fills a picture: it runs when nothing else wants the CPU.
    sched_param param{};
    // SCHED_IDLE may be refused. In that case the thread gets niceness 19 through its own thread
    // id instead.
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) != 0) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    }
}

struct ScanJob {
    std::u16string path;
    bool cueTrack = false;
    std::int32_t startMs = 0;
    std::int32_t lengthMs = 0;
    bool skipSilence = false;
};

void scanTrack(const ScanJob& job) {
    AudioEngine& engine = audioEngine();
    WaveformStore& s = store;
    DWORD channel = 0;
    std::uint64_t origin = 0;
    std::uint64_t length = 0;
    // A cue track scans the real file from the track's start, and length covers only the track.
    if (job.cueTrack) {
        channel = createChannel(job.path.c_str(), true, false);
        if (channel) {
            origin = BASS_ChannelSeconds2Bytes(channel, job.startMs * 0.001);
            length = BASS_ChannelSeconds2Bytes(channel, job.lengthMs * 0.001);
            BASS_ChannelSetPosition(channel, origin, BASS_POS_BYTE);
        }
    } else if (job.path.compare(0, 4, u"http") != 0) {
        channel = createChannel(job.path.c_str(), true, false);
        if (channel) length = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
    } else {
        return;
    }
    {
        std::lock_guard hold(s.lock);
        clearBits(s);
    }
    if (!channel) return;
    // The length query fails with -1. A length of 0 then gives 0 blocks, so the loop below never
    // runs.
    if (length == static_cast<QWORD>(-1)) length = 0;

    std::uint32_t blockSize = 0;
    std::uint32_t blocks = 0;
    // Each block is at least 20 ms of audio.
    waveformBlocks(length, BASS_ChannelSeconds2Bytes(channel, 0.02), blockSize, blocks);
    {
        std::lock_guard hold(s.lock);
        s.blockSize = blockSize;
        s.blocks = blocks;
        s.scanOrigin = static_cast<std::uint32_t>(origin);
        s.repaintCounter = 0;
        resetDrawing(s);
    }
    // Resetting the count before any level is stored means a resize during the scan replays
    // nothing stale.
    engine.levelCount = 0;
    std::int64_t silenceStart = -1;
    std::uint32_t previousIndex = 0;
    std::uint16_t running[2] = {0, 0};
    bool firstInBlock = true;
    // Each pass reads the level and the position. The position tells which block the reading
    // belongs to.
    while (blocks > 0 && !engine.scanAbort) {
        sched_yield();
        const DWORD level = BASS_ChannelGetLevel(channel);
        const QWORD p = BASS_ChannelGetPosition(channel, BASS_POS_BYTE);
        // The scan ends when the channel stops playing, errors, or the abort flag is set.
        if (BASS_ChannelIsActive(channel) != BASS_ACTIVE_PLAYING || level == static_cast<DWORD>(-1)) break;
        if (p == static_cast<QWORD>(-1)) break;
        // With origin 0, blockSize 3528 and position 7100, the index is 2.
        const std::uint64_t index = p >= origin ? (p - origin) / blockSize : 0;
        const std::uint16_t reading[2] = {static_cast<std::uint16_t>(level & 0xFFFF),
                                          static_cast<std::uint16_t>(level >> 16)};
        if (index == previousIndex) {
            for (int side = 0; side < 2; ++side) {
                // Repeated halving weights later readings more than an arithmetic mean would.
                running[side] = firstInBlock ? reading[side] : average(running[side], reading[side]);
            }
            firstInBlock = false;
            continue;
        }
        // A block is complete. A block that no reading joined is this reading alone.
        std::uint16_t value[2];
        for (int side = 0; side < 2; ++side) {
            value[side] = firstInBlock ? reading[side] : average(running[side], reading[side]);
        }
        firstInBlock = true;
        // Stored values are appended in order at levelCount, one per completed block, up to the
        // block count and the history's size.
        if (previousIndex >= blocks) break;
        const std::uint32_t count = engine.levelCount;
        if (count >= WaveformMaxBlocks) break;
        // silenceStart keeps the position of the first quiet block after the last loud one. At the
        // end it marks where trailing silence begins.
        if (value[0] < 10 && value[1] < 10) {
            if (silenceStart < 0) silenceStart = static_cast<std::int64_t>(p);
        } else {
            silenceStart = -1;
        }
        {
            std::lock_guard hold(s.lock);
            s.levelHistory[count][0] = value[0];
            s.levelHistory[count][1] = value[1];
            drawWaveformColumn(s, count, true);
            // The count is raised inside the lock, so resizeWaveform never replays an entry that
            // is only half written.
            engine.levelCount = count + 1;
        }
        previousIndex = static_cast<std::uint32_t>(index);
    }
    postRepaint(s);
    BASS_StreamFree(channel);

    const bool aborted = engine.scanAbort;
    // An aborted scan leaves no silence mark.
    s.silenceStart = aborted ? -1 : silenceStart;
    if (!aborted && silenceStart >= 0 && job.skipSilence) {
        const DWORD playing = engine.channel;
        // The sync is set on the channel that is playing now, and only when that is a real channel
        // and not the connecting placeholder.
        if (playing && playing != ConnectingPlaceholder) {
            BASS_ChannelSetSync(playing, BASS_SYNC_POS | BASS_SYNC_MIXTIME, static_cast<QWORD>(silenceStart),
                                onSilenceReached, nullptr);
        }
    }
}

void scanThread(ScanJob job) {
    AudioEngine& engine = audioEngine();
    lowerPriority();
    scanTrack(job);
    // scanAbort is cleared here so that the next request can start a fresh scan. Freeing the slot
    // comes last, and both startWaveformScan and freeWaveform rely on that.
    engine.scanComplete = !engine.scanAbort;
    engine.scanAbort = false;
    engine.scanThreadSlot = WorkerSlotFree;
}

std::intptr_t nextScanHandle() {
    static std::atomic<std::intptr_t> counter{1};
    std::intptr_t handle = ++counter;
    // The first handle is 2. If the counter wraps to zero or below, it starts again at 2, so a
    // handle is always positive.
    if (handle <= 0) handle = counter = 2;
    return handle;
}

void destroyBitmap(WaveformStore& s) {
    ++s.revision;
    if (s.dc) {
        // The original bitmap is selected back before the DC is deleted, so the DIB section is no
        // longer selected when DeleteObject frees it. bits belonged to that section.
        if (s.savedBitmap) SelectObject(s.dc, s.savedBitmap);
        DeleteDC(s.dc);
    }
    if (s.bitmap) DeleteObject(s.bitmap);
    s.dc = nullptr;
    s.bitmap = nullptr;
    s.savedBitmap = nullptr;
    s.bits = nullptr;
}

}  // namespace

WaveformStore& waveformStore() {
    return store;
}

void waveformBlocks(std::uint64_t length, std::uint64_t minimumBlock, std::uint32_t& blockSize,
                    std::uint32_t& blocks) {
    // A 5-minute 44.1 kHz stereo 16-bit track of 52,920,000 bytes with a 3528-byte minimum gives
    // blockSize 21759 and 2432 blocks. A 100,000-byte track gives 3528 and 28.
    std::uint64_t size = std::max<std::uint64_t>(length / WaveformMaxBlocks, minimumBlock);
    if (size == 0) size = 1;
    size = std::min<std::uint64_t>(size, 0xFFFFFFFFu);
    blockSize = static_cast<std::uint32_t>(size);
    // Whole-number division can give a few blocks over the bound for short
    // block sizes; the history holds no more.
    blocks = static_cast<std::uint32_t>(std::min<std::uint64_t>(length / size, WaveformMaxBlocks));
}

void drawWaveformColumn(WaveformStore& s, std::uint32_t i, bool allowPost) {
    // columnPosition accumulates fractional columns, and newColumn is the rounded end of this
    // block.
    s.columnPosition += s.pixelsPerBlock;
    const int half = halfHeight(s);
    const int newColumn = static_cast<int>(std::lround(s.columnPosition));
    const int left = scaleLevel(s.levelHistory[i][0], half);
    const int right = scaleLevel(s.levelHistory[i][1], half);
    // When there is at most one column per block, several blocks share a column. Their heights are
    // averaged, and the column is painted only when a later block moves past it.
    if (s.pixelsPerBlock <= 1.0) {
        if (s.firstInColumn) {
            s.currentLeft = static_cast<std::uint16_t>(left);
            s.currentRight = static_cast<std::uint16_t>(right);
            s.firstInColumn = false;
        } else {
            s.currentLeft = average(s.currentLeft, static_cast<std::uint16_t>(left));
            s.currentRight = average(s.currentRight, static_cast<std::uint16_t>(right));
        }
        if (newColumn != s.currentColumn) {
            paintColumn(s, s.currentColumn, s.currentLeft, s.currentRight);
            s.firstInColumn = true;
        }
    } else if (i > 0) {
        const int fromLeft = scaleLevel(s.levelHistory[i - 1][0], half);
        const int fromRight = scaleLevel(s.levelHistory[i - 1][1], half);
        const int span = newColumn - s.currentColumn;
        for (int column = s.currentColumn; column < newColumn; ++column) {
            const double t = static_cast<double>(column - s.currentColumn) / span;
            paintColumn(s, column, static_cast<int>(std::lround(fromLeft + (left - fromLeft) * t)),
                        static_cast<int>(std::lround(fromRight + (right - fromRight) * t)));
        }
    }
    // Every sixth drawn block posts a repaint. Replays pass false so they do not flood the window.
    if (++s.repaintCounter > 5 && s.seekGraphical && allowPost) {
        s.repaintCounter = 0;
        postRepaint(s);
    }
    s.currentColumn = newColumn;
}

void setWaveformPalette() {
    WaveformStore& s = store;
    if (!s.dc) return;
    const int half = halfHeight(s);
    // Index 0 is black, which copyWaveform treats as transparent. Indexes 1 ... half run from
    // start to end, and index half is exactly the end colour.
    const int count = half + 1;
    auto* colours = static_cast<RGBQUAD*>(heapAlloc(sizeof(RGBQUAD) * static_cast<std::size_t>(count)));
    // If the allocation fails, the height is reported and the palette is left as it was.
    if (!colours) {
        char text[16];
        std::snprintf(text, sizeof text, "%i", static_cast<int>(s.height));
        std::u16string message(text, text + std::strlen(text));
        MessageBoxW(0, message.c_str(), u"Information", MB_OK);
        return;
    }
    // Theme ids above 1101 get the bluish gradient; the others get the yellow-to-orange one.
    const bool light = appState().Theme > 1101;
    const RGBQUAD start = light ? quad(148, 153, 205) : quad(242, 255, 0);
    const RGBQUAD end = light ? quad(84, 91, 174) : quad(255, 110, 0);
    colours[0] = quad(0, 0, 0);
    for (int k = 1; k <= half; ++k) {
        auto step = [&](BYTE a, BYTE b) {
            return static_cast<BYTE>(std::lround(a + static_cast<double>(k) * (b - a) / half));
        };
        colours[k] = quad(step(start.rgbRed, end.rgbRed), step(start.rgbGreen, end.rgbGreen),
                          step(start.rgbBlue, end.rgbBlue));
    }
    SetDIBColorTable(s.dc, 0, static_cast<UINT>(count), colours);
    ++s.revision;
    heapFree(colours);
}

void resizeWaveform(int width, int height) {
    if (width <= 0 || height <= 0) return;
    WaveformStore& s = store;
    std::lock_guard hold(s.lock);
    // The same size with a live bitmap keeps the picture and its drawing state.
    if (static_cast<std::uint32_t>(width) == s.width && static_cast<std::uint32_t>(height) == s.height &&
        s.bitmap) {
        return;
    }
    destroyBitmap(s);
    s.width = static_cast<std::uint32_t>(width);
    s.height = static_cast<std::uint32_t>(height);
    // Each row is rounded up to 4 bytes, so a width of 401 gives a stride of 404.
    s.stride = (s.width + 3) & ~3u;
    const int entries = halfHeight(s) + 1;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[MaxPaletteIndex + 1];
    } info{};
    info.header.biSize = 40;
    info.header.biWidth = width;
    // A positive height makes the DIB bottom-up, which matches paintColumn's row mapping. The
    // colour entries stay zero until setWaveformPalette fills them.
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biClrUsed = static_cast<DWORD>(entries);
    info.header.biClrImportant = static_cast<DWORD>(entries);
    void* bits = nullptr;
    s.bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                nullptr, 0);
    if (!s.bitmap || !bits) {
        destroyBitmap(s);
        return;
    }
    s.bits = static_cast<BYTE*>(bits);
    s.dc = CreateCompatibleDC(nullptr);
    if (!s.dc) {
        destroyBitmap(s);
        return;
    }
    s.savedBitmap = SelectObject(s.dc, s.bitmap);
    setWaveformPalette();
    AudioEngine& engine = audioEngine();
    const std::uint32_t stored = std::min(engine.levelCount.load(), WaveformMaxBlocks);
    // A scan that is running with nothing stored yet still needs its drawing state reset for the
    // new width. All of this runs under the lock, so the scan waits meanwhile.
    if (stored > 0 || engine.scanThreadSlot != WorkerSlotFree) {
        resetDrawing(s);
        for (std::uint32_t i = 0; i < stored; ++i) drawWaveformColumn(s, i, false);
        postRepaint(s);
    }
}

void copyWaveform(HDC target, int x, int y, int left, int right) {
    WaveformStore& s = store;
    std::lock_guard hold(s.lock);
    if (!s.dc || !target) return;
    left = std::max(left, 0);
    right = std::min(right, static_cast<int>(s.width));
    if (left >= right) return;
    // The height is copied in full; only the column range is clipped, so left 50 and right 120
    // copy 70 columns.
    TransparentBlt(target, x + left, y, right - left, static_cast<int>(s.height), s.dc, left, 0, right - left,
                   static_cast<int>(s.height), 0x000000);
}

std::uint64_t waveformRevision() {
    // The revision is read without the lock because it is atomic.
    return store.revision;
}

bool startWaveformScan(const WaveformScanRequest& request) {
    AudioEngine& engine = audioEngine();
    WaveformStore& s = store;
    // The repaint target is refreshed on every call, even when no scan starts.
    s.notifyWindow = request.notifyWindow;
    s.notifyMessage = request.notifyMessage;
    s.notifyParam = request.notifyParam;
    s.seekGraphical = request.viewShown;
    // Any connection state other than idle wipes the picture.
    if (engine.connectionState != ConnectionState::Idle) {
        std::lock_guard hold(s.lock);
        clearBits(s);
    }
    const bool idle = engine.scanThreadSlot == WorkerSlotFree;
    // A scan is wanted when the view is shown, no overview is complete and no scan is running, or
    // when an abort is pending.
    const bool wanted = (request.viewShown && !engine.scanComplete && idle) || engine.scanAbort;
    if (!wanted) return engine.scanComplete && idle;
    bool hasBitmap = false;
    {
        std::lock_guard hold(s.lock);
        hasBitmap = s.bitmap != nullptr;
    }
    if (engine.restartInProgress || !hasBitmap || playbackStatus() == 2 ||
        engine.connectionState != ConnectionState::Idle) {
        return false;
    }

    ScanJob job;
    const char16_t* path = nowPlayingPath();
    job.cueTrack = isVirtualTrackPath(path);
    // A cue track's virtual path is replaced by the real file, and its start and length come from
    // the engine and the request.
    job.path = job.cueTrack ? std::u16string(appState().pathReal.view()) : std::u16string(path);
    job.startMs = engine.trackStartMs;
    job.lengthMs = request.trackLengthMs;
    job.skipSilence = request.skipSilence;

    claimWorkerSlot(engine.scanThreadSlot);
    engine.levelCount = 0;
    // The slot holds the handle before the thread can free it.
    engine.scanThreadSlot = nextScanHandle();
    try {
        std::thread(scanThread, std::move(job)).detach();
    } catch (const std::system_error&) {
        // If the thread cannot be created, the slot is freed and the call fails.
        engine.scanThreadSlot = WorkerSlotFree;
        return false;
    }
    return true;
}

void freeWaveform() {
    AudioEngine& engine = audioEngine();
    if (engine.scanThreadSlot != WorkerSlotFree) {
        // scanThread clears the abort flag and frees the slot. This loop polls every 5 ms until it
        // does.
        engine.scanAbort = true;
        while (engine.scanThreadSlot != WorkerSlotFree)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    WaveformStore& s = store;
    std::lock_guard hold(s.lock);
    destroyBitmap(s);
    s.width = 0;
    s.height = 0;
    s.stride = 0;
    // Clearing the window stops any later repaint posts.
    s.notifyWindow = 0;
}
