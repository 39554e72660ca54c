// The shared summaries: when the last good backup was, whether it is overdue, and each
// destination's state in words and colour.
#include "App/AppModel.h"
#include "App/Summaries.h"
#include "Core/Text.h"

#include <algorithm>
#include <limits>

namespace {

// Turns the run history, the repositories' errors and the configuration into the texts and colours
// that tell how fresh the backups are. Small searches find a destination's newest backup, newest
// success or error. The functions in Summaries combine them and take state and time as arguments,
// and the AppModel methods pass in the model's own. Each search keeps its first match, so the
// history has to run newest first. A record counts as a backup only when its kind is empty.
bool isBackup(const RunRecord& r) { return !r.kind.has_value(); }

// The pointer leads into the caller's vector and holds only until that vector changes; null means
// no backup was recorded for the destination.
const RunRecord* lastRecordOf(const AppModel::History& history, DestinationID dest) {
    auto it =
        std::ranges::find_if(history, [dest](const RunRecord& r) { return isBackup(r) && r.destination == dest; });
    return it == history.end() ? nullptr : &*it;
}

const RunRecord* lastSuccessOf(const AppModel::History& history, DestinationID dest) {
    auto it = std::ranges::find_if(history, [dest](const RunRecord& r) {
        return isBackup(r) && r.destination == dest && Outcomes::isSuccess(r.outcome);
    });
    return it == history.end() ? nullptr : &*it;
}

// Only the newest backup counts: once a run with another outcome follows a failure, this is false
// again.
bool lastFailed(const AppModel::History& history, DestinationID dest) {
    const RunRecord* r = lastRecordOf(history, dest);
    return r && r->outcome == Outcome::failed;
}

const QString* repoError(const AppModel::Repos& repos, DestinationID dest) {
    auto it = repos.find(dest);
    return it != repos.end() && it->second.error ? &*it->second.error : nullptr;
}

}  // namespace

namespace Summaries {

std::optional<RunRecord> lastSuccess(const AppModel::History& history) {
    auto it =
        std::ranges::find_if(history, [](const RunRecord& r) { return isBackup(r) && Outcomes::isSuccess(r.outcome); });
    if (it == history.end()) return std::nullopt;
    return *it;
}

std::optional<RunRecord> lastSuccess(const AppModel::History& history, DestinationID dest) {
    if (const RunRecord* r = lastSuccessOf(history, dest)) return *r;
    return std::nullopt;
}

std::optional<RunRecord> lastRecord(const AppModel::History& history, DestinationID dest) {
    if (const RunRecord* r = lastRecordOf(history, dest)) return *r;
    return std::nullopt;
}

std::optional<QString> staleText(const AppModel::History& history, const AppConfig& config,
                                 std::chrono::system_clock::time_point now) {
    // A negative value turns the warning off; zero keeps it on, with twice the interval as the
    // limit.
    if (config.alertAfterHours < 0) return std::nullopt;
    if (!config.localEnabled && !config.driveEnabled && !config.serverEnabled) return std::nullopt;
    // A success on any destination counts, so one fresh copy holds the warning back while another
    // destination fails.
    const auto success = lastSuccess(history);
    if (!success) return std::nullopt;

    const double seconds = std::chrono::duration<double>(now - success->date).count();
    // 47 hours and 59 minutes count as 47. A success dated in the future gives zero or less, which
    // stays below the threshold.
    const auto hours = static_cast<int64_t>(seconds / 3600.0);  // cut towards zero
    // An interval below one hour runs hourly; the doubling must not overflow a hand-edited value.
    const int64_t interval = std::max<int64_t>(config.intervalHours, 1);
    const int64_t twice =
        interval > std::numeric_limits<int64_t>::max() / 2 ? std::numeric_limits<int64_t>::max() : 2 * interval;
    // The later limit wins: an interval of 24 with an alert after 12 hours gives 48, an interval
    // of 1 with the same alert gives 12.
    const int64_t threshold = std::max(twice, config.alertAfterHours);
    if (hours < threshold) return std::nullopt;
    // The threshold is at least 2 and days start at 48 hours, so both numbers are always plural:
    // 47 reads as hours, 50 as 2 days.
    if (hours <= 47) return QString::fromStdString(::tr("%lld ore", hours));
    return QString::fromStdString(::tr("%lld giorni", hours / 24));
}

QString stateText(DestinationID dest, const AppModel::History& history, const AppModel::Repos& repos,
                  const AppConfig& config, const QDateTime& now, const QTimeZone& zone) {
    if (!config.enabled(dest)) return QString::fromStdString(::tr("Non attiva"));
    // An error reading the repository outranks the history, so it shows even after a successful
    // backup.
    if (const QString* error = repoError(repos, dest)) return *error;
    if (lastFailed(history, dest)) return QString::fromStdString(::tr("Ultimo backup non riuscito"));
    // A cancelled or skipped run made no version: the destination is as fresh as its last success.
    if (const RunRecord* r = lastSuccessOf(history, dest))
        return QString::fromStdString(::tr("Backup %@", Fmt::relative(Fmt::qDate(r->date), now, zone).toStdString()));
    return QString::fromStdString(::tr("In attesa del primo backup"));
}

// Tests in the same order as stateText, so that words and colour agree; a change to one order
// needs the same change in the other. Amber stands both for a repository error and for a first
// backup still awaited.
Theme::Rgba stateColor(DestinationID dest, const AppModel::History& history, const AppModel::Repos& repos,
                       const AppConfig& config) {
    if (!config.enabled(dest)) return Theme::Rgba{1, 1, 1, 0.35};
    if (repoError(repos, dest)) return Theme::amber;
    if (lastFailed(history, dest)) return Theme::coral;
    if (lastSuccessOf(history, dest)) return Theme::mint;
    return Theme::amber;
}

}  // namespace Summaries

std::optional<RunRecord> AppModel::lastSuccess() const { return Summaries::lastSuccess(history_); }

std::optional<RunRecord> AppModel::lastRecord(DestinationID dest) const {
    return Summaries::lastRecord(history_, dest);
}

AppModel::OptionalText AppModel::staleText() const { return Summaries::staleText(history_, config_, services_.now()); }

QString AppModel::stateText(DestinationID dest) const {
    // The instant is passed in UTC and the system's zone separately, for the wording of the
    // relative date.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(services_.now().time_since_epoch());
    return Summaries::stateText(dest, history_, repos_, config_,
                                QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::utc()),
                                QTimeZone::systemTimeZone());
}

QColor AppModel::stateColor(DestinationID dest) const {
    return Summaries::stateColor(dest, history_, repos_, config_).color();
}
