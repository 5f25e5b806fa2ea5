/*
 * Loads format plug-ins with dlopen, checks what they describe, and keeps them in one process-wide
 * list that BASS_PluginLoad, BASS_PluginGetInfo, BASS_PluginFree and openWithPlugins share under
 * its mutex. Each loaded object is held by a shared pointer, and a PluginDecoder wrapping one of
 * its streams holds another, so dlclose runs only once the list entry and every stream it opened
 * are gone. openWithPlugins copies the list, then offers the file to each plug-in outside the lock
 * and keeps the first stream that passes the checks. BASS_PluginFree removes entries first and
 * then frees the channels tagged with their handles.
 */
#include "platform/audio/plugins.h"

#include <dlfcn.h>

#include <algorithm>
#include <limits>
#include <string>
#include <mutex>
#include <vector>

#include "platform/audio/bass.h"
#include "platform/audio/channel.h"
#include "platform/audio/path_argument.h"
#include "platform/audio/plugin_api.h"
#include "platform/code_page.h"
#include "platform/program_directory.h"

namespace audio {

namespace {

// Upper bounds a plug-in's description and stream information must respect; anything above them is
// refused as malformed.
constexpr std::uint32_t MaxFormats = 64;
constexpr std::uint32_t MaxRate = 768000;
constexpr std::uint32_t MaxChannels = 32;

// One loaded object. forms, allExtensions and info point into each other and into the plug-in's
// static data, so none of them may be reallocated after BASS_PluginLoad fills them.
struct LoadedPlugin {
    HPLUGIN handle = 0;
    std::string path;
    void* library = nullptr;
    const QuelmorPlugin* plugin = nullptr;
    std::vector<BASS_PLUGINFORM> forms;
    std::string allExtensions;  // the first form's filter: every form's patterns
    BASS_PLUGININFO info{};

    // Runs when the last shared pointer goes: the list entry, a copy taken by openWithPlugins, or
    // a PluginDecoder. It also runs for a half-built entry that BASS_PluginLoad abandons, which
    // undoes its dlopen.
    ~LoadedPlugin() {
        if (library) dlclose(library);
    }
};
using PluginPtr = std::shared_ptr<LoadedPlugin>;

struct PluginList {
    std::mutex mutex;
    std::vector<PluginPtr> plugins;  // in load order
    // Handles count up from a nonzero start and are never reused, so a stale handle cannot reach a
    // newer plug-in.
    HPLUGIN nextHandle = 0x5000;
};

// A function-local static, so the list is built on first use whichever entry point comes first.
PluginList& pluginList() {
    static PluginList list;
    return list;
}

// A stream opened by a plug-in; keeps the plug-in loaded while it lives.
class PluginDecoder final : public Decoder {
public:
    // Copies the plug-in's reported format. length_frames 0 passes through unchanged as "unknown".
    PluginDecoder(PluginPtr plugin, void* stream, const QuelmorStreamOps* ops, const QuelmorStreamInfo& info)
        : plugin_(std::move(plugin)), stream_(stream), ops_(ops) {
        format_.rate = info.rate;
        format_.channels = info.channels;
        format_.origres = info.origres;
        format_.ctype = info.ctype;
        format_.lengthFrames = info.length_frames;
    }
    // The stream is closed before plugin_ is released, so the plug-in's code is still loaded when
    // close runs.
    ~PluginDecoder() override { ops_->close(stream_); }

    const StreamFormat& format() const override { return format_; }

