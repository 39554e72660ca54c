#pragma once
// An X server of a benchmark's own (Xvfb), for the windowed role on the xcb platform.
#include <memory>
#include <string>
#include <unistd.h>

#include "Core/Shell.h"

namespace Bench {

// Xvfb with one screen of `size` ("1280x800x24"), until the caller ends it; its display (":N") in
// `display`, or null when it did not start. On a display away from the low numbers that other
// servers of the machine race for, and never reset between two clients (a connection made while
// it resets is refused).
inline std::shared_ptr<ChildProcess> startXvfb(const std::string& size, std::string& display) {
    int fds[2];
    if (::pipe(fds) != 0) return nullptr;
    auto x = spawnChild({.path = "/usr/bin/Xvfb",
                         .args = {":" + std::to_string(200 + ::getpid() % 700), "-displayfd", "1", "-screen", "0", size,
                                  "-nolisten", "tcp", "-noreset"},
                         .output = fds[1]});
    ::close(fds[1]);
    std::string number;
    char c;
    while (x && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!x || number.empty()) return nullptr;
    display = ":" + number;
    return *x;
}

}  // namespace Bench
