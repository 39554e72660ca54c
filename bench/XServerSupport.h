#pragma once
// An X server of a benchmark's own (Xvfb) on a display nobody holds, for figures of a real window.
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "Core/Shell.h"

namespace Bench {

// Runs until the returned child is stopped or this process ends; `display` gets its name (":N").
// Empty when the server could not start or named no display.
inline std::shared_ptr<ChildProcess> startX(std::string& display) {
    int fds[2];
    if (::pipe(fds) != 0) return nullptr;
    // The server's complaints (a socket another server left behind) stay out of the number.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    auto x = spawnChild({.path = "/usr/bin/Xvfb",
                         .args = {"-displayfd", "1", "-screen", "0", "2600x1800x24", "-nolisten", "tcp"},
                         .output = fds[1],
                         .errorOutput = quiet});
    ::close(fds[1]);
    if (quiet >= 0) ::close(quiet);
    if (!x) {
        ::close(fds[0]);
        return nullptr;
    }
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return nullptr;
    display = ":" + number;
    return *x;
}

}  // namespace Bench
