/*
 * Turns settings and page state into the texts and small decisions the settings page displays.
 * retentionBox is the main path: it feeds the interval and retention days to rules and total,
 * which must agree on how they read those numbers, and adds a note when automatic backups are off.
 * For the import sheet, submittedKey trims what was typed and keyProblem then examines the trimmed
 * result. Nothing here changes a setting; the only state kept is the two option lists, built on
 * first use.
 */
#include "Views/Settings/SettingsText.h"

#include <algorithm>

#include "App/ToQString.h"
#include "Core/Text.h"

namespace SettingsText {

SettingsLabels labels() {
    // Designated initializers have to follow the order in which SettingsLabels declares its
    // fields. A field left out still compiles and shows as an empty text, so a new label needs an
    // entry here as well. The texts are translated anew at each call.
    return {
        .title = toQString(tr("Impostazioni")),
        .subtitle = toQString(tr("Preferenze di Quillmar")),
        .planTitle = toQString(tr("Piano di backup")),
        .alertsTitle = toQString(tr("Avvisi")),
        .keyTitle = toQString(tr("Chiave di cifratura")),
        .permissionsTitle = toQString(tr("Permessi")),
        // Plan and retention.
        .autoBackup = toQString(tr("Backup automatico")),
        .autoBackupSubtitle = toQString(tr("Anche con l'app chiusa")),
        .interval = toQString(tr("Un backup ogni")),
        .battery = toQString(tr("Solo con l'alimentatore collegato")),
        .batterySubtitle = toQString(tr("A batteria i backup automatici vengono rimandati")),
        .keepFor = toQString(tr("Tieni le versioni per")),
        .retentionEyebrow = toQString(tr("Cosa resta nel backup")),
        .lastOnlyWarning =
            toQString(tr("Solo l'ultimo backup. A ogni backup la copia precedente viene eliminata: un file rovinato o "
                         "cancellato per errore non si può più recuperare.")),
        .inTotal = toQString(tr("In totale")),
        // Alerts.
        .alert = toQString(tr("Se un backup salta, avvisami")),
        .alertSubtitle = toQString(tr("Ad esempio quando il disco resta scollegato")),
        // Key panel.
        .keyHint = toQString(tr("Senza questa chiave i backup non si possono ripristinare. Tienine una copia fuori da "
                                "questo Mac.")),
        .recoveryKit = toQString(tr("Kit di recupero")),
        .useExistingKey = toQString(tr("Usa una chiave esistente")),
        .restorePrevious = toQString(tr("Rimetti la chiave precedente")),
        .restorePreviousHelp = toQString(tr("Scambia la chiave in uso con quella sostituita per ultima")),
        // Import sheet.
        .importTitle = toQString(tr("Usa una chiave esistente")),
        .importText =
            toQString(tr("Per continuare i backup iniziati su un altro Mac. La chiave viene prima provata sulle "
                         "destinazioni collegate; quella in uso resta nel Portachiavi e si può rimettere da qui.")),
        .importRestoreHint =
            toQString(tr("Per recuperare solo dei file da un altro Mac non serve: usa Ripristina, Da un altro Mac.")),
        .importPlaceholder = toQString(tr("Chiave di cifratura")),
        .cancel = toQString(tr("Annulla")),
        // Permissions.
        .fullDiskAccess = toQString(tr("Accesso completo al disco")),
        .openAccessSettings = toQString(tr("Apri Impostazioni di Sistema")),
        .verify = toQString(tr("Verifica")),
        .notYetActive =
            toQString(tr("Non ancora attivo. Dopo averlo attivato in Impostazioni di Sistema, l'app va riaperta.")),
        .relaunch = toQString(tr("Riapri Quillmar")),
    };
}

const std::vector<Option>& intervals() {
    // Built and translated once, on the first call, so the returned reference stays valid but the
    // labels keep the language of that moment.
    static const std::vector<Option> list = {{1, toQString(tr("1 ora"))},   {2, toQString(tr("2 ore"))},
                                             {4, toQString(tr("4 ore"))},   {6, toQString(tr("6 ore"))},
                                             {12, toQString(tr("12 ore"))}, {24, toQString(tr("24 ore"))}};
    return list;
}

const std::vector<Option>& alerts() {
    // The value is the delay in hours, so 72 is 3 days. The negative entry is the one
    // alertFootnote tests for with `< 0`.
    static const std::vector<Option> list = {{0, toQString(tr("Subito"))},
                                             {24, toQString(tr("Dopo 1 giorno"))},
                                             {72, toQString(tr("Dopo 3 giorni"))},
                                             {168, toQString(tr("Dopo 7 giorni"))},
                                             {-1, toQString(tr("Mai"))}};
    return list;
}

// Returned by value because the list is put together from AppConfig at each call, unlike the two
// fixed lists above.
std::vector<Option> retentionStops() {
    std::vector<Option> stops;
    for (const RetentionOption& o : AppConfig::retentionOptions()) stops.push_back({o.days, toQString(o.shortLabel)});
    return stops;
}

double intervalOpacity(bool autoBackup) { return autoBackup ? 1.0 : 0.4; }

// Lists the periods from the newest to the oldest. An interval of 6 hours kept 90 days gives three
// rows: one version every 6 hours for the last day, one a day for the last month, and one a week
// up to the 90-day label.
std::vector<Rule> rules(int64_t intervalHours, int64_t keepDays) {
    std::vector<Rule> out;
    if (keepDays < 0) return out;
    const int64_t h = std::max<int64_t>(intervalHours, 1);
    // At 24 hours or more there is at most one backup a day, which the daily row already
    // describes.
    if (h < 24)
        out.push_back({toQString(tr("Ultime 24 ore")), h == 1 ? toQString(tr("una versione all'ora"))
                                                              : toQString(tr("una versione ogni %lld ore", h))});
    const QString daily = toQString(tr("una al giorno"));
    if (keepDays >= 1 && keepDays <= 7) {
        out.push_back({toQString(tr("Ultima settimana")), daily});
    } else if (keepDays >= 8 && keepDays <= 30) {
        // From 8 to 30 days the daily row is the last one: weekly thinning starts only beyond a
        // month.
        out.push_back({toQString(tr("Ultimo mese")), daily});
    } else {
        // Reached by 0, which fails both range tests, and by anything above 30. Negative values
        // have already returned, so 0 is the only case without an end date.
        out.push_back({toQString(tr("Ultimo mese")), daily});
        out.push_back({keepDays == 0 ? toQString(tr("Oltre un mese, senza scadenza"))
                                     : toQString(tr("Fino a %@", AppConfig::retentionLabel(keepDays))),
                       toQString(tr("una a settimana"))});
    }
    return out;
}

// Adds up the same tiers that rules describes. With 6 hours and 90 days: 24 / 6 = 4 for the last
// day, 30 daily, and (90 - 30) / 7 = 8 weekly, so about 42. With 6 hours and 7 days it is 4 + 7 =
// 11.
std::optional<QString> total(int64_t intervalHours, int64_t keepDays) {
    if (keepDays < 0) return std::nullopt;
    // The floor of 1 also keeps the division below from dividing by zero.
    const int64_t h = std::max<int64_t>(intervalHours, 1);
    // Whole division rounds down: an interval of 5 hours counts 4 versions. From 24 hours up the
    // count is 0, matching the row that rules leaves out.
    const int64_t hourly = h >= 24 ? 0 : 24 / h;
    const int64_t daily = keepDays == 0 ? 30 : std::min<int64_t>(keepDays, 30);
    const int64_t base = hourly + daily;
    // Without an expiry the weekly versions keep growing, so only the fixed part is a number:
    // hourly intervals give 24 + 30 = 54.
    if (keepDays == 0) return toQString(tr("circa %lld versioni, più una a settimana", base));
    // The max keeps the weekly part at 0 for 30 days or fewer; whole weeks only are counted, so 36
    // days still adds none.
    return toQString(tr("circa %lld versioni", base + std::max<int64_t>(keepDays - 30, 0) / 7));
}

RetentionBox retentionBox(const AppConfig& config) {
    RetentionBox box;
    box.lastOnly = config.keepDays < 0;
    box.rules = rules(config.intervalHours, config.keepDays);
    // total gives nothing exactly when lastOnly is set, and the box carries that as an empty
    // string.
    box.total = total(config.intervalHours, config.keepDays).value_or(QString());
    if (!config.autoBackup)
        box.manualNote =
            toQString(tr("Con il backup automatico spento, le regole valgono per i backup che esegui a mano."));
    return box;
}

QString alertFootnote(int64_t alertAfterHours) {
    if (alertAfterHours < 0) return toQString(tr("Nessuna notifica, nemmeno in caso di errore."));
    return toQString(
        tr("Gli errori, come un accesso rifiutato o il disco pieno, vengono segnalati subito in ogni caso. Al "
           "massimo una notifica al giorno."));
}

// The mask is built without looking at the key, so it tells neither its length nor whether there
// is one.
QString keyText(const QString& key, bool shown) { return shown ? key : QString(24, QChar(0x2022)); }

QString showLabel(bool shown) { return shown ? toQString(tr("Nascondi")) : toQString(tr("Mostra")); }

QString copyLabel(bool copied) { return copied ? toQString(tr("Copiata per un minuto")) : toQString(tr("Copia")); }

bool canReplace(const QString& typed, bool checking) {
    return !checking && !Text::trimBlanks(typed.toStdString()).empty();
}

QString replaceLabel(bool checking) {
    return checking ? toQString(tr("Verifica in corso...")) : toQString(tr("Sostituisci chiave"));
}

// QString::trimmed also removes line ends, so a key pasted with a trailing newline passes; a break
// in the middle stays and is left for keyProblem to catch.
QString submittedKey(const QString& typed) { return typed.trimmed(); }

// Expects the result of submittedKey, not the raw field: on raw text a harmless trailing line end
// would be reported too.
std::optional<QString> keyProblem(const QString& submitted) {
    if (!Text::hasControl(submitted.toStdString())) return std::nullopt;
    return toQString(
        tr("La chiave contiene un a capo o un carattere di controllo: incollala su una sola riga e riprova."));
}

QString accessSubtitle(bool granted) {
    return granted ? toQString(tr("Concesso"))
                   : toQString(tr("Non concesso: Mail, Safari e Messaggi non vengono salvati"));
}

// Missing access alone does not bring up the row; the user must have asked for a check first.
bool relaunchShown(bool checked, bool granted) { return checked && !granted; }

}  // namespace SettingsText
