#pragma once
// What the history page shows for each run record: its title, outcome word and colour, the detail
// line, the date and the duration. Pure functions of the records, the time zone and the locale.
#include <QColor>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

#include "App/Theme.h"
#include "Core/Status.h"

// The page's fixed texts (title, empty state, the log button), by name.
struct ActivityLabels {
    Q_GADGET
    QML_VALUE_TYPE(activityLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString emptySymbol MEMBER emptySymbol CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyText MEMBER emptyText CONSTANT)
    Q_PROPERTY(QString openLog MEMBER openLog CONSTANT)
  public:
    QString title, subtitle, emptySymbol, emptyTitle, emptyText, openLog;
    bool operator==(const ActivityLabels&) const = default;
};

namespace ActivityText {

ActivityLabels labels();

// The destination's title; "Verifica · %@" for an integrity check.
QString title(const RunRecord& record);
// A finished backup's counts ("%@ nuovi, %@ modificati, %@ aggiunti", after its message when it has
// warnings); the message as stored for everything else, checks included.
QString detail(const RunRecord& record, const QLocale& locale);
Theme::Rgba outcomeColor(Outcome outcome);
QString outcomeWord(Outcome outcome);

// One run record as the history page shows it.
struct Row {
    Q_GADGET
    QML_VALUE_TYPE(historyRow)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString outcome MEMBER outcome CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QString date MEMBER date CONSTANT)
    Q_PROPERTY(QString duration MEMBER duration CONSTANT)
    Q_PROPERTY(bool last MEMBER last CONSTANT)
  public:
    QString id;
    QString title;
    QString outcome;
    QColor color;  // the outcome's
    QString detail;
    QString date;
    QString duration;
    bool last = false;  // no line under the last row
    bool operator==(const Row&) const = default;
};
// One row per record, in the stored order (newest first).
QList<Row> rows(const std::vector<RunRecord>& history, const QTimeZone& zone, const QLocale& locale);

// The log that "Apri il file di log" hands to the desktop, whether or not it exists yet.
std::string logPath();
// Where the log is, for a desktop that has nothing to open it with.
QString logNotOpened(const std::string& path);

}  // namespace ActivityText
