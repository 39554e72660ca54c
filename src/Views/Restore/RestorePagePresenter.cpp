/*
 * Turns the state of the application model and of one RestoreModel into the values the restore
 * page reads. Most values are computed again at each read, so the handlers have only to emit
 * `changed`; the timeline, the sheet, the replace question and the preview are stored and must be
 * refreshed before that signal. A change of destination, host or version list passes through
 * `syncVersions`, where the RestoreModel picks a version and the timeline is rebuilt. Until
 * `setModel` has run there are no versions and no destinations to show.
 */
#include "Views/Restore/RestorePagePresenter.h"

#include <QFileInfo>

#include "App/Dialogs.h"
#include "App/FileOpener.h"
#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Paths.h"
#include "Core/Preview.h"
#include "Core/Text.h"
#include "Views/Restore/FilePreview.h"
#include "Views/Restore/FileRow.h"

RestorePagePresenter::RestorePagePresenter(QObject* parent)
    : QObject(parent), restore_(new RestoreModel(nullptr, this)), timeline_(new VersionTimelineModel(this)) {
    // `setDest` is enough to change destination: the new list and its version follow from this
    // signal.
    connect(restore_, &RestoreModel::destChanged, this, &RestorePagePresenter::restart);
    connect(restore_, &RestoreModel::snapshotChanged, this, [this] {
        // Outside a sync the snapshot was changed by a choice or by `restart`, and the listing has
        // to follow it.
        if (!syncing_) restore_->load();
        updateTimeline();
        emit changed();
    });
    // `jobChanged` and `previewURLChanged` are not in this list because their handlers must
    // refresh stored texts before `changed` goes out.
    for (auto signal :
         {&RestoreModel::pathChanged, &RestoreModel::loadingChanged, &RestoreModel::errorChanged,
          &RestoreModel::selectionChanged, &RestoreModel::searchTextChanged, &RestoreModel::activeQueryChanged})
        connect(restore_, signal, this, &RestorePagePresenter::changed);
    connect(restore_, &RestoreModel::pathChanged, this, &RestorePagePresenter::crumbsChanged);
    // The overlay and the count of ticked rows read the rows, so replaced rows alone can change
    // them.
    connect(restore_->nodeList(), &QAbstractItemModel::modelReset, this, &RestorePagePresenter::changed);
    connect(restore_, &RestoreModel::jobChanged, this, &RestorePagePresenter::jobUpdated);
    connect(restore_, &RestoreModel::previewURLChanged, this, &RestorePagePresenter::previewArrived);
}

RestorePagePresenter::~RestorePagePresenter() = default;

void RestorePagePresenter::setModel(AppModel* app) {
    // The connections below are made once; a second model, or null, is ignored while the first is
    // alive.
    if (app_ || !app) return;
    app_ = app;
    // The engines and the background are set before the first version is chosen, because choosing
    // one starts a listing.
    restore_->setEngineFor(enginesOf(*app));
    restore_->setBackground(app->background());
    connect(app, &AppModel::configChanged, this, &RestorePagePresenter::changed);
    connect(app, &AppModel::configChanged, this, &RestorePagePresenter::destinationsChanged);
    connect(app, &AppModel::reposChanged, this, &RestorePagePresenter::versionsMaybeChanged);
    connect(app, &AppModel::foreignChanged, this, &RestorePagePresenter::foreignMaybeChanged);
    // Recorded before the first `foreignChanged`, so that a signal for the same host is not taken
    // for another machine.
    shownHost_ = app->foreign() ? std::optional(app->foreign()->host) : std::nullopt;
    emit modelChanged();
    emit destinationsChanged();
    const DestinationID opening = RestoreViewText::openingDestination(app->config(), restore_->dest());
    // A destination that stays the same brings no `destChanged`, so the other branch has to sync
    // the versions itself.
    if (opening != restore_->dest())
        restore_->setDest(opening);  // which chooses the version through `restart`
    else
        syncVersions(versions());
}

void RestorePagePresenter::setNow(const QDateTime& now) {
    if (now == now_) return;
    now_ = now;
    // Only the timeline depends on the time. The zone also reaches the date in the action bar,
    // which is why `setTimeZone` emits `changed` and this method does not.
    updateTimeline();
    emit nowChanged();
}

