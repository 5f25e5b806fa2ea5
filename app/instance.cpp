/*
 * Names the running player and moves hand-over records between starts. A second start builds its
 * title with instanceTitle and connects to the player found by it. It sends its command line's
 * record, then each later add over a fresh connection. The receiving side unpacks WM_COPYDATA with
 * handOverFromCopyData and reads the path with handOverPath.
 */
#include "app/instance.h"

#include <iterator>

#include "app/command_line.h"
#include "platform/instance_channel.h"
#include "platform/system_paths.h"

std::u16string instanceTitleFor(std::u16string_view executablePath) {
    std::u16string_view name = executablePath;
    // Example: "/opt/q/quelmor.bin" leaves "quelmor", to which a space and ProgramVersion are
    // added.
    if (const auto slash = name.find_last_of(u"/\\"); slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
    if (const auto dot = name.rfind(u'.'); dot != std::u16string_view::npos) name = name.substr(0, dot);
    return std::u16string(name) + u" " + std::u16string(ProgramVersion);
}

std::u16string instanceTitle() {
    char16_t path[261] = {};
    GetModuleFileNameW(nullptr, path, 261);
    return instanceTitleFor(path);
}

const HandOverRecord* handOverFromCopyData(LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // Any size other than that of the record is refused, so every field read later lies inside the
    // received block.
    if (!data || data->cbData != sizeof(HandOverRecord) || !data->lpData) return nullptr;
    return static_cast<const HandOverRecord*>(data->lpData);
}

std::u16string handOverPath(const HandOverRecord& record) {
    const std::u16string_view units(record.path, std::size(record.path));
    const std::size_t end = units.find(u'\0');
    if (end == std::u16string_view::npos) return {};
    return std::u16string(units.substr(0, end));
}

StartDecision handOverToRunningPlayer(const CommandLine& commandLine, const std::u16string& title) {
    // A forced start does not look for the running player at all: a hung
    // one would only make it wait.
    if (commandLine.forceStart) return StartDecision::BecomePlayer;
    InstanceConnection runningPlayer(title.c_str());
    if (runningPlayer.unanswered()) return StartDecision::Unanswered;
    if (!runningPlayer.connected()) return StartDecision::BecomePlayer;
    // A failed hand-over of the first request counts as no answer. Later adds stop at the first
    // failed connection, but the start still ends.
    if (commandLine.hasPath && !runningPlayer.handOver(&commandLine.record, sizeof commandLine.record))
        return StartDecision::Unanswered;
    // One request per connection, in order: the first has been handled.
    for (const HandOverRecord& later : commandLine.laterAdds) {
        InstanceConnection again(title.c_str());
        if (!again.connected() || !again.handOver(&later, sizeof later)) break;
    }
    return StartDecision::End;
}
