/*
 * Maps each stored AppState field to its General key name through a table of member pointers, so
 * that one visitor can write, read or reset any field whatever its type. Writing walks GeneralKeys
 * in table order, while reading walks three separate name lists in the loader's order and looks
 * each name up in the table. The three read lists hold 38, 4 and 15 names, which together name
 * each of the 57 table keys exactly once. Fields outside the table are reset one by one in
 * resetAppState.
 */
#include "core/app_state.h"

#include <array>
#include <string_view>
#include <variant>

#include "core/settings_store.h"

namespace {

using BoolField = bool AppState::*;
using SignedField = std::int32_t AppState::*;
using UnsignedField = std::uint32_t AppState::*;
using ByteField = std::uint8_t AppState::*;
using TextField = TextBuffer AppState::*;
using FieldRef = std::variant<BoolField, SignedField, UnsignedField, ByteField, TextField>;

// Pairs a key's name with the member it stores. The name is also handed to the store as a
// terminated string through data(), which works because every name is a string literal.
struct GeneralKey {
    std::u16string_view name;
    FieldRef field;
};

// The General section in the order its lines are written.
constexpr std::array<GeneralKey, 57> GeneralKeys{{
    {u"isVisible", &AppState::isVisible},
    {u"isSmall", &AppState::isSmall},
    {u"isMaximized", &AppState::isMaximized},
    {u"xPos", &AppState::xPos},
    {u"yPos", &AppState::yPos},
    {u"Width", &AppState::Width},
    {u"Height", &AppState::Height},
    {u"pSeekHeight", &AppState::pSeekHeight},
    {u"pSeekHeightMaximized", &AppState::pSeekHeightMaximized},
    {u"isSwapPanels", &AppState::isSwapPanels},
    {u"marginBig", &AppState::marginBig},
    {u"marginSmall", &AppState::marginSmall},
    {u"LCR", &AppState::LCR},
    {u"RegisteredAssociations", &AppState::RegisteredAssociations},
    {u"MusicFolder", &AppState::MusicFolder},
    {u"globalCP", &AppState::globalCP},
    {u"isShuffle", &AppState::isShuffle},
    {u"isLoop", &AppState::isLoop},
    {u"isLoopPlayList", &AppState::isLoopPlayList},
    {u"isSeekGraphical", &AppState::isSeekGraphical},
    {u"PlayerVolume", &AppState::PlayerVolume},
    {u"Theme", &AppState::Theme},
    {u"isShowIcons", &AppState::isShowIcons},
    {u"isEnlargeFont", &AppState::isEnlargeFont},
    {u"OSDView", &AppState::OSDView},
    {u"pVolumeControls", &AppState::pVolumeControls},
    {u"isSIOpenFolder", &AppState::isSIOpenFolder},
    {u"isSIAddFolder", &AppState::isSIAddFolder},
    {u"isSIWithAudioFiles", &AppState::isSIWithAudioFiles},
    {u"isShowLanguage", &AppState::isShowLanguage},
    {u"isShowCPU", &AppState::isShowCPU},
    {u"isStartDate", &AppState::isStartDate},
    {u"isTrayUpdateLow", &AppState::isTrayUpdateLow},
    {u"isSpectrum", &AppState::isSpectrum},
    {u"isCPUUsage", &AppState::isCPUUsage},
    {u"isMergeCue", &AppState::isMergeCue},
    {u"isUseAlbums", &AppState::isUseAlbums},
    {u"isOnTop", &AppState::isOnTop},
    {u"isSmoothPause", &AppState::isSmoothPause},
    {u"isRememberPosInTrack", &AppState::isRememberPosInTrack},
    {u"isSupressStandby", &AppState::isSupressStandby},
    {u"isVolumeAutoCenter", &AppState::isVolumeAutoCenter},
    {u"isSkipSilence", &AppState::isSkipSilence},
    {u"FilesTop", &AppState::FilesTop},
    {u"FilesSelected", &AppState::FilesSelected},
    {u"Path", &AppState::Path},
    {u"pathReal", &AppState::pathReal},
    {u"PlayListTop", &AppState::PlayListTop},
    {u"PlayListSelected", &AppState::PlayListSelected},
    {u"NowPlaying", &AppState::NowPlaying},
    {u"SpectrumType", &AppState::SpectrumType},
    {u"Focus", &AppState::Focus},
    {u"lastPlayedFile", &AppState::lastPlayedFile},
    {u"lastPlayedPos", &AppState::lastPlayedPos},
    {u"lastPlayedFromPL", &AppState::lastPlayedFromPL},
    {u"isScrobblerEnabled", &AppState::isScrobblerEnabled},
    {u"LyricsSearchHost", &AppState::LyricsSearchHost},
}};

// The loader's order, up to the keys that belong to the last played track.
constexpr std::array<std::u16string_view, 38> ReadOrderFirst{
    u"isShowCPU",        u"isShowLanguage",     u"isStartDate",     u"isShowIcons",      u"SpectrumType",
    u"isSmall",          u"isVisible",          u"isShuffle",       u"isLoop",           u"isLoopPlayList",
    u"isSpectrum",       u"OSDView",            u"xPos",            u"yPos",             u"Width",
    u"Height",           u"FilesTop",           u"FilesSelected",   u"Path",             u"PlayListTop",
    u"PlayListSelected", u"NowPlaying",         u"LCR",             u"Theme",            u"isSwapPanels",
    u"isVolumeAutoCenter", u"pVolumeControls",  u"isSIOpenFolder",  u"isSIAddFolder",    u"isSIWithAudioFiles",
    u"PlayerVolume",     u"Focus",              u"isEnlargeFont",   u"isTrayUpdateLow",  u"isSupressStandby",
    u"isMaximized",      u"isSeekGraphical",    u"isRememberPosInTrack",
};

constexpr std::array<std::u16string_view, 4> ReadOrderLastPlayed{
    u"lastPlayedFile", u"lastPlayedPos", u"lastPlayedFromPL", u"pathReal"};

constexpr std::array<std::u16string_view, 15> ReadOrderLast{
    u"pSeekHeight", u"pSeekHeightMaximized", u"isSmoothPause", u"isSkipSilence", u"isOnTop",
    u"marginBig",   u"marginSmall",          u"RegisteredAssociations", u"isMergeCue", u"MusicFolder",
    u"isUseAlbums", u"isCPUUsage",           u"globalCP",      u"isScrobblerEnabled",
    u"LyricsSearchHost",
};

// Linear search by exact, case-sensitive name. An unknown name gives null, and readKey then reads
// nothing.
const GeneralKey* findKey(std::u16string_view name) {
    for (const auto& key : GeneralKeys)
        if (key.name == name) return &key;
    return nullptr;
}

// Visitor that writes one field under name according to its type: bools as unsigned 1 or 0, byte
// fields through writeSigned, and text by its terminated content.
struct Writer {
    SettingsStore& store;
    const AppState& state;
    const char16_t* name;

