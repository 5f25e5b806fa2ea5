// ALSA playback: blocking interleaved 16-bit writes, about 100 ms of buffer.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/audio/bass.h"
#include "platform/audio/output.h"

namespace audio {

namespace {

constexpr unsigned LatencyMicroseconds = 100000;

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmPtr = std::unique_ptr<snd_pcm_t, PcmCloser>;

class AlsaOutput final : public Output {
public:
    AlsaOutput(PcmPtr pcm, std::uint32_t rate, std::uint32_t channels, std::uint32_t buffer, std::uint32_t period)
        : pcm_(std::move(pcm)), rate_(rate), channels_(channels), buffer_(buffer), period_(period) {}

    std::uint32_t rate() const override { return rate_; }
    std::uint32_t channels() const override { return channels_; }
    std::uint32_t blockFrames() const override { return period_; }
    std::uint32_t bufferFrames() const override { return buffer_; }
    bool isClocked() const override { return true; }

    bool write(const std::int16_t* samples, std::uint32_t frames) override {
        while (frames > 0) {
            snd_pcm_sframes_t done = snd_pcm_writei(pcm_.get(), samples, frames);
            if (done == -EAGAIN) continue;
            if (done < 0) {
                // Underruns and suspends are recovered; anything else is fatal.
                if (snd_pcm_recover(pcm_.get(), static_cast<int>(done), 1) < 0) return false;
                continue;
            }
            frames -= static_cast<std::uint32_t>(done);
            samples += static_cast<std::size_t>(done) * channels_;
        }
        return true;
    }

    void rest() override { snd_pcm_drain(pcm_.get()); }
    void resume() override { snd_pcm_prepare(pcm_.get()); }

    std::int64_t delayFrames() override {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_.get(), &delay) < 0 || delay <= 0) return -1;
        return delay;
    }

private:
    PcmPtr pcm_;
    std::uint32_t rate_;
    std::uint32_t channels_;
    std::uint32_t buffer_;
    std::uint32_t period_;
};

std::string hintText(const void* hint, const char* id) {
    char* value = snd_device_name_get_hint(hint, id);
    std::string text = value ? value : "";
    std::free(value);
    return text;
}

// ALSA reports its configuration's failures (a missing card, an unknown
// PCM) on stderr; the player reports failures itself.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(ignoreAlsaError); });
}

// Whether the default PCM leads anywhere: a machine without sound cards has
// no output devices at all, whatever its configuration lists.
bool defaultDeviceExists() {
    int card = -1;
    if (snd_card_next(&card) == 0 && card >= 0) return true;
    snd_pcm_t* pcm = nullptr;
    int opened = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (opened == 0) snd_pcm_close(pcm);
    return opened == 0 || opened == -EBUSY;
}

// The card part of a hardware entry's name ("sysdefault:CARD=PCH" gives
// "PCH"), empty for any other.
std::string cardOf(std::string_view name) {
    const std::size_t at = name.find("CARD=");
    if (at == std::string_view::npos) return {};
    const std::string_view rest = name.substr(at + 5);
    return std::string(rest.substr(0, rest.find(',')));
}

std::string_view kindOf(std::string_view name) {
    return name.substr(0, name.find(':'));
}

}  // namespace

bool pickableOutput(std::string_view name, std::string_view description) {
    if (cardOf(name).empty()) {
        // Without a card: the sound servers and what the configuration
        // offers as a device ("null" too), but not the plug-ins other
        // definitions build on (rate converters, channel mixers, DSP), which
        // the system's configuration lists as well and names as plug-ins.
        std::string lower(description);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        constexpr std::string_view helpers[] = {"lavrate", "samplerate", "speexrate", "speex", "upmix", "vdownmix"};
        return lower.find("plugin") == std::string::npos && lower.find("plug-in") == std::string::npos &&
               std::find(std::begin(helpers), std::end(helpers), name) == std::end(helpers);
    }
    // Each card once through its default (which converts and shares), and
    // its digital outputs; raw, channel-layout and sharing entries are parts
    // of those.
    const std::string_view kind = kindOf(name);
    return kind == "sysdefault" || kind == "hdmi" || kind == "iec958";
}

std::unique_ptr<Output> openAlsaOutput(const std::string& pcmName, std::uint32_t rate, std::uint32_t channels,
                                       int& error) {
    silenceAlsa();
    snd_pcm_t* raw = nullptr;
    if (snd_pcm_open(&raw, pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        error = BASS_ERROR_DEVICE;
        return nullptr;
    }
    PcmPtr pcm(raw);
    if (snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1,
                           LatencyMicroseconds) < 0) {
        error = BASS_ERROR_FORMAT;
        return nullptr;
    }
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (snd_pcm_get_params(pcm.get(), &buffer, &period) < 0 || buffer == 0 || period == 0) {
        buffer = rate / 10;
        period = rate / 100;
    }
    // The mixer writes half a buffer at a time: wake it only when that much is
    // free rather than after every period.
    snd_pcm_sw_params_t* software = nullptr;
    if (snd_pcm_sw_params_malloc(&software) == 0) {
        if (snd_pcm_sw_params_current(pcm.get(), software) == 0 &&
            snd_pcm_sw_params_set_avail_min(pcm.get(), software, std::max(period, buffer / 2)) == 0) {
            snd_pcm_sw_params(pcm.get(), software);
        }
        snd_pcm_sw_params_free(software);
    }
    return std::make_unique<AlsaOutput>(std::move(pcm), rate, channels, static_cast<std::uint32_t>(buffer),
                                        static_cast<std::uint32_t>(period));
}

std::vector<OutputDevice> listAlsaDevices() {
    silenceAlsa();
    std::vector<OutputDevice> devices;
    if (!defaultDeviceExists()) return devices;
    devices.push_back({"Default", "default", BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT});
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return devices;
    struct Entry {
        std::string name;
        std::string description;
    };
    std::vector<Entry> entries;
    for (void** hint = hints; *hint; ++hint) {
        std::string name = hintText(*hint, "NAME");
        std::string io = hintText(*hint, "IOID");
        if (name.empty() || name == "default" || io == "Input") continue;
        std::string description = hintText(*hint, "DESC");
        for (char& c : description) {
            if (c == '\n') c = ',';
        }
        entries.push_back({std::move(name), std::move(description)});
    }
    snd_device_name_free_hint(hints);
    // A card that offers none of the entries kept is still a card: its
    // converting entries ("plughw") stand for it then.
    std::vector<std::string> cardsKept;
    for (const Entry& entry : entries)
        if (!cardOf(entry.name).empty() && pickableOutput(entry.name, entry.description))
            cardsKept.push_back(cardOf(entry.name));
    for (const Entry& entry : entries) {
        const std::string card = cardOf(entry.name);
        const bool standIn = !card.empty() && kindOf(entry.name) == "plughw" &&
                             std::find(cardsKept.begin(), cardsKept.end(), card) == cardsKept.end();
        if (!pickableOutput(entry.name, entry.description) && !standIn) continue;
        devices.push_back({entry.description.empty() ? entry.name : entry.description, entry.name, BASS_DEVICE_ENABLED});
    }
    return devices;
}

}  // namespace audio
