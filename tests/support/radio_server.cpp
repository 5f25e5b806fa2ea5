/*
 * Serves test radio streams from a python3 script that is written into the test's folder and run
 * through ScriptServer, which reads the port the script prints as its first line. The MP3 and Ogg
 * paths become the script's first and second arguments, and the script reads each file whole at
 * start. Each request is answered in its own daemon thread, so a stalled path does not hold up the
 * others. refusedUrl needs no server; it only asks the system for an unused loopback port.
 */
#include "tests/support/radio_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace test {

namespace {

// Pacing sends 4096 bytes, then sleeps 4096 / 32768 = 0.125 s, which is about 32 KB/s; /trickle
// sends 40 bytes per 0.1 s, which is 400 bytes/s. Metadata is sent only when the request carries
// "Icy-MetaData: 1". After each 8192 audio bytes comes either a block or a lone zero byte when no
// title is set for that offset. A block's first byte is its zero-padded length in 16-byte units:
// "StreamTitle='Next Song';" is 24 bytes, padded to 32, so the length byte is 2. That second
// /radio title sits at offset 8192 × 24 = 196608.
constexpr const char* RadioServerScript = R"PY(
import http.server, socketserver, sys, time

MP3 = open(sys.argv[1], 'rb').read()
OGG = open(sys.argv[2], 'rb').read()
METAINT = 8192
CHUNK = 4096
PACE = CHUNK / 32768.0

def meta_block(raw):
    raw += b'\0' * ((16 - len(raw) % 16) % 16)
    return bytes([len(raw) // 16]) + raw

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def log_message(self, *args):
        pass

    def start(self, content_type, extra=()):
        self.send_response(200)
        self.send_header('Content-Type', content_type)
        for key, value in extra:
            self.send_header(key, value)
        self.end_headers()
        self.wfile.flush()

    def paced(self, data, chunk=CHUNK, pause=PACE):
        for at in range(0, len(data), chunk):
            self.wfile.write(data[at:at + chunk])
            self.wfile.flush()
            time.sleep(pause)

    def icy(self, titles):
        icy = self.headers.get('Icy-MetaData') == '1'
        extra = [('icy-name', 'Test Radio'), ('icy-genre', 'Jazz'), ('icy-br', '128')]
        if icy:
            extra.append(('icy-metaint', str(METAINT)))
        self.start('audio/mpeg', extra)
        sent = 0
        for at in range(0, len(MP3), METAINT):
            self.paced(MP3[at:at + METAINT])
            if icy:
                raw = titles.get(at)
                self.wfile.write(meta_block(raw) if raw is not None else b'\0')

    def do_GET(self):
        try:
            self.serve()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve(self):
        path = self.path
        if path == '/radio':
            self.icy({0: b"StreamTitle='Artist - Song';", METAINT * 24: b"StreamTitle='Next Song';"})
        elif path == '/bigmeta':
            title = b"StreamTitle='" + b'B' * 4000 + b"';"
            self.icy({0: title[:4080]})
        elif path == '/cp1251':
            self.icy({0: "StreamTitle='Кино - Звезда';".encode('cp1251')})
        elif path == '/ogg':
            self.start('application/ogg')
            self.paced(OGG)
        elif path == '/redirect':
            self.send_response(302)
            self.send_header('Location', '/radio')
            self.end_headers()
        elif path == '/stall':
            self.start('audio/mpeg', [('icy-br', '128')])
            time.sleep(60)  # nothing more; the server is stopped long before
        elif path == '/close':
            self.start('audio/mpeg')
            self.wfile.write(MP3[:24576])
        elif path == '/garbage':
            self.start('audio/mpeg')
            self.wfile.write(b'this is no audio at all\n' * 4000)
        elif path == '/midframe':
            self.start('audio/mpeg', [('icy-br', '128')])
            self.paced(MP3[20001:])
        elif path == '/trickle':
            self.start('audio/mpeg')
            self.paced(MP3, 40, 0.1)
        else:
            self.send_error(404)

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

server = Server(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

}  // namespace

// The comma expression writes the script before its path is handed to server_, because the member
// initializer is the only code that runs ahead of server_'s constructor.
RadioServer::RadioServer(const TempDir& dir, const std::filesystem::path& mp3,
                         const std::filesystem::path& ogg)
    : server_((writeFile(dir / "radio_server.py", RadioServerScript), dir / "radio_server.py"),
              {mp3.string(), ogg.string()}) {}

std::string RadioServer::refusedUrl() {
    // A port the system just handed out and nobody listens on any more.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Value-initialized, so sin_port is 0 and bind takes any free loopback port; getsockname then
    // reads the number that was chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 1 is kept when socket, bind or getsockname fails.
    int port = 1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The socket is closed without ever listening, so a later connection to that port is refused.
    if (fd >= 0) close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + "/radio";
}

}  // namespace test
