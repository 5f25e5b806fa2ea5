// Audio fixtures made at test time: files through ffmpeg, a tracker module
// written byte by byte, an ALSA configuration whose default device is the
// null plug-in, and a local ICY radio server.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/script_server.h"
#include "tests/support/test_support.h"

namespace test {

// Runs a shell command quietly; true when it exited with 0.
bool runCommand(const std::string& command);

// ffmpeg -f lavfi -i <source> <arguments> <path>; source is a lavfi graph
// such as "sine=frequency=440:duration=2". Fails the test when ffmpeg fails.
std::filesystem::path makeAudio(const TempDir& dir, const std::string& name, const std::string& source,
                                const std::string& arguments = "");

// A two-channel XM module of about 7.7 seconds: one pattern of 64 rows with
// one looping square-wave note.
void writeXmModule(const std::filesystem::path& path);

// Points ALSA at a configuration in `dir` whose default PCM (and "null") is
// the null plug-in. Call before the first ALSA use of the process.
void useNullAlsa(const TempDir& dir);

// A small HTTP server on 127.0.0.1 (python3) serving `mp3` as an ICY stream
// at /radio (metadata every 4096 bytes: "StreamTitle='Artist - Song (Album)';"
// first, "StreamTitle='Second';" after 100 KB; icy-br 128), as a plain
// file at /file.mp3, and at /stalling as a stream that sends 16 KB, falls
// silent for nine seconds, then sends the rest. Stopped with the object.
// A certificate and its key (PEM) for a local https server.
struct TlsFiles {
    std::filesystem::path certificate;
    std::filesystem::path key;
};
// Valid for 127.0.0.1 for two days, signed by itself.
TlsFiles makeSelfSignedCertificate(const TempDir& dir);

class IcyServer {
public:
    // With TLS files, the server speaks https.
    IcyServer(const TempDir& dir, const std::filesystem::path& mp3, const TlsFiles& tls = {});

    int port() const { return server_.port(); }
    std::string url(const std::string& path) const;

private:
    ScriptServer server_;
    bool secure_ = false;
};

}  // namespace test
