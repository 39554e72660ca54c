/*
 * Drives the restore page: it lists or searches a version, keeps the ticked paths, restores items
 * and dumps a file for preview. Each request copies the version, path and engine it needs into a
 * background task, and the answer comes back to the model to update its properties. Setters only
 * store and signal; load() is what fetches rows. A restore passes through restore(), a wait for
 * confirmReplace() if names clash, then startRestore(), whose posted updates are matched to the
 * sheet by job id.
 */
#include "Views/Restore/RestoreModel.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <thread>
#include <unistd.h>

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Preview.h"
#include "Core/StagedRestore.h"
#include "Core/Text.h"
#include "Views/Restore/RestoreProgress.h"

namespace {

// Entries from which a listing's memory is worth handing back to the system when it goes.
constexpr size_t bigListing = 10000;

using RestoreProgress::joinPath;

}  // namespace

// ---------------------------------------------------------------------------------------------
// RestoreModel: state

RestoreModel::RestoreModel(EngineFor engineFor, QObject* parent)
    // The list is a child too, so QML never takes it for an orphan of its own.
    : QObject(parent), engineFor_(std::move(engineFor)), nodes_(this) {
    // The list keeps the address of selection_, so the same set is passed again at every later
    // setNodes().
    nodes_.setNodes({}, &selection_);
}

RestoreModel::~RestoreModel() = default;

// Records the destination without reloading; the next call of engine() picks it up, while work
// already started keeps the engine it was given.
void RestoreModel::setDest(DestinationID dest) {
    if (dest == dest_) return;
    dest_ = dest;
    emit destChanged();
}

void RestoreModel::setDestIndex(int index) {
    // An index from QML outside local to server is dropped, so no invalid DestinationID is cast.
    if (index >= 0 && index <= static_cast<int>(DestinationID::server)) setDest(static_cast<DestinationID>(index));
}

void RestoreModel::setSnapshot(std::optional<std::string> snapshot) {
    if (snapshot == snapshot_) return;
    snapshot_ = std::move(snapshot);
    emit snapshotChanged();
}

QString RestoreModel::snapshotText() const { return snapshot_ ? toQString(*snapshot_) : QString(); }

void RestoreModel::setSnapshotText(const QString& id) {
    // Empty text stands for no version chosen, the reverse of snapshotText().
    setSnapshot(id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString()));
}

void RestoreModel::setPath(std::string path) {
    if (path == path_) return;
    path_ = std::move(path);
    emit pathChanged();
}

void RestoreModel::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    emit loadingChanged();
}

void RestoreModel::setError(std::optional<std::string> error) {
    if (error == error_) return;
    error_ = std::move(error);
    emit errorChanged();
}

QString RestoreModel::errorText() const { return error_ ? toQString(*error_) : QString(); }

void RestoreModel::setPreviewURL(const QUrl& url) {
    if (url == previewURL_) return;
    previewURL_ = url;
    emit previewURLChanged();
}

void RestoreModel::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    emit searchTextChanged();
}

void RestoreModel::setActiveQuery(const QString& text) {
    if (text == activeQuery_) return;
    activeQuery_ = text;
    emit activeQueryChanged();
}

void RestoreModel::setJob(std::optional<RestoreJob> job) {
    // Signals without comparing, unlike the setters above.
    job_ = std::move(job);
    emit jobChanged();
}

QVariant RestoreModel::jobValue() const { return job_ ? QVariant::fromValue(*job_) : QVariant(); }

void RestoreModel::setSelected(const QString& path, bool selected) {
    const std::string p = PathText::fromQml(path);
    // Both branches tell whether the set really changed, so ticking a ticked row emits nothing.
    // The set is updated before rowChanged(), because the view reads it when told.
    const bool changed = selected ? selection_.insert(p).second : selection_.erase(p) > 0;
    if (!changed) return;
    nodes_.rowChanged(p);
    emit selectionChanged();
}

void RestoreModel::clearSelection() {
    if (selection_.empty()) return;
    std::set<std::string> was;
    // The set is emptied before any signal, so a view that reads SelectedRole in response already
    // finds the rows unticked; `was` remembers which ones to announce.
    was.swap(selection_);
    // Many ticks (a whole folder) are cheaper told as one range.
    if (was.size() > 64 && nodes_.rowCount() > 0)
        emit nodes_.dataChanged(nodes_.index(0), nodes_.index(nodes_.rowCount() - 1), {NodeListModel::SelectedRole});
    else
        for (const auto& p : was) nodes_.rowChanged(p);
    emit selectionChanged();
}

