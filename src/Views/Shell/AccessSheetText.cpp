#include "Views/Shell/AccessSheetText.h"

#include "Core/Text.h"

namespace AccessSheetText {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

AccessSheetLabels labels() {
    return {
        .title = q(tr("Serve l'accesso completo al disco")),
        .subtitle = q(tr("Si concede una volta sola")),
        .close = q(tr("Chiudi")),
        .explanation =
            q(tr("Senza questo permesso macOS chiede conferma per ogni cartella e il backup salta Mail, Safari e Messaggi.")),
        .continueWithout = q(tr("Continua senza")),
        .openSettings = q(tr("Apri Impostazioni")),
    };
}

std::vector<Step> steps() {
    const char* texts[] = {"Apri Impostazioni di Sistema.", "Attiva Quillmar nell'elenco.",
                           "Quando macOS lo chiede, scegli Esci e riapri."};
    std::vector<Step> out;
    int number = 1;
    for (const char* text : texts) {
        out.push_back({number, q(tr("%lld", number)), q(tr(text))});
        ++number;
    }
    return out;
}

}  // namespace AccessSheetText
