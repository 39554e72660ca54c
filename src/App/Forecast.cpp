/*
 * Turns folder sizes, run history and free space into growth figures, a projected repository size
 * and the sentences shown for a destination, and keeps the small list rules for measuring. Unknown
 * figures travel as empty optionals, so a missing input leads to no result or a less specific
 * sentence, not to an invented number. The daily growth is the input that both the projection and
 * the forecast build on. Integer arithmetic is done in 128 bits and narrowed at the end, and
 * fractions pass through a checked conversion.
 */
#include "App/Forecast.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/statvfs.h>

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Text.h"

namespace SpaceForecast {

namespace {

constexpr int64_t maxBytes = std::numeric_limits<int64_t>::max();

// A hand-edited settings or history file can hold any number; figures saturate rather than wrap.
int64_t saturating(__int128 v) {
    if (v > maxBytes) return maxBytes;
    if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

// Converting a NaN or an out-of-range double to an integer is undefined, so these cases are
// settled first. The bound 9.2e18 lies just under the int64_t limit of about 9.22e18.
int64_t wholePart(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return maxBytes;
    if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return int64_t(v);  // toward zero
}

}  // namespace

std::optional<Capacity> volumeCapacity(const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
    // statvfs counts blocks in units of f_frsize; f_bsize stands in where that is zero. The
    // 128-bit unit makes the products below wide enough not to wrap.
    const unsigned __int128 unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    return Capacity{saturating(__int128(unit * fs.f_bavail)), saturating(__int128(unit * fs.f_blocks))};
}

// Widened before subtracting so that extreme figures cannot overflow; 120 used of 100 gives 0.
int64_t remoteFree(int64_t used, int64_t total) { return std::max<int64_t>(saturating(__int128(total) - used), 0); }

std::optional<int64_t> sourceTotal(const std::vector<std::string>& sources, const std::map<QString, qint64>& sizes) {
    if (sources.empty()) return std::nullopt;
    __int128 sum = 0;
    for (const std::string& path : sources) {
        const auto it = sizes.find(QString::fromStdString(path));
        // One unmeasured folder makes the whole total unknown, since a partial sum would promise
        // too much room.
        if (it == sizes.end()) return std::nullopt;
        sum += it->second;
    }
    return saturating(sum);
}

std::optional<double> growthPerDay(const std::vector<RunRecord>& history, DestinationID dest,
                                   std::optional<int64_t> repositorySize, std::chrono::system_clock::time_point now) {
    const auto cutoff = now - growthWindow;
    // With an unknown size the cap is half the int64_t range, so practically no run is left out.
    const int64_t cap = repositorySize.value_or(maxBytes) / 2;
    std::optional<std::chrono::system_clock::time_point> oldest;
    __int128 sum = 0;
    for (const RunRecord& r : history) {
        if (r.destination != dest || !(r.date > cutoff)) continue;
        if (r.outcome != Outcome::ok && r.outcome != Outcome::warning) continue;
        // Newest first: the last one that counts is the oldest.
        oldest = r.date;
        // A run too large for the sum has still set `oldest` and so lengthens the span. In a 100
        // GB repository, a first run of 80 GB ten days ago and later small runs of 20 GB together
        // give 2 GB a day.
        if (r.dataAdded < cap) sum += r.dataAdded;
    }
    if (!oldest) return std::nullopt;
    const auto span = now - *oldest;
    // Keeps a few hours of runs from being blown up into a daily rate, and also catches a run
    // dated in the future, whose span is negative.
    if (span < shortestSpan) return std::nullopt;
    const double days = std::chrono::duration<double>(span).count() / double(shortestSpan.count());
    return double(sum) / days;
}

QString retentionLabel(const AppConfig& config) {
    // These five years match `foreverDays` (1825 = 5 × 365), which the projection uses for the
    // same setting; change both together.
    if (config.keepDays == 0) return toQString(tr("5 anni"));
    return toQString(config.retentionLabel());
}

std::optional<int64_t> measuredProjection(int64_t keepDays, const std::vector<Growth>& destinations) {
    if (keepDays < 0) return std::nullopt;
    const double days = double(keepDays == 0 ? foreverDays : keepDays);
    std::optional<int64_t> largest;
    for (const Growth& d : destinations) {
        if (!d.size || !d.perDay) continue;
        // 100 GB growing by 1 GB a day and kept for 30 days gives 130 GB.
        const int64_t candidate = saturating(__int128(*d.size) + wholePart(days * *d.perDay));
        if (!largest || candidate > *largest) largest = candidate;
    }
    return largest;
}

std::optional<Sentence> forecast(bool hasSnapshots, std::optional<double> growth, std::optional<int64_t> free,
                                 std::optional<int64_t> sourceTotal, const QLocale& locale) {
    const auto bytes = [&](int64_t n) { return Fmt::bytes(n, locale).toStdString(); };
    if (hasSnapshots) {
        if (!growth)
            return Sentence{toQString(tr("La previsione di crescita arriva dopo qualche giorno di backup.")), false};
        const double g = *growth;
        // Written as a negation so that a NaN ends here too; past this point the divisor is at
        // least 1,000,000.
        if (!(g >= negligibleGrowth))
            return Sentence{toQString(tr("Crescita trascurabile negli ultimi giorni.")), false};
        const std::string grows = tr("Cresce di circa %@ al giorno.", bytes(wholePart(g)));
        if (!free) return Sentence{toQString(grows), false};
        // 100 GB free at 2 GB a day gives 50 days and a warning; 200 GB gives 100 days, shown as 3
        // months without one.
        const double days = double(*free) / g;
        if (days < warningDays)
            return Sentence{toQString(tr("%@ Lo spazio libero basta per circa %lld giorni.", grows, wholePart(days))),
                            true};
        // Both figures are cut to whole numbers. The thresholds keep them at 2 or more (60 / 30
        // and 730 / 365), so the plural words fit.
        const std::string lasting =
            days < monthsBelowDays ? tr("%lld mesi", wholePart(days / 30)) : tr("%lld anni", wholePart(days / 365));
        return Sentence{toQString(tr("%@ Lo spazio libero basta per circa %@.", grows, lasting)), false};
    }
    if (!sourceTotal || !free) return std::nullopt;
    // An exact fit counts as enough, with 0 bytes left.
    if (*free >= *sourceTotal)
        return Sentence{toQString(tr("Spazio sufficiente: dopo il primo backup restano circa %@ liberi.",
                                     bytes(saturating(__int128(*free) - *sourceTotal)))),
                        false};
    return Sentence{
        toQString(tr("Spazio insufficiente: mancano %@.", bytes(saturating(__int128(*sourceTotal) - *free)))), true};
}

}  // namespace SpaceForecast

namespace Measuring {

std::vector<std::string> excludes(const AppConfig& config) {
    std::vector<std::string> out = config.excludes;
    if (config.localEnabled) out.push_back(config.localFolder + localRepositoryFolder);
    return out;
}

Start start(bool measuring, bool hasAccess) {
    if (measuring) return Start::nothing;
    return hasAccess ? Start::measure : Start::askForAccess;
}

std::vector<std::string> newSources(const std::vector<std::string>& sources, const std::vector<std::string>& picked) {
    std::vector<std::string> out;
    // Paths are compared as exact text, so "/a" and "/a/" count as two folders. The second search,
    // through `out`, drops repeats within the picked list itself.
    for (const std::string& p : picked)
        if (std::find(sources.begin(), sources.end(), p) == sources.end() &&
            std::find(out.begin(), out.end(), p) == out.end())
            out.push_back(p);
    return out;
}

}  // namespace Measuring
