/*
 * Drives the recovery kit sheet: it gathers the model's key state and the user's tick into inputs,
 * lets RecoveryKitSheetText decide what is shown and enabled, and passes button presses on to the
 * model. The tick lives only here and is cleared with each presentation. The actions consult the
 * last computed sheet, so `update` must follow every change of the inputs.
 */
#include "Views/RecoveryKitPresenter.h"

RecoveryKitPresenter::RecoveryKitPresenter(QObject* parent) : QObject(parent) {}

void RecoveryKitPresenter::setModel(AppModel* app) {
    if (app_ == app) return;
    if (app_) disconnect(app_, nullptr, this, nullptr);
    app_ = app;
    // A confirmation given for one model must not carry over to the next.
    confirmed_ = false;
    if (app_) {
        for (auto signal : {&AppModel::passwordChanged, &AppModel::configChanged, &AppModel::keyCopiedChanged,
                            &AppModel::kitNoticeChanged})
            connect(app_, signal, this, &RecoveryKitPresenter::update);
        // Opening and closing need more than a refresh, hence a slot of their own.
        connect(app_, &AppModel::showingRecoveryKitChanged, this, &RecoveryKitPresenter::presentationChanged);
    }
    update();
    emit modelChanged();
}

void RecoveryKitPresenter::setConfirmed(bool value) {
    if (confirmed_ == value) return;
    confirmed_ = value;
    update();
}

void RecoveryKitPresenter::update() {
    RecoveryKitSheetText::Inputs in;
    in.confirmed = confirmed_;
    if (app_) {
        in.key = app_->password();
        in.keySaved = app_->config().keySaved;
        in.keyCopied = app_->keyCopied();
        in.notice = app_->kitNotice();
    }
    sheet_ = RecoveryKitSheetText::sheet(in);
    emit changed();
}

void RecoveryKitPresenter::presentationChanged() {
    // Every presentation starts unticked, and a notice from an earlier save never shows again.
    confirmed_ = false;
    // The notice is dropped on closing, not on opening.
    if (!app_->showingRecoveryKit() && app_->kitNotice()) app_->setKitNotice(std::nullopt);
    update();
}

void RecoveryKitPresenter::save() {
    // The sheet's flag is tested here too, so a call from elsewhere obeys the same rule as the
    // button.
    if (app_ && sheet_.actionsEnabled) app_->saveRecoveryKit();
}

void RecoveryKitPresenter::print() {
    if (app_ && sheet_.actionsEnabled) app_->printRecoveryKit();
}

void RecoveryKitPresenter::copy() {
    if (app_ && sheet_.actionsEnabled) app_->copyKey();
}

void RecoveryKitPresenter::toggleConfirmed() { setConfirmed(!confirmed_); }

void RecoveryKitPresenter::close() {
    if (!app_) return;
    // A notice can also stand without the sheet; closing then just clears it. With the sheet open,
    // lowering the flag is enough, as presentationChanged clears the notice.
    if (app_->showingRecoveryKit()) {
        app_->setShowingRecoveryKit(false);
    } else if (app_->kitNotice()) {
        app_->setKitNotice(std::nullopt);
    }
}

void RecoveryKitPresenter::proceed() {
    // The sheet decides whether the closing button works and what it means: confirming the key as
    // saved, or merely closing.
    if (!app_ || !sheet_.closingEnabled) return;
    if (sheet_.closing == RecoveryKitSheetText::Closing::confirm)
        app_->confirmKeySaved();
    else
        close();
}
