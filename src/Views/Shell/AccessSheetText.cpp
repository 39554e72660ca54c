/*
 * Builds the access sheet's wording by passing Italian source strings through tr on each call. The
 * two functions share no state and cache nothing here.
 */
#include "Views/Shell/AccessSheetText.h"

#include "App/ToQString.h"
#include "Core/Text.h"

namespace AccessSheetText {

AccessSheetLabels labels() {
    return {
        .title = toQString(tr("Serve l'accesso completo al disco")),
        .subtitle = toQString(tr("Si concede una volta sola")),
        .close = toQString(tr("Chiudi")),
        .explanation = toQString(tr("Senza questo permesso macOS chiede conferma per ogni cartella e il backup salta "
                                    "Mail, Safari e Messaggi.")),
        .continueWithout = toQString(tr("Continua senza")),
        .openSettings = toQString(tr("Apri Impostazioni")),
    };
}

std::vector<Step> steps() {
    const char* texts[] = {"Apri Impostazioni di Sistema.", "Attiva Quillmar nell'elenco.",
                           "Quando macOS lo chiede, scegli Esci e riapri."};
    std::vector<Step> out;
    // Numbering starts at 1 and follows the array's order, so the first instruction gets number 1,
    // and one inserted in the middle renumbers those after it.
    int number = 1;
    for (const char* text : texts) {
        out.push_back({number, toQString(tr("%lld", number)), toQString(tr(text))});
        ++number;
    }
    return out;
}

}  // namespace AccessSheetText
