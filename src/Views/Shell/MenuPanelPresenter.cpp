/*
 * Feeds the tray panel from the model and from a clock value handed in, working out each property
 * when it is read instead of storing it. The watched model signals, a new model and a new time all
 * lead to the one changed signal, on which QML reads the bound properties again. Without a model
 * the texts drawn from it are empty, there are no rows and the button is disabled.
 */
#include "Views/Shell/MenuPanelPresenter.h"

#include <QTimeZone>

#include "App/AppModel.h"
#include "App/Summaries.h"
#include "Core/Text.h"
#include "Views/Shell/MenuPanelText.h"
#include "Views/ViewSymbols.h"

// Starting from the current time gives the headline a valid reference before the first setNow.
MenuPanelPresenter::MenuPanelPresenter(QObject* parent) : QObject(parent), now_(QDateTime::currentDateTimeUtc()) {}

void MenuPanelPresenter::setModel(AppModel* model) {
    if (model_ == model) return;
    // Drops every connection from the old model to this presenter; otherwise a replaced model
    // would go on triggering refreshes. Because model_ is a QPointer, it turns null if the model
    // is destroyed, and the null checks below then apply.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        // The signals can share one loop because their member pointers have the same type, which
        // the deduced list requires.
        for (auto signal : {&AppModel::statusChanged, &AppModel::launchingChanged, &AppModel::configChanged,
                            &AppModel::historyChanged, &AppModel::reposChanged})
            connect(model_, signal, this, &MenuPanelPresenter::changed);
    }
    emit modelChanged();
    emit changed();
}

void MenuPanelPresenter::setNow(const QDateTime& now) {
    now_ = now;
    // The first signal serves bindings to the time itself, the second those to texts derived from
    // it. Equal times are not filtered out, so each call emits both.
    emit nowChanged();
    emit changed();
}

QString MenuPanelPresenter::eyebrow() const { return model_ ? MenuPanelText::eyebrow(model_->status()) : QString(); }

QString MenuPanelPresenter::headline() const {
    if (!model_) return {};
    return MenuPanelText::headline(model_->status(), model_->lastSuccess(), now_, QTimeZone::systemTimeZone());
}

QString MenuPanelPresenter::detail() const {
    return model_ ? MenuPanelText::detail(model_->status(), model_->config()) : QString();
}

QList<MenuPanelRow> MenuPanelPresenter::rows() const {
    QList<MenuPanelRow> out;
    if (!model_) return out;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // With no destination enabled this still yields the local disk and Google Drive, so the panel
    // is not left without rows. The state text depends on the time and zone, the colour does not.
    for (DestinationID dest : MenuPanelText::shownDestinations(model_->config())) {
        const auto& history = model_->history();
        out.push_back({QString::fromStdString(Destinations::rawValue(dest)), ViewSymbols::destination(dest),
                       QString::fromStdString(Destinations::title(dest)),
                       Summaries::stateText(dest, history, model_->repos(), model_->config(), now_, zone),
                       Summaries::stateColor(dest, history, model_->repos(), model_->config()).color()});
    }
    return out;
}

PillKind::Kind MenuPanelPresenter::actionKind() const {
    if (!model_) return PillKind::Kind::Primary;
    const auto action = MenuPanelText::primaryAction(model_->status(), model_->isBusy(), model_->config());
    return action.kind == MenuPanelText::Action::Kind::stop ? PillKind::Kind::Outline : PillKind::Kind::Primary;
}

QString MenuPanelPresenter::actionLabel() const {
    return model_ ? MenuPanelText::primaryAction(model_->status(), model_->isBusy(), model_->config()).label
                  : QString();
}

bool MenuPanelPresenter::actionEnabled() const {
    // The test of the pointer comes first, so the model is not touched when there is none.
    return model_ && MenuPanelText::primaryAction(model_->status(), model_->isBusy(), model_->config()).enabled;
}

QString MenuPanelPresenter::quitHelp() const { return QString::fromStdString(::tr("Esci da Quillmar")); }
QString MenuPanelPresenter::openLabel() const { return QString::fromStdString(::tr("Apri Quillmar")); }

void MenuPanelPresenter::runOrStop() {
    if (!model_) return;
    // The action is worked out from the model's state at the moment of the press, by the same rule
    // that draws the button. A disabled one, as when the model is busy without a live status, ends
    // here.
    const auto action = MenuPanelText::primaryAction(model_->status(), model_->isBusy(), model_->config());
    if (!action.enabled) return;
    if (action.kind == MenuPanelText::Action::Kind::stop)
        model_->cancelBackup();
    else
        model_->startBackup();
}
