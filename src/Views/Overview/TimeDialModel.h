#pragma once
// What the 24-hour dial shows, from the model's state, the present moment and the time zone.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>
#include <set>
#include <vector>

#include "Core/Restic.h"
#include "Core/Status.h"

namespace TimeDialModel {

inline constexpr int ticks = 48;

// The half-hour slots (0 to 47) in which a snapshot of any destination was taken during the 24
// hours before `now`, by the snapshot's time of day in `zone`.
std::set<int> litSlots(const std::vector<Snap>& snapshots, std::chrono::system_clock::time_point now,
                       const QTimeZone& zone);
// The share of the run done, held to 0..1 (a value that is not a number counts as 0); no status, no
// fill (-1), and the ring shows the slots instead.
double fillFraction(const std::optional<RunStatus>& status);
// The ticks lit: those below the fill while a run is live, else the recent slots.
std::set<int> litTicks(const std::optional<RunStatus>& status, const std::set<int>& recent);
// The centre: "37%" during a run (cut, not rounded), "..." while starting, the time since the last
// success, else "--".
QString value(const std::optional<RunStatus>& status, bool launching, const std::optional<RunRecord>& lastSuccess,
              std::chrono::system_clock::time_point now);
// Under the value: the run's phase as written, "nessun backup", or "dall'ultimo backup".
QString caption(const std::optional<RunStatus>& status, const std::optional<RunRecord>& lastSuccess);
// The present time of day as a share of the day, seconds left out: 06:00 is 0.25.
double nowFraction(std::chrono::system_clock::time_point now, const QTimeZone& zone);

}  // namespace TimeDialModel
