/*
 * Browses the files of one version, restores the ticked ones and writes preview files. The plain
 * setters store a value and signal it; load() must follow before the listing changes, as
 * syncSelection(), navigate() and search() arrange. Slow work runs on detached threads that hold
 * copies and a weak pointer to the model, and results come back through onMain. Listings carry a
 * token and restores a job id, so late answers can be dropped. A restore with name conflicts waits
 * in pending_ until confirmReplace().
 */
#include "Views/RestoreModel.h"

#include "App/AppModel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QTimeZone>

#include "App/Theme.h"
#include "Core/StagedRestore.h"
#include "Core/Text.h"
#include "Views/FileRow.h"
#include "Views/MainThread.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The root is handled apart so that `etc` lands at /etc and not at //etc.
std::string joinPath(const std::string& folder, const std::string& name) {
    const std::string clean = ResticBrowse::withoutTrailingSlash(folder);
    return clean == "/" ? "/" + name : clean + "/" + name;
}

// Exactly eight characters, lower case only: "0a1b2c3d" passes, "0A1B2C3D" does not.
bool isHexPrefix(std::string_view text) {
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

// The lambdas hold `restic` by value, so the engine can move into a worker thread and outlive the
// argument.
RestoreEngine RestoreEngine::of(const Restic& restic) {
    RestoreEngine engine;
    engine.run = [restic](const std::vector<std::string>& args, ProcessHandle* handle) { return restic.run(args, handle); };
    engine.runToFile = [restic](const std::vector<std::string>& args, int output, ProcessHandle* handle) {
        return restic.run(args, handle, nullptr, output);
    };
    engine.describe = [](const ProcessResult& result) { return Restic::describe(result).message; };
    return engine;
}

// ---------------------------------------------------------------------------------------------
// NodeListModel

int NodeListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, which would be a row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(nodes_.size());
}

QVariant NodeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= nodes_.size()) return {};
    const Node& node = nodes_[static_cast<size_t>(index.row())];
    switch (role) {
    // Paths leave in PathText form so that QML can hand them back byte for byte, even when they
    // are not UTF-8.
    case PathRole: return PathText::toQml(node.path);
    case Qt::DisplayRole:
    case NameRole: return q(node.name);
    case IsDirRole: return node.isDir;
    case SizeRole: return static_cast<qint64>(node.size);
    // An entry without a time gives an invalid QVariant, which QML sees as undefined.
    case ModifiedRole: return node.modified ? QVariant(Fmt::qDate(*node.modified)) : QVariant();
    // Ticks are looked up in the owner's set at each read; the list keeps no copy that could fall
    // behind.
    case SelectedRole: return selection_ && selection_->contains(node.path);
    case IconRole: return FileRow::iconKey(node);
    case SizeTextRole: return FileRow::sizeText(node, Fmt::locale());
    case DateTextRole: return FileRow::dateText(node, zone_, Fmt::locale());
    case DetailRole: return FileRow::detail(node, searchResults_, Paths::home());
    case PreviewableRole: return FileRow::previewable(node);
    default: return {};
    }
}

QHash<int, QByteArray> NodeListModel::roleNames() const {
    return {{PathRole, "path"},         {NameRole, "name"},         {IsDirRole, "isDir"},
            {SizeRole, "size"},         {ModifiedRole, "modified"}, {SelectedRole, "selected"},
            {IconRole, "iconKey"},         {SizeTextRole, "sizeText"}, {DateTextRole, "dateText"},
            {DetailRole, "detail"},     {PreviewableRole, "previewable"}};
}

// `selection` is borrowed, not copied: the set must live as long as the list uses it. It replaces
// the previous pointer, so each call has to pass it again.
void NodeListModel::setNodes(std::vector<Node> nodes, const std::set<std::string>* selection, bool searchResults) {
    const size_t before = nodes_.size();
    beginResetModel();
    nodes_ = std::move(nodes);
    searchResults_ = searchResults;
    rows_.clear();  // built on the first tick, not on every answer
    selection_ = selection;
    endResetModel();
    if (before != nodes_.size()) emit countChanged();
}

