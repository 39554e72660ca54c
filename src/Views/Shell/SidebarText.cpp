#include "Views/Shell/SidebarText.h"

#include "App/Summaries.h"
#include "Core/Text.h"
#include "Views/ViewTime.h"

namespace SidebarText {
namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

Footer footer(const std::optional<RunStatus>& status, bool launching, const AppConfig& config,
              const Model::History& history, const QDateTime& now) {
    if (status || launching) return {q(tr("Backup in corso")), Theme::amber};
    if (!config.anyEnabled())
        return {q(tr("Da configurare")), Theme::coral};
    if (const auto stale = Summaries::staleText(history, config, ViewTime::timePoint(now)))
        return {q(tr("Fermo da %@", stale->toStdString())), Theme::coral};
    if (!Summaries::lastSuccess(history)) return {q(tr("Nessun backup")), Theme::coral};
    return {q(tr("Backup aggiornato")), Theme::mint};
}

}  // namespace SidebarText
