#include "Views/Kit/Clock.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>

Clock& Clock::instance() {
    static Clock* clock = new Clock();  // lives as long as the process
    return *clock;
}

Clock* Clock::create(QQmlEngine*, QJSEngine*) {
    Clock* clock = &instance();
    QJSEngine::setObjectOwnership(clock, QJSEngine::CppOwnership);
    return clock;
}

Clock::Clock() : source_([] { return QDateTime::currentDateTimeUtc(); }) {
    minute_.setSingleShot(true);
    minute_.setTimerType(Qt::PreciseTimer);
    connect(&minute_, &QTimer::timeout, this, &Clock::check);
    // Timers run on monotonic time, which stands still while the machine sleeps; a short watch
    // notices the new minute soon after waking.
    watch_.setInterval(10'000);
    connect(&watch_, &QTimer::timeout, this, &Clock::check);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &Clock::check);
    setLive();
}

std::chrono::system_clock::time_point Clock::timePoint() const {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(now_.toMSecsSinceEpoch()));
}

void Clock::publish(const QDateTime& moment) {
    now_ = moment;
    emit nowChanged();
}

void Clock::setFixed(const QDateTime& moment) {
    fixed_ = true;
    minute_.stop();
    watch_.stop();
    publish(moment);
}

void Clock::setLive() {
    fixed_ = false;
    watch_.start();
    publish(source_());
    armMinute();
}

void Clock::setSource(std::function<QDateTime()> source) {
    source_ = std::move(source);
    if (!fixed_) publish(source_());
}

void Clock::check() {
    if (fixed_) return;
    const QDateTime current = source_();
    const qint64 shownMinute = now_.toMSecsSinceEpoch() / 60'000;
    if (current.toMSecsSinceEpoch() / 60'000 != shownMinute) publish(current);
    armMinute();
}

void Clock::armMinute() {
    const qint64 ms = source_().toMSecsSinceEpoch();
    // A little past the boundary, so the new minute has surely begun when it fires.
    minute_.start(int(60'000 - ms % 60'000 + 50));
}
