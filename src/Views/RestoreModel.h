#pragma once
// The restore page's own model: which version of which destination is shown, the folder listing or
// search results, the selection, the restore job and the file being previewed.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "Core/Config.h"
#include "Core/Restic.h"
#include "Core/ResticBrowse.h"
#include "Core/Shell.h"

// Paths between the model and QML. Names need not be UTF-8; a path keeps its bytes on the way there
// and back: each byte that is not part of a UTF-8 sequence travels as the lone surrogate U+DC00 + its
// value, which no UTF-8 text holds. Display texts replace such bytes instead.
namespace PathText {
QString toQml(std::string_view path);
std::string fromQml(const QString& path);
}  // namespace PathText

// How the model reaches one repository: restic runs with its location and key already settled.
struct RestoreEngine {
    ResticBrowse::Run run;
    ResticBrowse::Describe describe;
    // A run whose standard output goes, unchanged, to the open descriptor `output` (a file's bytes).
    std::function<ProcessResult(const std::vector<std::string>& args, int output, ProcessHandle* handle)> runToFile;

    // The engine of one restic driver (copied: a `Restic` is a plain value, safe on any thread).
    static RestoreEngine of(const Restic& restic);
};

// The engine that serves a destination: this machine's repository, or another machine's backup
// while one is open.
using EngineFor = std::function<RestoreEngine(DestinationID)>;

class AppModel;
// The engines the application model serves: this machine's destinations, or the other machine's
// backup while one is open. The model must outlive the restore page that uses them.
EngineFor enginesOf(const AppModel& app);

// The state of one restore, as the progress sheet shows it.
struct RestoreJob {
    Q_GADGET
    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(double percent MEMBER percent)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(bool finished MEMBER finished)
    Q_PROPERTY(QString error READ errorText)
    Q_PROPERTY(QString revealPath READ revealText)
    Q_PROPERTY(QStringList conflicts MEMBER conflicts)

public:
    QUuid id;
    QString title;
    double percent = 0;
    QString detail;
    bool finished = false;
    std::optional<QString> error;
    std::optional<QString> revealPath;
    // Names already present in the chosen folder (or ticked twice): nothing runs until the page
    // confirms through `RestoreModel::confirmReplace`.
    QStringList conflicts;

    QString idText() const { return id.toString(QUuid::WithoutBraces); }
    QString errorText() const { return error.value_or(QString()); }
    QString revealText() const { return revealPath.value_or(QString()); }
};

// The rows of the browser. One reset per answer; a tick changes one row. What a row shows (icon,
// size, date, holding folder) is worked out only for the rows the view asks for.
class NodeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        NameRole,
        IsDirRole,
        SizeRole,
        ModifiedRole,
        SelectedRole,
        IconRole,
        SizeTextRole,
        DateTextRole,
        DetailRole,
        PreviewableRole,
    };

    explicit NodeListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<Node>& nodes() const { return nodes_; }
    // `searchResults`: the rows answer a search, so each shows the folder that holds it.
    void setNodes(std::vector<Node> nodes, const std::set<std::string>* selection, bool searchResults = false);
    bool searchResults() const { return searchResults_; }
    // Row of a path, or -1.
    int rowOf(const std::string& path) const;
    void rowChanged(const std::string& path);

signals:
    void countChanged();

private:
    std::vector<Node> nodes_;
    mutable QHash<QString, int> rows_;  // path to row, made on the first tick
    const std::set<std::string>* selection_ = nullptr;
    bool searchResults_ = false;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
};

class RestoreModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The restore page's model is made with the engines of the application model")
    Q_PROPERTY(int dest READ destIndex WRITE setDestIndex NOTIFY destChanged)
    Q_PROPERTY(QString snapshot READ snapshotText WRITE setSnapshotText NOTIFY snapshotChanged)
    Q_PROPERTY(QString path READ qPath NOTIFY pathChanged)
    Q_PROPERTY(NodeListModel* nodes READ nodeList CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QVariant job READ jobValue NOTIFY jobChanged)
    Q_PROPERTY(QUrl previewURL READ previewURL WRITE setPreviewURL NOTIFY previewURLChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString activeQuery READ activeQuery WRITE setActiveQuery NOTIFY activeQueryChanged)
    Q_PROPERTY(QVariantList crumbs READ crumbList NOTIFY pathChanged)