// Gives the row of a path, or -1 when it is not listed. The index is built on first use and then
// answers without scanning the nodes.
int NodeListModel::rowOf(const std::string& path) const {
    // An empty index beside a list with nodes means it has not been built since the last
    // setNodes().
    if (rows_.isEmpty() && !nodes_.empty()) {
        rows_.reserve(static_cast<qsizetype>(nodes_.size()));
        for (size_t i = 0; i < nodes_.size(); ++i) rows_.insert(PathText::toQml(nodes_[i].path), static_cast<int>(i));
    }
    return rows_.value(PathText::toQml(path), -1);
}

// Names only SelectedRole, so views need not read the other roles again. A path outside the
// current listing is ignored.
void NodeListModel::rowChanged(const std::string& path) {
    const int row = rowOf(path);
    if (row < 0) return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {SelectedRole});
}

// ---------------------------------------------------------------------------------------------
// RestoreModel: state

RestoreModel::RestoreModel(EngineFor engineFor, QObject* parent)
    // The list is a child too, so QML never takes it for an orphan of its own.
    : QObject(parent), engineFor_(std::move(engineFor)), nodes_(this), self_(std::make_shared<RestoreModel*>(this)) {
    // Gives the empty list the address of the tick set from the start, so the first ticks already
    // show.
    nodes_.setNodes({}, &selection_);
}

// self_ goes with the model, and the weak pointers held by running workers expire with it.
RestoreModel::~RestoreModel() = default;

// Setting the same value signals nothing, which keeps two-way bindings in QML from going round.
// The same holds for the setters below down to setActiveQuery().
void RestoreModel::setDest(DestinationID dest) {
    if (dest == dest_) return;
    dest_ = dest;
    emit destChanged();
}

// Takes the enum's number and ignores anything outside it. This relies on `server` having the
// highest value, so a destination added after it needs this bound changed.
void RestoreModel::setDestIndex(int index) {
    if (index >= 0 && index <= static_cast<int>(DestinationID::server)) setDest(static_cast<DestinationID>(index));
}

void RestoreModel::setSnapshot(std::optional<std::string> snapshot) {
    if (snapshot == snapshot_) return;
    snapshot_ = std::move(snapshot);
    emit snapshotChanged();
}

QString RestoreModel::snapshotText() const { return snapshot_ ? q(*snapshot_) : QString(); }

// Empty text stands for no version, the reverse of snapshotText().
void RestoreModel::setSnapshotText(const QString& id) {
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

QString RestoreModel::errorText() const { return error_ ? q(*error_) : QString(); }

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

// Signals on each call without comparing, unlike the setters above.
void RestoreModel::setJob(std::optional<RestoreJob> job) {
    job_ = std::move(job);
    emit jobChanged();
}

QVariant RestoreModel::jobValue() const { return job_ ? QVariant::fromValue(*job_) : QVariant(); }

// The set holds raw path bytes, so the QML form is converted first. Ticking an item twice, or
// clearing one that is not ticked, changes nothing and signals nothing.
void RestoreModel::setSelected(const QString& path, bool selected) {
    const std::string p = PathText::fromQml(path);
    const bool changed = selected ? selection_.insert(p).second : selection_.erase(p) > 0;
    if (!changed) return;
    nodes_.rowChanged(p);
    emit selectionChanged();
}

void RestoreModel::clearSelection() {
    if (selection_.empty()) return;
    std::set<std::string> was;
    // The set is emptied before any signal, so views that read SelectedRole in response already
    // find the rows unticked.
    was.swap(selection_);
    // Many ticks (a whole folder) are cheaper told as one range.
    if (was.size() > 64 && nodes_.rowCount() > 0)
        emit nodes_.dataChanged(nodes_.index(0), nodes_.index(nodes_.rowCount() - 1), {NodeListModel::SelectedRole});
    else
        for (const auto& p : was) nodes_.rowChanged(p);
    emit selectionChanged();
}

// The nodes come in listing order, not in the order they were ticked. A tick whose path is not
// listed yields no node.
std::vector<Node> RestoreModel::selectedNodes() const {
    std::vector<Node> out;
    if (selection_.empty()) return out;
    for (const auto& node : nodes_.nodes())
        if (selection_.contains(node.path)) out.push_back(node);
    return out;
}

// Builds each crumb's path by adding one piece at a time. "/Users//anna" gives "/", "/Users" and
// "/Users/anna".
std::vector<RestoreModel::Crumb> RestoreModel::crumbs(const std::string& path) {
    std::vector<Crumb> out{{q(::tr("Mac")), "/"}};
    std::string soFar;
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Skips the empty pieces that a leading, doubled or trailing slash leaves.
        if (end > start) {
            const std::string piece = path.substr(start, end - start);
            soFar += "/" + piece;
            out.push_back({q(piece), PathText::toQml(soFar)});
        }
        // After the last piece this goes one past the size, which ends the loop.
        start = end + 1;
    }
    return out;
}