std::vector<Node> RestoreModel::selectedNodes() const {
    std::vector<Node> out;
    if (selection_.empty()) return out;
    // Walking the rows gives the items in list order and leaves out ticked paths that the listing
    // does not hold; selectedCount() counts the same way.
    for (const auto& node : nodes_.nodes())
        if (selection_.contains(node.path)) out.push_back(node);
    return out;
}

std::vector<RestoreModel::Crumb> RestoreModel::crumbs(const std::string& path) {
    // The root always comes first. For "/home//ada" the trail is "/", "/home" and "/home/ada": the
    // empty piece between the two slashes is skipped.
    std::vector<Crumb> out{{toQString(::tr("Mac")), "/"}};
    std::string soFar;
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            const std::string piece = path.substr(start, end - start);
            soFar += "/" + piece;
            out.push_back({shownQString(piece), PathText::toQml(soFar)});
        }
        start = end + 1;
    }
    return out;
}

Background& RestoreModel::background() {
    // The application's pool wins once given; otherwise a private one is made at first use and
    // kept for later work.
    if (background_) return *background_;
    if (!own_) own_ = std::make_unique<Background>();
    return *own_;
}

RestoreEngine RestoreModel::engine() const {
    // Called when work starts, not stored, so a change of destination or of the opened backup
    // takes effect with the next request.
    if (engineFor_) return engineFor_(dest_);
    // No application behind the model: every run fails the way a missing restic does.
    RestoreEngine none;
    none.run = [](ProcessHandle&, const std::vector<std::string>&) {
        return ProcessResult{-1, "", ::tr("restic non trovato")};
    };
    none.runLines = [](ProcessHandle&, const std::vector<std::string>&, const ResticBrowse::LineSink&) {
        return ProcessResult{-1, "", ::tr("restic non trovato")};
    };
    none.runToFile = [](ProcessHandle&, const std::vector<std::string>&, int) {
        return ProcessResult{-1, "", ::tr("restic non trovato")};
    };
    none.describe = [](const ProcessResult& r) { return r.errorOutput; };
    return none;
}

// ---------------------------------------------------------------------------------------------
// Version choice, listing, navigation and search

void RestoreModel::syncSelection(const std::vector<Snap>& versions) {
    // A version still in the list keeps its folder, rows and ticks, with no new run of restic.
    if (snapshot_ && std::any_of(versions.begin(), versions.end(), [&](const auto& v) { return v.id == *snapshot_; }))
        return;
    if (versions.empty()) {
        setSnapshot(std::nullopt);
        setPath("/");
    } else {
        setSnapshot(versions.front().id);
        // A new version opens at the first path it backed up, or at the root if it names none.
        setPath(versions.front().paths.empty() ? "/" : versions.front().paths.front());
    }
    // Also needed when no version is left, since load() then empties the list.
    load();
}

void RestoreModel::load() {
    clearSelection();
    // Raised even when no version is chosen, so that the answer of any earlier request is
    // recognised as outdated.
    const int64_t token = ++loadToken_;
    if (!snapshot_) {
        nodes_.setNodes({}, &selection_);
        // A listing overtaken by this request would otherwise leave the spinner on for good.
        setLoading(false);
        return;
    }
    setLoading(true);
    setError(std::nullopt);
    // Noted now, because activeQuery_ may have changed by the time the answer arrives.
    const bool searched = !activeQuery_.isEmpty();
    background().run(
        this,
        [engine = engine(), snapshot = *snapshot_, path = path_,
         query = activeQuery_.toStdString()](ProcessHandle& handle) {
            // The task works on its captured copies alone and touches no member of the model. An
            // empty query lists the folder; any other searches the version.
            if (query.empty())
                return ResticBrowse::list(handle, engine.runLines, engine.describe, snapshot, path, engine.runToFile);
            return ResticBrowse::find(handle, engine.run, engine.describe, snapshot, query, engine.runToFile);
        },
        [this, token, searched](std::expected<std::vector<Node>, std::string> answer) {
            // An outdated answer leaves the spinner alone too: it belongs to the newer request.
            if (token != loadToken_) return;
            setLoading(false);
            // Counted before setNodes() replaces the old rows, so that leaving a big folder for a
            // small one also counts as big.
            const size_t dropped = nodes_.nodes().size();
            if (answer) {
                nodes_.setNodes(std::move(*answer), &selection_, searched);
            } else {
                nodes_.setNodes({}, &selection_);
                setError(answer.error());
            }
            // A listing is built on a background thread, whose heap keeps what is freed there
            // rather than handing it back: what a big listing left, and its nodes once dropped,
            // would otherwise stay resident beside the next one.
            if (std::max(dropped, nodes_.nodes().size()) >= bigListing) ::malloc_trim(0);
        });
}

