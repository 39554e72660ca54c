/*
 * Turns the kit's current state into everything the recovery sheet displays. `sheet` fills a fresh
 * value from its inputs on each call and keeps nothing between calls; the other functions return
 * fixed translated texts. Two separate choices shape the result: the key and the notice decide the
 * message, while `keySaved` decides the closing button.
 */
#include "Views/Shell/RecoveryKitSheetText.h"

#include "App/ToQString.h"
#include "Core/Text.h"
#include "Views/ViewSymbols.h"

namespace RecoveryKitSheetText {
Sheet sheet(const Inputs& in) {
    Sheet out;
    out.key = in.key;
    out.actionsEnabled = !in.key.isEmpty();
    out.copyTitle = in.keyCopied ? toQString(tr("Copiata per un minuto")) : toQString(tr("Copia la chiave"));
    if (in.key.isEmpty()) {
        // Without the key the sheet can do nothing: it says why, and that the key is read again when
        // Quillmar starts.
        out.noticeShown = true;
        out.noticeWarning = true;
        out.noticeSymbol = ViewSymbols::notice(true);
        out.noticeText =
            in.keyError ? toQString(tr("La chiave non si può mostrare: %@. Sblocca il Portachiavi e riapri Quillmar.",
                                       in.keyError->toStdString()))
                        : toQString(tr("La chiave non si può mostrare. Sblocca il Portachiavi e riapri Quillmar."));
    } else if (in.notice) {
        // Reached only with a key present: when the key is empty, its own warning takes the place
        // of any notice passed in.
        out.noticeShown = true;
        out.noticeWarning = in.notice->warning;
        out.noticeSymbol = ViewSymbols::notice(in.notice->warning);
        out.noticeText = in.notice->text;
    }
    // A kit already saved can be closed even when the key is empty, and `confirmed` plays no part
    // in that.
    if (in.keySaved) {
        out.closing = Closing::close;
        out.closingTitle = toQString(tr("Chiudi"));
        out.closingEnabled = true;
    } else {
        // With a key, `keySaved` false and `confirmed` false, the confirmation shows and
        // "Continua" stays disabled; once `confirmed` is true the next call enables it.
        out.confirmationShown = true;
        out.closing = Closing::confirm;
        out.closingTitle = toQString(tr("Continua"));
        // A key that could not be read is never confirmed as kept.
        out.closingEnabled = in.confirmed && !in.key.isEmpty();
    }
    return out;
}

QString title() { return toQString(tr("Kit di recupero")); }
QString subtitle() { return toQString(tr("Da conservare fuori da questo Mac")); }
QString explanation() {
    return toQString(
        tr("I backup sono cifrati con questa chiave. Se il Mac si rompe o viene rubato, senza la chiave non si "
           "recupera nulla."));
}
QString closeHelp() { return toQString(tr("Chiudi")); }
QString saveTitle() { return toQString(tr("Salva il kit")); }
QString printTitle() { return toQString(tr("Stampa")); }
QString confirmationText() { return toQString(tr("Ho messo la chiave in un posto sicuro, fuori da questo Mac")); }

}  // namespace RecoveryKitSheetText