QVariantList RestoreModel::crumbList() const {
    QVariantList out;
    for (const auto& c : crumbs(path_)) out.push_back(QVariantMap{{"name", c.name}, {"path", c.path}});
    return out;
}

// Reads dest_, so it is called before a worker starts and the result is handed to the thread.
RestoreEngine RestoreModel::engine() const {
    if (engineFor_) return engineFor_(dest_);
    // No application behind the model: every run fails the way a missing restic does.
    RestoreEngine none;
    // The status is not 0, so callers take their ordinary failure path and need no special case
    // for a model without an application.
    none.run = [](const std::vector<std::string>&, ProcessHandle*) {
        return ProcessResult{-1, "", ::tr("restic non trovato")};
    };
    none.runToFile = [](const std::vector<std::string>&, int, ProcessHandle*) {
        return ProcessResult{-1, "", ::tr("restic non trovato")};
    };
    // Passes the text above on unchanged as the message to show.
    none.describe = [](const ProcessResult& r) { return r.errorOutput; };
    return none;
}

// ---------------------------------------------------------------------------------------------
// Version choice, listing, navigation and search

void RestoreModel::syncSelection(const std::vector<Snap>& versions) {
    // While the chosen version is still listed nothing is reloaded, so the folder, the ticks and
    // the rows stay as they are when the list refreshes.
    if (snapshot_ && std::any_of(versions.begin(), versions.end(), [&](const auto& v) { return v.id == *snapshot_; }))
        return;
    if (versions.empty()) {
        setSnapshot(std::nullopt);
        setPath("/");
    } else {
        // Takes the first version of the list and opens the first path it saved, or the root when
        // it names none.
        setSnapshot(versions.front().id);
        setPath(versions.front().paths.empty() ? "/" : versions.front().paths.front());
    }
    // Reached only when the choice was replaced or dropped, since the rows then belong to another
    // version.
    load();
}

