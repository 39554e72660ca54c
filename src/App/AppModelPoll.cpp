// Following the backup process through the storage folder, starting and stopping it, keeping the
// destinations' snapshot lists fresh, and the Full Disk Access gate.
#include "App/AppModel.h"
#include "App/MountWatcher.h"
#include "Core/Files.h"
#include "Core/Paths.h"

#include <QDateTime>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/types.h>

AppModel::History AppModel::readHistory() { return StatusStore::readHistory(); }

AppModel::OptionalStatus AppModel::readLiveStatus() const {
    auto status = StatusStore::readStatus();
    if (!status || !services_.isAlive(*status)) return std::nullopt;
    // restic's own figure can run past 1 and the file is anyone's to write, while every reader turns
    // the fraction into a whole percentage or a count of lit ticks.
    status->percent = std::isnan(status->percent) ? 0.0 : std::clamp(status->percent, 0.0, 1.0);
    return status;
}

void AppModel::poll() {
    const OptionalStatus live = readLiveStatus();
    const bool wasVisible = status_.has_value();
    if (status_ != live) setStatus(live);
    if (live) setLaunching(false);

    // Read only once it has changed: most polls find it as it was. Stamped before it is read, so that
    // a newer file replacing it in between is read again by the next poll.
    bool recorded = false;
    if (const Files::Stamp stamp = StatusStore::historyStamp(); stamp != historyStamp_) {
        historyStamp_ = stamp;
        History read = readHistory();
        const auto newestID = [](const History& h) { return h.empty() ? std::optional<std::string>() : h.front().id; };
        recorded = newestID(read) != newestID(history_);
        if (recorded) setHistory(read);
    }

    // A run has ended: the poll saw it go, or it began and ended between two polls (a small folder on
    // a fast disk takes less than a second) and left only its record.
    if (!live && (wasVisible || recorded)) {
        for (DestinationID dest : Destinations::all) refresh(dest);
    }
}

void AppModel::setRepo(DestinationID dest, std::optional<RepoInfo> info) {
    Repos next = repos_;
    if (info)
        next[dest] = std::move(*info);
    else
        next.erase(dest);
    setRepos(next);
}

void AppModel::refresh(DestinationID dest) {
    // A newer request, or switching the destination off, makes every earlier answer stale.
    const uint64_t generation = ++refreshGeneration_[dest];
    if (!config_.enabled(dest)) {
        setRepo(dest, std::nullopt);
        return;
    }
    Restic restic{dest, config_, password_.toStdString(), std::nullopt};
    if (!restic.isAvailable()) {
        setRepo(dest, RepoInfo{{}, std::nullopt, QString::fromStdString(restic.unavailableMessage()), false});
        return;
    }
    RepoInfo loading;
    if (auto it = repos_.find(dest); it != repos_.end()) {
        loading.snapshots = it->second.snapshots;
        loading.size = it->second.size;
    }
    loading.loading = true;
    setRepo(dest, loading);

    struct Answer {
        std::expected<std::vector<Snap>, ResticError> snapshots;
        std::optional<int64_t> size;
    };
    // A disk that stalls or a server that never answers can hold restic indefinitely: the quit ends
    // it through the handle rather than wait for it.
    background_.run(
        this,
        [restic](ProcessHandle& handle) {
            Answer answer{restic.snapshots(handle), std::nullopt};
            if (answer.snapshots && !answer.snapshots->empty() && !handle.isCancelled())
                answer.size = restic.repositorySize(handle);
            return answer;
        },
        [this, dest, generation](Answer answer) {
            if (refreshGeneration_[dest] != generation || !config_.enabled(dest)) return;
            if (!answer.snapshots) {
                setRepo(dest,
                        RepoInfo{{}, std::nullopt, QString::fromStdString(answer.snapshots.error().message), false});
                return;
            }
            RepoInfo info;
            for (const Snap& snap : *answer.snapshots) {
                if (snap.host == Paths::hostname()) info.snapshots.push_back(snap);
            }
            info.size = answer.size;
            setRepo(dest, info);
        });
}

