/*
 * Chooses the sidebar's status words and dot colour. The tests run in order and the first that
 * holds returns, so each later one can count on the earlier ones having failed.
 */
#include "Views/Shell/SidebarText.h"

#include "App/Summaries.h"
#include "App/ToQString.h"
#include "Core/Text.h"
#include "Views/ViewTime.h"

namespace SidebarText {
Footer footer(const std::optional<RunStatus>& status, bool launching, const AppConfig& config,
              const Model::History& history, const QDateTime& now) {
    // A live or starting run hides every other state, even with no destination enabled.
    if (status || launching) return {toQString(tr("Backup in corso")), Theme::amber};
    if (!config.anyEnabled()) return {toQString(tr("Da configurare")), Theme::coral};
    if (const auto stale = Summaries::staleText(history, config, ViewTime::timePoint(now)))
        return {toQString(tr("Fermo da %@", stale->toStdString())), Theme::coral};
    if (!Summaries::lastSuccess(history)) return {toQString(tr("Nessun backup")), Theme::coral};
    return {toQString(tr("Backup aggiornato")), Theme::mint};
}

}  // namespace SidebarText