// Starts a listing or a search for the present version, path and query. The ticks go first,
// because they refer to rows about to be replaced.
void RestoreModel::load() {
    clearSelection();
    // Raised before the version is checked, so that a request with no version also makes the
    // running ones stale.
    const int64_t token = ++loadToken_;
    if (!snapshot_) {
        nodes_.setNodes({}, &selection_);
        // A listing overtaken by this request would otherwise leave the spinner on for good.
        setLoading(false);
        return;
    }
    setLoading(true);
    setError(std::nullopt);
    // Everything the worker needs is copied here, on the caller's thread. The worker does not read
    // the model's fields, which may change meanwhile.
    std::thread([engine = engine(), snapshot = *snapshot_, path = path_, query = activeQuery_.toStdString(), token,
                 self = std::weak_ptr(self_)] {
        // The null handle means a listing is not cancelled through one; an overtaken listing runs
        // to its end and its answer is dropped.
        const ResticBrowse::RunToFile raw = [&engine](const std::vector<std::string>& args, int output) {
            return engine.runToFile(args, output, nullptr);
        };
        // A query goes over the whole version: the path is passed only when listing a folder.
        auto answer = query.empty() ? ResticBrowse::list(engine.run, engine.describe, snapshot, path, raw)
                                    : ResticBrowse::find(engine.run, engine.describe, snapshot, query, raw);
        // Mutable so that the answer can be moved into the list instead of copied.
        onMain(self, [token, answer = std::move(answer), searched = !query.empty()](RestoreModel& model) mutable {
            // If requests 5 and 6 overlap and the answer to 5 comes last, it is dropped here. The
            // test precedes setLoading(), so a late 5 cannot stop the spinner of a running 6
            // either.
            if (token != model.loadToken_) return;
            model.setLoading(false);
            if (answer) {
                model.nodes_.setNodes(std::move(*answer), &model.selection_, searched);
            } else {
                // Clears the rows so that those of the previous folder do not stay under the
                // error.
                model.nodes_.setNodes({}, &model.selection_);
                model.setError(answer.error());
            }
        });
    }).detach();
}

// The query must be empty before load(), which would otherwise search again and ignore the new
// path.
void RestoreModel::navigate(const QString& path) {
    setPath(PathText::fromQml(path));
    setSearchText({});
    setActiveQuery({});
    load();
}

// Typing alone changes only searchText_; the query takes effect here. Text made of blanks becomes
// an empty query, and load() then lists the current folder again.
void RestoreModel::search() {
    // Spaces and tabs only: a line break typed into the field is part of the text.
    setActiveQuery(q(Text::trimBlanks(searchText_.toStdString())));
    load();
}

// ---------------------------------------------------------------------------------------------
// Restore and preview

void RestoreModel::restore(const std::vector<Node>& items, const std::optional<std::string>& target) {
    if (!snapshot_ || items.empty()) return;
    // Stored so that interrupt() can reach this run; the worker takes its own copy in
    // startRestore().
    handle_ = AppModel::childHandle();
    // A question still open from an earlier restore is dropped, so a later confirmation cannot
    // start that one.
    pending_.reset();
    RestoreJob job;
    job.id = QUuid::createUuid();
    job.title = items.size() == 1 ? q(::tr("Ripristino di %@", items.front().name))
                                  : q(::tr("Ripristino di %lld elementi", static_cast<long long>(items.size())));
    job.detail = q(::tr("Preparazione..."));
    // The version and the engine are fixed now. Choosing another version or destination while the
    // question is open does not change what will be restored.
    Pending work{items, target, *snapshot_, engine()};
    // Only a restore into a folder is checked for conflicts; one to the original places starts at
    // once.
    if (target) job.conflicts = RestoreProgress::conflicts(items, *target);
    // Read before `job` is moved away in the next step. The job must be set before startRestore(),
    // which takes its id from job_.
    const bool wait = !job.conflicts.isEmpty();
    setJob(std::move(job));
    if (wait) {
        pending_ = std::move(work);
        return;
    }
    startRestore(std::move(work));
}

// An empty target means the original places.
void RestoreModel::restoreSelected(const QString& target) {
    restore(selectedNodes(), target.isEmpty() ? std::nullopt : std::optional<std::string>(PathText::fromQml(target)));
}

// Starts the restore that was waiting. A second confirmation finds pending_ empty and does
// nothing.
void RestoreModel::confirmReplace() {
    if (!pending_ || !job_) return;
    Pending work = std::move(*pending_);
    pending_.reset();
    // Emptying the names and signalling tells the sheet that the question has been answered.
    job_->conflicts.clear();
    emit jobChanged();
    startRestore(std::move(work));
}

