/*
 * Works out the dial's ticks, centre text, caption and present-time position. The same 48 ticks
 * serve two purposes: half-hours of the day with a recent snapshot when idle, and a progress ring
 * during a run. A status therefore overrides the slots, the launch and the last success. Times are
 * turned into minutes of the day in the given zone, which both the slots and the present-time
 * position build on.
 */
#include "Views/Overview/TimeDialModel.h"

#include <algorithm>
#include <cmath>

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Text.h"

namespace TimeDialModel {
namespace {
QDateTime qTime(std::chrono::system_clock::time_point t) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count(), QTimeZone::utc());
}
int minuteOfDay(const QDateTime& moment, const QTimeZone& zone) {
    const QTime t = moment.toTimeZone(zone).time();
    return t.hour() * 60 + t.minute();
}
}  // namespace

std::set<int> litSlots(const std::vector<Snap>& snapshots, std::chrono::system_clock::time_point now,
                       const QTimeZone& zone) {
    const auto cutOff = now - std::chrono::seconds(86'400);
    std::set<int> found;
    // A snapshot exactly 24 hours old is already out. One taken at 14:45 is minute 885, and 885 /
    // 30 gives slot 29; several in the same half-hour light it once.
    for (const Snap& snap : snapshots)
        if (snap.date > cutOff) found.insert(minuteOfDay(Fmt::qDate(snap.date), zone) / 30);
    return found;
}

double fillFraction(const std::optional<RunStatus>& status) {
    if (!status) return -1;
    // std::clamp does not turn NaN into a number, and converting NaN to int in `value` would be
    // undefined.
    if (std::isnan(status->percent)) return 0;
    return std::clamp(status->percent, 0.0, 1.0);
}

std::set<int> litTicks(const std::optional<RunStatus>& status, const std::set<int>& recent) {
    if (!status) return recent;
    const double fill = fillFraction(status);
    std::set<int> lit;
    // At a fill of 0.5 ticks 0 to 23 light up, since 24 / 48 is not below it. A fill of 0 lights
    // none.
    for (int i = 0; i < ticks; ++i)
        if (double(i) / ticks < fill) lit.insert(i);
    return lit;
}

QString value(const std::optional<RunStatus>& status, bool launching, const std::optional<RunRecord>& lastSuccess,
              std::chrono::system_clock::time_point now) {
    if (status) return QString::number(int(fillFraction(status) * 100)) + QLatin1Char('%');
    if (launching) return QStringLiteral("...");
    if (lastSuccess) return Fmt::since(Fmt::qDate(lastSuccess->date), qTime(now));
    return QStringLiteral("--");
}

QString caption(const std::optional<RunStatus>& status, const std::optional<RunRecord>& lastSuccess) {
    if (status) return shownQString(status->phase);
    if (!lastSuccess) return QString::fromStdString(tr("nessun backup"));
    return QString::fromStdString(tr("dall'ultimo backup"));
}

// The last minute of the day gives 1439 / 1440, so the result stays below 1.
double nowFraction(std::chrono::system_clock::time_point now, const QTimeZone& zone) {
    return minuteOfDay(qTime(now), zone) / 1440.0;
}

}  // namespace TimeDialModel
