// The waveform overview behind the graphical seek bar and the end of a
// track's trailing silence.
//
// A worker thread at idle priority decodes the current track a second time,
// keeps the level of every block (at most WaveformMaxBlocks per track) and
// draws the overview column by column into an 8-bit palette bitmap: the left
// channel above the centre line, the right one below it, each pixel's value
// its distance from the centre. The same pass finds where trailing silence
// begins; with isSkipSilence the playing channel ends there.
//
// The GUI thread starts, resizes, copies and frees; the scan thread writes the
// level history, the bitmap and the drawing state. Both hold the store's lock
// while they touch those, so a resize rebuilds the picture with the scan held
// and a copy never sees half a column. Repaints reach the seek bar as the
// posted message the starter names.
#pragma once

#include <atomic>
#include <cstdint>
#include <climits>
#include <mutex>

#include "platform/bitmaps.h"
#include "platform/win_types.h"

constexpr std::uint32_t WaveformMaxBlocks = 2432;

struct WaveformStore {
    std::mutex lock;
    std::uint16_t levelHistory[WaveformMaxBlocks][2] = {};  // (left, right), 0 ... 32768
    std::uint32_t blocks = 0;
    std::uint32_t blockSize = 0;
    std::uint32_t scanOrigin = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;  // bytes per row: rows are padded to 4 bytes
    HBITMAP bitmap = nullptr;
    BYTE* bits = nullptr;
    HDC dc = nullptr;
    HGDIOBJ savedBitmap = nullptr;
    // Drawing state.
    double columnPosition = 0.0;
    double pixelsPerBlock = 0.0;
    int currentColumn = 0;
    bool firstInColumn = true;
    std::uint16_t currentLeft = 0;
    std::uint16_t currentRight = 0;
    int repaintCounter = 0;
    // Moves on whenever the picture may have changed (pixels, palette, size):
    // a repaint that finds it unchanged need not copy the picture again.
    std::atomic<std::uint64_t> revision{0};
    // Where the scan's repaint requests go, set by the GUI thread.
    std::atomic<bool> seekGraphical{false};
    std::atomic<HWND> notifyWindow{0};
    std::atomic<UINT> notifyMessage{0};
    std::atomic<WPARAM> notifyParam{0};
    // Where the last complete scan found trailing silence, or -1.
    std::atomic<std::int64_t> silenceStart{-1};
};

WaveformStore& waveformStore();

// What the GUI knows when it asks for a scan.
struct WaveformScanRequest {
    // The graphical seek bar is shown: graphical, not the small window, visible.
    bool viewShown = false;
    // The seek bar's length (ms): a cue track's length.
    std::int32_t trackLengthMs = 0;
    bool skipSilence = false;
    // The repaint request for the seek bar.
    HWND notifyWindow = 0;
    UINT notifyMessage = 0;
    WPARAM notifyParam = 0;
};

// Starts a scan of the track now open when one is wanted and possible; waits
// for an aborted scan to end first. True when a scan was started or the
// overview is complete already; false when it cannot be built now (an internet
// stream, no bitmap, nothing open, the engine restarting, a scan running).
bool startWaveformScan(const WaveformScanRequest& request);

// Rebuilds the bitmap for a new size and redraws the stored levels into it.
void resizeWaveform(int width, int height);
// The palette for the current height and theme.
void setWaveformPalette();
// Copies the overview to (x, y) of the DC, black being transparent; only
// its columns left .. right - 1 when given.
void copyWaveform(HDC target, int x, int y, int left = 0, int right = INT_MAX);
// The picture's revision (WaveformStore::revision).
std::uint64_t waveformRevision();
// Stops a running scan, waits for it and frees the bitmap (exit, tests).
void freeWaveform();

// The scan's pieces, exposed for tests.
// Block size and block count for a track of `length` bytes with 20 ms being
// `minimumBlock` bytes.
void waveformBlocks(std::uint64_t length, std::uint64_t minimumBlock, std::uint32_t& blockSize,
                    std::uint32_t& blocks);
// Draws pair i of the level history (caller holds the lock).
void drawWaveformColumn(WaveformStore& store, std::uint32_t i, bool allowPost);