// Only asks for a stop. The sheet changes when the worker notices and reports through
// finishRestore().
void RestoreModel::interrupt() {
    if (handle_) handle_->cancel();
}

// Removes the sheet and any unanswered question; stopping a running restore is the work of
// interrupt().
void RestoreModel::closeJob() {
    pending_.reset();
    setJob(std::nullopt);
}

// Needs job_ to be set, since its id is read here. The items run one after another on a single
// worker, and the first stop or failure ends the loop.
void RestoreModel::startRestore(Pending work) {
    std::thread([work = std::move(work), handle = handle_, id = job_->id, self = std::weak_ptr(self_)] {
        const size_t n = work.items.size();
        std::optional<std::string> stopped, failure;
        std::vector<std::string> restored;
        // Each item's staging folder goes while the next one runs, and the last one's once the
        // sheet has been told: removing thousands of replaced files takes a while of its own.
        std::jthread sweeper;
        for (size_t i = 0; i < n && !stopped && !failure; ++i) {
            // A stop between two items skips the rest; one that comes after the last item is done
            // changes nothing on disk, and so nothing that the sheet says.
            if (handle->isCancelled()) {
                stopped = ::tr("Ripristino interrotto");
                break;
            }
            // Runs during the restore and prepares the figures off the main thread; only the
            // finished values are posted to the model.
            auto progress = [&self, id, i, n](const ResticBrowse::RestoreStep& step) {
                const double percent = RestoreProgress::percent(RestoreProgress::fraction(step), i, n);
                QString detail = RestoreProgress::detail(i, n, step, Fmt::locale());
                onMain(self, [id, percent, detail = std::move(detail)](RestoreModel& model) {
                    model.applyProgress(id, percent, detail);
                });
            };
            StagedRestore::Cleanup later;
            auto done = StagedRestore::restore(work.engine.run, work.engine.describe, work.snapshot, work.items[i],
                                              work.target, handle.get(), progress, &later);
            // Assigning to a jthread joins the one it held, so the previous item's sweep has ended
            // before the loop goes on. At the end of the worker the destructor joins the last one.
            sweeper = std::jthread([later = std::move(later)]() mutable { later.run(); });
            // The names are kept only for the ending message, so bytes that are not UTF-8 may be
            // replaced here.
            if (done) restored.push_back(Text::decodeUtf8Lossy(work.items[i].name));
            else if (done.error().interrupted) stopped = done.error().message;
            else failure = done.error().message;
        }
        const Node& first = work.items.front();
        // With several items only the first is revealed. front() has an element because restore()
        // returns early on an empty list.
        std::string reveal = work.target ? joinPath(*work.target, first.name) : first.path;
        auto error = RestoreProgress::endingError(restored, n, stopped, failure);
        onMain(self, [id, error = std::move(error), reveal = std::move(reveal)](RestoreModel& model) {
            // After an error nothing is offered to reveal, even when some items came back.
            model.finishRestore(id, error, error ? std::string() : reveal);
        });
    }).detach();
}

void RestoreModel::applyProgress(const QUuid& id, double percent, const QString& detail) {
    // Late lines of a job that was closed or replaced belong to no sheet.
    if (!job_ || job_->id != id || job_->finished) return;
    job_->percent = percent;
    job_->detail = detail;
    emit jobChanged();
}

// Accepts the result only for the job still on the sheet. A closed or replaced restore ends
// without touching the new one.
void RestoreModel::finishRestore(const QUuid& id, std::optional<std::string> failure, std::string reveal) {
    if (!job_ || job_->id != id) return;
    job_->finished = true;
    // The bar is filled after a failure too; `error` is what tells the two endings apart.
    job_->percent = 1.0;
    if (failure) {
        job_->error = q(*failure);
    } else {
        job_->detail = q(::tr("Ripristino completato"));
        job_->revealPath = q(reveal);
    }
    emit jobChanged();
}

