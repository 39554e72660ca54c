#pragma once
// The formatters as QML reaches them: the singleton `Fmt` of the kit's module.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "App/Theme.h"

// Thin QML face of `Fmt` with the process's time zone and locale; "now" comes from the caller so
// bindings that read a ticking clock stay current.
class FmtObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Fmt)
    QML_SINGLETON
  public:
    using QObject::QObject;
    Q_INVOKABLE QString relative(const QDateTime& date, const QDateTime& now) const;
    Q_INVOKABLE QString since(const QDateTime& date, const QDateTime& now) const;
    Q_INVOKABLE QString dateTime(const QDateTime& date) const;
    Q_INVOKABLE QString time(const QDateTime& date) const;
    Q_INVOKABLE QString day(const QDateTime& date, const QDateTime& now) const;
    Q_INVOKABLE QString duration(double seconds) const;
    Q_INVOKABLE QString bytes(qint64 count) const;
};
