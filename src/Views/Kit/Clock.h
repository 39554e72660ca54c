#pragma once
// The minute clock every time-dependent text binds to: `now` changes at each wall-clock minute and
// again as soon as the clock is found to have jumped (a resume from sleep, a changed system time),
// so an open window never keeps a stale "adesso". Tests and screenshots fix it to a moment.
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class QJSEngine;
class QQmlEngine;

class Clock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)

  public:
    // The one clock of the process (main thread); QML's singleton is this same object.
    static Clock& instance();
    static Clock* create(QQmlEngine*, QJSEngine*);

    QDateTime now() const { return now_; }
    std::chrono::system_clock::time_point timePoint() const;

    // Stops following the system clock and shows `moment` until set again or made live.
    void setFixed(const QDateTime& moment);
    void setLive();
    bool isFixed() const { return fixed_; }
    // Where a live clock reads the time (the system clock unless a test says otherwise).
    void setSource(std::function<QDateTime()> source);
    // Publishes the system time when its minute differs from the one shown (live clock only).
    void check();

  signals:
    void nowChanged();

  private:
    Clock();
    void publish(const QDateTime& moment);
    void armMinute();

    QDateTime now_;
    bool fixed_ = false;
    std::function<QDateTime()> source_;
    QTimer minute_;  // fires just after the next wall-clock minute begins
    QTimer watch_;   // catches a resume or a clock change between two minutes
};