// Dumps one file of the version into a preview file and publishes its URL. Folders, names that
// cannot serve as a file name and a missing version are ignored.
void RestoreModel::preview(const Node& node) {
    const auto name = Preview::fileName(node);
    if (!snapshot_ || node.isDir || !name) return;
    setLoading(true);
    std::thread([engine = engine(), snapshot = *snapshot_, path = node.path, name = *name, self = std::weak_ptr(self_),
                 handle = AppModel::childHandle()] {
        std::optional<std::string> failure;
        std::string file;
        // From here the worker owns the open descriptor and closes it once the dump has ended,
        // before the file is published or removed.
        if (auto target = Preview::create(snapshot, name)) {
            file = target->path;
            // -q: restic 0.14 prints its password note on standard output, which is the file here.
            const ProcessResult result = engine.runToFile({"dump", "-q", snapshot, path}, target->fd, handle.get());
            ::close(target->fd);
            // A failed dump can leave part of the file behind, so it is deleted and only the error
            // is reported.
            if (result.status != 0) {
                failure = engine.describe(result);
                ::unlink(file.c_str());
            }
        } else {
            failure = target.error();
        }
        onMain(self, [failure = std::move(failure), file = std::move(file)](RestoreModel& model) {
            model.setLoading(false);
            if (failure) model.setError(failure);
            else model.setPreviewURL(QUrl::fromLocalFile(q(file)));
        });
    }).detach();
}

// The row comes from the view and may be out of range after the list has changed; such a row is
// ignored.
void RestoreModel::previewRow(int row) {
    if (row >= 0 && static_cast<size_t>(row) < nodes_.nodes().size()) preview(nodes_.nodes()[static_cast<size_t>(row)]);
}

// ---------------------------------------------------------------------------------------------

namespace RestoreProgress {

// Gives a share from 0 to 1, not a figure out of 100. Item 1 of 3 at half way is (0.5 + 1) / 3 =
// 0.5. The clamp keeps an item inside its own share.
double percent(double fraction, size_t i, size_t n) {
    if (n == 0) return 0;
    return (std::clamp(fraction, 0.0, 1.0) + static_cast<double>(i)) / static_cast<double>(n);
}

// Writing fills 0 to 0.9 and moving fills 0.9 to 1: half written gives 0.45, half moved 0.95. With
// an unknown total the bar waits at the start of its phase, at 0 or 0.9.
double fraction(const ResticBrowse::RestoreStep& step) {
    // The move is renames only: a small part of the time restic takes to write the same files.
    constexpr double placingShare = 0.1;
    const double part = step.total > 0 ? std::clamp(static_cast<double>(step.done) / static_cast<double>(step.total), 0.0, 1.0) : 0;
    return step.placing ? 1 - placingShare + placingShare * part : (1 - placingShare) * part;
}

// `done` and `total` count files while placing and bytes while writing, hence the separate
// sentences. The numbers are formatted by the locale first to get its digit grouping.
QString detail(size_t i, size_t n, const ResticBrowse::RestoreStep& step, const QLocale& locale) {
    if (!step.placing) return detail(i, n, step.done, step.total, locale);
    const std::string item = locale.toString(static_cast<qlonglong>(i + 1)).toStdString();
    const std::string count = locale.toString(static_cast<qlonglong>(n)).toStdString();
    const std::string moved = locale.toString(static_cast<qlonglong>(step.done)).toStdString();
    if (step.total <= 0) return q(::tr("Elemento %@ di %@ · %@ file spostati", item, count, moved));
    return q(::tr("Elemento %@ di %@ · %@ di %@ file spostati", item, count, moved,
                  locale.toString(static_cast<qlonglong>(step.total)).toStdString()));
}

std::optional<std::string> endingError(const std::vector<std::string>& restored, size_t n,
                                       const std::optional<std::string>& stopped,
                                       const std::optional<std::string>& failure) {
    // A stop comes before a failure and is given as it is, without the names of the items already
    // restored.
    if (stopped) return stopped;
    if (failure) {
        if (restored.empty()) return failure;
        std::string names;
        // Two restored items and a failure "X" end as "X Già ripristinati: a, b."
        for (const auto& name : restored) names += (names.empty() ? "" : ", ") + name;
        return *failure + " " + ::tr("Già ripristinati: %@.", names);
    }
    // Covers a run that ended short without giving a reason.
    if (restored.size() < n) return ::tr("Ripristino interrotto");
    return std::nullopt;
}

// `i` counts from 0 and the sentence from 1. A total of 0 or less counts as unknown and is left
// out.
QString detail(size_t i, size_t n, int64_t done, int64_t total, const QLocale& locale) {
    const std::string item = locale.toString(static_cast<qlonglong>(i + 1)).toStdString();
    const std::string count = locale.toString(static_cast<qlonglong>(n)).toStdString();
    const std::string bytes = Fmt::bytes(done, locale).toStdString();
    if (total <= 0) return q(::tr("Elemento %@ di %@ · %@", item, count, bytes));
    return q(::tr("Elemento %@ di %@ · %@ di %@", item, count, bytes, Fmt::bytes(total, locale).toStdString()));
}

// With `a` ticked twice and `b` already in the folder, the result is a, b: each name is listed
// once, in the order of the items.
QStringList conflicts(const std::vector<Node>& items, const std::string& target) {
    QStringList out;
    std::set<std::string> seen;
    for (const auto& item : items) {
        struct stat st {};
        // Worked out on its own line so that each name enters `seen`, even when the entry also
        // exists on disk.
        const bool twice = !seen.insert(item.name).second;
        // lstat looks at the entry itself, so a symlink whose target is gone still counts as
        // existing.
        const bool exists = ::lstat(joinPath(target, item.name).c_str(), &st) == 0;
        if ((twice || exists) && !out.contains(q(item.name))) out.push_back(q(item.name));
    }
    return out;
}

}  // namespace RestoreProgress

