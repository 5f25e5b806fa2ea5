// A radio server on 127.0.0.1 for the internet stream tests (python3, one
// process, stopped with the object). Paths:
//   /radio     the MP3 as an ICY stream, metadata every 8192 bytes when asked
//              for: "StreamTitle='Artist - Song';" first, "StreamTitle='Next
//              Song';" after 192 KB; paced at about 32 KB/s; icy-br 128,
//              icy-genre Jazz
//   /ogg       the Ogg Vorbis file, paced, no ICY metadata
//   /missing   404
//   /redirect  302 to /radio
//   /stall     headers, then nothing (the line stays open)
//   /close     the first 24 KB of the MP3, then the connection closes
//   /garbage   200 with text bytes that are no audio, then closes
//   /bigmeta   as /radio with a 4080-byte metadata block (the largest)
//   /cp1251    as /radio with a title in code page 1251
//   /trickle   the MP3 at 400 bytes/s
//   /midframe  the MP3 from the middle of a frame, as a station joined live
// refusedUrl() names a port on which nothing listens.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/script_server.h"
#include "tests/support/test_support.h"

namespace test {

class RadioServer {
public:
    RadioServer(const TempDir& dir, const std::filesystem::path& mp3, const std::filesystem::path& ogg);

    bool running() const { return server_.port() > 0; }
    std::string url(const std::string& path) const { return server_.url(path); }
    // An address whose connection is refused.
    static std::string refusedUrl();

private:
    ScriptServer server_;
};

}  // namespace test
