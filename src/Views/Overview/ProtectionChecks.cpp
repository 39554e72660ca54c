/*
 * Judges how well the files are protected and pairs each shortcoming with the step that leads to
 * its remedy. `checks` runs one helper per subject and gathers the results in a fixed order;
 * `header` then only counts those that are not ok. The helpers work from the configuration, the
 * history and flags handed in, so the same arguments give the same verdicts. Only the integrity
 * check can be absent.
 */
#include "Views/Overview/ProtectionChecks.h"

#include <QStringList>

#include <algorithm>

#include "App/Summaries.h"
#include "App/ToQString.h"
#include "Core/Text.h"

namespace ProtectionChecks {
namespace {

// Rests on the configuration's flag alone; the key itself is not looked at here.
Check key(const AppConfig& config) {
    if (!config.keySaved)
        return {"key", false, toQString(tr("Kit di recupero da salvare")),
                toQString(tr("Senza la chiave i backup sono persi")), Fix::openRecoveryKit};
    return {"key", true, toQString(tr("Chiave al sicuro")), toQString(tr("Kit di recupero salvato"))};
}

// Short names, so that several places fit in one detail line.
QString placeName(DestinationID d) {
    return d == DestinationID::local ? toQString(tr("Disco")) : QString(d == DestinationID::drive ? "Drive" : "Server");
}

QString placeNames(const std::vector<DestinationID>& places) {
    QStringList names;
    for (DestinationID d : places) names << placeName(d);
    return names.join(QStringLiteral(", "));
}

// A destination whose last backup failed holds no copy of the files as they are now; a cancelled or
// skipped run left its earlier copy in place, which still counts.
Check copies(const AppConfig& config, bool localOnSystemDisk, const Model::History& history) {
    std::vector<DestinationID> on, failed;
    // Keeps the order of Destinations::all, which is also the order in which the names are later
    // listed.
    std::ranges::copy_if(Destinations::all, std::back_inserter(on), [&](DestinationID d) { return config.enabled(d); });
    if (on.empty())
        return {"copies", false, toQString(tr("Nessuna destinazione")),
                toQString(tr("I file stanno solo su questo Mac")), Fix::showDestinations};
    // Comes before the count and the history, so a second destination does not make up for it: a
    // local backup on the system disk plus Drive still fails here.
    if (config.localEnabled && localOnSystemDisk)
        return {"copies", false, toQString(tr("Backup sul disco del Mac")),
                toQString(tr("Un guasto li porta via insieme ai file")), Fix::showDestinations};
    std::vector<DestinationID> holding;
    for (DestinationID d : on) {
        // The conditional picks the list to append to, so each enabled destination lands in
        // exactly one of the two.
        const auto last = Summaries::lastRecord(history, d);
        (last && last->outcome == Outcome::failed ? failed : holding).push_back(d);
    }
    // One failure is enough to fail the check, however many copies remain. With three destinations
    // on and Drive failed, `holding` has two entries: the title reads "Copie in 2 luoghi", the
    // detail names Drive, and the row leads to the activity page.
    if (!failed.empty()) {
        const QString title = holding.size() >= 2   ? toQString(tr("Copie in %lld luoghi", holding.size()))
                              : holding.size() == 1 ? toQString(tr("Una sola copia"))
                                                    : toQString(tr("Nessuna copia aggiornata"));
        return {"copies", false, title,
                toQString(tr("Ultimo backup non riuscito: %@", placeNames(failed).toStdString())), Fix::showActivity};
    }
    // Passing takes at least two enabled destinations, none of them with a failed last backup.
    if (on.size() >= 2) return {"copies", true, toQString(tr("Copie in %lld luoghi", on.size())), placeNames(on)};
    // Exactly one destination is left at this point, so `front` is valid. A lone disk and a lone
    // remote copy both fail, but each gets its own advice.
    if (on.front() == DestinationID::local)
        return {"copies", false, toQString(tr("Una sola copia")),
                toQString(tr("Un furto porta via Mac e disco insieme")), Fix::showDestinations};
    return {"copies", false, toQString(tr("Una sola copia")), toQString(tr("Aggiungi un disco per ripristini rapidi")),
            Fix::showDestinations};
}

Check versions(const AppConfig& config) {
    // The sign of `keepDays` carries the meaning: negative keeps only the last backup, 0 keeps
    // versions without expiry, and a positive value is worded by retentionLabel.
    if (config.keepDays < 0)
        return {"versions", false, toQString(tr("Solo l'ultimo backup")),
                toQString(tr("Un file rovinato non si recupera più")), Fix::showSettings};
    if (config.keepDays == 0)
        return {"versions", true, toQString(tr("Versioni precedenti")), toQString(tr("Conservate senza scadenza"))};
    return {"versions", true, toQString(tr("Versioni precedenti")),
            toQString(tr("Conservate per %@", config.retentionLabel()))};
}

Check access(bool fullDiskAccess) {
    if (fullDiskAccess)
        return {"access", true, toQString(tr("Accesso completo al disco")),
                toQString(tr("Salvati anche Mail, Safari e Messaggi"))};
    return {"access", false, toQString(tr("Accesso al disco limitato")),
            toQString(tr("Mail, Safari e Messaggi restano fuori")), Fix::openFullDiskAccessSettings};
}

// Each enabled destination stands by its own newest check: a passed check of one never hides a
// failed check of another. A destination switched off no longer counts.
std::optional<Check> integrity(const AppConfig& config, const Model::History& history, const QDateTime& now,
                               const QTimeZone& zone) {
    // Pointers into `history`, valid because the list is not changed during the call.
    std::vector<const RunRecord*> newest;
    for (DestinationID d : Destinations::all) {
        if (!config.enabled(d)) continue;
        // A record with `kind` set is taken as a check, others are passed over. Taking the first
        // match as the newest relies on the history being ordered newest first.
        const auto it = std::ranges::find_if(history, [d](const RunRecord& r) { return r.kind && r.destination == d; });
        if (it != history.end()) newest.push_back(&*it);
    }
    // With no check on record there is nothing to claim either way, so the row is left out. Past
    // this line `newest` has an element, which the dereference of min_element below needs.
    if (newest.empty()) return std::nullopt;
    // Any outcome other than ok fails the row. If several destinations failed, the first in the
    // order of Destinations::all is the one named.
    for (const RunRecord* r : newest)
        if (r->outcome != Outcome::ok)
            return Check{"integrity", false, toQString(tr("Verifica non riuscita")),
                         toQString(Destinations::title(r->destination) + ": " + Text::visibleControls(r->message)),
                         Fix::showActivity};
    // Every destination has passed since the oldest of their checks.
    const RunRecord* oldest = *std::ranges::min_element(newest, {}, [](const RunRecord* r) { return r->date; });
    // With checks two and ten days old the row speaks of the one ten days ago, the only date that
    // holds for both.
    return Check{"integrity", true, toQString(tr("Backup integro")),
                 toQString(tr("Verificato %@", Fmt::relative(Fmt::qDate(oldest->date), now, zone).toStdString()))};
}

}  // namespace

std::vector<Check> checks(const AppConfig& config, bool localOnSystemDisk, bool fullDiskAccess,
                          const Model::History& history, const QDateTime& now, const QTimeZone& zone) {
    std::vector<Check> all = {key(config), copies(config, localOnSystemDisk, history), versions(config),
                              access(fullDiskAccess)};
    if (auto check = integrity(config, history, now, zone)) all.push_back(std::move(*check));
    return all;
}

// Two failing checks out of five give "2 da sistemare" in amber. An empty list counts as nothing
// open and gets the mint text.
Header header(const std::vector<Check>& checks) {
    const int open = static_cast<int>(std::ranges::count_if(checks, [](const Check& c) { return !c.ok; }));
    if (open > 0) return {open, toQString(tr("%lld da sistemare", open)), Theme::amber};
    return {0, toQString(tr("Tutto a posto")), Theme::mint};
}

}  // namespace ProtectionChecks