void AppModel::watchMounts() {
    localMount_ = Paths::volume(config_.localFolder);
    mountSettleTimer_ = new QTimer(this);
    mountSettleTimer_->setSingleShot(true);
    mountSettleTimer_->setInterval(mountSettle);
    connect(mountSettleTimer_, &QTimer::timeout, this, &AppModel::followLocalMount);
    mounts_ = new MountWatcher(this);
    // Not restarted by each change of a burst, so a busy machine cannot hold the refresh off.
    connect(mounts_, &MountWatcher::changed, this, [this] {
        if (!mountSettleTimer_->isActive()) mountSettleTimer_->start();
    });
}

void AppModel::followLocalMount() {
    // Mounts of other file systems come and go (containers, network shares): only a change of the
    // volume under the local folder is the disk plugged in or out.
    auto volume = Paths::volume(config_.localFolder);
    if (volume == localMount_) return;
    localMount_ = std::move(volume);
    refresh(DestinationID::local);
}

void AppModel::startBackup() {
    if (isBusy()) return;
    if (!config_.keySaved) {
        backupAfterKit_ = true;
        setShowingRecoveryKit(true);
        return;
    }
    checkPermissions();
    if (!fullDiskAccess_) {
        setAccessRequest(GatedAction::backup);
        return;
    }
    services_.requestNotificationPermission();
    launchBackup();
}

void AppModel::launchBackup() {
    if (isBusy()) return;
    if (services_.executable.empty()) return;
    if (!services_.startDetached(services_.executable, {"--backup", "--manual"})) return;
    setLaunching(true);
    QTimer::singleShot(services_.launchingFor, this, [this] { setLaunching(false); });
}

void AppModel::cancelBackup() {
    // Only a PID above 1: 0 and -1 would signal a whole process group or every process.
    if (status_ && status_->pid > 1 && services_.isAlive(*status_)) ::kill(static_cast<pid_t>(status_->pid), SIGTERM);
}

Restic AppModel::restoreEngine(DestinationID dest) const {
    if (foreign_) return foreign_->restic;
    return Restic{dest, config_, password_.toStdString(), std::nullopt};
}

void AppModel::checkPermissions() { setFullDiskAccess(services_.fullDiskAccess()); }

void AppModel::openFullDiskAccessSettings() { services_.openFullDiskAccessSettings(); }

void AppModel::requestAccessInSettings(GatedAction action) {
    {
        auto settings = userSettings();
        settings->setValue("pendingAction", rawValue(action));
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(services_.now().time_since_epoch());
        settings->setValue("pendingActionDate", QDateTime::fromMSecsSinceEpoch(now.count(), QTimeZone::utc()));
        // The relaunch that usually follows ends the process soon.
        settings->sync();
    }
    setAccessRequest(std::nullopt);
    openFullDiskAccessSettings();
}

void AppModel::resumePendingAction() {
    auto settings = userSettings();
    const QVariant stored = settings->value("pendingAction");
    const auto action = stored.typeId() == QMetaType::QString ? gatedAction(stored.toString()) : std::nullopt;
    if (!action) return;

    const QVariant when = settings->value("pendingActionDate");
    const bool hasDate = when.typeId() == QMetaType::QDateTime && when.toDateTime().isValid();
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(services_.now().time_since_epoch());
    const qint64 elapsedMs =
        hasDate ? now.count() - when.toDateTime().toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    if (elapsedMs >= std::chrono::duration_cast<std::chrono::milliseconds>(pendingActionValidFor).count()) {
        settings->remove("pendingAction");
        settings->sync();
        return;
    }

    checkPermissions();
    if (!fullDiskAccess_) return;

    settings->remove("pendingAction");
    settings->sync();
    setAccessRequest(std::nullopt);
    if (*action == GatedAction::measure)
        runMeasure();
    else
        launchBackup();
}

void AppModel::relaunch() {
    // The path goes in as "$0", never into the script's text.
    services_.startDetached("/bin/sh", {"-c", "sleep 1; exec \"$0\"", services_.executable});
    setAccessRequest(std::nullopt);
    userSettings()->sync();
    QTimer::singleShot(services_.quitAfter, this, [this] { services_.quit(); });
    QTimer::singleShot(services_.exitAfter, this, [this] { services_.exit(); });
}