    void operator()(BoolField f) const { store.writeUnsigned(name, state.*f ? 1u : 0u); }
    void operator()(SignedField f) const { store.writeSigned(name, state.*f); }
    void operator()(UnsignedField f) const { store.writeUnsigned(name, state.*f); }
    void operator()(ByteField f) const { store.writeSigned(name, state.*f); }
    void operator()(TextField f) const { store.writeText(name, (state.*f).c_str()); }
};

// Visitor that reads one field. Every number comes in as 32 bits and is cast to the field's type,
// and a key that read32 cannot read leaves the field as it was.
struct Reader {
    SettingsStore& store;
    AppState& state;
    const char16_t* name;

    void operator()(BoolField f) const {
        std::uint32_t value;
        // Any non-zero value counts as true, so a stored 2 reads as true.
        if (store.read32(name, value)) state.*f = value != 0;
    }
    void operator()(SignedField f) const {
        std::uint32_t value;
        if (store.read32(name, value)) state.*f = static_cast<std::int32_t>(value);
    }
    void operator()(UnsignedField f) const {
        std::uint32_t value;
        if (store.read32(name, value)) state.*f = value;
    }
    void operator()(ByteField f) const {
        std::uint32_t value;
        // Keeps only the low 8 bits, so a stored 258 becomes 2.
        if (store.read32(name, value)) state.*f = static_cast<std::uint8_t>(value);
    }
    void operator()(TextField f) const {
        // pathReal is read into a local array first and changes only when readText succeeds. The
        // other text fields are read straight into their own buffers.
        if (f == &AppState::pathReal) {
            // Held to a path's length.
            char16_t path[SettingsTextUnits];
            if (store.readText(name, path)) state.pathReal.assign(path);
            return;
        }
        store.readText(name, state.*f);
    }
};

void readKey(SettingsStore& store, AppState& state, std::u16string_view name) {
    const GeneralKey* key = findKey(name);
    // A name missing from GeneralKeys is skipped silently, so a read list can only reach fields
    // that the table holds.
    if (key) std::visit(Reader{store, state, key->name.data()}, key->field);
}

}  // namespace

AppState& appState() {
    // Built on the first call and kept for the life of the process.
    static AppState state;
    return state;
}

void resetAppState(AppState& state) {
    // A freshly built record supplies every default value, so the initialisers in the header are
    // the single source of defaults.
    const AppState defaults;
    for (const auto& key : GeneralKeys) {
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                // Text fields are released rather than copied from the defaults.
                if constexpr (std::is_same_v<Field, TextField>) {
                    (state.*field).release();
                } else {
                    state.*field = defaults.*field;
                }
            },
            key.field);
    }
    // Fields outside GeneralKeys are not reached by the loop, so they are reset here one by one.
    // The atomic flag cannot be copy-assigned, so false is stored into it instead.
    state.normalRect = defaults.normalRect;
    state.seekHeight = defaults.seekHeight;
    state.isThemeFramed = defaults.isThemeFramed;
    state.isFolderAdd = defaults.isFolderAdd;
    state.isFolderScanRunning.store(false);
}

void writeGeneralKeys(SettingsStore& store, const AppState& state) {
    for (const auto& key : GeneralKeys) {
        // SpectrumType is written as a flag: any non-zero value, for example 3, is saved as 1.
        if (key.name == u"SpectrumType") {
            store.writeUnsigned(key.name.data(), state.SpectrumType != 0 ? 1u : 0u);
            continue;
        }
        std::visit(Writer{store, state, key.name.data()}, key.field);
    }
}

void readGeneralKeys(SettingsStore& store, AppState& state, bool noCommandLinePath, bool& smallRead) {
    // isSmall is saved so that the value read can be handed back through smallRead and the field
    // then restored. When the key is missing, smallRead gets the value the field already had.
    bool keptSmall = state.isSmall;
    for (auto name : ReadOrderFirst) readKey(store, state, name);
    // isSmall is applied by the caller at the very end of loading.
    smallRead = state.isSmall;
    state.isSmall = keptSmall;
    // Without this flag the last-played keys are skipped, and those four fields keep their current
    // values.
    if (noCommandLinePath)
        for (auto name : ReadOrderLastPlayed) readKey(store, state, name);
    // These keys are read last, after the optional last-played group, whatever noCommandLinePath
    // is.
    for (auto name : ReadOrderLast) readKey(store, state, name);
}
