/*
 * Opens tracker module files through libopenmpt and wraps each in a Decoder that renders 16-bit
 * interleaved stereo at a chosen rate. openModuleFile reads the whole file into memory, lets
 * libopenmpt parse it, and maps the module type it reports to a type code, refusing any type it
 * does not know. It then turns libopenmpt's repeat off, sets volume ramping from the flags and
 * hands the module to ModuleDecoder. The decoder owns the module, and its reads and seeks all act
 * on that one module's play position.
 */
#include "platform/audio/decoder_openmpt.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/audio/tags.h"

namespace audio {

namespace {

// Files that are empty or larger than 64 MiB are refused before libopenmpt sees them.
constexpr std::uint64_t MaxModuleBytes = 64u << 20;

struct ModuleDeleter {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};
using ModulePtr = std::unique_ptr<openmpt_module, ModuleDeleter>;

// The string is copied before libopenmpt's copy is freed; a null value becomes an empty string.
std::string metadata(openmpt_module* module, const char* key) {
    const char* value = openmpt_module_get_metadata(module, key);
    std::string text = value ? value : "";
    openmpt_free_string(value);
    return text;
}

// Any type not listed gives 0, which openModuleFile treats as a refusal.
DWORD moduleType(std::string_view type) {
    if (type == "xm") return BASS_CTYPE_MUSIC_XM;
    if (type == "s3m") return BASS_CTYPE_MUSIC_S3M;
    if (type == "it") return BASS_CTYPE_MUSIC_IT;
    if (type == "mtm") return BASS_CTYPE_MUSIC_MTM;
    // The ProTracker family and its 15-sample ancestors.
    for (std::string_view mod : {"mod", "m15", "stk", "st26", "pt36", "nst", "wow", "flt", "ice"}) {
        if (type == mod) return BASS_CTYPE_MUSIC_MOD;
    }
    return 0;
}

class ModuleDecoder final : public Decoder {
public:
    ModuleDecoder(ModulePtr module, const StreamFormat& format, std::uint64_t fileSize)
        : module_(std::move(module)), format_(format), fileSize_(fileSize) {}

    const StreamFormat& format() const override { return format_; }

    // A read of 0 frames means the song is over, since its repeat count is set to 0 when the file
    // is opened.
    ReadResult read(std::int16_t* out, std::int32_t frames) override {
        std::size_t done = openmpt_module_read_interleaved_stereo(module_.get(), static_cast<std::int32_t>(format_.rate),
                                                                  static_cast<std::size_t>(frames), out);
        if (done == 0) return {0, ReadStatus::Ended};
        return {static_cast<std::int32_t>(done), ReadStatus::Data};
    }

    // Example: at 44100 Hz a target of 100000 frames is about 2.268 s. If libopenmpt lands at 2.2
    // s (97020 frames), 2980 frames are rendered into scratch in steps of at most 4096 and thrown
    // away. The result is true even if the song ends before the target.
    bool seek(std::uint64_t frame) override {
        double target = static_cast<double>(frame) / format_.rate;
        double landed = openmpt_module_set_position_seconds(module_.get(), target);
        // Module positions are row-exact; render the rest of the way.
        auto landedFrame = static_cast<std::uint64_t>(std::llround(std::max(0.0, landed) * format_.rate));
        std::vector<std::int16_t> scratch(4096 * 2);
        while (landedFrame < frame) {
            auto step = static_cast<std::size_t>(std::min<std::uint64_t>(4096, frame - landedFrame));
            std::size_t done = openmpt_module_read_interleaved_stereo(module_.get(), static_cast<std::int32_t>(format_.rate),
                                                                      step, scratch.data());
            if (done == 0) break;
            landedFrame += done;
        }
        return true;
    }

    const char* tags(DWORD) override { return nullptr; }

    // The whole file was read at open time, so the end and download positions are both the file
    // size. Other modes get the largest uint64 value.
    std::uint64_t filePosition(DWORD mode) override {
        if (mode == BASS_FILEPOS_END || mode == BASS_FILEPOS_DOWNLOAD) return fileSize_;
        if (mode == BASS_FILEPOS_START) return 0;
        return std::numeric_limits<std::uint64_t>::max();
    }

private:
    ModulePtr module_;
    StreamFormat format_;
    std::uint64_t fileSize_;
};

}  // namespace

OpenResult openModuleFile(const std::string& path, std::uint32_t rate, DWORD flags) {
    OpenResult result;
    TagFile file(path);
    if (!file.isOpen()) {
        result.error = BASS_ERROR_FILEOPEN;
        return result;
    }
    // This return leaves result.error as it was, unlike the failed open above.
    if (file.size() == 0 || file.size() > MaxModuleBytes) return result;
    std::string bytes = file.read(0, static_cast<std::size_t>(file.size()));
    int error = 0;
    ModulePtr module(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                        openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr));
    if (!module) return result;

    std::string type = metadata(module.get(), "type");
    DWORD ctype = 0;
    // The original type is combined with the MO3 flag. When that type is not recognised, MOD is
    // assumed.
    if (type == "mo3") {
        DWORD inner = moduleType(metadata(module.get(), "originaltype"));
        ctype = inner ? (inner | BASS_CTYPE_MUSIC_MO3) : (BASS_CTYPE_MUSIC_MOD | BASS_CTYPE_MUSIC_MO3);
    } else {
        ctype = moduleType(type);
    }
    if (!ctype) return result;

    openmpt_module_set_repeat_count(module.get(), 0);  // looping is the channel's business
    // -1 keeps libopenmpt's default ramping strength and 0 turns ramping off.
    openmpt_module_set_render_param(module.get(), OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    (flags & BASS_MUSIC_RAMP) ? -1 : 0);
    StreamFormat format;
    format.rate = rate ? rate : 44100;
    format.channels = 2;
    format.origres = 0;
    format.ctype = ctype;
    double seconds = openmpt_module_get_duration_seconds(module.get());
    // The length stays unset when the duration is not a finite positive number.
    if (std::isfinite(seconds) && seconds > 0) format.lengthFrames = static_cast<std::uint64_t>(std::llround(seconds * format.rate));
    result.decoder = std::make_unique<ModuleDecoder>(std::move(module), format, file.size());
    result.error = BASS_OK;
    return result;
}

}  // namespace audio
