/*
 * Starts, restarts and stops the audio library, and rebuilds the list of playable formats. The
 * output may be opened ahead on a worker thread through a held future that startEngine consumes.
 * After a successful opening, loadFormats fills the format rows and the three media extension
 * lists. restart frees the library and its plug-ins, opens a device again, reloads the formats and
 * reopens the now-playing track. restartEngine and recoverLostOutput both go through restart.
 */
#include "audio/engine.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "audio/engine_events.h"
#include "audio/playback_channel.h"
#include "core/app_state.h"
#include "core/file_categories.h"
#include "core/text_utils.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/program_directory.h"

namespace {

// These are added to the media lists on every loadFormats, before any plug-in's extensions.
constexpr const char16_t* BuiltinExtensions[] = {u"mp3", u"mp2", u"mp1", u"mpa", u"ogg", u"wav", u"aiff",
                                                 u"mo3", u"it",  u"xm",  u"s3m", u"mtm", u"mod", u"umx"};

// Appends an extension to the media list of its class.
void addMediaExtension(std::u16string_view extension) {
    if (extension.empty()) return;
    std::u16string text(extension);
    MediaClass mediaClass = extensionClass(text.c_str());
    // An extension whose class is unknown is not listed at all.
    if (mediaClass == MediaClass::None) return;
    addExtension(fileCategories().at(static_cast<std::int32_t>(mediaClass)), text.c_str());
}

void appendFormatRow(AudioEngine& engine, const char* group, const char16_t* file, const char16_t* filter,
                     HPLUGIN plugin) {
    FormatEntry* row = engine.formatList.appendNew();
    if (!row) return;
    row->groupName = group;
    row->libraryFile.assign(file);
    row->extensionFilter.assign(filter);
    row->pluginHandle = plugin;
}

// The plug-in files in load order: Plugins/bass*.so beside the executable,
// in the order the folder lists them.
std::vector<std::u16string> pluginFiles() {
    std::vector<std::u16string> files;
    std::u16string folder = programDirectory() + u"Plugins/";
    std::string narrowFolder = utf16ToPath(folder);
    DIR* directory = opendir(narrowFolder.c_str());
    if (!directory) return files;
    while (dirent* entry = readdir(directory)) {
        // Only names matching bass*.so are taken; folders and entries that stat cannot read are
        // skipped, and a missing folder gives an empty list.
        if (fnmatch("bass*.so", entry->d_name, 0) != 0) continue;
        struct stat info{};
        std::string full = narrowFolder + entry->d_name;
        if (::stat(full.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
        files.push_back(pathToUtf16(full));
    }
    closedir(directory);
    return files;
}

void addFilterExtensions(std::u16string_view filter) {
    // "*.flac;*.fla": each extension runs from a '.' to the next ';'.
    std::size_t at = 0;
    // Example: "*.flac;*.fla" gives "flac"; the search then resumes at the ';' and gives "fla".
    // The last extension runs to the end of the text.
    while ((at = filter.find(u'.', at)) != std::u16string_view::npos) {
        std::size_t end = filter.find(u';', at);
        if (end == std::u16string_view::npos) end = filter.size();
        addMediaExtension(filter.substr(at + 1, end - at - 1));
        at = end;
    }
}

struct OutputOpening {
    bool opened = false;
    int error = BASS_OK;
};

OutputOpening openDefaultOutput(HWND window) {
    OutputOpening opening;
    // -1 asks the library for its default device. The error code is read at once, on the thread
    // whose call failed.
    opening.opened = BASS_Init(-1, 192000, 0, window, nullptr);
    if (!opening.opened) opening.error = BASS_ErrorGetCode();
    return opening;
}

std::future<OutputOpening>& outputOpenedAhead() {
    // get() leaves the future invalid, so only the first startEngine after openOutputAhead takes
    // the early answer; later starts open the output themselves.
    static std::future<OutputOpening> opening;
    return opening;
}

void showInformation(const char16_t* text) {
    MessageBoxW(0, text, u"Information", MB_SYSTEMMODAL | MB_ICONINFORMATION);
}

}  // namespace

void loadFormats() {
    AudioEngine& engine = audioEngine();
    FileCategoryTable& table = fileCategories();
    if (table.categoryCount < FileCategoryCount) buildFileCategories(table);
    for (std::int32_t index : {CategoryLossless, CategoryLossy, CategoryModules}) clearExtensions(table.at(index));
    for (const char16_t* extension : BuiltinExtensions) addMediaExtension(extension);

    engine.formatList.freeAll();
    appendFormatRow(engine, "BASS Audio Engine", u"bass.dll", u"*.mp3;*.mp2;*.mp1;*.mpa;*.ogg;*.wav;*.aiff", 0);
    appendFormatRow(engine, "BASS Audio Engine (Music)", u"bass.dll", u"*.mo3;*.it;*.xm;*.s3m;*.mtm;*.mod;*.umx", 0);
    engine.channel = 0;

    for (const std::u16string& file : pluginFiles()) {
        HPLUGIN plugin = BASS_PluginLoad(file.c_str(), BASS_UNICODE);
        if (!plugin) continue;
        const BASS_PLUGININFO* info = BASS_PluginGetInfo(plugin);
        if (!info || info->formatc == 0) continue;
        const BASS_PLUGINFORM& first = info->formats[0];
        TextBuffer filter;
        filter.assignAnsi(first.exts);
        appendFormatRow(engine, first.name, file.c_str(), filter.c_str(), plugin);
        addFilterExtensions(filter.view());
    }
}

void openOutputAhead() {
    // A launch happens only when no answer is pending, so a second call cannot replace an opening
    // that has not been read.
    std::future<OutputOpening>& ahead = outputOpenedAhead();
    // The output keeps no window of its own.
    if (!ahead.valid()) ahead = std::async(std::launch::async, openDefaultOutput, HWND{0});
}

bool startEngine(AudioEngine& engine) {
    // A version mismatch is reported, but the start goes on.
    if ((BASS_GetVersion() >> 16) != BASSVERSION) {
        MessageBoxW(engineEvents().mainWindow(), u"An incorrect version of BASS.DLL was loaded.", nullptr, MB_ICONERROR);
    }
    engine.clearSpectrumWhenStopped = true;
    engine.sampleBufferChannels = 8;
    engine.transportState = TransportState::Stopped;
    std::future<OutputOpening>& ahead = outputOpenedAhead();
    // An answer from openOutputAhead was opened without a window; otherwise the output opens now,
    // with the main window.
    const OutputOpening opening = ahead.valid() ? ahead.get() : openDefaultOutput(engineEvents().mainWindow());
    if (opening.opened) {
        loadFormats();
        engine.scanThreadSlot = 0;
        engine.initialised = true;
        engineEvents().repaintVisualiser();
        return true;
    }
    const int error = opening.error;
    BASS_DEVICEINFO device{};
    // After a failure, a device 1 that the library cannot describe means there is no device at
    // all; otherwise the saved error code is shown.
    if (!BASS_GetDeviceInfo(1, &device)) {
        MessageBoxW(0, u"No audio devices found", u"Initialization error", MB_ICONERROR);
    } else {
        char text[128];
        std::snprintf(text, sizeof text, "%s\n(error code: %d)", "Can't initialize device", error);
        showInformation(utf8ToUtf16(text).c_str());
    }
    return false;
}

namespace {

// Restarts the engine keeping the track and its position. With lost false
// the output opens on `device` (the device in use for DeviceInUse) and falls
// back to the previous one after a message; with lost true the previous
// device has failed and the output opens on the system default, else on "No
// sound", without a message here.
void restart(AudioEngine& engine, int device, bool lost) {
    // Only a local file keeps its position; a stream (connection not Idle) comes back at 0.
    int position = engine.connectionState == ConnectionState::Idle ? positionMs() : 0;
    int status = playbackStatus();
    std::uint32_t osdView = appState().OSDView;
    appState().OSDView = 2;
    engine.restartInProgress = true;

    // The device in use has to be read before the library lets go of it.
    DWORD inUse = BASS_GetDevice();
    // When no device is in use, the fallback is -1, the library's default device.
    int fallback = inUse == static_cast<DWORD>(-1) ? -1 : static_cast<int>(inUse);
    closeChannel();
    BASS_Free();
    BASS_PluginFree(0);
    HWND window = engineEvents().mainWindow();
    if (lost) {
        if (!BASS_Init(1, 44100, 0, window, nullptr)) BASS_Init(0, 44100, 0, window, nullptr);
    } else {
        // DeviceInUse becomes the device read before the free. When the chosen device cannot be
        // opened, a message is shown and the fallback is opened instead.
        if (device == DeviceInUse) device = fallback;
        if (!BASS_Init(device, 44100, 0, window, nullptr)) {
            showInformation(u"Failed to initialize output device");
            BASS_Init(fallback, 44100, 0, window, nullptr);
        }
    }
    loadFormats();

    // A status of 2 leaves the channel closed. Any other status reopens the now-playing track and
    // seeks back; a status of 0 also restarts the statistics clock and playback.
    if (status != 2) {
        EngineEvents& events = engineEvents();
        events.closeStatisticsEntry();
        playNowPlaying(true);
        events.updatePlayPauseButton();
        seekTo(position);
        if (status == 0) {
            events.restartStatisticsClock();
            startPlayback();
            events.updatePlayPauseButton();
        }
    }
    appState().OSDView = osdView;
    // This is cleared last, so recoverLostOutput skips its check while the restart runs.
    engine.restartInProgress = false;
}

}  // namespace

void restartEngine(AudioEngine& engine, int device) {
    restart(engine, device, false);
}

bool recoverLostOutput(AudioEngine& engine) {
    // An output that the library no longer reports as started counts as lost. An engine that was
    // never initialised, or one that is restarting, is left alone.
    if (!engine.initialised || engine.restartInProgress || BASS_IsStarted()) return false;
    // Not initialised at all (a failed restart) is not a lost device.
    if (BASS_GetDevice() == static_cast<DWORD>(-1)) return false;
    restart(engine, 0, true);
    const DWORD now = BASS_GetDevice();
    BASS_DEVICEINFO info{};
    // The name is empty when the new device cannot be read.
    const char* name = now != static_cast<DWORD>(-1) && BASS_GetDeviceInfo(now, &info) && info.name ? info.name : "";
    char text[300];
    std::snprintf(text, sizeof text, "The output device is no longer available.\nSound goes to \"%s\" now.", name);
    showInformation(utf8ToUtf16(text).c_str());
    return true;
}

void stopEngine() {
    BASS_Free();
    BASS_PluginFree(0);
}

std::u16string formatCpuLoad(double percent, int decimals) {
    // Example: 12.3456 with 1 decimal rounds to 12346, prints "12.346" and is cut to "12.3%".
    // 5.678 with 1 decimal gets a second one: "5.67%". Shown digits are cut, not rounded.
    auto load = static_cast<long>(std::lround(percent * 1000.0));
    char text[32];
    std::snprintf(text, sizeof text, "%li.%03li", load / 1000, load % 1000);
    // -1 keeps no point at all for loads of 10 or more, as in "12%".
    decimals = std::clamp(decimals, -1, 3);
    if (load / 1000 < 10 && decimals < 3) ++decimals;
    std::string cut(text);
    std::size_t dot = cut.find('.');
    cut.resize(static_cast<std::size_t>(static_cast<long>(dot) + 1 + decimals));
    return utf8ToUtf16(cut + "%");
}

void cpuLoadText(TextBuffer& buffer, int decimals) {
    buffer.assign(std::u16string_view(formatCpuLoad(BASS_GetCPU(), decimals)));
}
