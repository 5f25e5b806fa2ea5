#include "ui/visualiser.h"

#include <algorithm>

#include "audio/audio_engine.h"
#include "audio/playback_channel.h"
#include "audio/visualisation.h"
#include "core/app_state.h"
#include "gui/drawing.h"
#include "platform/audio/bass.h"
#include "platform/blits.h"
#include "platform/device_context.h"
#include "platform/failure_log.h"
#include "platform/text_drawing.h"
#include "platform/timers.h"
#include "ui/main_window.h"

namespace {

unsigned tickCounter = 0;
// A frame every second tick of 10 ms, counted in time: while nothing but the
// position and the frames move on, the tick sleeps through the ticks in
// between (a tick may come up to a few milliseconds early or late).
constexpr DWORD FramePeriodMs = 20;
constexpr DWORD FrameSlackMs = 5;
DWORD lastFrameTime = 0;
// The back buffer and the window show the frame drawn last: it was sent, and
// nothing was drawn over it. The next frame then draws and sends only the
// rows it changes.
bool windowShowsLastFrame = false;

int visualMode(const Canvas& canvas) {
    return canvas.toggleState == 2 ? VisualOscilloscope : VisualSpectrum;
}

void drawStoppedText(Canvas& canvas, HDC dc) {
    const bool light = appState().Theme > 1101;
    SetTextColor(dc, light ? 0x3F7278 : 0xAFFFFF);
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    const UINT previousAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    const char16_t* title = u"可视化";
    const char16_t* name = visualMode(canvas) == VisualSpectrum ? u"\t\r\n波谱" : u"Oscilliscope";
    TextOutW(dc, 5, canvas.height - 38, title, static_cast<int>(std::char_traits<char16_t>::length(title)));
    TextOutW(dc, 5, canvas.height - 24, name, static_cast<int>(std::char_traits<char16_t>::length(name)));
    SetTextAlign(dc, previousAlign);
    SetBkMode(dc, previousMode);
}

bool playingUnpaused() {
    const AudioEngine& engine = audioEngine();
    const DWORD channel = engine.channel;
    if (!channel || BASS_ChannelIsActive(channel) != BASS_ACTIVE_PLAYING) return false;
    return engine.transportState != TransportState::Paused;
}

}  // namespace

bool drawVisualiser(bool present) {
    Canvas* canvas = mainWindow().visualiser;
    if (!canvas || !canvas->visible || !canvas->surface.memoryDC) return false;
    // The mode a click chose is the one the options keep.
    appState().SpectrumType = visualMode(*canvas) == VisualSpectrum ? 1 : 0;
    const bool stopped = playbackStatus() == 2;
    beginWidgetDrawing(canvas->surface, canvas->font, canvas->x, canvas->y);
    HDC dc = canvas->surface.memoryDC;
    VisualFrameRows rows;
    // Only the timer's frames draw on the last one; a paint starts afresh.
    const bool drawn = drawVisualFrame(dc, visualMode(*canvas), &rows, present && windowShowsLastFrame);
    const bool overDrawn = stopped && !appState().isSmall;
    if (overDrawn) drawStoppedText(*canvas, dc);
    endWidgetDrawing(canvas->surface);
    if (present) {
        if (!drawn || !windowShowsLastFrame) {
            canvas->blit();
        } else if (rows.bottom > rows.top && canvas->surface.windowDC) {
            const int top = std::clamp(rows.top, 0, canvas->height);
            const int bottom = std::clamp(rows.bottom, top, canvas->height);
            BitBlt(canvas->surface.windowDC, canvas->x, canvas->y + top, canvas->width, bottom - top,
                   dc, canvas->x, canvas->y + top, SRCCOPY);
        }
    }
    windowShowsLastFrame = present && drawn && !overDrawn;
    return true;
}

unsigned visualiserTicks() {
    return tickCounter;
}

std::int32_t millisecondsToNextVisualFrame() {
    const Canvas* canvas = mainWindow().visualiser;
    if (!canvas || !canvas->visible || !playingUnpaused()) return INT32_MAX;
    const DWORD since = GetTickCount() - lastFrameTime;
    if (since >= FramePeriodMs - FrameSlackMs) return 0;
    return static_cast<std::int32_t>(FramePeriodMs - since);
}

LRESULT visualiserHandler(HWND, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_CREATE:
            initVisualSurface();
            return 1;
        case WM_DESTROY:
            freeVisualSurface();
            return 1;
        case WM_SIZE: {
            Canvas* canvas = mainWindow().visualiser;
            if (canvas)
                logIfFailed(resizeVisualSurface(canvas->width - 2, canvas->height - 2),
                            "resizeVisualSurface");
            return 1;
        }
        case WM_NCPAINT:
            return drawVisualiser(false) ? 1 : 0;
        case WM_TIMER:
            ++tickCounter;
            if (playingUnpaused()) {
                const DWORD now = GetTickCount();
                if (now - lastFrameTime >= FramePeriodMs - FrameSlackMs) {
                    lastFrameTime = now;
                    drawVisualiser(true);
                }
            }
            return 1;
        case WM_LBUTTONDOWN:
            // The canvas takes the press; the release switches the mode.
            return 1;
        default:
            return 0;
    }
}
