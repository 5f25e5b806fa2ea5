// AppState: the player's options and what it remembers from the last run.
//
// Every stored field is one key of the General section of Settings.ini, under
// the field's own name. One process-wide record, written on the GUI thread;
// workers only read the paths and flags they were started with.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/text_buffer.h"
#include "platform/win_types.h"

class SettingsStore;

struct AppState {
    // Window and layout.
    bool isVisible = true;
    bool isSmall = false;
    bool isMaximized = false;
    std::int32_t xPos = 0;
    std::int32_t yPos = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t pSeekHeight = 45;
    std::int32_t pSeekHeightMaximized = 103;
    bool isSwapPanels = false;
    std::int32_t marginBig = 7;
    std::int32_t marginSmall = 4;
    std::uint8_t LCR = 0;  // 0 both panels, 1 only the right one, 2 only the left one

    // Shell, folders, text.
    TextBuffer RegisteredAssociations;
    TextBuffer MusicFolder;
    std::uint32_t globalCP = 0;

    // Play modes and volume.
    bool isShuffle = true;
    bool isLoop = false;
    bool isLoopPlayList = false;
    bool isSeekGraphical = true;
    std::uint32_t PlayerVolume = 65535;

    // Looks.
    std::uint32_t Theme = 1099;
    bool isShowIcons = true;
    bool isEnlargeFont = false;
    std::uint32_t OSDView = 1;          // 0 always, 1 for a while after changes, 2 never
    std::uint32_t pVolumeControls = 2;  // 0 system master, 1 system wave, 2 player

    // Shell verbs and tray.
    bool isSIOpenFolder = false;
    bool isSIAddFolder = false;
    bool isSIWithAudioFiles = false;
    bool isShowLanguage = false;
    bool isShowCPU = true;
    bool isStartDate = false;
    bool isTrayUpdateLow = false;

    // Panels and behaviour.
    bool isSpectrum = true;
    bool isCPUUsage = true;
    bool isMergeCue = true;
    bool isUseAlbums = true;
    bool isOnTop = true;
    bool isSmoothPause = true;
    bool isRememberPosInTrack = true;
    bool isSupressStandby = true;
    bool isVolumeAutoCenter = false;
    bool isSkipSilence = false;

    // Lists and the last track.
    std::int32_t FilesTop = 0;
    std::uint32_t FilesSelected = 0;
    TextBuffer Path;
    TextBuffer pathReal;  // at most 259 characters
    std::int32_t PlayListTop = 0;
    std::uint32_t PlayListSelected = 0;
    std::uint32_t NowPlaying = 0;
    std::uint32_t SpectrumType = 1;  // 1 spectrum, 0 oscilloscope
    std::int32_t Focus = 0;
    TextBuffer lastPlayedFile;
    std::int32_t lastPlayedPos = -1;  // milliseconds; -1 when nothing was playing
    bool lastPlayedFromPL = false;
    bool isScrobblerEnabled = true;
    // The web search the track information list's double click asks for
    // lyrics ("www.google.com" when empty); a host, or an address with its
    // scheme.
    TextBuffer LyricsSearchHost;

    // Not stored.
    RECT normalRect{};              // the normal window while maximized or small
    std::int32_t seekHeight = 45;   // pSeekHeight or pSeekHeightMaximized, whichever applies
    bool isThemeFramed = false;     // set by the theme
    bool isFolderAdd = true;        // the folder-add flag of the FileList commands (/afo sets it)
    std::atomic<bool> isFolderScanRunning{false};
};

// The process-wide record.
AppState& appState();

// Puts every field back to its default (start-up, and tests).
void resetAppState(AppState& state);

// Writes the General keys in their fixed order into a store opened for
// writing. Window geometry, list positions and the like are taken from the
// fields as they are; the caller refreshes them first.
void writeGeneralKeys(SettingsStore& store, const AppState& state);

// Reads the General keys in the loader's order from a store opened for
// reading. Missing keys leave fields unchanged. The four last-played keys are
// read only when noCommandLinePath. isSmall is returned through smallRead
// instead of being applied.
void readGeneralKeys(SettingsStore& store, AppState& state, bool noCommandLinePath, bool& smallRead);
