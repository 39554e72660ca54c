#pragma once
// The restore page's own model: which version of which destination is shown, the folder listing or
// search results, the selection, the restore job and the file being previewed.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "App/Background.h"
#include "Core/Config.h"
#include "Core/Restic.h"
#include "Core/ResticBrowse.h"
#include "Core/Shell.h"
#include "Views/Restore/NodeListModel.h"
#include "Views/Restore/PathText.h"
#include "Views/Restore/RestoreEngine.h"
#include "Views/Restore/RestoreJob.h"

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

  public:
    struct Crumb {
        QString name;
        QString path;
        bool operator==(const Crumb&) const = default;
    };

    explicit RestoreModel(EngineFor engineFor = nullptr, QObject* parent = nullptr);
    ~RestoreModel() override;
    void setEngineFor(EngineFor engineFor) { engineFor_ = std::move(engineFor); }
    // The application's background work, which must outlive the model. Until it is given, the
    // model runs its work on a pool of its own, stopped with the model.
    void setBackground(Background& background) { background_ = &background; }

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

    void setPath(std::string path);
    void setLoading(bool loading);
    void setError(std::optional<std::string> error);
    void clearSelection();
    void setJob(std::optional<RestoreJob> job);
    RestoreEngine engine() const;
    Background& background();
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
    Background* background_ = nullptr;
    std::unique_ptr<Background> own_;
};
