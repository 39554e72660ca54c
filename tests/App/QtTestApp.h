#pragma once
// One application object per test process (under the offscreen platform), made on first use.
#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>

namespace QtTestApp {

// An application some other fixture made first is used as it is.
inline QGuiApplication& instance() {
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Runs the event loop until `condition` holds or `timeout` passes.
inline bool processUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeout.count())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

}  // namespace QtTestApp
