#pragma once
// The one model and controller behind every window of the application. It never runs a backup
// itself: it follows the backup process through the storage folder, starts it as a separate
// process and stops it with a signal.
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "App/AppModelTypes.h"
#include "App/Background.h"
#include "App/Connections.h"
#include "App/Theme.h"
#include "Core/Config.h"
#include "Core/Files.h"
#include "Core/Paths.h"
#include "Core/Restic.h"
#include "Core/Shell.h"
#include "Core/Status.h"

class QSettings;
class Clipboard;
class Dialogs;
class FileOpener;
class MountWatcher;
class OwnerAuth;

// Everything the model does that reaches past this process and the storage folder: the desktop,
// the user manager, the Secret Service, the clock. `real()` gives the real ones; tests pass their own.
struct AppServices {
    std::function<std::chrono::system_clock::time_point()> now;
    // Starts `program` with `args` as a process of its own that is never waited for, standard output
    // and error on the null device, standard input inherited. False when it could not be started.
    std::function<bool(const std::string& program, const std::vector<std::string>& args)> startDetached;
    // This program, as the manual backup and the relaunch start it; empty when the system does not say.
    std::string executable;
    // Asks the application to terminate, and ends the process outright (the relaunch's two steps).
    std::function<void()> quit;
    std::function<void()> exit;
    // Whether the process named by a live status is a backup of this program that still runs.
    std::function<bool(const RunStatus&)> isAlive;
    // Whether the application may read every file of the user (on Linux nothing withholds it).
    std::function<bool()> fullDiskAccess;
    std::function<void()> openFullDiskAccessSettings;
    std::function<void()> requestNotificationPermission;
    std::function<void(const AppConfig&)> syncSchedule;
    std::function<std::optional<std::string>(const std::string& account)> keychainRead;
    std::function<std::string(const std::string& account)> keychainLoadOrCreate;
    // Whether the Google Drive remote and the server remote are set up.
    std::function<bool()> driveConfigured;
    std::function<bool()> serverConfigured;
    // Pins the host keys of an SFTP server remote made without them; runs on a background thread.
    std::function<void(ProcessHandle& handle)> pinServerIfNeeded;
    std::function<void(const std::string& value, const std::string& account)> keychainWrite;
    // The platform panels and the owner check; without an owner check the guarded actions run at once.
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<OwnerAuth> ownerAuth;
    // Shows a restored item in the file manager and opens a previewed file in its application.
    std::shared_ptr<FileOpener> opener;
    // Tries a replacement key on one destination.
    KeyTrial::Probe keyTrial;
    // The destination connections' background work (each blocks on rclone).
    std::function<std::optional<std::string>(ProcessHandle& handle, const std::string& clientID,
                                             const std::string& clientSecret)>
        signIn;
    std::function<void()> disconnectDrive;
    std::function<Connections::ServerConnection(ProcessHandle& handle, const AppConfig&, const std::string& secret)>
        connectServer;
    std::function<void()> disconnectServer;
    std::function<Connections::QuotaReading(ProcessHandle& handle, bool drive, bool server, const AppConfig&)>
        readQuotas;

    std::chrono::milliseconds pollInterval{1000};
    std::chrono::milliseconds launchingFor{6000};
    std::chrono::milliseconds quitAfter{200};
    std::chrono::milliseconds exitAfter{700};
    std::chrono::milliseconds keyCopiedFor{60000};

    static AppServices real();
};

class AppModel : public QObject {
    Q_OBJECT

  public:
    // The published values (AppModelTypes.h), under the model's name too.
    using Section = Model::Section;
    using GatedAction = Model::GatedAction;
    using RepoInfo = Model::RepoInfo;
    using Quota = Model::Quota;
    using ForeignBackup = Model::ForeignBackup;
    using Notice = Model::Notice;
    using VolumeSpace = Model::VolumeSpace;
    using Forecast = Model::Forecast;
    using OptionalText = Model::OptionalText;
    using OptionalStatus = Model::OptionalStatus;
    using OptionalQuota = Model::OptionalQuota;
    using OptionalAction = Model::OptionalAction;
    using OptionalForeign = Model::OptionalForeign;
    using OptionalNotice = Model::OptionalNotice;
    using History = Model::History;
    using Repos = Model::Repos;
    using Sizes = Model::Sizes;