void RestoreModel::navigate(const QString& path) {
    setPath(PathText::fromQml(path));
    // The query must be emptied before load(), which would otherwise search again instead of
    // listing the folder.
    setSearchText({});
    setActiveQuery({});
    load();
}

void RestoreModel::search() {
    // Spaces and tabs only: a line break typed into the field is part of the text.
    setActiveQuery(toQString(Text::trimBlanks(searchText_.toStdString())));
    // If only blanks were typed the query is empty, and this lists the current folder again.
    load();
}

// ---------------------------------------------------------------------------------------------
// Restore and preview

void RestoreModel::restore(const std::vector<Node>& items, const std::optional<std::string>& target) {
    if (!snapshot_ || items.empty()) return;
    // Each job gets a fresh handle, so a cancelled earlier one cannot stop it.
    handle_ = std::make_shared<ProcessHandle>();
    // A restore still waiting for confirmation is given up in favour of this one.
    pending_.reset();
    RestoreJob job;
    job.id = QUuid::createUuid();
    job.title = items.size() == 1
                    ? toQString(::tr("Ripristino di %@", items.front().name))
                    : toQString(::tr("Ripristino di %lld elementi", static_cast<long long>(items.size())));
    job.detail = toQString(::tr("Preparazione..."));
    // Version and engine are fixed here, so browsing elsewhere while the conflicts are on screen
    // does not change what gets restored.
    Pending work{items, target, *snapshot_, engine()};
    // Only a chosen folder is checked for clashes; restoring to the original place starts without
    // asking.
    if (target) job.conflicts = RestoreProgress::conflicts(items, *target);
    const bool wait = !job.conflicts.isEmpty();
    // The job must be set before startRestore(), which reads its id.
    setJob(std::move(job));
    if (wait) {
        pending_ = std::move(work);
        return;
    }
    startRestore(std::move(work));
}

void RestoreModel::restoreSelected(const QString& target) {
    restore(selectedNodes(), target.isEmpty() ? std::nullopt : std::optional<std::string>(PathText::fromQml(target)));
}

void RestoreModel::confirmReplace() {
    // Nothing happens unless a restore is waiting, so a second confirmation cannot start it twice.
    if (!pending_ || !job_) return;
    Pending work = std::move(*pending_);
    pending_.reset();
    job_->conflicts.clear();
    emit jobChanged();
    startRestore(std::move(work));
}

void RestoreModel::interrupt() {
    // Only asks the run to stop; the sheet changes when the task notices and posts its ending.
    if (handle_) handle_->cancel();
}

void RestoreModel::closeJob() {
    // Does not cancel a run in progress. Its later updates find no job and are dropped.
    pending_.reset();
    setJob(std::nullopt);
}

