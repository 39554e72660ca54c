/*
 * Builds the texts and colours of the history page from run records, keeping no state. For a whole
 * history, rows calls the title, detail and outcome functions on each record and adds the
 * formatted date and duration.
 */
#include "Views/Activity/ActivityText.h"

#include "App/RecoveryKit.h"
#include "App/ToQString.h"
#include "Core/Paths.h"
#include "Core/Text.h"

namespace ActivityText {

ActivityLabels labels() {
    return {
        .title = toQString(tr("Attività")),
        .subtitle = toQString(tr("Esito e durata di ogni backup")),
        .emptySymbol = QStringLiteral("list.bullet.rectangle"),
        .emptyTitle = toQString(tr("Nessun backup eseguito")),
        .emptyText = toQString(tr("L'elenco si riempie dopo il primo backup.")),
        .openLog = toQString(tr("Apri il file di log")),
    };
}

QString title(const RunRecord& record) {
    const std::string destination = Destinations::title(record.destination);
    // A record with a kind is a check, one without is a backup; detail draws the same line.
    return record.kind ? toQString(tr("Verifica · %@", destination)) : toQString(destination);
}

QString detail(const RunRecord& record, const QLocale& locale) {
    const bool finishedBackup = !record.kind && Outcomes::isSuccess(record.outcome);
    if (!finishedBackup) return toQString(record.message);
    // The placeholders are filled in order, so the arguments must follow the sentence. Numbers
    // take the locale's grouping: 12345 reads 12.345 in Italian.
    const QString counts =
        toQString(tr("%@ nuovi, %@ modificati, %@ aggiunti", locale.toString(qlonglong(record.filesNew)).toStdString(),
                     locale.toString(qlonglong(record.filesChanged)).toStdString(),
                     Fmt::bytes(record.dataAdded, locale).toStdString()));
    if (record.outcome == Outcome::ok) return counts;
    return toQString(record.message) + QStringLiteral(" · ") + counts;
}

Theme::Rgba outcomeColor(Outcome outcome) {
    // With no default case, compilers can warn when a new outcome is not handled here.
    switch (outcome) {
        case Outcome::ok:
            return Theme::mint;
        case Outcome::warning:
            return Theme::amber;
        case Outcome::failed:
            return Theme::coral;
        case Outcome::skipped:
        case Outcome::cancelled:
            break;
    }
    // Skipped and cancelled runs share this neutral colour.
    return Theme::Rgba{1, 1, 1, 0.45};
}

QString outcomeWord(Outcome outcome) { return outcomeLabel(Outcomes::rawValue(outcome)); }

QList<Row> rows(const std::vector<RunRecord>& history, const QTimeZone& zone, const QLocale& locale) {
    QList<Row> out;
    out.reserve(history.size());
    for (const RunRecord& record : history) {
        // The values follow the order of Row's fields. Several are strings, so two swapped by
        // mistake would still compile.
        out.push_back({toQString(record.id), title(record), outcomeWord(record.outcome),
                       outcomeColor(record.outcome).color(), detail(record, locale),
                       Fmt::dateTime(Fmt::qDate(record.date), zone, locale), Fmt::duration(record.duration), false});
    }
    // An empty history has no last row to mark. With three records the flags are false, false,
    // true.
    if (!out.empty()) out.back().last = true;
    return out;
}

std::string logPath() { return Paths::supportFile("backup.log"); }

QString logNotOpened(const std::string& path) {
    return toQString(tr("Nessuna applicazione può aprire il log: si trova in %@.",
                        RecoveryKit::abbreviatingHome(path, Paths::home())));
}

}  // namespace ActivityText
