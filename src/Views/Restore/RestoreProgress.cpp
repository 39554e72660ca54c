#include "Views/Restore/RestoreProgress.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

#include "App/Theme.h"
#include "Core/Text.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

namespace RestoreProgress {

std::string joinPath(const std::string& folder, const std::string& name) {
    const std::string clean = ResticBrowse::withoutTrailingSlash(folder);
    return clean == "/" ? "/" + name : clean + "/" + name;
}

double percent(double fraction, size_t i, size_t n) {
    if (n == 0) return 0;
    return (std::clamp(fraction, 0.0, 1.0) + static_cast<double>(i)) / static_cast<double>(n);
}

QString detail(size_t i, size_t n, int64_t done, int64_t total, const QLocale& locale) {
    const std::string item = locale.toString(static_cast<qlonglong>(i + 1)).toStdString();
    const std::string count = locale.toString(static_cast<qlonglong>(n)).toStdString();
    const std::string bytes = Fmt::bytes(done, locale).toStdString();
    if (total <= 0) return q(::tr("Elemento %@ di %@ · %@", item, count, bytes));
    return q(::tr("Elemento %@ di %@ · %@ di %@", item, count, bytes, Fmt::bytes(total, locale).toStdString()));
}

QStringList conflicts(const std::vector<Node>& items, const std::string& target) {
    QStringList out;
    std::set<std::string> seen;
    for (const auto& item : items) {
        struct stat st {};
        const bool twice = !seen.insert(item.name).second;
        const bool exists = ::lstat(joinPath(target, item.name).c_str(), &st) == 0;
        if ((twice || exists) && !out.contains(q(item.name))) out.push_back(q(item.name));
    }
    return out;
}

}  // namespace RestoreProgress
