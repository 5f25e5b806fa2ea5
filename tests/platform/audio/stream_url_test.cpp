// Internet streams from a local ICY server: headers, download callback,
// stream metadata and its sync, buffer positions, the end of the download.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/audio/bass.h"
#include "platform/audio/stream_url.h"
#include "tests/support/audio_fixtures.h"

namespace {

using namespace std::chrono_literals;

// Shared between the download callback, which may run on another thread, and the test thread; that
// is why the counters and the end flag are atomic.
struct Download {
    std::atomic<int> headerCalls{0};
    std::atomic<int> blocks{0};
    std::atomic<bool> ended{false};
    std::string headers;
};

// A non-null buffer with zero length carries the headers as a list of NUL-terminated strings that
// ends with an empty string. Other non-null buffers count as data blocks, and a null buffer marks
// the end of the download.
void onDownload(const void* buffer, DWORD length, void* user) {
    auto* download = static_cast<Download*>(user);
    if (buffer && length == 0) {
        // Steps past each string and its terminator and stops at the empty string, so two headers
        // arrive as "a\0b\0\0".
        for (const char* at = static_cast<const char*>(buffer); *at; at += std::strlen(at) + 1) {
            download->headers += std::string(at) + "\n";
        }
        ++download->headerCalls;
    } else if (buffer) {
        ++download->blocks;
    } else {
        download->ended = true;
    }
}

// Counts each time a sync fires, through the atomic int passed as user data.
void countSync(HSYNC, DWORD, DWORD, void* user) {
    ++*static_cast<std::atomic<int>*>(user);
}

// Tests whether any string in a NUL-separated list starts with the prefix; rfind at position 0
// only matches at the start. A null list yields false, so a missing tag set fails the expectation
// instead of crashing.
bool listHas(const char* list, const std::string& prefix) {
    for (const char* at = list; at && *at; at += std::strlen(at) + 1) {
        if (std::string(at).rfind(prefix, 0) == 0) return true;
    }
    return false;
}

class StreamUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Twenty seconds of stereo sound at 128 kbit/s gives the server enough data to fill the
        // block buffer and carry several metadata intervals.
        mp3_ = test::makeAudio(dir_, "radio.mp3", "sine=frequency=440:duration=20", "-ac 2 -b:a 128k");
        server_ = std::make_unique<test::IcyServer>(dir_, mp3_);
        ASSERT_GT(server_->port(), 0);
        // Device 0 initialises without sound output, so playback runs without real audio hardware.
        ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr));
    }
    void TearDown() override { BASS_Free(); }

    test::TempDir dir_;
    std::filesystem::path mp3_;
    std::unique_ptr<test::IcyServer> server_;
};

TEST_F(StreamUrlTest, RadioStreamDeliversHeadersMetadataAndPlays) {
    Download download;
    DWORD flags = BASS_STREAM_STATUS | BASS_STREAM_BLOCK | BASS_STREAM_AUTOFREE;
    // With the status flag the headers reach the callback while the stream is being created, so
    // the count can be checked as soon as creation returns.
    DWORD stream = BASS_StreamCreateURL(server_->url("/radio").c_str(), 0, flags, onDownload, &download);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(download.headerCalls, 1);
    EXPECT_NE(download.headers.find("icy-br"), std::string::npos);

    const char* icy = BASS_ChannelGetTags(stream, BASS_TAG_ICY);
    EXPECT_TRUE(listHas(icy, "icy-br:"));
    EXPECT_TRUE(listHas(icy, "icy-genre:"));
    EXPECT_TRUE(listHas(BASS_ChannelGetTags(stream, BASS_TAG_HTTP), "Content-Type: audio/mpeg"));
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(stream, &info);
    EXPECT_EQ(info.ctype, BASS_CTYPE_STREAM_MP3);
    // A live radio stream has no known length (-1), and a block-mode stream cannot seek.
    EXPECT_EQ(BASS_ChannelGetLength(stream, BASS_POS_BYTE), static_cast<QWORD>(-1));
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, 0, BASS_POS_BYTE));

    // Block mode: the end position is the buffer's size, and it fills up.
    QWORD end = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END);
    EXPECT_GE(end, 32u * 1024);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    // Waits up to five seconds for the buffer to pass 75% of the end position; with end 65536,
    // 50000 buffered bytes give 5000000 / 65536 = 76.
    while (BASS_StreamGetFilePosition(stream, BASS_FILEPOS_BUFFER) * 100 / end <= 75 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GT(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_BUFFER) * 100 / end, 75u);
    // 1 means the connection to the server is still open.
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CONNECTED), 1u);

    const char* meta = BASS_ChannelGetTags(stream, BASS_TAG_META);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(std::string(meta).rfind("StreamTitle='Artist - Song (Album)';", 0), 0u);

    // New metadata while playing fires the META sync.
    std::atomic<int> metaSyncs{0};
    BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, countSync, &metaSyncs);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    // Polls up to 800 × 10 ms, about eight seconds, for the server's next title.
    for (int i = 0; i < 800 && metaSyncs == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_GE(metaSyncs, 1);  // the server may repeat the new title in later blocks
    EXPECT_STREQ(BASS_ChannelGetTags(stream, BASS_TAG_META), "StreamTitle='Second';");
    EXPECT_GT(download.blocks, 0);
    BASS_StreamFree(stream);
}

