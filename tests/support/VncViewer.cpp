/*
 * Plays the client side of the VNC protocol over one blocking loopback socket. connect goes
 * through the handshake in its fixed order and sizes the screen buffer, refresh asks for the
 * picture and fills that buffer, and pixel reads from it without touching the network. Protocol
 * numbers travel high byte first through the put and get helpers, while pixels arrive low byte
 * first and are stored as they come. After a false from a read or write the place in the stream is
 * lost, so the connection is of no further use.
 */
#include "VncViewer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, uint16_t(v >> 16));
    put16(out, uint16_t(v));
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// Bytes 00 01 00 02 give 1 << 16 | 2, which is 65538.
uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) << 16 | get16(p + 2); }

}  // namespace

VncViewer::~VncViewer() {
    if (fd_ >= 0) ::close(fd_);
}

bool VncViewer::readExactly(void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        // recv may deliver less than asked, hence the loop. Zero means the server closed the
        // connection; a negative result is an error or the receive timeout set in connect.
        const ssize_t n = ::recv(fd_, p, size, 0);
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool VncViewer::writeAll(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished server into a false result, where SIGPIPE would end the
        // test process.
        const ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool VncViewer::connect(int port, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
        ::close(fd_);
        // Each attempt takes a new socket; resetting the field keeps the destructor from closing
        // this descriptor again.
        fd_ = -1;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Limits each wait for data to ten seconds, so a silent server fails the read and does not
    // hang the test.
    timeval wait{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    // Version 3.3: the server picks the security type; 1 is none.
    char version[12];
    if (!readExactly(version, sizeof version) || std::memcmp(version, "RFB 003.", 8) != 0) return false;
    if (!writeAll("RFB 003.003\n", 12)) return false;
    uint8_t security[4];
    if (!readExactly(security, 4) || get32(security) != 1) return false;
    // A 1 asks the server to leave other viewers connected.
    const uint8_t shared = 1;
    if (!writeAll(&shared, 1)) return false;
    uint8_t init[24];
    if (!readExactly(init, sizeof init)) return false;
    width_ = get16(init);
    height_ = get16(init + 2);
    // The name is not used, but its bytes must be taken off the stream or they would be read as
    // the next message.
    std::string name(get32(init + 20), '\0');
    if (!readExactly(name.data(), name.size())) return false;

    // 32-bit true colour, little-endian, red in bits 16-23; raw encoding only.
    std::vector<uint8_t> format{0, 0, 0, 0, 32, 24, 0, 1};
    // Each colour runs from 0 to 255; the shifts and three bytes of padding after that complete
    // the 20-byte message.
    put16(format, 255);
    put16(format, 255);
    put16(format, 255);
    format.insert(format.end(), {16, 8, 0, 0, 0, 0});
    std::vector<uint8_t> encodings{2, 0};
    put16(encodings, 1);
    put32(encodings, 0);
    screen_.assign(size_t(width_) * size_t(height_), 0);
    return writeAll(format.data(), format.size()) && writeAll(encodings.data(), encodings.size());
}

bool VncViewer::refresh() {
    // The 0 after the message type asks for a full update, not just what changed since the last
    // one.
    std::vector<uint8_t> request{3, 0};
    put16(request, 0);
    put16(request, 0);
    put16(request, uint16_t(width_));
    put16(request, uint16_t(height_));
    if (!writeAll(request.data(), request.size())) return false;
    for (;;) {
        uint8_t type;
        if (!readExactly(&type, 1)) return false;
        if (type == 2) continue;  // a bell
        if (type == 3) {          // cut text
            uint8_t head[7];
            if (!readExactly(head, 7)) return false;
            // The length follows three bytes of padding; the text is read only to reach the next
            // message.
            std::string text(get32(head + 3), '\0');
            if (!readExactly(text.data(), text.size())) return false;
            continue;
        }
        if (type != 0) return false;
        uint8_t head[3];
        if (!readExactly(head, 3)) return false;
        const int rects = get16(head + 1);
        for (int r = 0; r < rects; ++r) {
            uint8_t rect[12];
            if (!readExactly(rect, 12) || get32(rect + 8) != 0) return false;
            const int x = get16(rect), y = get16(rect + 2), w = get16(rect + 4), h = get16(rect + 6);
            std::vector<uint32_t> row(static_cast<size_t>(w));
            for (int line = 0; line < h; ++line) {
                if (!readExactly(row.data(), row.size() * 4)) return false;
                // Checked after the row has been read, so what lies outside the screen is dropped
                // while the stream stays in step. With a width of 100, a row of 20 at x = 90
                // stores its first 10 pixels.
                if (y + line >= height_) continue;
                for (int i = 0; i < w && x + i < width_; ++i)
                    screen_[size_t(y + line) * size_t(width_) + size_t(x + i)] = row[size_t(i)] & 0xffffff;
            }
        }
        return true;
    }
}

uint32_t VncViewer::pixel(int x, int y) const {
    // Outside the screen the answer is 0, the same as a black pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return screen_[size_t(y) * size_t(width_) + size_t(x)];
}

bool VncViewer::keys(const std::vector<uint32_t>& symbols) {
    const auto key = [this](uint32_t symbol, bool down) {
        std::vector<uint8_t> event{4, uint8_t(down ? 1 : 0), 0, 0};
        put32(event, symbol);
        return writeAll(event.data(), event.size());
    };
    // All keys go down before the first comes up, so a modifier listed first is held throughout.
    // True means the events were sent, not that the program has acted on them.
    for (uint32_t s : symbols)
        if (!key(s, true)) return false;
    for (auto it = symbols.rbegin(); it != symbols.rend(); ++it)
        if (!key(*it, false)) return false;
    return true;
}
