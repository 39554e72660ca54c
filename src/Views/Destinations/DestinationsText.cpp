#include "Views/Destinations/DestinationsText.h"

#include "App/Theme.h"
#include "Core/Text.h"

namespace DestinationsText {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString bytes(int64_t count, const QLocale& locale) { return Fmt::bytes(count, locale); }

}  // namespace

QString pageTitle() { return q(tr("Destinazioni")); }
QString pageSubtitle() { return q(tr("Dove vengono salvati i backup")); }
QString closingNote() {
    return q(tr("I backup sono indipendenti e cifrati. Se una destinazione non è raggiungibile, le altre partono lo stesso."));
}

QString title(DestinationID dest) { return q(Destinations::title(dest)); }

Usage usage(int64_t used, int64_t total, const QLocale& locale) {
    const double fraction = total >= 1 ? double(used) / double(total) : 0;
    return {fraction, q(tr("%@ usati di %@", bytes(used, locale).toStdString(), bytes(total, locale).toStdString()))};
}

Metrics metrics(const std::optional<Model::RepoInfo>& repo, const QLocale& locale) {
    if (!repo || repo->error) return {};
    return {true, QString::number(repo->snapshots.size()), repo->size ? bytes(*repo->size, locale) : QStringLiteral("-")};
}

QString versionsLabel() { return q(tr("Versioni")); }
QString sizeLabel() { return q(tr("Occupato dai backup")); }

Line forecastLine(const std::optional<Model::Forecast>& forecast) {
    if (!forecast) return {};
    return {true, forecast->warning,
            forecast->warning ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("checkmark.circle"),
            forecast->text};
}

// ---------------------------------------------------------------------------------------------

std::optional<double> versionsFactor(int64_t keepDays) {
    if (keepDays < 0) return std::nullopt;
    if (keepDays >= 1 && keepDays <= 30) return 1.2;
    if (keepDays >= 31 && keepDays <= 365) return 1.5;
    return 2.0;  // kept for ever, or longer than a year
}

QString spaceTitle() { return q(tr("Spazio necessario")); }

SpaceNeeded spaceNeeded(const SpaceInputs& in, const QLocale& locale) {
    SpaceNeeded out;
    out.first.label = q(tr("Primo backup"));
    if (in.measuring) {
        out.first.value = bytes(in.measuredSoFar, locale);
        out.first.note = q(tr("Misura in corso..."));
    } else {
        out.first.value = in.sourceTotal ? q(tr("fino a ")) + bytes(*in.sourceTotal, locale) : q(tr("Da misurare"));
        out.first.note = q(tr("Peso delle cartelle, tolte le esclusioni. È compresso: di solito occupa meno."));
        out.first.dimmed = !in.sourceTotal;
    }

    const auto factor = versionsFactor(in.keepDays);
    if (in.sourceTotal && !in.measuring && factor) {
        out.versionsShown = true;
        out.versions.label = q(tr("Con %@ di versioni", in.retentionLabel.toStdString()));
        if (in.projection) {
            out.versions.value = q(tr("circa ")) + bytes(*in.projection, locale);
            out.versions.note = q(tr("Stima dalla crescita misurata nei backup recenti."));
        } else {
            // Truncated toward zero, as a byte count.
            const auto estimate = static_cast<int64_t>(double(*in.sourceTotal) * *factor);
            out.versions.value = q(tr("circa ")) + bytes(estimate, locale);
            out.versions.note = q(tr("Regola pratica. Dopo qualche giorno di backup diventa una stima sui tuoi file."));
        }
    }

    if (in.measuring) {
        out.control = MeasureControl::progress;
    } else if (in.sourceTotal) {
        out.control = MeasureControl::measureAgain;
        out.measureTitle = q(tr("Misura di nuovo"));
    } else {
        out.control = MeasureControl::measure;
        out.measureTitle = q(tr("Misura le cartelle"));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

QString disconnectedText() { return q(tr("Disco non collegato")); }
QString systemDiskCaution() {
    return q(tr("Questa cartella è sullo stesso disco del Mac: se il disco si rompe perdi i file e il backup insieme. "
                "Meglio un disco esterno."));
}
QString freeLabel() { return q(tr("Spazio libero")); }

LocalPanel local(const LocalInputs& in, const QLocale& locale) {
    LocalPanel out;
    const bool chosen = !in.folder.empty();
    out.subtitle = chosen ? q(in.folder) : q(tr("Nessun disco scelto"));
    out.canEnable = chosen;
    if (in.volume) {
        out.usageRow = LocalUsage::bar;
        out.usage = usage(in.volume->total - in.volume->free, in.volume->total, locale);
        out.freeShown = true;
        out.free = bytes(in.volume->free, locale);
    } else if (chosen) {
        out.usageRow = LocalUsage::disconnected;
    }
    out.cautionShown = in.onSystemDisk;
    out.folderButton = chosen ? q(tr("Cambia")) : q(tr("Scegli disco o cartella"));
    out.folderButtonPrimary = !chosen;
    out.metrics = metrics(in.repo, locale);
    out.forecastShown = chosen;
    return out;
}

// ---------------------------------------------------------------------------------------------

DrivePanel drive(const DriveInputs& in, const QLocale& locale) {
    DrivePanel out;
    out.subtitle = in.connected ? q(tr("Account collegato")) : q(tr("Account non collegato"));
    out.canEnable = in.connected;
    if (in.connecting) {
        out.block = AccountBlock::waiting;
    } else if (in.connected) {
        out.block = AccountBlock::connected;
        if (in.quota) {
            out.usageShown = true;
            out.usage = usage(in.quota->used, in.quota->total, locale);
        }
        out.metrics = metrics(in.repo, locale);
    } else {
        out.block = AccountBlock::signIn;
    }
    out.forecastShown = in.connected;
    out.error = in.error;
    return out;
}

bool driveCanDisconnect(bool connected, bool connecting) { return connected && !connecting; }

}  // namespace DestinationsText
