#pragma once
// The space figures of the destinations page: what the folders measure, how much room each
// destination has, how fast its repository grows and for how long its free space will last. Pure
// functions of the settings, the history, the repositories, the quotas and the present time.
#include <QLocale>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Config.h"
#include "Core/Status.h"

namespace SpaceForecast {

inline constexpr std::chrono::seconds growthWindow{2'592'000};
inline constexpr std::chrono::seconds shortestSpan{86'400};
inline constexpr double negligibleGrowth = 1'000'000;  // bytes a day
inline constexpr double warningDays = 60;
inline constexpr double monthsBelowDays = 730;
inline constexpr int64_t foreverDays = 1825;

struct Capacity {
    int64_t free = 0;
    int64_t total = 0;
    bool operator==(const Capacity&) const = default;
};

// Free space (what an unprivileged user may still write) and size of the file system that holds
// `folder`; nothing for an empty path or a folder that cannot be asked.
std::optional<Capacity> volumeCapacity(const std::string& folder);

// Total minus used, never below 0.
int64_t remoteFree(int64_t used, int64_t total);

// The sum of the measured sizes of `sources` when every one of them has been measured.
std::optional<int64_t> sourceTotal(const std::vector<std::string>& sources, const std::map<QString, qint64>& sizes);

// Bytes a day that `dest`'s successful runs of the last 30 days added, runs that added half the
// repository or more left out of the sum; nothing over less than a day of runs. `repositorySize` is
// the repository's known size.
std::optional<double> growthPerDay(const std::vector<RunRecord>& history, DestinationID dest,
                                   std::optional<int64_t> repositorySize, std::chrono::system_clock::time_point now);

// "5 anni" when versions are kept for ever, else the setting's own label.
QString retentionLabel(const AppConfig& config);

struct Growth {
    std::optional<int64_t> size;  // the repository's size, when known
    std::optional<double> perDay;
};
// The largest repository size to expect once the retention has taken effect; nothing when only the
// latest version is kept or no destination has both a size and a growth figure.
std::optional<int64_t> measuredProjection(int64_t keepDays, const std::vector<Growth>& destinations);

struct Sentence {
    QString text;
    bool warning = false;
    bool operator==(const Sentence&) const = default;
};
// One destination's forecast. With snapshots, from its growth and free space; before the first
// backup, from the measured total of the folders against the free space.
std::optional<Sentence> forecast(bool hasSnapshots, std::optional<double> growth, std::optional<int64_t> free,
                                 std::optional<int64_t> sourceTotal, const QLocale& locale);

}  // namespace SpaceForecast

namespace Measuring {

// The repository folder inside the local destination.
inline constexpr const char* localRepositoryFolder = "/Quillmar.backup";

// The exclusions of a measurement: the settings' own, then the local repository while the local
// destination is on, so that a repository inside a measured folder does not count.
std::vector<std::string> excludes(const AppConfig& config);

enum class Start { nothing, askForAccess, measure };
// What the measure button does: nothing while a measurement runs, the access sheet without access.
Start start(bool measuring, bool hasAccess);

// The folders of `picked` that `sources` does not hold yet, in the panel's order, each once.
std::vector<std::string> newSources(const std::vector<std::string>& sources, const std::vector<std::string>& picked);

}  // namespace Measuring