TEST_F(StreamUrlTest, WholeFileDownloadEndsAndUnreachableAddressesFail) {
    Download download;
    DWORD stream = BASS_StreamCreateURL(server_->url("/file.mp3").c_str(), 0, BASS_STREAM_DECODE, onDownload, &download);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(download.headerCalls, 0);  // no status flag, no header call
    QWORD fileSize = std::filesystem::file_size(mp3_);
    // Without the block flag the end position is the whole file's size, taken from the response.
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END), fileSize);
    // Polls up to five seconds for the server to close the connection after sending the whole
    // file.
    for (int i = 0; i < 500 && BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CONNECTED) != 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CONNECTED), 0u);
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD), fileSize);
    EXPECT_TRUE(download.ended);
    BASS_StreamFree(stream);

    // A path the server lacks fails with a file-open error, while port 1 on the loopback address
    // is expected to refuse the connection.
    EXPECT_EQ(BASS_StreamCreateURL(server_->url("/missing").c_str(), 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(BASS_StreamCreateURL("http://127.0.0.1:1/none", 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
    // A non-HTTP scheme is rejected as an illegal parameter rather than opened as a local file.
    EXPECT_EQ(BASS_StreamCreateURL("file:///etc/passwd", 0, BASS_STREAM_DECODE, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

// The sync's data picks the slot: zero increments index 0 and non-zero increments index 1.
void recordStall(HSYNC, DWORD, DWORD data, void* user) {
    static_cast<std::atomic<int>*>(user)[data ? 1 : 0]++;
}

TEST_F(StreamUrlTest, ANetworkStallIsReportedAndPlaybackResumesWhenDataComes) {
    DWORD stream = BASS_StreamCreateURL(server_->url("/stalling").c_str(), 0, BASS_STREAM_BLOCK, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    std::atomic<int> stalls[2] = {0, 0};  // stalled, resumed
    BASS_ChannelSetSync(stream, BASS_SYNC_STALL, 0, recordStall, stalls);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    // Checks the condition before the deadline, so one that already holds returns true at once;
    // otherwise it polls every 20 ms until the limit passes.
    auto waitFor = [](auto condition, std::chrono::seconds limit) {
        for (auto end = std::chrono::steady_clock::now() + limit; !condition();) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    };
    // 16 KB is about a second of sound; the line is then silent for nine.
    ASSERT_TRUE(waitFor([&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STALLED; }, 5s));
    // A loaded machine may also stall briefly while the first second plays.
    ASSERT_TRUE(waitFor([&] { return stalls[0] >= 1; }, 2s));
    // The rest arrives after the silence and plays: the stream did not end.
    auto seconds = [&] { return BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream, BASS_POS_BYTE)); };
    // More than three seconds of position means sound sent after the silence was played, so the
    // stall did not end the stream.
    ASSERT_TRUE(waitFor([&] { return seconds() > 3.0; }, 15s)) << seconds() << " state " << BASS_ChannelIsActive(stream);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_GE(stalls[1], 1);
    BASS_StreamFree(stream);
}

}  // namespace

namespace {

// https: a server whose certificate nobody vouches for is refused; trusted,
// the same server streams with its ICY headers and metadata.
TEST_F(StreamUrlTest, HttpsStreamsPlayOnlyFromATrustedServer) {
    const test::TlsFiles tls = test::makeSelfSignedCertificate(dir_);
    test::IcyServer secure(dir_, mp3_, tls);
    ASSERT_GT(secure.port(), 0);
    const std::string url = secure.url("/radio");
    ASSERT_EQ(url.rfind("https://127.0.0.1:", 0), 0u) << url;

    // With an empty trust list the self-signed server is refused, and creation fails with a
    // file-open error.
    audio::setTrustedCertificates("");
    EXPECT_EQ(BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_BLOCK, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);

    audio::setTrustedCertificates(tls.certificate.string());
    const DWORD stream = BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_BLOCK, nullptr, nullptr);
    // Cleared at once so later tests start with an empty trust list; the open stream is expected
    // to keep streaming.
    audio::setTrustedCertificates("");
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_TRUE(listHas(BASS_ChannelGetTags(stream, BASS_TAG_ICY), "icy-br:"));
    // The first metadata block comes after the server's first interval of
    // sound, which the download may not have reached when the stream opened.
    const char* meta = nullptr;
    // Waits up to five seconds for the first metadata block.
    for (int i = 0; i < 500 && !(meta = BASS_ChannelGetTags(stream, BASS_TAG_META)); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(std::string(meta).rfind("StreamTitle='Artist - Song (Album)';", 0), 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    // Waits up to three seconds for the playback position to move.
    for (int i = 0; i < 300 && BASS_ChannelGetPosition(stream, BASS_POS_BYTE) == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_GT(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 0u);
    BASS_StreamFree(stream);
}

}  // namespace