    ReadResult read(std::int16_t* out, std::int32_t frames) override {
        std::int32_t done = ops_->read(stream_, out, frames);
        // The count is clamped to the request, so a plug-in reporting 5000 frames for a 4096-frame
        // request yields 4096 and never an overrun count to the caller.
        if (done > 0) return {std::min(done, frames), ReadStatus::Data};
        return {0, done == 0 ? ReadStatus::Ended : ReadStatus::Failed};
    }
    bool seek(std::uint64_t frame) override { return ops_->seek(stream_, frame) != 0; }
    // tags and file_position are optional in the table; only read, seek and close are required by
    // openWithPlugins.
    const char* tags(DWORD kind) override { return ops_->tags ? ops_->tags(stream_, kind) : nullptr; }
    std::uint64_t filePosition(DWORD mode) override {
        return ops_->file_position ? ops_->file_position(stream_, mode) : std::numeric_limits<std::uint64_t>::max();
    }

private:
    PluginPtr plugin_;
    void* stream_;
    const QuelmorStreamOps* ops_;
    StreamFormat format_;
};

bool formatsAreSound(const QuelmorPlugin* plugin) {
    // Zero formats is accepted; a nonzero count needs a formats array, and every plug-in needs
    // open.
    if (plugin->format_count > MaxFormats || (plugin->format_count && !plugin->formats) || !plugin->open) return false;
    for (std::uint32_t i = 0; i < plugin->format_count; ++i) {
        if (!plugin->formats[i].name || !plugin->formats[i].exts) return false;
    }
    return true;
}

// Every pattern of every form, each once, in order: "*.aac;*.m4a;...". The
// engine builds its media lists from the first form alone, so that form
// carries the whole plug-in's filter.
std::string joinedFilters(const std::vector<BASS_PLUGINFORM>& forms) {
    std::vector<std::string> patterns;
    for (const BASS_PLUGINFORM& form : forms) {
        std::string filter = form.exts;
        std::size_t start = 0;
        // Using <= lets the last piece after a final ';' be visited. Empty pieces are skipped, so
        // "*.aac;;*.m4a;" gives "*.aac" and "*.m4a". Forms "*.aac;*.m4a" and "*.m4a;*.mp4" join to
        // "*.aac;*.m4a;*.mp4".
        while (start <= filter.size()) {
            std::size_t end = filter.find(';', start);
            if (end == std::string::npos) end = filter.size();
            std::string pattern = filter.substr(start, end - start);
            if (!pattern.empty() && std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) {
                patterns.push_back(pattern);
            }
            start = end + 1;
        }
    }
    std::string joined;
    for (const std::string& pattern : patterns) joined += (joined.empty() ? "" : ";") + pattern;
    return joined;
}

}  // namespace

PluginStream openWithPlugins(const std::string& path, const std::string& container, const std::string& codec) {
    std::vector<PluginPtr> plugins;
    {
        std::lock_guard lock(pluginList().mutex);
        // The copy keeps each plug-in loaded while open() runs, even if BASS_PluginFree removes it
        // meanwhile, and open() runs without holding the lock.
        plugins = pluginList().plugins;
    }
    QuelmorProbeHint hint{container.c_str(), codec.c_str()};
    for (const PluginPtr& plugin : plugins) {
        QuelmorStreamInfo info{};
        const QuelmorStreamOps* ops = nullptr;
        void* stream = plugin->plugin->open(path.c_str(), &hint, &info, &ops);
        if (!stream) continue;
        // A stream that opened but lacks a required operation, or reports a rate or channel count
        // outside 1..768000 and 1..32, is closed (when it can be) and the next plug-in is asked.
        bool sane = ops && ops->read && ops->seek && ops->close && info.rate > 0 && info.rate <= MaxRate &&
                    info.channels > 0 && info.channels <= MaxChannels;
        if (!sane) {
            if (ops && ops->close) ops->close(stream);
            continue;
        }
        // The handle goes with the decoder so the channel can be tagged and later freed by
        // BASS_PluginFree.
        return {std::make_unique<PluginDecoder>(plugin, stream, ops, info), plugin->handle};
    }
    return {};
}

}  // namespace audio

using namespace audio;