public:
    struct Crumb {
        QString name;
        QString path;
        bool operator==(const Crumb&) const = default;
    };

    explicit RestoreModel(EngineFor engineFor = nullptr, QObject* parent = nullptr);
    ~RestoreModel() override;
    void setEngineFor(EngineFor engineFor) { engineFor_ = std::move(engineFor); }

    DestinationID dest() const { return dest_; }
    void setDest(DestinationID dest);
    const std::optional<std::string>& snapshot() const { return snapshot_; }
    void setSnapshot(std::optional<std::string> snapshot);
    const std::string& path() const { return path_; }
    const std::vector<Node>& nodes() const { return nodes_.nodes(); }
    NodeListModel* nodeList() { return &nodes_; }
    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::set<std::string>& selection() const { return selection_; }
    const std::optional<RestoreJob>& job() const { return job_; }
    QUrl previewURL() const { return previewURL_; }
    void setPreviewURL(const QUrl& url);
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    QString activeQuery() const { return activeQuery_; }
    void setActiveQuery(const QString& text);

    std::vector<Node> selectedNodes() const;
    static std::vector<Crumb> crumbs(const std::string& path);

    // Keeps the chosen version while the list still has it; else opens the first one (or none).
    void syncSelection(const std::vector<Snap>& versions);
    Q_INVOKABLE void load();
    Q_INVOKABLE void navigate(const QString& path);
    Q_INVOKABLE void search();
    Q_INVOKABLE void setSelected(const QString& path, bool selected);

    // Restores the items to their own place (no target) or into the folder `target`.
    void restore(const std::vector<Node>& items, const std::optional<std::string>& target);
    Q_INVOKABLE void restoreSelected(const QString& target);
    // Goes on with a restore that waits on its conflicts, replacing those items.
    Q_INVOKABLE void confirmReplace();
    Q_INVOKABLE void interrupt();
    Q_INVOKABLE void closeJob();
    void preview(const Node& node);
    Q_INVOKABLE void previewRow(int row);

signals:
    void destChanged();
    void snapshotChanged();
    void pathChanged();
    void loadingChanged();
    void errorChanged();
    void selectionChanged();
    void jobChanged();
    void previewURLChanged();
    void searchTextChanged();
    void activeQueryChanged();

private:
    int destIndex() const { return static_cast<int>(dest_); }
    void setDestIndex(int index);
    QString snapshotText() const;
    void setSnapshotText(const QString& id);
    QString qPath() const { return PathText::toQml(path_); }
    QString errorText() const;
    int selectedCount() const { return static_cast<int>(selectedNodes().size()); }
    QVariant jobValue() const;
    QVariantList crumbList() const;

    void setPath(std::string path);
    void setLoading(bool loading);
    void setError(std::optional<std::string> error);
    void clearSelection();
    void setJob(std::optional<RestoreJob> job);
    RestoreEngine engine() const;
    // One restore as asked: the items, the target and the version and engine of that moment.
    struct Pending {
        std::vector<Node> items;
        std::optional<std::string> target;
        std::string snapshot;
        RestoreEngine engine;
    };
    void startRestore(Pending work);
    void applyProgress(const QUuid& id, double percent, const QString& detail);
    void finishRestore(const QUuid& id, std::optional<std::string> failure, std::string reveal);

    EngineFor engineFor_;
    DestinationID dest_ = DestinationID::local;
    std::optional<std::string> snapshot_;
    std::string path_ = "/";
    NodeListModel nodes_;
    bool loading_ = false;
    std::optional<std::string> error_;
    std::set<std::string> selection_;
    std::optional<RestoreJob> job_;
    QUrl previewURL_;
    QString searchText_;
    QString activeQuery_;
    int64_t loadToken_ = 0;
    std::shared_ptr<ProcessHandle> handle_;
    // The restore that waits for the page to confirm replacing its conflicts.
    std::optional<Pending> pending_;
    // Lets background tasks see whether the model is still there when their answer arrives.
    std::shared_ptr<RestoreModel*> self_;
};

namespace RestoreProgress {
// The bar of `n` items when item `i` (from 0) is `fraction` done: each item an equal share.
double percent(double fraction, size_t i, size_t n);
// How far one item is: restic's writing takes most of its share, the move into place the rest.
double fraction(const ResticBrowse::RestoreStep& step);
// "Elemento 2 di 3 · 12 MB di 40 MB"; without a known total only the bytes so far.
QString detail(size_t i, size_t n, int64_t done, int64_t total, const QLocale& locale);
// The same for either phase: the bytes while restic writes, then "Elemento 2 di 3 · 1.234 di
// 30.000 file spostati" while the item is moved into place.
QString detail(size_t i, size_t n, const ResticBrowse::RestoreStep& step, const QLocale& locale);
// The error a restore of `n` items ends with, or nothing when every item came back. `restored` are
// the names of those that did, in order; `stopped` the words of the stop that ended it, `failure`
// those of the failure. After a failure the items already restored are named.
std::optional<std::string> endingError(const std::vector<std::string>& restored, size_t n,
                                       const std::optional<std::string>& stopped,
                                       const std::optional<std::string>& failure);
// Names that restoring `items` into `target` would put over an existing entry, or twice.
QStringList conflicts(const std::vector<Node>& items, const std::string& target);
}  // namespace RestoreProgress

// The per-user folder that holds extracted previews; deleted at start and at quit.
namespace Preview {
// $XDG_CACHE_HOME/Quillmar/Quillmar-Anteprima (default ~/.cache/...).
std::string root();
// The file name a preview of `node` gets, or nothing when the item cannot be previewed.
std::optional<std::string> fileName(const Node& node);
// Makes root/<first 8 characters of the id> (each folder ours, 0700, no symlink) and creates the
// empty file `name` in it (0600, never through a symlink). The open descriptor and its path, or
// the error text.
struct Target {
    int fd = -1;
    std::string path;
};
std::expected<Target, std::string> create(const std::string& snapshot, const std::string& name);
// Deletes the whole preview folder, never following a symlink.
void removeAll();
}  // namespace Preview
