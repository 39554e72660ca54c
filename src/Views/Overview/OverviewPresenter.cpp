/*
 * Prepares what the overview page shows and carries out its button presses. recompute() reads the
 * model and caches the title, detail, current file, main action, notices and tiles as members. The
 * constructor gives the base class the model signals this page depends on. The action methods go
 * straight to the model and do not touch the cached values, and without a model they do nothing.
 */
#include "Views/Overview/OverviewPresenter.h"

#include "Core/Paths.h"
#include "Core/Text.h"
#include "Views/ViewSymbols.h"

OverviewPresenter::OverviewPresenter(QObject* parent)
    : ViewPresenter(
          {&AppModel::statusChanged, &AppModel::launchingChanged, &AppModel::configChanged, &AppModel::historyChanged,
           &AppModel::reposChanged, &AppModel::keyErrorChanged, &AppModel::restoreNoticeChanged},
          parent) {
    // Fills the members before a model is set, so the page starts from the empty state and not
    // from unset values. It has to run here because a virtual call made in the base constructor
    // would not reach this class.
    recompute();
}

QString OverviewPresenter::destinationsEyebrow() const { return QString::fromStdString(::tr("Destinazioni")); }

QString OverviewPresenter::restoreNoticeSymbol() const {
    // Empty when there is no notice; otherwise the symbol depends on whether the notice is a
    // warning.
    return restoreNotice_ ? ViewSymbols::notice(restoreNotice_->warning) : QString();
}

QString OverviewPresenter::closeHelp() const { return QString::fromStdString(::tr("Chiudi")); }

void OverviewPresenter::act() {
    AppModel* m = model();
    if (!m) return;
    // Decided afresh: the model may have moved on since the button was drawn.
    const auto action = OverviewText::action(m->status(), m->launching(), m->config());
    // The button may have been drawn enabled and the action disabled since, in which case the
    // press is dropped.
    if (!action.enabled) return;
    switch (action.verb) {
        case OverviewText::Verb::cancel:
            m->cancelBackup();
            break;
        case OverviewText::Verb::start:
            m->startBackup();
            break;
        case OverviewText::Verb::chooseDestination:
            // Nothing is started here: the user is only taken to the destinations section.
            m->setSection(AppModel::Section::destinations);
            break;
    }
}

void OverviewPresenter::showDestinations() {
    if (model()) model()->setSection(AppModel::Section::destinations);
}

void OverviewPresenter::appeared() {
    if (model()) model()->checkPermissions();
}

void OverviewPresenter::dismissRestoreNotice() {
    // An empty optional takes the notice away in the model itself, not just in this presenter.
    if (model()) model()->setRestoreNotice(std::nullopt);
}

void OverviewPresenter::recompute() {
    const AppModel* m = model();
    if (!m) {
        title_.clear();
        detail_.clear();
        currentFile_ = QStringLiteral(" ");
        action_ = {QString(), PillKind::Kind::Primary, false, OverviewText::Verb::start};
        notice_.clear();
        restoreNotice_.reset();
        // An empty list removes the previous model's tiles; if none were shown, no signal is sent.
        showTiles({});
        return;
    }
    // Taken once, so the title and all the tiles are worked out for the same moment.
    const QDateTime now = moment();
    title_ = OverviewText::title(m->status(), m->config(), m->history(), now);
    detail_ = OverviewText::detail(m->status(), m->config(), Fmt::locale());
    currentFile_ = OverviewText::currentFileLine(m->status(), Paths::home());
    action_ = OverviewText::action(m->status(), m->launching(), m->config());
    notice_ = m->keyError().value_or(QString());
    restoreNotice_ = m->restoreNotice();
    QList<OverviewTile> tiles;
    // Tiles follow the order of Destinations::all, one for each destination, whatever its state.
    for (DestinationID dest : Destinations::all) {
        const auto t = OverviewText::tile(dest, m->history(), m->repos(), m->config(), now, zone());
        // Whether a version count exists is passed as its own flag, apart from the count, so a
        // tile can tell an absent count from a number.
        tiles.append({QString::fromStdString(Destinations::rawValue(dest)), t.symbol, t.title, t.stateText,
                      t.stateColor.color(), t.versions.has_value(), t.versionCount, t.versionLabel});
    }
    showTiles(tiles);
}

void OverviewPresenter::showTiles(const QList<OverviewTile>& tiles) {
    // Tiles have their own signal, sent only when their content differs. A recompute that changes
    // just the title or current file thus leaves the list alone, and QML does not rebuild its tile
    // items.
    if (tiles == tiles_) return;
    tiles_ = tiles;
    emit tilesChanged();
}
