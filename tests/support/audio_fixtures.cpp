/*
 * Builds the audio fixtures the player tests need at run time: shell commands run silently through
 * runCommand, ffmpeg renders lavfi graphs into files, writeXmModule assembles a tracker module
 * byte by byte with little-endian helpers, useNullAlsa points ALSA at a generated configuration,
 * and IcyServer writes an embedded Python script into the temporary folder and runs it through
 * ScriptServer. makeSelfSignedCertificate produces the PEM pair that switches that server to
 * https.
 */
#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace test {

namespace {

// Python server; each 4096-byte chunk on /radio is followed, when the client sent Icy-MetaData: 1,
// by a metadata block or a single zero byte for none. meta_block pads to a multiple of 16 and
// prefixes the length in 16-byte units, so the 21-byte "StreamTitle='Second';" becomes 32 bytes
// with length byte 2, sent after the chunk at 4096 * 25 = 102400. TLS is wrapped only when a
// certificate and key follow the MP3 argument.
constexpr const char* IcyServerScript = R"PY(
import http.server, socketserver, ssl, sys, time

DATA = open(sys.argv[1], 'rb').read()
METAINT = 4096
SECOND_TITLE_AT = METAINT * 25  # past what the client buffers before it plays

def meta_block(text):
    raw = text.encode('utf-8')
    raw += b'\0' * ((16 - len(raw) % 16) % 16)
    return bytes([len(raw) // 16]) + raw

class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == '/file.mp3':
            self.send_response(200)
            self.send_header('Content-Type', 'audio/mpeg')
            self.send_header('Content-Length', str(len(DATA)))
            self.end_headers()
            self.wfile.write(DATA)
            return
        if self.path == '/stalling':
            # 16 KB, nine seconds of silence on the line, then the rest.
            self.send_response(200)
            self.send_header('Content-Type', 'audio/mpeg')
            self.end_headers()
            try:
                self.wfile.write(DATA[:16384])
                self.wfile.flush()
                time.sleep(9)
                self.wfile.write(DATA[16384:])
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if self.path != '/radio':
            self.send_error(404)
            return
        icy = self.headers.get('Icy-MetaData') == '1'
        self.send_response(200)
        self.send_header('Content-Type', 'audio/mpeg')
        self.send_header('icy-name', 'Test Radio')
        self.send_header('icy-genre', 'Jazz')
        self.send_header('icy-br', '128')
        if icy:
            self.send_header('icy-metaint', str(METAINT))
        self.end_headers()
        first = "StreamTitle='Artist - Song (Album)';StreamUrl='http://radio.invalid/';"
        second = "StreamTitle='Second';"
        try:
            for at in range(0, len(DATA), METAINT):
                self.wfile.write(DATA[at:at + METAINT])
                if icy:
                    if at == 0:
                        self.wfile.write(meta_block(first))
                    elif at == SECOND_TITLE_AT:
                        self.wfile.write(meta_block(second))
                    else:
                        self.wfile.write(b'\0')
                time.sleep(0.01)
        except (BrokenPipeError, ConnectionResetError):
            pass

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

server = Server(('127.0.0.1', 0), Handler)
if len(sys.argv) > 3:
    # https: certificate and key
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// Little-endian: 0x0104 is written as 0x04 then 0x01.
void put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Cuts text to width or pads it with NULs, so "quelmor test" (12 bytes) fills a 20-byte field with
// 8 trailing zeros.
void putText(std::string& out, const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    out += field;
}

}  // namespace

// Output and errors are discarded, so a failing command leaves only its exit status.
bool runCommand(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::filesystem::path makeAudio(const TempDir& dir, const std::string& name, const std::string& source,
                                const std::string& arguments) {
    std::filesystem::path path = dir / name;
    // Source and path are quoted but arguments are inserted as they are, so they can carry several
    // ffmpeg options.
    std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"" + source + "\" " + arguments +
                          " \"" + path.string() + "\"";
    // The failure is non-fatal and the path is returned even if no file was made.
    EXPECT_TRUE(runCommand(command)) << command;
    return path;
}

void writeXmModule(const std::filesystem::path& path) {
    std::string xm;
    xm += "Extended Module: ";
    putText(xm, "quelmor test", 20);
    xm.push_back(0x1A);
    putText(xm, "quelmor fixtures", 20);
    put16(xm, 0x0104);
    // 276 covers this 4-byte field, the eight 2-byte fields below (16 bytes) and the 256-byte
    // order table.
    put32(xm, 276);  // header size, counted from this field
    put16(xm, 1);    // song length
    put16(xm, 0);    // restart position
    put16(xm, 2);    // channels
    put16(xm, 1);    // patterns
    put16(xm, 1);    // instruments
    put16(xm, 1);    // linear frequencies
    put16(xm, 6);    // tempo
    put16(xm, 125);  // BPM
    xm.append(256, '\0');  // order table: pattern 0

    // Pattern: C-4 with instrument 1 on row 0 of channel 0, the rest empty.
    std::string rows;
    // Row 0 takes five bytes for channel 0 plus one byte for the empty channel 1.
    rows += std::string("\x31\x01\x00\x00\x00", 5);
    rows.push_back(static_cast<char>(0x80));
    // Each later row has two single-byte empty cells, so rows.size() is 6 + 63 * 2 = 132.
    for (int row = 1; row < 64; ++row) rows += std::string(2, static_cast<char>(0x80));
    // Pattern header length: 4 + 1 + 2 + 2 = 9 bytes, including this field.
    put32(xm, 9);
    xm.push_back(0);  // packing type
    put16(xm, 64);
    put16(xm, static_cast<std::uint16_t>(rows.size()));
    xm += rows;

    // Instrument with one sample.
    put32(xm, 263);
    // Together with its size field, the instrument header adds up to 263: 4 + 22 + 1 + 2 + 4 + 192
    // + 14 + 2 + 22.
    putText(xm, "square", 22);
    xm.push_back(0);
    put16(xm, 1);
    // The sample header that follows is 40 bytes: three 4-byte values, six single bytes and a
    // 22-byte name.
    put32(xm, 40);
    xm.append(96 + 48 + 48, '\0');  // key map, envelopes
    xm.append(14, '\0');            // envelope counts, sustain and loop points, types, vibrato
    put16(xm, 0);                   // fade-out
    xm.append(22, '\0');            // reserved
    const std::uint32_t sampleLength = 64;
    put32(xm, sampleLength);
    put32(xm, 0);             // loop start
    put32(xm, sampleLength);  // loop length
    xm.push_back(48);         // volume
    xm.push_back(0);          // finetune
    xm.push_back(1);          // forward loop, 8-bit
    xm.push_back(static_cast<char>(128));
    xm.push_back(0);  // relative note
    xm.push_back(0);
    putText(xm, "square", 22);
    // Delta-coded 8-bit square wave.
    std::int8_t previous = 0;
    for (std::uint32_t i = 0; i < sampleLength; ++i) {
        // Stores differences: the first byte is 64, byte 32 is -64 - 64 = -128, and every other
        // byte is 0.
        std::int8_t value = i < sampleLength / 2 ? 64 : -64;
        xm.push_back(static_cast<char>(static_cast<std::int8_t>(value - previous)));
        previous = value;
    }
    writeFile(path, xm);
}

void useNullAlsa(const TempDir& dir) {
    std::filesystem::path config = dir / "asound.conf";
    writeFile(config,
              "pcm.!default { type null }\n"
              "pcm.null { type null hint { show on description \"Discard all samples\" } }\n"
              "ctl.!default { type hw card 0 }\n");
    // Overwrites any earlier value, so the last call wins for this process.
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
}

// The comma operator writes the script before its path reaches ScriptServer, and the argument
// count (one or three) is what the script checks to enable TLS.
IcyServer::IcyServer(const TempDir& dir, const std::filesystem::path& mp3, const TlsFiles& tls)
    : server_((writeFile(dir / "icy_server.py", IcyServerScript), dir / "icy_server.py"),
              tls.certificate.empty()
                  ? std::vector<std::string>{mp3.string()}
                  : std::vector<std::string>{mp3.string(), tls.certificate.string(), tls.key.string()}),
      secure_(!tls.certificate.empty()) {}

std::string IcyServer::url(const std::string& path) const {
    const std::string plain = server_.url(path);
    return secure_ ? "https" + plain.substr(4) : plain;
}

TlsFiles makeSelfSignedCertificate(const TempDir& dir) {
    TlsFiles files{dir / "server.pem", dir / "server.key"};
    // -nodes leaves the key unencrypted so the server can load it without a passphrase; the IP
    // subjectAltName lets clients match the certificate against 127.0.0.1.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout \"" +
                                files.key.string() + "\" -out \"" + files.certificate.string() + "\"";
    EXPECT_TRUE(runCommand(command)) << command;
    return files;
}

}  // namespace test