namespace Preview {
namespace {

std::string cacheHome() { return Paths::xdgFolder("XDG_CACHE_HOME", ".cache"); }

// Opens (making it when missing) the folder `name` inside `parent`: ours, 0700, and not a symlink.
int ownFolder(int parent, const char* name) {
    // An entry that already exists is accepted here, because the open and the owner check below
    // judge what it is.
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return -1;
    // O_NOFOLLOW refuses a symlink. The later checks use this descriptor and not the name, so they
    // concern the very folder that is used.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        // Set after close(), which may change errno itself; the caller reads errno to explain the
        // failure.
        errno = EPERM;
        return -1;
    }
    // The mode given to mkdirat passes through the umask, and an older folder may have other bits.
    // The mask 07777 also catches the set-id and sticky bits.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // The caller owns this descriptor and must close it.
    return fd;
}

}  // namespace

// Must name the same folders that create() opens step by step: files are made through descriptors,
// but their published path is built from this.
std::string root() { return cacheHome() + "/Quillmar/Quillmar-Anteprima"; }

std::optional<std::string> fileName(const Node& node) {
    // The file is handed on as a URL, which carries text: a name that is not UTF-8 gets U+FFFD.
    std::string name = Text::decodeUtf8Lossy(ResticBrowse::lastComponent(node.name));
    // Checked after decoding, because the decoded text is the name the file will get.
    if (!ResticBrowse::isPlainName(name)) return std::nullopt;
    return name;
}

