/*
 * Chooses the overview's wording and tile figures from the run status, configuration, history and
 * repositories. The headline, the detail line and the action all test for a live run first, so
 * during a run they agree with one another; after that the first matching condition wins, which
 * makes the order of the tests part of the rules. The clock, time zone, locale and home folder
 * come in as arguments, and nothing is kept between calls.
 */
#include "Views/Overview/OverviewText.h"

#include <QStringList>

#include "App/RecoveryKit.h"
#include "App/Summaries.h"
#include "App/ToQString.h"
#include "Core/Text.h"
#include "Views/ViewSymbols.h"
#include "Views/ViewTime.h"

namespace OverviewText {
QString title(const std::optional<RunStatus>& status, const AppConfig& config, const Model::History& history,
              const QDateTime& now) {
    if (status) return toQString(tr("Backup su %@", Destinations::title(status->destination)));
    if (!config.anyEnabled()) return toQString(tr("Nessuna destinazione configurata"));
    // Staleness is tried before the missing success, so "Nessun backup eseguito" appears only when
    // staleText has nothing to report.
    if (const auto stale = Summaries::staleText(history, config, ViewTime::timePoint(now)))
        return toQString(tr("Nessun backup da %@", stale->toStdString()));
    if (!Summaries::lastSuccess(history)) return toQString(tr("Nessun backup eseguito"));
    return toQString(tr("Backup aggiornato"));
}

QString detail(const std::optional<RunStatus>& status, const AppConfig& config, const QLocale& locale) {
    if (status) {
        // Until the run has counted its files, its phase is all there is to say.
        if (status->totalFiles < 1) return shownQString(status->phase);
        QStringList parts;
        // The cast to qint64 settles which QLocale::toString overload formats the count.
        parts << toQString(tr("%@ di %@ file", locale.toString(qint64(status->filesDone)).toStdString(),
                              locale.toString(qint64(status->totalFiles)).toStdString()));
        parts << toQString(tr("%@ di %@", Fmt::bytes(status->bytesDone, locale).toStdString(),
                              Fmt::bytes(status->totalBytes, locale).toStdString()));
        // With no estimate, or one below a second, the line ends after the sizes.
        if (status->secondsRemaining && *status->secondsRemaining >= 1)
            parts << toQString(tr("circa %@", Fmt::duration(double(*status->secondsRemaining)).toStdString()));
        return parts.join(QStringLiteral(" \u00B7 "));
    }
    if (!config.anyEnabled()) return toQString(tr("Collega un disco esterno, Google Drive o un server privato."));
    // From here the first obstacle is named: no destination, then an unsaved key, then the
    // automatic backup switched off. The interval is mentioned only once none of them applies.
    if (!config.keySaved) return toQString(tr("I backup automatici partono dopo aver salvato il kit di recupero."));
    if (!config.autoBackup) return toQString(tr("Backup automatico disattivato."));
    if (config.intervalHours == 1) return toQString(tr("Prossimo backup automatico entro un'ora."));
    return toQString(tr("Prossimo backup automatico entro %lld ore.", config.intervalHours));
}

QString currentFileLine(const std::optional<RunStatus>& status, const std::string& home) {
    // No run, a run between files and an empty name all give the same single space.
    if (!status || !status->currentFile || status->currentFile->empty()) return QStringLiteral(" ");
    return shownQString(RecoveryKit::abbreviatingHome(*status->currentFile, home));
}

Action action(const std::optional<RunStatus>& status, bool launching, const AppConfig& config) {
    // Tested before the configuration, so a run can still be stopped after its destination was
    // switched off.
    if (status) return {toQString(tr("Interrompi")), PillKind::Kind::Outline, true, Verb::cancel};
    if (!config.anyEnabled())
        return {toQString(tr("Scegli una destinazione")), PillKind::Kind::Primary, true, Verb::chooseDestination};
    // The start was asked for but no status exists yet; the disabled button keeps a second press
    // from asking again.
    if (launching) return {toQString(tr("Avvio in corso...")), PillKind::Kind::Primary, false, Verb::start};
    return {toQString(tr("Esegui backup ora")), PillKind::Kind::Primary, true, Verb::start};
}

Tile tile(DestinationID dest, const Model::History& history, const Model::Repos& repos, const AppConfig& config,
          const QDateTime& now, const QTimeZone& zone) {
    Tile t;
    t.dest = dest;
    t.symbol = ViewSymbols::destination(dest);
    t.title = toQString(Destinations::title(dest));
    t.stateText = Summaries::stateText(dest, history, repos, config, now, zone);
    t.stateColor = Summaries::stateColor(dest, history, repos, config);
    const auto entry = repos.find(dest);
    // A destination that is off, has no entry or whose entry carries an error leaves `versions`
    // and both strings empty. An entry without snapshots still counts, and reads "0 versioni".
    if (config.enabled(dest) && entry != repos.end() && !entry->second.error) {
        const auto n = static_cast<int64_t>(entry->second.snapshots.size());
        t.versions = n;
        t.versionCount = toQString(tr("%lld", n));
        t.versionLabel = toQString(n == 1 ? tr("versione") : tr("versioni"));
    }
    return t;
}

}  // namespace OverviewText
