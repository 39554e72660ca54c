#pragma once
// A minimal viewer for Qt's VNC platform (RFB 3.3, no authentication, raw pixels): it watches the
// screen a windowed program draws on when started with QT_QPA_PLATFORM=vnc:port=N, and types on it
// as a user at that screen would. Plain sockets, so tests and benchmarks can use it.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class VncViewer {
  public:
    ~VncViewer();
    // Connects to the server on 127.0.0.1:`port`, retrying until it listens or `timeout` passes.
    bool connect(int port, std::chrono::milliseconds timeout);
    int width() const { return width_; }
    int height() const { return height_; }

    // Fetches the whole screen once (false when the server is gone).
    bool refresh();
    // 0xRRGGBB at (x, y) of the last fetched screen.
    uint32_t pixel(int x, int y) const;

    // Presses the X key symbols in order and releases them in reverse: {0xffe3, 'q'} is Ctrl+Q.
    bool keys(const std::vector<uint32_t>& symbols);

    static constexpr uint32_t control = 0xffe3;

  private:
    bool readExactly(void* data, size_t size);
    bool writeAll(const void* data, size_t size);

    int fd_ = -1;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> screen_;
};