// Makes an empty preview file and returns its open descriptor, which the caller must close, along
// with its path. Errors come back as a message ready to show.
std::expected<Target, std::string> create(const std::string& snapshot, const std::string& name) {
    auto failure = [](int error) {
        return std::unexpected(::tr("Impossibile preparare l'anteprima: %@", std::string(std::strerror(error))));
    };
    const std::string prefix = snapshot.substr(0, 8);
    // Both texts become path components, so they are checked before the disk is touched. An id
    // shorter than eight characters fails here as well.
    if (!isHexPrefix(prefix) || !ResticBrowse::isPlainName(name)) return failure(EINVAL);
    const std::string base = cacheHome();
    std::error_code ignored;
    // The error is ignored because the open below fails too if the folder is missing, and its
    // errno gives the reason.
    std::filesystem::create_directories(base, ignored);
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    // Goes down one folder at a time, each opened relative to the one before, and closes the
    // parent at each step. Afterwards `fd` is the folder of this version.
    for (const char* part : {"Quillmar", "Quillmar-Anteprima", prefix.c_str()}) {
        const int next = ownFolder(fd, part);
        // Saved before close(), which could overwrite the reason ownFolder() left.
        const int error = errno;
        ::close(fd);
        if (next < 0) return failure(error);
        fd = next;
    }
    // A file left by an earlier preview of the same name goes; unlinkat removes a symlink itself.
    if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
        const int error = errno;
        ::close(fd);
        return failure(error);
    }
    // O_EXCL makes this fail if the name has come back since the unlink, so an existing file is
    // never written into. Mode 0600 leaves access to the owner alone.
    const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int error = errno;
    ::close(fd);
    if (file < 0) return failure(error);
    return Target{file, root() + "/" + prefix + "/" + name};
}

void removeAll() {
    struct stat st {};
    const std::string parent = cacheHome() + "/Quillmar";
    // lstat does not follow a symlink, so the tree is removed only when the parent is a real
    // folder. A missing parent means there is nothing to remove.
    if (::lstat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    StagedRestore::removeTree(root());
}

}  // namespace Preview

// Holds `app` by reference, so it must outlive the returned function. The engine is asked for at
// each call and not kept.
EngineFor enginesOf(const AppModel& app) {
    return [&app](DestinationID dest) { return RestoreEngine::of(app.restoreEngine(dest)); };
}

namespace PathText {

// QString holds UTF-16 and would lose bytes that are not UTF-8. Each such byte becomes a lone low
// surrogate, which valid text does not contain, so fromQml() can restore it.
QString toQml(std::string_view path) {
    QString out;
    for (size_t i = 0; i < path.size();) {
        const size_t length = ResticBrowse::utf8Length(path, i);
        if (length == 0) {
            // Byte 0xE9 on its own becomes 0xDCE9. The cast to unsigned char keeps a negative char
            // from giving a wrong sum.
            out += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(path[i])));
            ++i;
            continue;
        }
        // Extends over all the valid characters that follow, so that a run of text is converted in
        // one call.
        size_t end = i + length;
        while (end < path.size() && ResticBrowse::utf8Length(path, end) > 0) end += ResticBrowse::utf8Length(path, end);
        out += QString::fromUtf8(path.data() + i, static_cast<qsizetype>(end - i));
        i = end;
    }
    return out;
}

// The reverse of toQml(): ordinary text is copied in runs as UTF-8, and each lone surrogate
// between them turns back into its single byte.
std::string fromQml(const QString& path) {
    std::string out;
    qsizetype start = 0;
    auto flush = [&](qsizetype end) { out += QStringView(path).mid(start, end - start).toUtf8().toStdString(); };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A low surrogate after a high one is half of a real character. U+1F480 is 0xD83D 0xDC80,
        // and without this test its second half would be taken for byte 0x80.
        const bool paired = i > 0 && path[i - 1].isHighSurrogate();
        if (c >= 0xDC80 && c <= 0xDCFF && !paired) {
            flush(i);
            // 0xDCE9 gives back 0xE9. The run before it has been flushed first, which keeps the
            // bytes in order.
            out += static_cast<char>(c - 0xDC00);
            start = i + 1;
        }
    }
    // Writes the text after the last such byte, or the whole path when there was none.
    flush(path.size());
    return out;
}

}  // namespace PathText
