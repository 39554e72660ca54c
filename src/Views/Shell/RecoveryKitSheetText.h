#pragma once
// The texts and rules of the recovery-kit sheet: the key it shows, what its buttons may do, the
// notice after a save and whether it confirms the kit or only closes.
#include <QString>

#include <optional>

#include "App/AppModelTypes.h"

namespace RecoveryKitSheetText {

struct Inputs {
    QString key;  // empty when the Keychain could not give it
    bool keySaved = false;
    bool keyCopied = false;
    std::optional<Model::Notice> notice;
    bool confirmed = false;           // the user ticked that the key is kept outside this computer
    std::optional<QString> keyError;  // why the Keychain could not give the key, when it said
};

// The closing button: confirming the kit, or only closing a kit already confirmed.
enum class Closing { confirm, close };

struct Sheet {
    QString key;
    // Save, print and copy: never for an empty key.
    bool actionsEnabled = false;
    QString copyTitle;
    bool noticeShown = false;
    bool noticeWarning = false;
    QString noticeSymbol;
    QString noticeText;
    bool confirmationShown = false;
    Closing closing = Closing::confirm;
    QString closingTitle;
    bool closingEnabled = false;
};
Sheet sheet(const Inputs& in);

QString title();
QString subtitle();
QString explanation();
QString closeHelp();
QString saveTitle();
QString printTitle();
QString confirmationText();

}  // namespace RecoveryKitSheetText