    static constexpr Section sections[] = {Section::overview,     Section::restore,  Section::sources,
                                           Section::destinations, Section::activity, Section::settings};
    static QString rawValue(Section section);
    static QString title(Section section);
    static QString rawValue(GatedAction action);
    static std::optional<GatedAction> gatedAction(const QString& raw);

    // Fixed values of the access gate and the relaunch.
    static constexpr const char* fullDiskAccessLink =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
    static constexpr std::chrono::seconds pendingActionValidFor{900};
    // How long a change of the mounts settles before the local disk is looked at again: a disk with
    // several partitions, or an automounter's remount, comes as a burst.
    static constexpr std::chrono::milliseconds mountSettle{300};
    // The folder that holds file previews: per user, never the shared temporary folder.
    static QString previewFolder();
    // Deletes it with its contents; a symbolic link there is removed, never followed.
    static void removePreviewFolder();
    // The user settings file that holds "sourceSizes", "pendingAction" and "pendingActionDate".
    static QString settingsPath();

    // Builds the model and runs the start-up sequence. Main thread only.
    explicit AppModel(AppServices services = AppServices::real(), QObject* parent = nullptr);
    ~AppModel() override;

    // Published members. Every assignment announces itself through its signal, equal value or not;
    // callers that run often compare first.
    Q_PROPERTY(Section section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(AppConfig config READ config WRITE setConfig NOTIFY configChanged)
    Q_PROPERTY(OptionalStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool launching READ launching NOTIFY launchingChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(History history READ history NOTIFY historyChanged)
    Q_PROPERTY(Repos repos READ repos NOTIFY reposChanged)
    Q_PROPERTY(bool driveConnected READ driveConnected WRITE setDriveConnected NOTIFY driveConnectedChanged)
    Q_PROPERTY(bool driveConnecting READ driveConnecting WRITE setDriveConnecting NOTIFY driveConnectingChanged)
    Q_PROPERTY(OptionalText driveError READ driveError WRITE setDriveError NOTIFY driveErrorChanged)
    Q_PROPERTY(OptionalQuota driveQuota READ driveQuota WRITE setDriveQuota NOTIFY driveQuotaChanged)
    Q_PROPERTY(bool serverConnected READ serverConnected WRITE setServerConnected NOTIFY serverConnectedChanged)
    Q_PROPERTY(bool serverConnecting READ serverConnecting WRITE setServerConnecting NOTIFY serverConnectingChanged)
    Q_PROPERTY(OptionalText serverError READ serverError WRITE setServerError NOTIFY serverErrorChanged)
    Q_PROPERTY(OptionalQuota serverQuota READ serverQuota WRITE setServerQuota NOTIFY serverQuotaChanged)
    Q_PROPERTY(
        OptionalText serverVersioning READ serverVersioning WRITE setServerVersioning NOTIFY serverVersioningChanged)
    Q_PROPERTY(bool fullDiskAccess READ fullDiskAccess NOTIFY fullDiskAccessChanged)
    Q_PROPERTY(OptionalAction accessRequest READ accessRequest WRITE setAccessRequest NOTIFY accessRequestChanged)
    Q_PROPERTY(OptionalForeign foreign READ foreign WRITE setForeign NOTIFY foreignChanged)
    Q_PROPERTY(bool showingForeignWizard READ showingForeignWizard WRITE setShowingForeignWizard NOTIFY
                   showingForeignWizardChanged)
    Q_PROPERTY(
        bool showingRecoveryKit READ showingRecoveryKit WRITE setShowingRecoveryKit NOTIFY showingRecoveryKitChanged)
    Q_PROPERTY(OptionalText keyError READ keyError WRITE setKeyError NOTIFY keyErrorChanged)
    Q_PROPERTY(bool keyChecking READ keyChecking WRITE setKeyChecking NOTIFY keyCheckingChanged)
    Q_PROPERTY(bool hasPreviousKey READ hasPreviousKey WRITE setHasPreviousKey NOTIFY hasPreviousKeyChanged)
    Q_PROPERTY(bool keyCopied READ keyCopied WRITE setKeyCopied NOTIFY keyCopiedChanged)
    Q_PROPERTY(OptionalNotice kitNotice READ kitNotice WRITE setKitNotice NOTIFY kitNoticeChanged)
    // Set at start-up when an earlier instance was closed or killed before its restore finished.
    Q_PROPERTY(OptionalNotice restoreNotice READ restoreNotice WRITE setRestoreNotice NOTIFY restoreNoticeChanged)
    Q_PROPERTY(Sizes sourceSizes READ sourceSizes WRITE setSourceSizes NOTIFY sourceSizesChanged)
    Q_PROPERTY(bool measuring READ measuring WRITE setMeasuring NOTIFY measuringChanged)
    Q_PROPERTY(qint64 measuredSoFar READ measuredSoFar WRITE setMeasuredSoFar NOTIFY measuredSoFarChanged)
    // The repository key in memory; shown, saved and checked by the key and recovery-kit screens.
    Q_PROPERTY(QString password READ password NOTIFY passwordChanged)

    Section section() const { return section_; }
    const AppConfig& config() const { return config_; }
    const OptionalStatus& status() const { return status_; }
    bool launching() const { return launching_; }
    const History& history() const { return history_; }
    const Repos& repos() const { return repos_; }
    bool driveConnected() const { return driveConnected_; }
    bool driveConnecting() const { return driveConnecting_; }
    const OptionalText& driveError() const { return driveError_; }
    const OptionalQuota& driveQuota() const { return driveQuota_; }
    bool serverConnected() const { return serverConnected_; }
    bool serverConnecting() const { return serverConnecting_; }
    const OptionalText& serverError() const { return serverError_; }
    const OptionalQuota& serverQuota() const { return serverQuota_; }
    const OptionalText& serverVersioning() const { return serverVersioning_; }
    bool fullDiskAccess() const { return fullDiskAccess_; }
    const OptionalAction& accessRequest() const { return accessRequest_; }
    const OptionalForeign& foreign() const { return foreign_; }
    bool showingForeignWizard() const { return showingForeignWizard_; }
    bool showingRecoveryKit() const { return showingRecoveryKit_; }
    const OptionalText& keyError() const { return keyError_; }
    bool keyChecking() const { return keyChecking_; }
    bool hasPreviousKey() const { return hasPreviousKey_; }
    bool keyCopied() const { return keyCopied_; }
    const OptionalNotice& kitNotice() const { return kitNotice_; }
    const OptionalNotice& restoreNotice() const { return restoreNotice_; }
    const Sizes& sourceSizes() const { return sourceSizes_; }
    bool measuring() const { return measuring_; }
    qint64 measuredSoFar() const { return measuredSoFar_; }
    const QString& password() const { return password_; }

    void setSection(Section value);
    // Saves the settings at once and, where the schedule depends on the change, re-syncs it.
    void setConfig(const AppConfig& value);
    void setStatus(const OptionalStatus& value);
    void setLaunching(bool value);
    void setHistory(const History& value);
    void setRepos(const Repos& value);
    void setDriveConnected(bool value);
    void setDriveConnecting(bool value);
    void setDriveError(const OptionalText& value);
    void setDriveQuota(const OptionalQuota& value);
    void setServerConnected(bool value);
    void setServerConnecting(bool value);
    void setServerError(const OptionalText& value);
    void setServerQuota(const OptionalQuota& value);
    void setServerVersioning(const OptionalText& value);
    void setFullDiskAccess(bool value);
    void setAccessRequest(const OptionalAction& value);
    void setForeign(const OptionalForeign& value);
    void setShowingForeignWizard(bool value);
    void setShowingRecoveryKit(bool value);
    void setKeyError(const OptionalText& value);
    void setKeyChecking(bool value);
    void setHasPreviousKey(bool value);
    void setKeyCopied(bool value);
    void setKitNotice(const OptionalNotice& value);
    void setRestoreNotice(const OptionalNotice& value);
    // Also written to the user settings, whole, on every assignment.
    void setSourceSizes(const Sizes& value);
    void setMeasuring(bool value);
    void setMeasuredSoFar(qint64 value);
    void setPassword(const QString& value);

    // Status poll and backup control.
    bool isBusy() const { return status_.has_value() || launching_; }
    // Reads status.json and history.json and publishes what changed; a run that has just ended
    // refreshes every destination.
    Q_INVOKABLE void poll();
    // Brings one destination's snapshots and size up to date; the restic work runs in the background.
    void refresh(DestinationID dest);
    Q_INVOKABLE void startBackup();
    Q_INVOKABLE void launchBackup();
    Q_INVOKABLE void cancelBackup();
    Restic restoreEngine(DestinationID dest) const;
    Q_INVOKABLE void checkPermissions();
    Q_INVOKABLE void openFullDiskAccessSettings();
    void requestAccessInSettings(GatedAction action);
    // Runs an action that waited for access, when it was asked for within the last 900 seconds.
    Q_INVOKABLE void resumePendingAction();
    Q_INVOKABLE void relaunch();

    // Destination connections.
    Q_INVOKABLE void chooseLocalFolder();
    bool localOnSystemDisk() const;
    Q_INVOKABLE void connectDrive();
    Q_INVOKABLE void cancelDriveConnect();
    Q_INVOKABLE void disconnectDrive();
    Q_INVOKABLE void connectServer(const QString& secret);
    Q_INVOKABLE void disconnectServer();
    Q_INVOKABLE void refreshQuota();

    // Folder measuring and the space forecast (the figures at the model's clock).
    Q_INVOKABLE void addSources();
    Q_INVOKABLE void measureSources();
    Q_INVOKABLE void runMeasure();
    std::optional<int64_t> sourceTotal() const;
    std::optional<VolumeSpace> localVolume() const;
    std::optional<int64_t> freeSpace(DestinationID dest) const;
    std::optional<double> growthPerDay(DestinationID dest) const;
    QString retentionLabel() const;
    std::optional<int64_t> measuredProjection() const;
    std::optional<Forecast> forecast(DestinationID dest) const;

    // The repository key and the recovery kit. None of them shows, saves, prints, copies or confirms
    // an empty key (one the Keychain could not give).
    // Runs `action` on the main thread once the owner has passed the check; at once where no check
    // can be made; never after a failed or cancelled one.
    void authenticated(const QString& reason, std::function<void()> action);
    Q_INVOKABLE void openRecoveryKit();
    QString recoveryKitText() const;
    Q_INVOKABLE void saveRecoveryKit();
    Q_INVOKABLE void printRecoveryKit();
    Q_INVOKABLE void copyKey();
    Q_INVOKABLE void confirmKeySaved();
    // Tries `key` on the destinations, then installs it; `done` gets an error text or nothing.
    void replaceKey(const QString& key, std::function<void(std::optional<QString>)> done);
    Q_INVOKABLE void restorePreviousKey();

    // Status summaries, at the model's clock.
    std::optional<RunRecord> lastSuccess() const;
    std::optional<RunRecord> lastRecord(DestinationID dest) const;
    OptionalText staleText() const;
    QString stateText(DestinationID dest) const;
    QColor stateColor(DestinationID dest) const;

    // The clean-up before the process ends: the sheets are closed, the preview folder deleted, every
    // child of the background work (the model's and the views') ended through its handle, and the
    // key taken off the clipboard if it is still there. A backup runs in a process of its own and
    // is neither waited on nor touched. Destroying the model then joins that work.
    Q_INVOKABLE void prepareToQuit();

    const AppServices& services() const { return services_; }
    // Where every piece of background work of the application runs, the views' included.
    Background& background() { return background_; }
    // Waits until every background task has handed back its result (those results are then queued
    // for the main thread).
    void waitForBackgroundWork();

  signals:
    void sectionChanged();
    void configChanged();
    void statusChanged();
    void launchingChanged();
    void busyChanged();
    void historyChanged();
    void reposChanged();
    void driveConnectedChanged();
    void driveConnectingChanged();
    void driveErrorChanged();
    void driveQuotaChanged();
    void serverConnectedChanged();
    void serverConnectingChanged();
    void serverErrorChanged();
    void serverQuotaChanged();
    void serverVersioningChanged();
    void fullDiskAccessChanged();
    void accessRequestChanged();
    void foreignChanged();
    void showingForeignWizardChanged();
    void showingRecoveryKitChanged();
    void keyErrorChanged();
    void keyCheckingChanged();
    void hasPreviousKeyChanged();
    void keyCopiedChanged();
    void kitNoticeChanged();
    void restoreNoticeChanged();
    void sourceSizesChanged();
    void measuringChanged();
    void measuredSoFarChanged();
    void passwordChanged();

  private:
    void startUp();
    void loadKey();
    static std::unique_ptr<QSettings> userSettings();
    static Sizes savedSizes();
    static History readHistory();
    OptionalStatus readLiveStatus() const;
    // The local destination follows its disk being plugged in or out.
    void watchMounts();
    void followLocalMount();
    void setRepo(DestinationID dest, std::optional<RepoInfo> info);
    // Stores `key` with the one in use put aside; an error text or nothing.
    std::optional<QString> install(const QString& key, bool saved);

    AppServices services_;

    Section section_ = Section::overview;
    AppConfig config_;
    OptionalStatus status_;
    bool launching_ = false;
    History history_;
    // The history file as the poll last read it.
    Files::Stamp historyStamp_;
    Repos repos_;
    bool driveConnected_ = false;
    bool driveConnecting_ = false;
    OptionalText driveError_;
    OptionalQuota driveQuota_;
    bool serverConnected_ = false;
    bool serverConnecting_ = false;
    OptionalText serverError_;
    OptionalQuota serverQuota_;
    OptionalText serverVersioning_;
    bool fullDiskAccess_ = true;
    OptionalAction accessRequest_;
    OptionalForeign foreign_;
    bool showingForeignWizard_ = false;
    bool showingRecoveryKit_ = false;
    bool backupAfterKit_ = false;
    OptionalText keyError_;
    bool keyChecking_ = false;
    bool hasPreviousKey_ = false;
    bool keyCopied_ = false;
    OptionalNotice kitNotice_;
    OptionalNotice restoreNotice_;
    Sizes sourceSizes_;
    bool measuring_ = false;
    qint64 measuredSoFar_ = 0;
    QString password_;
    QTimer* timer_ = nullptr;
    MountWatcher* mounts_ = nullptr;
    QTimer* mountSettleTimer_ = nullptr;
    // The volume of the local folder when the mounts last changed.
    std::optional<Volume> localMount_;
    std::shared_ptr<ProcessHandle> driveHandle_;

    // A background result is applied only while it answers the newest request of its concern.
    std::map<DestinationID, uint64_t> refreshGeneration_;
    // Bumped by each disconnect and each quota request.
    uint64_t driveGeneration_ = 0;
    uint64_t serverGeneration_ = 0;
    uint64_t quotaGeneration_ = 0;
    Clipboard* clipboard_ = nullptr;  // a child of the model, made at the first copy

    // Asked to stop when the model goes: a measuring walk would otherwise hold the background
    // helper's join for as long as the rest of the tree takes.
    std::stop_source measureStop_;

    // Last member: destroyed first, so every task is cancelled and joined before the rest goes.
    Background background_;

    friend class AppModelTest;
};
