#pragma once
// The restore page's timeline: the versions grouped by the local day they were taken, latest day
// first, each day headed "Oggi", "Ieri" or its weekday and date, the chosen version marked.
#include <QAbstractListModel>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

#include "Core/Restic.h"

namespace VersionTimeline {

struct Day {
    QDate day;                   // in `zone`
    std::vector<Snap> versions;  // in the order of the list given
};
// Groups by the day of each version's date in `zone`; the days latest first, each keeping the
// order of `versions` (newest first as the page keeps them).
std::vector<Day> days(const std::vector<Snap>& versions, const QTimeZone& zone);

// One line of the timeline: a version, headed by its day's title when it is the day's first.
struct Row {
    std::string id;
    QString time;      // "09:30"
    QString dayTitle;  // "Oggi", "Ieri", "venerdì 28 febbraio"
    bool firstOfDay = false;
    bool selected = false;
    bool operator==(const Row&) const = default;
};
std::vector<Row> rows(const std::vector<Snap>& versions, const std::optional<std::string>& selected,
                      const QDateTime& now, const QTimeZone& zone, const QLocale& locale);

}  // namespace VersionTimeline

// The timeline's rows for QML. A new version list resets it; a new choice or a new day only
// updates the rows that changed, so the list keeps its place.
class VersionTimelineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

  public:
    enum Role { IdRole = Qt::UserRole + 1, TimeRole, DayTitleRole, FirstOfDayRole, SelectedRole };

    explicit VersionTimelineModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<VersionTimeline::Row>& rows() const { return rows_; }
    void setRows(std::vector<VersionTimeline::Row> rows);

  signals:
    void countChanged();

  private:
    std::vector<VersionTimeline::Row> rows_;
};
