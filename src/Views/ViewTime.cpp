/*
 * Picks the moment the views show and converts moments to the standard clock's type, at
 * millisecond precision.
 */
#include "Views/ViewTime.h"

#include <QTimeZone>

#include "App/AppModel.h"

namespace ViewTime {

std::chrono::system_clock::time_point timePoint(const QDateTime& moment) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(moment.toMSecsSinceEpoch()));
}

QDateTime now(const QDateTime& shown, const AppModel* model) {
    if (shown.isValid()) return shown;
    if (model) {
        // QDateTime counts whole milliseconds, so the clock's finer part is cut off here.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(model->services().now().time_since_epoch());
        return QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::utc());
    }
    return QDateTime::currentDateTimeUtc();
}

}  // namespace ViewTime
