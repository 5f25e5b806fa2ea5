// Foundation figures: text growth and conversions, and a whole Settings.ini
// save and load.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/options.h"
#include "core/settings_store.h"
#include "core/text_buffer.h"
#include "platform/code_page.h"
#include "platform/program_directory.h"
#include "platform/registry.h"
#include "tools/hotkeys.h"
#include "tools/keyboard_switcher.h"
#include "tools/launchers.h"

namespace {

void TextBufferAppend(benchmark::State& state) {
    // The argument sets how many pieces are appended: 16 or 256.
    const auto pieces = state.range(0);
    for (auto _ : state) {
        // A new buffer each round, so every round grows the text from empty.
        TextBuffer text;
        for (std::int64_t i = 0; i < pieces; ++i) text.append(u"/music/Artist - Title.flac");
        benchmark::DoNotOptimize(text.text);
    }
    state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(TextBufferAppend)->Arg(16)->Arg(256);

void TextBufferToUtf8(benchmark::State& state) {
    // Cyrillic and CJK characters make the conversion produce multi-byte UTF-8.
    TextBuffer text(u"/home/user/Музыка/Исполнитель - Песня 中文 (2024).flac");
    for (auto _ : state) benchmark::DoNotOptimize(text.toNarrow(CP_UTF8));
    // Bytes are counted as two per UTF-16 unit of the source text.
    state.SetBytesProcessed(state.iterations() * text.length() * 2);
}
BENCHMARK(TextBufferToUtf8);

void TextBufferFromCodePage(benchmark::State& state) {
    const auto codePage = static_cast<UINT>(state.range(0));
    std::string narrow;
    // The narrow text is encoded once, outside the loop, in the code page given as the argument.
    encodeCodePage(codePage, u"Исполнитель - Название песни, альбом 1999", narrow);
    TextBuffer text;
    for (auto _ : state) {
        text.assignNarrow(narrow.c_str(), static_cast<std::int32_t>(narrow.size()), codePage);
        benchmark::DoNotOptimize(text.text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(narrow.size()));
}
BENCHMARK(TextBufferFromCodePage)->Arg(CP_UTF8)->Arg(1251);

class SettingsFolder {
public:
    // mkdtemp creates a fresh folder, and both the program directory and the registry folder point
    // at it, so saving and loading never touch real settings.
    SettingsFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quelmor-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        setProgramDirectoryOverride(utf8ToUtf16(path_));
        setRegistryFolder(path_);
        // The defaults give the save a complete set of hotkeys, launchers and switcher entries to
        // write.
        setDefaultHotkeys();
        setDefaultLaunchers();
        setDefaultSwitcher();
    }
    ~SettingsFolder() {
        std::filesystem::remove_all(path_);
        // Empty values clear the overrides again.
        setProgramDirectoryOverride(u"");
        setRegistryFolder("");
    }

private:
    std::string path_;
};

void SettingsSaveAll(benchmark::State& state) {
    SettingsFolder folder;
    for (auto _ : state) saveSettings();
}
BENCHMARK(SettingsSaveAll)->Unit(benchmark::kMicrosecond);

void SettingsLoadAll(benchmark::State& state) {
    SettingsFolder folder;
    // One save before the loop ensures that every load reads a complete file.
    saveSettings();
    for (auto _ : state) benchmark::DoNotOptimize(loadSettings(true, false));
}
BENCHMARK(SettingsLoadAll)->Unit(benchmark::kMicrosecond);

}  // namespace
