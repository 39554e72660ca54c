/*
 * Forwards each call to the `Fmt` functions, adding the system time zone, looked up at each call,
 * and the `Fmt` locale where the function takes them. It holds no state, so a binding refreshes
 * only when an argument it passes changes.
 */
#include "Views/Kit/FmtObject.h"

#include <QTimeZone>

QString FmtObject::relative(const QDateTime& date, const QDateTime& now) const {
    return Fmt::relative(date, now, QTimeZone::systemTimeZone());
}
QString FmtObject::since(const QDateTime& date, const QDateTime& now) const { return Fmt::since(date, now); }
QString FmtObject::dateTime(const QDateTime& date) const {
    return Fmt::dateTime(date, QTimeZone::systemTimeZone(), Fmt::locale());
}
QString FmtObject::time(const QDateTime& date) const {
    return Fmt::time(date, QTimeZone::systemTimeZone(), Fmt::locale());
}
QString FmtObject::day(const QDateTime& date, const QDateTime& now) const {
    return Fmt::day(date, now, QTimeZone::systemTimeZone(), Fmt::locale());
}
QString FmtObject::duration(double seconds) const { return Fmt::duration(seconds); }
QString FmtObject::bytes(qint64 count) const { return Fmt::bytes(count, Fmt::locale()); }
