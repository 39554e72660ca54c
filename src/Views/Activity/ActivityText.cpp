#include "Views/Activity/ActivityText.h"

#include "App/RecoveryKit.h"
#include "Core/Text.h"

namespace ActivityText {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ActivityLabels labels() {
    return {
        .title = q(tr("Attività")),
        .subtitle = q(tr("Esito e durata di ogni backup")),
        .emptySymbol = QStringLiteral("list.bullet.rectangle"),
        .emptyTitle = q(tr("Nessun backup eseguito")),
        .emptyText = q(tr("L'elenco si riempie dopo il primo backup.")),
        .openLog = q(tr("Apri il file di log")),
    };
}

QString title(const RunRecord& record) {
    const std::string destination = Destinations::title(record.destination);
    return record.kind ? q(tr("Verifica · %@", destination)) : q(destination);
}

QString detail(const RunRecord& record, const QLocale& locale) {
    const bool finishedBackup = !record.kind && Outcomes::isSuccess(record.outcome);
    if (!finishedBackup) return q(record.message);
    const QString counts = q(tr("%@ nuovi, %@ modificati, %@ aggiunti", locale.toString(qlonglong(record.filesNew)).toStdString(),
                                locale.toString(qlonglong(record.filesChanged)).toStdString(),
                                Fmt::bytes(record.dataAdded, locale).toStdString()));
    if (record.outcome == Outcome::ok) return counts;
    return q(record.message) + QStringLiteral(" · ") + counts;
}

Theme::Rgba outcomeColor(Outcome outcome) {
    switch (outcome) {
        case Outcome::ok: return Theme::mint;
        case Outcome::warning: return Theme::amber;
        case Outcome::failed: return Theme::coral;
        case Outcome::skipped:
        case Outcome::cancelled: break;
    }
    return Theme::Rgba{1, 1, 1, 0.45};
}

QString outcomeWord(Outcome outcome) { return outcomeLabel(Outcomes::rawValue(outcome)); }

std::vector<Row> rows(const std::vector<RunRecord>& history, const QTimeZone& zone, const QLocale& locale) {
    std::vector<Row> out;
    out.reserve(history.size());
    for (const RunRecord& record : history) {
        out.push_back({q(record.id), title(record), outcomeWord(record.outcome), outcomeColor(record.outcome),
                       detail(record, locale), Fmt::dateTime(Fmt::qDate(record.date), zone, locale),
                       Fmt::duration(record.duration), false});
    }
    if (!out.empty()) out.back().last = true;
    return out;
}

std::string logPath() { return Paths::supportFile("backup.log"); }

QString logNotOpened(const std::string& path) {
    return q(tr("Nessuna applicazione può aprire il log: si trova in %@.", RecoveryKit::abbreviatingHome(path, Paths::home())));
}

}  // namespace ActivityText