void RestoreModel::startRestore(Pending work) {
    const QUuid id = job_->id;
    // The task may outlast the model, so it holds a QPointer and hands its updates to
    // Background::post instead of calling the model directly.
    auto each = [work = std::move(work), id, self = QPointer<RestoreModel>(this)](ProcessHandle& handle) {
        const size_t n = work.items.size();
        std::optional<std::string> stopped, failure;
        std::vector<std::string> restored;
        // Each item's staging folder goes while the next one runs, and the last one's once the
        // sheet has been told: removing thousands of replaced files takes a while of its own.
        std::jthread sweeper;
        // The first stop or failure ends the loop; items already restored stay in `restored` for
        // the closing message.
        for (size_t i = 0; i < n && !stopped && !failure; ++i) {
            // A stop between two items skips the rest; one that comes after the last item is done
            // changes nothing on disk, and so nothing that the sheet says.
            if (handle.isCancelled()) {
                stopped = ::tr("Ripristino interrotto");
                break;
            }
            auto progress = [&self, id, i, n](const ResticBrowse::RestoreStep& step) {
                const double percent = RestoreProgress::percent(RestoreProgress::fraction(step), i, n);
                QString detail = RestoreProgress::detail(i, n, step, Fmt::locale());
                Background::post(self, [id, percent, detail = std::move(detail)](RestoreModel& model) {
                    model.applyProgress(id, percent, detail);
                });
            };
            StagedRestore::Cleanup later;
            auto done = StagedRestore::restore(handle, work.engine.run, work.engine.describe, work.snapshot,
                                               work.items[i], work.target, progress, &later, work.engine.runLines);
            // Assigning to a jthread joins the one it held, so the loop waits here for the
            // previous sweep and sweeps cannot pile up.
            sweeper = std::jthread([later = std::move(later)]() mutable { later.run(); });
            if (done)
                restored.push_back(Text::decodeUtf8Lossy(work.items[i].name));
            else if (done.error().interrupted)
                stopped = done.error().message;
            else
                failure = done.error().message;
        }
        // restore() refuses an empty list, so there is a first item; it is the one revealed when
        // several were restored.
        const Node& first = work.items.front();
        std::string reveal = work.target ? joinPath(*work.target, first.name) : first.path;
        auto error = RestoreProgress::endingError(restored, n, stopped, failure);
        // Told from here, before the last sweep ends with this task.
        Background::post(self, [id, error = std::move(error), reveal = std::move(reveal)](RestoreModel& model) {
            model.finishRestore(id, error, error ? std::string() : reveal);
        });
    };
    // handle_ is passed along so that interrupt() reaches this run. The completion callback is
    // empty because the ending was already posted from inside the task.
    background().run(handle_, this, std::move(each), [] {});
}

void RestoreModel::applyProgress(const QUuid& id, double percent, const QString& detail) {
    // Late lines of a job that was closed or replaced belong to no sheet.
    if (!job_ || job_->id != id || job_->finished) return;
    job_->percent = percent;
    job_->detail = detail;
    emit jobChanged();
}

void RestoreModel::finishRestore(const QUuid& id, std::optional<std::string> failure, std::string reveal) {
    // The ending of a job that was closed or replaced is ignored.
    if (!job_ || job_->id != id) return;
    job_->finished = true;
    // The bar fills after a failure as well; the error text is what tells the two endings apart,
    // and the detail keeps its last progress line.
    job_->percent = 1.0;
    if (failure) {
        job_->error = toQString(*failure);
    } else {
        job_->detail = toQString(::tr("Ripristino completato"));
        job_->revealPath = toQString(reveal);
    }
    emit jobChanged();
}

void RestoreModel::preview(const Node& node) {
    const auto name = Preview::fileName(node);
    // Needs a version, a plain file and a name that Preview::fileName accepts; otherwise the
    // request is dropped silently.
    if (!snapshot_ || node.isDir || !name) return;
    setLoading(true);
    struct Previewed {
        std::optional<std::string> failure;
        std::string file;
    };
    auto dump = [engine = engine(), snapshot = *snapshot_, path = node.path, name = *name](ProcessHandle& handle) {
        std::optional<std::string> failure;
        std::string file;
        // The target brings an open descriptor for restic to write into; it is closed once the run
        // ends, whatever the result.
        if (auto target = Preview::create(snapshot, name)) {
            file = target->path;
            // -q: restic 0.14 prints its password note on standard output, which is the file here.
            const ProcessResult result = engine.runToFile(handle, {"dump", "-q", snapshot, path}, target->fd);
            ::close(target->fd);
            // A failed dump may have written part of the file, so the file is removed and just the
            // message goes back.
            if (result.status != 0) {
                failure = engine.describe(result);
                ::unlink(file.c_str());
            }
        } else {
            failure = target.error();
        }
        return Previewed{std::move(failure), std::move(file)};
    };
    background().run(this, std::move(dump), [this](Previewed previewed) {
        // Cleared first, as both endings stop the spinner.
        setLoading(false);
        if (previewed.failure)
            setError(previewed.failure);
        else
            setPreviewURL(QUrl::fromLocalFile(toQString(previewed.file)));
    });
}

void RestoreModel::previewRow(int row) {
    // A row number that no longer fits the listing is ignored.
    if (row >= 0 && static_cast<size_t>(row) < nodes_.nodes().size()) preview(nodes_.nodes()[static_cast<size_t>(row)]);
}