void RestorePagePresenter::setTimeZone(const QTimeZone& zone) {
    zone_ = zone;
    updateTimeline();
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// What the page shows

std::vector<Snap> RestorePagePresenter::versions() const {
    if (!app_) return {};
    return RestoreViewText::versions(app_->foreign(), app_->repos(), restore_->dest());
}

std::optional<Snap> RestorePagePresenter::currentVersion() const {
    // Looks in the list last synced, not in a fresh `versions()`, so the action bar and the
    // timeline speak of the same versions.
    return RestoreViewText::current(shownVersions_, restore_->snapshot());
}

bool RestorePagePresenter::foreignOpen() const { return app_ && app_->foreign(); }

QString RestorePagePresenter::subtitle() const {
    return RestoreViewText::subtitle(foreignOpen() ? std::optional(app_->foreign()->host) : std::nullopt);
}

QList<Choice> RestorePagePresenter::destinationList() const {
    QList<Choice> out;
    if (!app_) return out;
    for (const auto& option : RestoreViewText::destinations(app_->config()))
        out.push_back({static_cast<int>(option.value), option.label});
    return out;
}

void RestorePagePresenter::setDestination(int dest) {
    // `server` is taken as the highest DestinationID; a value added after it would be ignored
    // here.
    if (dest >= 0 && dest <= static_cast<int>(DestinationID::server))
        restore_->setDest(static_cast<DestinationID>(dest));
}

// Worked out again for each property that reads it. `pageState` casts its state by number, so
// PageState must keep the same order as the enumeration in RestoreViewText.
RestoreViewText::Page RestorePagePresenter::page() const {
    if (!app_) return {};
    return RestoreViewText::page(foreignOpen(), app_->config(), restore_->dest(), app_->repos(),
                                 shownVersions_.empty());
}

QString RestorePagePresenter::searchHeading() const {
    // Uses the query that was submitted, not the text still being typed.
    return searching() ? RestoreViewText::searchHeading(restore_->activeQuery()) : QString();
}

QList<RestoreViewText::Crumb> RestorePagePresenter::crumbs() const {
    QList<RestoreViewText::Crumb> out;
    const auto trail = RestoreModel::crumbs(restore_->path());
    // The last value marks the folder shown: with three crumbs only i = 2 gives true, since 2 + 1
    // == 3.
    for (size_t i = 0; i < trail.size(); ++i) out.push_back({trail[i].name, trail[i].path, i + 1 == trail.size()});
    return out;
}

RestoreViewText::BrowserOverlay RestorePagePresenter::browserOverlay() const {
    // `overlay` casts the kind by number, so Overlay must match the order used by RestoreViewText.
    return RestoreViewText::overlay(restore_->loading(), restore_->error(), restore_->nodes().empty(), searching());
}

// The ticked rows of the listing shown, found by path: a folder of 100,000 rows is not walked for it.
int RestorePagePresenter::tickedCount() const {
    int count = 0;
    // A ticked path that is not among the rows gives a negative row and is left out: three paths,
    // one of them absent, count as 2.
    for (const auto& path : restore_->selection())
        if (restore_->nodeList()->rowOf(path) >= 0) ++count;
    return count;
}

RestoreViewText::ActionBar RestorePagePresenter::bar() const {
    return RestoreViewText::actionBar(tickedCount(), currentVersion(), foreignOpen(), zone_, Fmt::locale());
}

// A job with conflicts is a question and a job without them is a sheet, so the two are never shown
// together.
bool RestorePagePresenter::replaceAsked() const { return restore_->job() && !restore_->job()->conflicts.isEmpty(); }

bool RestorePagePresenter::sheetShown() const { return restore_->job() && restore_->job()->conflicts.isEmpty(); }

// ---------------------------------------------------------------------------------------------
// The page's reactions to its models

void RestorePagePresenter::syncVersions(const std::vector<Snap>& list) {
    // Stored first, because `syncSelection` can emit `snapshotChanged`, whose handler already
    // reads this list for the timeline.
    shownVersions_ = list;
    syncing_ = true;
    restore_->syncSelection(list);
    syncing_ = false;
    // Needed even after the handler's own update: when the chosen version stays the same no signal
    // comes, yet the rows may differ.
    updateTimeline();
    emit changed();
}

// Another destination or another machine's backup: the newest version of the new list, listed anew.
void RestorePagePresenter::restart() {
    // With no snapshot set, the sync has no earlier choice to hold on to.
    restore_->setSnapshot(std::nullopt);
    syncVersions(versions());
}

void RestorePagePresenter::versionsMaybeChanged() {
    const auto list = versions();
    // An equal list is not synced again, so a mere change of loading state leaves the choice and
    // the listing alone.
    if (list != shownVersions_)
        syncVersions(list);
    else
        emit changed();  // a loading flag or an error of the destination
}

void RestorePagePresenter::foreignMaybeChanged() {
    const std::optional<QString> host = app_->foreign() ? std::optional(app_->foreign()->host) : std::nullopt;
    // Opening, closing or switching the foreign backup changes the host, with none counting as a
    // value of its own. The same host only has its list compared, which keeps the chosen version
    // when nothing is new.
    if (host != shownHost_) {
        shownHost_ = host;
        restart();
    } else {
        versionsMaybeChanged();
    }
}

void RestorePagePresenter::updateTimeline() {
    timeline_->setRows(VersionTimeline::rows(shownVersions_, restore_->snapshot(), now_, zone_, Fmt::locale()));
}

void RestorePagePresenter::jobUpdated() {
    // When the job is gone both texts are left as they are; visibility comes from the job itself,
    // not from them.
    if (const auto& job = restore_->job()) {
        if (job->conflicts.isEmpty())
            sheet_ = RestoreViewText::sheet(*job);
        else
            replace_ = RestoreViewText::replaceQuestion(job->conflicts);
    }
    emit changed();
}

void RestorePagePresenter::previewArrived() {
    const QUrl url = restore_->previewURL();
    if (url.isEmpty()) {
        preview_ = {};
        emit changed();
        return;
    }
    const QString path = url.toLocalFile();
    PreviewState shown;
    shown.shown = true;
    shown.title = shownQString(QFileInfo(path).fileName());
    // The mode is the one `previewRow` stored under this same path; a path it did not record
    // counts as mode 0.
    switch (FilePreview::route(path, previewModes_.value(path, 0))) {
        case FilePreview::Route::image:
            shown.kind = PreviewKind::Image;
            shown.source = url;
            break;
        case FilePreview::Route::text: {
            const auto excerpt = FilePreview::excerpt(path);
            shown.kind = PreviewKind::Text;
            shown.text = excerpt.text;
            if (excerpt.truncated)
                shown.note = toQString(::tr("Mostrati solo i primi %@ del file.",
                                            Fmt::bytes(FilePreview::textLimit, Fmt::locale()).toStdString()));
            break;
        }
        case FilePreview::Route::refused:
            shown.kind = PreviewKind::Refused;
            shown.note = toQString(::tr("Questo file è un programma o uno script: per sicurezza non viene aperto."));
            break;
        case FilePreview::Route::opener:
            // The desktop's application shows it; there is no window of ours to close, unless the
            // desktop has nothing to open it with, which the window then says.
            if (app_ && app_->services().opener && app_->services().opener->open(path)) {
                // The empty URL comes back through `previewURLChanged` and resets the preview, so
                // this call returns without storing `shown`.
                restore_->setPreviewURL({});
                return;
            }
            shown.kind = PreviewKind::Refused;
            shown.note = RestoreViewText::unopened();
            break;
    }
    preview_ = shown;
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Operations

void RestorePagePresenter::refresh() {
    if (app_) app_->refresh(restore_->dest());
}

void RestorePagePresenter::openForeignWizard() {
    if (app_) app_->setShowingForeignWizard(true);
}

void RestorePagePresenter::closeForeign() {
    if (app_) app_->setForeign(std::nullopt);
}

void RestorePagePresenter::chooseVersion(const QString& id) {
    // An empty id means no version. The load is started by the `snapshotChanged` handler, not
    // here.
    restore_->setSnapshot(id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString()));
}

void RestorePagePresenter::chooseVersionAt(int row) {
    const auto& rows = timeline_->rows();
    // The id is copied into a QString first, since choosing a version rebuilds the rows it was
    // read from.
    if (row >= 0 && static_cast<size_t>(row) < rows.size()) chooseVersion(toQString(rows[static_cast<size_t>(row)].id));
}

void RestorePagePresenter::openCrumb(const QString& path) { restore_->navigate(path); }

void RestorePagePresenter::submitSearch() { restore_->search(); }

void RestorePagePresenter::clearSearch() {
    // Text and query are both emptied before the load, so it starts with no search active.
    restore_->setSearchText({});
    restore_->setActiveQuery({});
    restore_->load();
}

// The pointer leads into the model's own list and holds only until the listing is replaced; use it
// at once and do not keep it.
const Node* RestorePagePresenter::nodeAt(int row) const {
    const auto& nodes = restore_->nodes();
    if (row < 0 || static_cast<size_t>(row) >= nodes.size()) return nullptr;
    return &nodes[static_cast<size_t>(row)];
}

void RestorePagePresenter::activateRow(int row) {
    const Node* node = nodeAt(row);
    if (!node) return;
    if (node->isDir)
        restore_->navigate(PathText::toQml(node->path));
    else
        toggleRow(row);
}

void RestorePagePresenter::toggleRow(int row) {
    // Called directly, this ticks folders too; only `activateRow` opens them instead.
    if (const Node* node = nodeAt(row))
        restore_->setSelected(PathText::toQml(node->path), !restore_->selection().contains(node->path));
}

void RestorePagePresenter::previewRow(int row) {
    const Node* node = nodeAt(row);
    if (!node || !FileRow::previewable(*node) || !restore_->snapshot()) return;
    // The key must equal the path the file is extracted to, or `previewArrived` will not find the
    // mode. Snapshot "0123456789ab" gives the folder "01234567". It is stored before the request,
    // so it is there when the answer arrives.
    if (const auto name = Preview::fileName(*node))
        previewModes_.insert(toQString(Preview::root() + "/" + restore_->snapshot()->substr(0, 8) + "/" + *name),
                             node->mode);
    restore_->previewRow(row);
}

void RestorePagePresenter::closePreview() {
    restore_->setPreviewURL({});
    preview_ = {};
    emit changed();
}

void RestorePagePresenter::askRestoreInPlace() {
    // The same rule that enables the button is checked again, so a call from elsewhere cannot open
    // the question.
    if (!bar().inPlaceEnabled) return;
    confirmingInPlace_ = true;
    emit changed();
}

void RestorePagePresenter::confirmRestoreInPlace() {
    if (!confirmingInPlace_) return;
    // Cleared before the restore starts, so a second confirmation does nothing.
    confirmingInPlace_ = false;
    // The entries ticked when the user confirms, each back to its own path.
    if (!foreignOpen()) restore_->restore(restore_->selectedNodes(), std::nullopt);
    emit changed();
}

void RestorePagePresenter::cancelRestoreInPlace() {
    confirmingInPlace_ = false;
    emit changed();
}

void RestorePagePresenter::restoreElsewhere() {
    if (!app_ || !app_->services().dialogs) return;
    // The entries ticked now; the panel's event loop may let a listing answer replace the rows.
    const std::vector<Node> items = restore_->selectedNodes();
    if (items.empty()) return;
    Dialogs::FolderRequest request;
    request.prompt = toQString(::tr("Ripristina qui"));
    if (foreignOpen()) request.start = toQString(Paths::home());
    const auto dialogs = app_->services().dialogs;
    // The presenter may be destroyed while the panel is open, so `alive` is tested before any
    // member is touched.
    const QPointer<RestorePagePresenter> alive(this);
    const QStringList chosen = dialogs->pickFolders(request);
    if (!alive || chosen.isEmpty()) return;
    restore_->restore(items, chosen.front().toStdString());
}

void RestorePagePresenter::confirmReplace() { restore_->confirmReplace(); }

void RestorePagePresenter::cancelReplace() {
    // Without this test, a late cancel could close a job that is already restoring.
    if (replaceAsked()) restore_->closeJob();
}

void RestorePagePresenter::interrupt() { restore_->interrupt(); }

void RestorePagePresenter::reveal() {
    const auto& job = restore_->job();
    if (!job || !job->revealPath || !app_ || !app_->services().opener) return;
    // The path and the job's id are copied because the answer may come after the job has been
    // replaced or closed.
    const QString path = *job->revealPath;
    const QPointer<RestorePagePresenter> alive(this);
    app_->services().opener->reveal(path, [this, alive, path, id = job->id](bool shown) {
        // Said in the sheet of this restore only, while it is still open.
        if (shown || !alive || !restore_->job() || restore_->job()->id != id) return;
        sheet_ = RestoreViewText::unrevealed(sheet_, path.toStdString());
        emit changed();
    });
}

void RestorePagePresenter::closeSheet() {
    // `sheetShown` comes first, as it guarantees there is a job to read. A running restore stays
    // open until it has finished.
    if (sheetShown() && restore_->job()->finished) restore_->closeJob();
}