HPLUGIN BASS_PluginLoad(const void* file, DWORD flags) {
    if (!file) {
        setError(BASS_ERROR_ILLPARAM);
        return 0;
    }
    std::string path = pathArgument(file, flags);
    // A bare file name is looked for beside the executable.
    if (path.find('/') == std::string::npos) path = utf16ToPath(programDirectory()) + path;
    PluginList& list = pluginList();
    std::lock_guard lock(list.mutex);
    // Duplicates are detected by comparing the resolved path strings.
    for (const PluginPtr& loaded : list.plugins) {
        if (loaded->path == path) {
            setError(BASS_ERROR_ALREADY);
            return 0;
        }
    }
    auto plugin = std::make_shared<LoadedPlugin>();
    plugin->path = path;
    // RTLD_NOW resolves every symbol here, so an object with a missing symbol fails to load rather
    // than failing later mid-stream.
    plugin->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin->library) {
        setError(BASS_ERROR_FILEOPEN);
        return 0;
    }
    auto entry = reinterpret_cast<QuelmorPluginEntry>(dlsym(plugin->library, QUELMOR_PLUGIN_ENTRY));
    if (!entry) {
        setError(BASS_ERROR_FILEFORM);
        return 0;
    }
    plugin->plugin = entry(QUELMOR_PLUGIN_API_VERSION);
    // The plug-in must both accept the host's version and report that same version; anything else
    // is BASS_ERROR_VERSION.
    if (!plugin->plugin || plugin->plugin->api_version != QUELMOR_PLUGIN_API_VERSION) {
        setError(BASS_ERROR_VERSION);
        return 0;
    }
    if (!formatsAreSound(plugin->plugin)) {
        setError(BASS_ERROR_FILEFORM);
        return 0;
    }
    for (std::uint32_t i = 0; i < plugin->plugin->format_count; ++i) {
        const QuelmorPluginFormat& format = plugin->plugin->formats[i];
        plugin->forms.push_back({format.ctype, format.name, format.exts});
    }
    if (!plugin->forms.empty()) {
        plugin->allExtensions = joinedFilters(plugin->forms);
        // The first form's filter is replaced by the union of all forms' patterns; the pointer
        // stays valid because allExtensions is not changed again.
        plugin->forms.front().exts = plugin->allExtensions.c_str();
    }
    plugin->info.version = plugin->plugin->version;
    plugin->info.formatc = static_cast<DWORD>(plugin->forms.size());
    plugin->info.formats = plugin->forms.data();
    plugin->handle = list.nextHandle++;
    list.plugins.push_back(plugin);
    setError(BASS_OK);
    return plugin->handle;
}

const BASS_PLUGININFO* BASS_PluginGetInfo(HPLUGIN handle) {
    PluginList& list = pluginList();
    std::lock_guard lock(list.mutex);
    for (const PluginPtr& plugin : list.plugins) {
        if (plugin->handle == handle) {
            setError(BASS_OK);
            return &plugin->info;
        }
    }
    setError(BASS_ERROR_HANDLE);
    return nullptr;
}

BOOL BASS_PluginFree(HPLUGIN handle) {
    std::vector<PluginPtr> freed;
    {
        PluginList& list = pluginList();
        std::lock_guard lock(list.mutex);
        for (auto it = list.plugins.begin(); it != list.plugins.end();) {
            // Handle 0 matches every entry, so BASS_PluginFree(0) unloads all plug-ins and is
            // never an error, even with none loaded.
            if (handle == 0 || (*it)->handle == handle) {
                freed.push_back(*it);
                it = list.plugins.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (freed.empty() && handle != 0) {
        setError(BASS_ERROR_HANDLE);
        return false;
    }
    // Streams of a freed plug-in go with it; the object is unloaded when the
    // last of them has been destroyed.
    for (const PluginPtr& plugin : freed) {
        HPLUGIN gone = plugin->handle;
        // Channel freeing happens after the list lock is released; the freed vector keeps the
        // objects alive until this loop ends.
        freeChannelsWhere([gone](const Channel& channel) { return channel.plugin == gone; });
    }
    setError(BASS_OK);
    return true;
}
