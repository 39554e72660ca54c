#include "Views/Settings/SettingsText.h"

#include <algorithm>

#include "Core/Text.h"

namespace SettingsText {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

SettingsLabels labels() {
    return {
        .title = q(tr("Impostazioni")),
        .subtitle = q(tr("Preferenze di Quillmar")),
        .planTitle = q(tr("Piano di backup")),
        .alertsTitle = q(tr("Avvisi")),
        .keyTitle = q(tr("Chiave di cifratura")),
        .permissionsTitle = q(tr("Permessi")),
        // Plan and retention.
        .autoBackup = q(tr("Backup automatico")),
        .autoBackupSubtitle = q(tr("Anche con l'app chiusa")),
        .interval = q(tr("Un backup ogni")),
        .battery = q(tr("Solo con l'alimentatore collegato")),
        .batterySubtitle = q(tr("A batteria i backup automatici vengono rimandati")),
        .keepFor = q(tr("Tieni le versioni per")),
        .retentionEyebrow = q(tr("Cosa resta nel backup")),
        .lastOnlyWarning = q(tr("Solo l'ultimo backup. A ogni backup la copia precedente viene eliminata: un file rovinato o "
            "cancellato per errore non si può più recuperare.")),
        .inTotal = q(tr("In totale")),
        // Alerts.
        .alert = q(tr("Se un backup salta, avvisami")),
        .alertSubtitle = q(tr("Ad esempio quando il disco resta scollegato")),
        // Key panel.
        .keyHint = q(tr("Senza questa chiave i backup non si possono ripristinare. Tienine una copia fuori da "
            "questo Mac.")),
        .recoveryKit = q(tr("Kit di recupero")),
        .useExistingKey = q(tr("Usa una chiave esistente")),
        .restorePrevious = q(tr("Rimetti la chiave precedente")),
        .restorePreviousHelp = q(tr("Scambia la chiave in uso con quella sostituita per ultima")),
        // Import sheet.
        .importTitle = q(tr("Usa una chiave esistente")),
        .importText = q(tr("Per continuare i backup iniziati su un altro Mac. La chiave viene prima provata sulle "
            "destinazioni collegate; quella in uso resta nel Portachiavi e si può rimettere da qui.")),
        .importRestoreHint = q(tr("Per recuperare solo dei file da un altro Mac non serve: usa Ripristina, Da un altro Mac.")),
        .importPlaceholder = q(tr("Chiave di cifratura")),
        .cancel = q(tr("Annulla")),
        // Permissions.
        .fullDiskAccess = q(tr("Accesso completo al disco")),
        .openAccessSettings = q(tr("Apri Impostazioni di Sistema")),
        .verify = q(tr("Verifica")),
        .notYetActive = q(tr("Non ancora attivo. Dopo averlo attivato in Impostazioni di Sistema, l'app va riaperta.")),
        .relaunch = q(tr("Riapri Quillmar")),
    };
}

const std::vector<Option>& intervals() {
    static const std::vector<Option> list = {{1, q(tr("1 ora"))},   {2, q(tr("2 ore"))},   {4, q(tr("4 ore"))},
                                             {6, q(tr("6 ore"))},   {12, q(tr("12 ore"))}, {24, q(tr("24 ore"))}};
    return list;
}

const std::vector<Option>& alerts() {
    static const std::vector<Option> list = {{0, q(tr("Subito"))},
                                             {24, q(tr("Dopo 1 giorno"))},
                                             {72, q(tr("Dopo 3 giorni"))},
                                             {168, q(tr("Dopo 7 giorni"))},
                                             {-1, q(tr("Mai"))}};
    return list;
}

std::vector<Option> retentionStops() {
    std::vector<Option> stops;
    for (const RetentionOption& o : AppConfig::retentionOptions()) stops.push_back({o.days, q(o.shortLabel)});
    return stops;
}

double intervalOpacity(bool autoBackup) { return autoBackup ? 1.0 : 0.4; }

std::vector<Rule> rules(int64_t intervalHours, int64_t keepDays) {
    std::vector<Rule> out;
    if (keepDays < 0) return out;
    const int64_t h = std::max<int64_t>(intervalHours, 1);
    if (h < 24)
        out.push_back({q(tr("Ultime 24 ore")),
                       h == 1 ? q(tr("una versione all'ora")) : q(tr("una versione ogni %lld ore", h))});
    const QString daily = q(tr("una al giorno"));
    if (keepDays >= 1 && keepDays <= 7) {
        out.push_back({q(tr("Ultima settimana")), daily});
    } else if (keepDays >= 8 && keepDays <= 30) {
        out.push_back({q(tr("Ultimo mese")), daily});
    } else {
        out.push_back({q(tr("Ultimo mese")), daily});
        out.push_back({keepDays == 0 ? q(tr("Oltre un mese, senza scadenza"))
                                     : q(tr("Fino a %@", AppConfig::retentionLabel(keepDays))),
                       q(tr("una a settimana"))});
    }
    return out;
}

std::optional<QString> total(int64_t intervalHours, int64_t keepDays) {
    if (keepDays < 0) return std::nullopt;
    const int64_t h = std::max<int64_t>(intervalHours, 1);
    const int64_t hourly = h >= 24 ? 0 : 24 / h;
    const int64_t daily = keepDays == 0 ? 30 : std::min<int64_t>(keepDays, 30);
    const int64_t base = hourly + daily;
    if (keepDays == 0) return q(tr("circa %lld versioni, più una a settimana", base));
    return q(tr("circa %lld versioni", base + std::max<int64_t>(keepDays - 30, 0) / 7));
}

RetentionBox retentionBox(const AppConfig& config) {
    RetentionBox box;
    box.lastOnly = config.keepDays < 0;
    box.rules = rules(config.intervalHours, config.keepDays);
    box.total = total(config.intervalHours, config.keepDays).value_or(QString());
    if (!config.autoBackup)
        box.manualNote = q(tr("Con il backup automatico spento, le regole valgono per i backup che esegui a mano."));
    return box;
}

QString alertFootnote(int64_t alertAfterHours) {
    if (alertAfterHours < 0) return q(tr("Nessuna notifica, nemmeno in caso di errore."));
    return q(tr("Gli errori, come un accesso rifiutato o il disco pieno, vengono segnalati subito in ogni caso. Al "
            "massimo una notifica al giorno."));
}

QString keyText(const QString& key, bool shown) { return shown ? key : QString(24, QChar(0x2022)); }

QString showLabel(bool shown) { return shown ? q(tr("Nascondi")) : q(tr("Mostra")); }

QString copyLabel(bool copied) { return copied ? q(tr("Copiata per un minuto")) : q(tr("Copia")); }

bool canReplace(const QString& typed, bool checking) {
    return !checking && !Text::trimBlanks(typed.toStdString()).empty();
}

QString replaceLabel(bool checking) { return checking ? q(tr("Verifica in corso...")) : q(tr("Sostituisci chiave")); }

QString submittedKey(const QString& typed) { return typed.trimmed(); }

std::optional<QString> keyProblem(const QString& submitted) {
    if (!Text::hasControl(submitted.toStdString())) return std::nullopt;
    return q(tr("La chiave contiene un a capo o un carattere di controllo: incollala su una sola riga e riprova."));
}

QString accessSubtitle(bool granted) {
    return granted ? q(tr("Concesso")) : q(tr("Non concesso: Mail, Safari e Messaggi non vengono salvati"));
}

bool relaunchShown(bool checked, bool granted) { return checked && !granted; }

}  // namespace SettingsText
