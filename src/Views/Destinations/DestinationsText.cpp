#include "Views/Destinations/DestinationsText.h"

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Text.h"

namespace DestinationsText {
namespace {

QString bytes(int64_t count, const QLocale& locale) { return Fmt::bytes(count, locale); }

}  // namespace

QString pageTitle() { return toQString(tr("Destinazioni")); }
QString pageSubtitle() { return toQString(tr("Dove vengono salvati i backup")); }
QString closingNote() {
    return toQString(tr(
        "I backup sono indipendenti e cifrati. Se una destinazione non è raggiungibile, le altre partono lo stesso."));
}

QString title(DestinationID dest) { return toQString(Destinations::title(dest)); }

Usage usage(int64_t used, int64_t total, const QLocale& locale) {
    // A total below 1 gives 0, which avoids a division by zero. The result isn't capped: 75 used
    // of 50 gives 1.5.
    const double fraction = total >= 1 ? double(used) / double(total) : 0;
    return {fraction,
            toQString(tr("%@ usati di %@", bytes(used, locale).toStdString(), bytes(total, locale).toStdString()))};
}

Metrics metrics(const std::optional<Model::RepoInfo>& repo, const QLocale& locale) {
    // A failed repository gives the same hidden result as a missing one, so its old figures don't
    // show.
    if (!repo || repo->error) return {};
    return {true, QString::number(repo->snapshots.size()),
            repo->size ? bytes(*repo->size, locale) : QStringLiteral("-")};
}

QString versionsLabel() { return toQString(tr("Versioni")); }
QString sizeLabel() { return toQString(tr("Occupato dai backup")); }

Line forecastLine(const std::optional<Model::Forecast>& forecast) {
    if (!forecast) return {};
    return {true, forecast->warning,
            forecast->warning ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("checkmark.circle"),
            forecast->text};
}

// ---------------------------------------------------------------------------------------------

std::optional<double> versionsFactor(int64_t keepDays) {
    // A negative count means no older versions are kept, so there is no factor and spaceNeeded()
    // leaves out the versions figure.
    if (keepDays < 0) return std::nullopt;
    if (keepDays >= 1 && keepDays <= 30) return 1.2;
    if (keepDays >= 31 && keepDays <= 365) return 1.5;
    // Reached by 0 and by 366 days or more: 30 days give 1.2, 31 give 1.5, 365 still 1.5.
    return 2.0;  // kept for ever, or longer than a year
}

QString spaceTitle() { return toQString(tr("Spazio necessario")); }

SpaceNeeded spaceNeeded(const SpaceInputs& in, const QLocale& locale) {
    SpaceNeeded out;
    out.first.label = toQString(tr("Primo backup"));
    if (in.measuring) {
        // While measuring, the running count replaces any earlier total, and the versions figure
        // below is left out.
        out.first.value = bytes(in.measuredSoFar, locale);
        out.first.note = toQString(tr("Misura in corso..."));
    } else {
        out.first.value =
            in.sourceTotal ? toQString(tr("fino a ")) + bytes(*in.sourceTotal, locale) : toQString(tr("Da misurare"));
        out.first.note = toQString(tr("Peso delle cartelle, tolte le esclusioni. È compresso: di solito occupa meno."));
        out.first.dimmed = !in.sourceTotal;
    }

    const auto factor = versionsFactor(in.keepDays);
    // The second figure needs a finished measurement, even when a projection exists.
    if (in.sourceTotal && !in.measuring && factor) {
        out.versionsShown = true;
        out.versions.label = toQString(tr("Con %@ di versioni", in.retentionLabel.toStdString()));
        // A projection from real growth wins over the rule of thumb. Without one, a total of 7
        // bytes kept for 90 days gives 7 * 1.5 = 10.5, shown as 10.
        if (in.projection) {
            out.versions.value = toQString(tr("circa ")) + bytes(*in.projection, locale);
            out.versions.note = toQString(tr("Stima dalla crescita misurata nei backup recenti."));
        } else {
            // Truncated toward zero, as a byte count.
            const auto estimate = static_cast<int64_t>(double(*in.sourceTotal) * *factor);
            out.versions.value = toQString(tr("circa ")) + bytes(estimate, locale);
            out.versions.note =
                toQString(tr("Regola pratica. Dopo qualche giorno di backup diventa una stima sui tuoi file."));
        }
    }

    // Measuring is tested first because an earlier total may still be present; measureTitle stays
    // empty in this case.
    if (in.measuring) {
        out.control = MeasureControl::progress;
    } else if (in.sourceTotal) {
        out.control = MeasureControl::measureAgain;
        out.measureTitle = toQString(tr("Misura di nuovo"));
    } else {
        out.control = MeasureControl::measure;
        out.measureTitle = toQString(tr("Misura le cartelle"));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

QString disconnectedText() { return toQString(tr("Disco non collegato")); }
QString systemDiskCaution() {
    return toQString(
        tr("Questa cartella è sullo stesso disco del Mac: se il disco si rompe perdi i file e il backup insieme. "
           "Meglio un disco esterno."));
}
QString freeLabel() { return toQString(tr("Spazio libero")); }

LocalPanel local(const LocalInputs& in, const QLocale& locale) {
    LocalPanel out;
    const bool chosen = !in.folder.empty();
    out.subtitle = chosen ? shownQString(in.folder) : toQString(tr("Nessun disco scelto"));
    out.canEnable = chosen;
    // Volume figures take precedence over the folder check. A chosen folder without them counts as
    // disconnected, and with neither the row stays at none.
    if (in.volume) {
        out.usageRow = LocalUsage::bar;
        out.usage = usage(in.volume->total - in.volume->free, in.volume->total, locale);
        // The volume gives free space, so the used part is derived: total 500 and free 200 give
        // 300 used, a fraction of 0.6.
        out.freeShown = true;
        out.free = bytes(in.volume->free, locale);
    } else if (chosen) {
        out.usageRow = LocalUsage::disconnected;
    }
    out.cautionShown = in.onSystemDisk;
    out.folderButton = chosen ? toQString(tr("Cambia")) : toQString(tr("Scegli disco o cartella"));
    out.folderButtonPrimary = !chosen;
    out.metrics = metrics(in.repo, locale);
    out.forecastShown = chosen;
    return out;
}

// ---------------------------------------------------------------------------------------------

DrivePanel drive(const DriveInputs& in, const QLocale& locale) {
    DrivePanel out;
    out.subtitle = in.connected ? toQString(tr("Account collegato")) : toQString(tr("Account non collegato"));
    out.canEnable = in.connected;
    // Connecting is tested before connected. If both are set, the waiting row shows and usage and
    // metrics stay hidden, though subtitle, canEnable and forecastShown still follow connected.
    if (in.connecting) {
        out.block = AccountBlock::waiting;
    } else if (in.connected) {
        out.block = AccountBlock::connected;
        // Without a quota the connected block shows without a meter, while the metrics are still
        // filled in.
        if (in.quota) {
            out.usageShown = true;
            out.usage = usage(in.quota->used, in.quota->total, locale);
        }
        out.metrics = metrics(in.repo, locale);
    } else {
        out.block = AccountBlock::signIn;
    }
    out.forecastShown = in.connected;
    out.error = shownQString(in.error);
    return out;
}

bool driveCanDisconnect(bool connected, bool connecting) { return connected && !connecting; }

}  // namespace DestinationsText
