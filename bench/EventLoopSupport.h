#pragma once
// What the benchmarks that drive a Qt application share: waiting on its event loop.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace Bench {

// Runs the event loop for `s` seconds without adding work of its own, as an idle session does.
inline void idle(double s) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(s * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// The event loop until `done` holds, looked at every `every` seconds; false after `limit`.
inline bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit, double every = 0.1) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        idle(every);
    }
    return true;
}

}  // namespace Bench
