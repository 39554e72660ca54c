/*
 * Turns the restore page's state into the words, symbols and flags it displays. Each function
 * works only from its arguments and returns a fresh value, so nothing is shared and most calls
 * need no order. The exception is unrevealed(), which reworks a Sheet that sheet() has already
 * built. Hosts, queries, names and paths set into a sentence pass through Text::visibleControls
 * first, while whole error and job texts go through shownQString.
 */
#include "Views/Restore/RestoreViewText.h"

#include <algorithm>

#include "App/RecoveryKit.h"
#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Paths.h"
#include "Core/Text.h"
#include "Views/ViewSymbols.h"

namespace RestoreViewText {
// Filters by the configuration first and falls back to the full list, so the picker has entries
// even with nothing enabled. With only the server enabled the result is one entry.
std::vector<DestinationOption> destinations(const AppConfig& config) {
    // The switch has no default, so a compiler can warn when a new DestinationID has no label
    // here.
    auto label = [](DestinationID dest) {
        switch (dest) {
            case DestinationID::local:
                return toQString(tr("Disco"));
            case DestinationID::drive:
                return QStringLiteral("Drive");
            case DestinationID::server:
                return QStringLiteral("Server");
        }
        return QString();
    };
    std::vector<DestinationOption> out;
    for (DestinationID dest : Destinations::all)
        if (config.enabled(dest)) out.push_back({dest, label(dest)});
    if (out.empty())
        for (DestinationID dest : Destinations::all) out.push_back({dest, label(dest)});
    return out;
}

// Keeps `current` whenever it can, so a configuration change that leaves it enabled does not move
// the user to another destination.
DestinationID openingDestination(const AppConfig& config, DestinationID current) {
    if (config.enabled(current)) return current;
    for (DestinationID dest : Destinations::all)
        if (config.enabled(dest)) return dest;
    return current;
}

// An open foreign backup wins even when `dest` has an entry of its own. The result is a copy, so
// it stays valid when the model's lists change.
std::vector<Snap> versions(const Model::OptionalForeign& foreign, const Model::Repos& repos, DestinationID dest) {
    if (foreign) return foreign->snapshots;
    const auto entry = repos.find(dest);
    return entry == repos.end() ? std::vector<Snap>{} : entry->second.snapshots;
}

// An id that is no longer listed gives nothing rather than the nearest version. Choosing a
// replacement is left to the caller.
std::optional<Snap> current(const std::vector<Snap>& versions, const std::optional<std::string>& snapshot) {
    if (!snapshot) return std::nullopt;
    const auto found = std::find_if(versions.begin(), versions.end(), [&](const Snap& s) { return s.id == *snapshot; });
    if (found == versions.end()) return std::nullopt;
    return *found;
}

// The order of the tests decides what is told: a disabled destination that also holds an error
// shows as inactive, not as unavailable.
Page page(bool foreignOpen, const AppConfig& config, DestinationID dest, const Model::Repos& repos, bool noVersions) {
    const auto entry = repos.find(dest);
    // Null when the destination has no entry yet, so each later use tests `info` first.
    const Model::RepoInfo* info = entry == repos.end() ? nullptr : &entry->second;
    if (!foreignOpen && !config.enabled(dest))
        return {PageState::inactive, ViewSymbols::destination(dest), toQString(tr("Destinazione non attiva")),
                toQString(tr("Si attiva dalla pagina Destinazioni."))};
    if (!foreignOpen && info && info->error)
        return {PageState::unavailable, QStringLiteral("exclamationmark.triangle"),
                toQString(tr("Versioni non disponibili")), shownQString(*info->error)};
    // This machine's loading flag counts here also while another machine's backup is open.
    if (noVersions)
        return {PageState::empty, QStringLiteral("clock.arrow.circlepath"),
                toQString(info && info->loading ? tr("Caricamento delle versioni...") : tr("Nessuna versione")),
                toQString(tr("Esegui un backup per crearne una."))};
    return {};
}

QString subtitle(const std::optional<QString>& foreignHost) {
    if (foreignHost)
        return toQString(tr("Stai sfogliando il backup di %@", Text::visibleControls(foreignHost->toStdString())));
    return toQString(tr("Scegli una versione e recupera file o cartelle"));
}

QString searchHeading(const QString& activeQuery) {
    return toQString(tr("Risultati per \"%@\" in questa versione", Text::visibleControls(activeQuery.toStdString())));
}

// Loading is tested first so that an earlier error does not show while a new request runs.
// `searching` only picks the sentence for an empty result.
BrowserOverlay overlay(bool loading, const std::optional<std::string>& error, bool noRows, bool searching) {
    if (loading) return {Overlay::spinner, {}};
    if (error) return {Overlay::error, shownQString(*error)};
    if (noRows)
        return {Overlay::empty, toQString(searching ? tr("Nessun elemento con questo nome in questa versione")
                                                    : tr("Cartella vuota o non presente in questa versione"))};
    return {};
}

// The buttons depend on the ticks and on whose backup is open, not on `current`, which only
// supplies the date.
ActionBar actionBar(int ticked, const std::optional<Snap>& current, bool foreignOpen, const QTimeZone& zone,
                    const QLocale& locale) {
    ActionBar bar;
    bar.count = toQString(tr("%lld", static_cast<long long>(ticked)));
    // Only 1 is singular: 0 gives "0 elementi selezionati".
    const bool one = ticked == 1;
    bar.first = toQString(one ? tr("elemento") : tr("elementi"));
    bar.second = toQString(one ? tr("selezionato") : tr("selezionati"));
    bar.highlighted = ticked > 0;
    if (current) {
        bar.versionShown = true;
        bar.versionDate = Fmt::dateTime(Fmt::qDate(current->date), zone, locale);
    }
    // Restoring in place is off for another machine's backup, whose paths describe that machine.
    // Restoring into a chosen folder stays possible.
    bar.inPlaceEnabled = ticked > 0 && !foreignOpen;
    bar.elsewhereEnabled = ticked > 0;
    return bar;
}

ReplaceQuestion replaceQuestion(const QStringList& names) {
    // Both cases end the same way: the chosen folder would hold two items of one name.
    return {toQString(tr("Sostituire gli elementi con lo stesso nome?")),
            toQString(tr("Con lo stesso nome nella cartella scelta: %@.",
                         Text::visibleControls(names.join(QStringLiteral(", ")).toStdString())) +
                      " " + tr("I file con lo stesso nome vengono sostituiti."))};
}

// `finished` switches the buttons: interrupt and close are never shown together, and reveal also
// needs a success with a path that is not empty.
Sheet sheet(const RestoreJob& job) {
    Sheet out;
    out.title = shownQString(job.title);
    // Keeps the bar in range whatever the job holds: 1.2 is shown as 1.0.
    out.percent = std::clamp(job.percent, 0.0, 1.0);
    out.messageIsError = job.error.has_value();
    out.message = shownQString(job.error ? *job.error : job.detail);
    out.interruptShown = !job.finished;
    out.revealShown = job.finished && !job.error && job.revealPath && !job.revealPath->isEmpty();
    out.closeShown = job.finished;
    return out;
}

// Works on its own copy and changes only the message and its error flag, so the title, bar and
// buttons stay as they were.
Sheet unrevealed(Sheet shown, const std::string& path) {
    shown.message = toQString(tr("Nessun gestore di file può mostrarlo: si trova in %@.",
                                 Text::visibleControls(RecoveryKit::abbreviatingHome(path, Paths::home()))));
    shown.messageIsError = true;
    return shown;
}

QString unopened() { return toQString(tr("Nessuna applicazione di questo computer può aprire questo file.")); }

}  // namespace RestoreViewText
