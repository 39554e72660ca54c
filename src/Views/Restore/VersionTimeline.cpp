/*
 * Shapes a flat list of versions into timeline rows and feeds them to QML. rows() groups through
 * days() and formats each version, then setRows() compares the result with what is held and either
 * resets the list or updates single rows. A caller therefore rebuilds all the rows on each change
 * and leaves the choice to setRows().
 */
#include "Views/Restore/VersionTimeline.h"

#include <algorithm>
#include <map>

#include "App/Theme.h"

namespace VersionTimeline {

std::vector<Day> days(const std::vector<Snap>& versions, const QTimeZone& zone) {
    // std::greater puts the latest date first, while push_back keeps the given order inside a day.
    std::map<QDate, std::vector<Snap>, std::greater<>> byDay;
    // The zone decides the day: 23:30 UTC on 1 March falls on 2 March at UTC+1.
    for (const Snap& version : versions) byDay[Fmt::qDate(version.date).toTimeZone(zone).date()].push_back(version);
    std::vector<Day> out;
    out.reserve(byDay.size());
    for (auto& [day, list] : byDay) out.push_back({day, std::move(list)});
    return out;
}

std::vector<Row> rows(const std::vector<Snap>& versions, const std::optional<std::string>& selected,
                      const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    std::vector<Row> out;
    out.reserve(versions.size());
    for (const Day& day : days(versions, zone)) {
        // A day exists only once a version was pushed into it, so front() has an element.
        const QString title = Fmt::day(Fmt::qDate(day.versions.front().date), now, zone, locale);
        bool first = true;
        for (const Snap& version : day.versions) {
            out.push_back({version.id, Fmt::time(Fmt::qDate(version.date), zone, locale), title, first,
                           selected && *selected == version.id});
            first = false;
        }
    }
    return out;
}

}  // namespace VersionTimeline

int VersionTimelineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant VersionTimelineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size()) return {};
    const auto& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
        case IdRole:
            return QString::fromStdString(row.id);
        case Qt::DisplayRole:
        case TimeRole:
            return row.time;
        case DayTitleRole:
            return row.dayTitle;
        case FirstOfDayRole:
            return row.firstOfDay;
        case SelectedRole:
            return row.selected;
        default:
            return {};
    }
}

QHash<int, QByteArray> VersionTimelineModel::roleNames() const {
    return {{IdRole, "versionId"},
            {TimeRole, "time"},
            {DayTitleRole, "dayTitle"},
            {FirstOfDayRole, "firstOfDay"},
            {SelectedRole, "selected"}};
}

void VersionTimelineModel::setRows(std::vector<VersionTimeline::Row> rows) {
    // The sizes are compared first because std::equal reads as many elements of rows_ as `rows`
    // has.
    const bool sameVersions =
        rows.size() == rows_.size() &&
        std::equal(rows.begin(), rows.end(), rows_.begin(), [](const auto& a, const auto& b) { return a.id == b.id; });
    if (!sameVersions) {
        const size_t before = rows_.size();
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        // Only a reset can change the count, since the other path has the same ids.
        if (before != rows_.size()) emit countChanged();
        return;
    }
    // Moving the choice from one version to another signals just those two rows.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        rows_[i] = std::move(rows[i]);
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
}
