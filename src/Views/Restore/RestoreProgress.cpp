/*
 * Does the arithmetic and the wording for a restore of n items, each written first and then moved
 * into place. `fraction` gives the progress within one item, in the range `percent` needs to
 * spread it over all n, and the two `detail` overloads describe the same step in words. Nothing is
 * stored between calls, and only `conflicts` looks at the disk.
 */
#include "Views/Restore/RestoreProgress.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Text.h"

namespace RestoreProgress {

std::string joinPath(const std::string& folder, const std::string& name) {
    const std::string clean = ResticBrowse::withoutTrailingSlash(folder);
    // The root already ends in a slash: "/" and "a" give "/a", not "//a".
    return clean == "/" ? "/" + name : clean + "/" + name;
}

double percent(double fraction, size_t i, size_t n) {
    if (n == 0) return 0;
    // i counts from 0 and the result runs from 0 to 1: half of the second of four items is (0.5 +
    // 1) / 4 = 0.375.
    return (std::clamp(fraction, 0.0, 1.0) + static_cast<double>(i)) / static_cast<double>(n);
}

double fraction(const ResticBrowse::RestoreStep& step) {
    // The move is renames only: a small part of the time restic takes to write the same files.
    constexpr double placingShare = 0.1;
    // An unknown total counts as no progress. With 50 of 200 done the part is 0.25, which gives
    // 0.225 while writing and 0.925 while placing, so the value does not fall between the two
    // phases.
    const double part =
        step.total > 0 ? std::clamp(static_cast<double>(step.done) / static_cast<double>(step.total), 0.0, 1.0) : 0;
    return step.placing ? 1 - placingShare + placingShare * part : (1 - placingShare) * part;
}

QString detail(size_t i, size_t n, const ResticBrowse::RestoreStep& step, const QLocale& locale) {
    // While placing, `done` and `total` count files; otherwise they are bytes and go to the other
    // overload.
    if (!step.placing) return detail(i, n, step.done, step.total, locale);
    const std::string item = locale.toString(static_cast<qlonglong>(i + 1)).toStdString();
    const std::string count = locale.toString(static_cast<qlonglong>(n)).toStdString();
    const std::string moved = locale.toString(static_cast<qlonglong>(step.done)).toStdString();
    if (step.total <= 0) return toQString(::tr("Elemento %@ di %@ · %@ file spostati", item, count, moved));
    return toQString(::tr("Elemento %@ di %@ · %@ di %@ file spostati", item, count, moved,
                          locale.toString(static_cast<qlonglong>(step.total)).toStdString()));
}

std::optional<std::string> endingError(const std::vector<std::string>& restored, size_t n,
                                       const std::optional<std::string>& stopped,
                                       const std::optional<std::string>& failure) {
    // The order matters: a stop hides a failure, and a short count is reported only when neither
    // gave a reason.
    if (stopped) return stopped;
    if (failure) {
        if (restored.empty()) return failure;
        std::string names;
        for (const auto& name : restored) names += (names.empty() ? "" : ", ") + name;
        return *failure + " " + ::tr("Già ripristinati: %@.", names);
    }
    if (restored.size() < n) return ::tr("Ripristino interrotto");
    return std::nullopt;
}

QString detail(size_t i, size_t n, int64_t done, int64_t total, const QLocale& locale) {
    const std::string item = locale.toString(static_cast<qlonglong>(i + 1)).toStdString();
    const std::string count = locale.toString(static_cast<qlonglong>(n)).toStdString();
    const std::string bytes = Fmt::bytes(done, locale).toStdString();
    if (total <= 0) return toQString(::tr("Elemento %@ di %@ · %@", item, count, bytes));
    return toQString(::tr("Elemento %@ di %@ · %@ di %@", item, count, bytes, Fmt::bytes(total, locale).toStdString()));
}

QStringList conflicts(const std::vector<Node>& items, const std::string& target) {
    QStringList out;
    std::set<std::string> seen;
    for (const auto& item : items) {
        struct stat st {};
        // Items from different folders can share a name and would land on the same path, so the
        // second one is a conflict even in an empty target.
        const bool twice = !seen.insert(item.name).second;
        // `lstat` does not follow links, so a link whose target is gone still counts as an
        // existing item.
        const bool exists = ::lstat(joinPath(target, item.name).c_str(), &st) == 0;
        if ((twice || exists) && !out.contains(toQString(item.name))) out.push_back(toQString(item.name));
    }
    return out;
}

}  // namespace RestoreProgress
