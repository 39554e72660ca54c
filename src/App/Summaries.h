#pragma once
// The summaries of the last good backup, overdue backups and each destination's state: pure
// functions of the history (newest first), the repositories, the settings and the present time.
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>

#include "App/AppModelTypes.h"
#include "App/Theme.h"
#include "Core/Config.h"
#include "Core/Status.h"

namespace Summaries {
// The newest backup record (not an integrity check) that succeeded, of any destination.
std::optional<RunRecord> lastSuccess(const Model::History& history);
// The newest backup record of `dest` that succeeded: the version a cancelled or skipped run left
// in place.
std::optional<RunRecord> lastSuccess(const Model::History& history, DestinationID dest);
// The newest backup record of `dest`, whatever its outcome.
std::optional<RunRecord> lastRecord(const Model::History& history, DestinationID dest);
// "%lld ore" / "%lld giorni" since the last success, only once that is overdue.
std::optional<QString> staleText(const Model::History& history, const AppConfig& config,
                                 std::chrono::system_clock::time_point now);
QString stateText(DestinationID dest, const Model::History& history, const Model::Repos& repos, const AppConfig& config,
                  const QDateTime& now, const QTimeZone& zone);
Theme::Rgba stateColor(DestinationID dest, const Model::History& history, const Model::Repos& repos,
                       const AppConfig& config);
}  // namespace Summaries
