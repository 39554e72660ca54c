/*
 * Combines the model's key state with the local tick into one cached sheet, which the getters and
 * most actions consult. A change to the tick is followed by refresh, so that the sheet keeps up
 * with it.
 */
#include "Views/Shell/RecoveryKitPresenter.h"

RecoveryKitPresenter::RecoveryKitPresenter(QObject* parent)
    : ViewPresenter({&AppModel::passwordChanged, &AppModel::keyErrorChanged, &AppModel::configChanged,
                     &AppModel::keyCopiedChanged, &AppModel::kitNoticeChanged},
                    parent) {
    connect(this, &ViewPresenter::modelChanged, this, &RecoveryKitPresenter::attach);
}

void RecoveryKitPresenter::attach() {
    confirmed_ = false;
    // This signal is connected apart from the constructor's list because it must also reset the
    // tick, not just recompute the sheet.
    if (AppModel* m = model())
        connect(m, &AppModel::showingRecoveryKitChanged, this, &RecoveryKitPresenter::presentationChanged);
}

void RecoveryKitPresenter::setConfirmed(bool value) {
    if (confirmed_ == value) return;
    confirmed_ = value;
    refresh();
}

void RecoveryKitPresenter::recompute() {
    // Without a model the inputs keep their defaults apart from the tick, so no key from an
    // earlier model lingers.
    RecoveryKitSheetText::Inputs in;
    in.confirmed = confirmed_;
    if (const AppModel* m = model()) {
        in.key = m->password();
        in.keyError = m->keyError();
        in.keySaved = m->config().keySaved;
        in.keyCopied = m->keyCopied();
        in.notice = m->kitNotice();
    }
    sheet_ = RecoveryKitSheetText::sheet(in);
}

void RecoveryKitPresenter::presentationChanged() {
    // Every presentation starts unticked, and a notice from an earlier save never shows again.
    confirmed_ = false;
    AppModel* m = model();
    // The notice is dropped only when the sheet is going; while it is shown, the notice stays.
    if (!m->showingRecoveryKit() && m->kitNotice()) m->setKitNotice(std::nullopt);
    refresh();
}

void RecoveryKitPresenter::save() {
    if (model() && sheet_.actionsEnabled) model()->saveRecoveryKit();
}

void RecoveryKitPresenter::printKit() {
    if (model() && sheet_.actionsEnabled) model()->printRecoveryKit();
}

void RecoveryKitPresenter::copy() {
    if (model() && sheet_.actionsEnabled) model()->copyKey();
}

void RecoveryKitPresenter::toggleConfirmed() { setConfirmed(!confirmed_); }

void RecoveryKitPresenter::close() {
    AppModel* m = model();
    if (!m) return;
    if (m->showingRecoveryKit()) {
        m->setShowingRecoveryKit(false);
    } else if (m->kitNotice()) {
        // Reached when the sheet's flag is already off. In the branch above, the flag's change
        // signal leads to presentationChanged, which drops the notice itself.
        m->setKitNotice(std::nullopt);
    }
}

void RecoveryKitPresenter::proceed() {
    AppModel* m = model();
    // The enabled state holds back both outcomes of this button, whereas close called directly is
    // not held back.
    if (!m || !sheet_.closingEnabled) return;
    if (sheet_.closing == RecoveryKitSheetText::Closing::confirm)
        m->confirmKeySaved();
    else
        close();
}
