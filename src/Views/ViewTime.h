#pragma once
// The present moment as the views take it: the minute clock's time handed to a presenter, else the
// model's own clock (which tests fix), else the system's.
#include <QDateTime>

#include <chrono>

class AppModel;

namespace ViewTime {
std::chrono::system_clock::time_point timePoint(const QDateTime& moment);
QDateTime now(const QDateTime& shown, const AppModel* model);
}  // namespace ViewTime
