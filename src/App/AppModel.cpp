// The model's members, its start-up and the two observers that keep what the user changes.
#include "App/AppModel.h"
#include "Core/Preview.h"
#include "Core/Text.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "Core/Keychain.h"
#include "Core/Roles.h"
#include "Core/StagedRestore.h"

namespace {

// Brings the application's model to life and publishes its changes. Construction first requires
// the role check, then start-up fills the members straight from storage, loads the repository key,
// clears leftovers, hands slow work to the background helper and starts the poll timer. From then
// on values change through setters, which assert the model's thread, store the value and emit its
// signal. Two setters also write to disk: the one for the settings and the one for the measured
// folder sizes, which the first clears when they no longer apply. The number check here guards
// those sizes when they are read back.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Fixed names, the same in every language, unlike title(). The switch has no default, so a
// compiler can warn when a new section lacks a name; a value outside the enumerators gives an
// empty string.
QString AppModel::rawValue(Section section) {
    switch (section) {
        case Section::overview:
            return "overview";
        case Section::restore:
            return "restore";
        case Section::sources:
            return "sources";
        case Section::destinations:
            return "destinations";
        case Section::activity:
            return "activity";
        case Section::settings:
            return "settings";
    }
    return {};
}

// The leading :: matters: inside a QObject subclass a plain tr would find QObject::tr and not the
// program's own function.
QString AppModel::title(Section section) {
    switch (section) {
        case Section::overview:
            return QString::fromStdString(::tr("Panoramica"));
        case Section::restore:
            return QString::fromStdString(::tr("Ripristina"));
        case Section::sources:
            return QString::fromStdString(::tr("Cartelle"));
        case Section::destinations:
            return QString::fromStdString(::tr("Destinazioni"));
        case Section::activity:
            return QString::fromStdString(::tr("Attività"));
        case Section::settings:
            return QString::fromStdString(::tr("Impostazioni"));
    }
    return {};
}

// Whatever is not backup reads as "measure", so a third action would need a branch of its own here
// and in gatedAction().
QString AppModel::rawValue(GatedAction action) { return action == GatedAction::backup ? "backup" : "measure"; }

// The inverse of rawValue(GatedAction). The match is exact and case-sensitive: "backup" gives an
// action, while "Backup" or an empty string gives none.
std::optional<AppModel::GatedAction> AppModel::gatedAction(const QString& raw) {
    if (raw == "backup") return GatedAction::backup;
    if (raw == "measure") return GatedAction::measure;
    return std::nullopt;
}

QString AppModel::previewFolder() { return QString::fromStdString(Preview::root()); }

void AppModel::removePreviewFolder() { Preview::removeAll(); }

// A fresh object on each call, owned by the caller. Readers and writers all come through here, so
// they agree on the format, the scope and the two names that decide which file is opened.
std::unique_ptr<QSettings> AppModel::userSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Quillmar", "Quillmar");
}

// Asks QSettings itself for the path, so the answer cannot drift from the file that userSettings()
// opens.
QString AppModel::settingsPath() { return userSettings()->fileName(); }

AppModel::AppModel(AppServices services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    // The model hands secrets to rclone with this very executable as the password command; a
    // program that has not answered that role first would start a copy of itself for each one.
    if (!Roles::entered()) {
        std::fputs("quillmar: the program builds an AppModel without passing its arguments to Roles::enter first\n",
                   stderr);
        std::abort();
    }
    // Runs once every member is built, background_ included, though it is declared last: start-up
    // already queues tasks on it.
    startUp();
}

// The background work is stopped by its own destruction, before anything it answers goes: a
// sign-in waiting on the browser, or a read of a server that stopped answering, is cancelled then.
// A measuring walk starts no child, so it is asked to stop here, before that join.
AppModel::~AppModel() { measureStop_.request_stop(); }

void AppModel::waitForBackgroundWork() { background_.waitForDone(); }

// The order counts: the settings are loaded before the key, because loadKey() may change them, and
// the first poll comes before the timer, so the window need not wait a whole interval for its
// first status.
void AppModel::startUp() {
    // 1. Initial values, without the observers.
    historyStamp_ = StatusStore::historyStamp();  // before the read: see poll()
    history_ = readHistory();
    driveConnected_ = services_.driveConfigured();
    serverConnected_ = services_.serverConfigured();
    sourceSizes_ = savedSizes();
    // Assigned directly: setConfig() would compare with the default settings, save what was just
    // read and clear the sizes loaded one line above.
    config_ = ConfigStore::load();

    // 2-4. The repository key.
    loadKey();

    // 5-7.
    removePreviewFolder();
    OneShotSecret::removeStale(services_.now());
    // A restore that a closed or killed instance did not finish: its staging copy goes, and the
    // user learns that the restore was not done.
    background_.run(
        this, [](ProcessHandle&) { return StagedRestore::interruptedText(StagedRestore::removeLeftovers()); },
        [this](std::optional<std::string> text) {
            if (text) setRestoreNotice(Notice{QString::fromStdString(*text), true});
        });
    // This service may be left empty, and calling an empty std::function would throw, hence the
    // test.
    if (services_.pinServerIfNeeded) background_.run(this, services_.pinServerIfNeeded, [] {});

    // 8-12.
    services_.syncSchedule(config_);
    checkPermissions();
    poll();
    for (DestinationID dest : Destinations::all) refresh(dest);
    refreshQuota();

    // 13. The poll timer is a child of the model, so it never outlives it.
    timer_ = new QTimer(this);
    timer_->setInterval(services_.pollInterval);
    connect(timer_, &QTimer::timeout, this, &AppModel::poll);
    timer_->start();
    watchMounts();

    // 14. Coming back from the system settings is how access arrives.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // In a process without a GUI application the cast gives null and this is skipped. The
        // queued connection lets the state change finish first; the action then resumes from the
        // event loop.
        connect(
            gui, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) resumePendingAction();
            },
            Qt::QueuedConnection);
    }

    // 15.
    resumePendingAction();
}

// Reads before it creates, since only a failed lookup tells that the key is new. An error while
// reading or creating the key leaves password_ as it was, empty at start-up. An error on the
// previous key comes later: the current key is then already in place, and keyError is set all the
// same.
void AppModel::loadKey() {
    try {
        if (auto key = services_.keychainRead(Keychain::repositoryKey)) {
            setPassword(QString::fromStdString(*key));
        } else {
            setPassword(QString::fromStdString(services_.keychainLoadOrCreate(Keychain::repositoryKey)));
            // A new key is in no recovery kit yet.
            if (config_.keySaved) {
                // Edited in a copy, because setConfig() finds what changed by comparing its
                // argument with config_.
                AppConfig changed = config_;
                changed.keySaved = false;
                setConfig(changed);
                ConfigStore::save(config_);
            }
        }
        // Publishes only whether a previous key exists; its text is not kept in the model.
        setHasPreviousKey(services_.keychainRead(Keychain::previousRepositoryKey).has_value());
    } catch (const KeychainError& error) {
        setKeyError(QString::fromStdString(error.errorDescription()));
        setHasPreviousKey(false);
    }
}

// All or nothing: a missing value, one that is not a map, or a single bad entry gives an empty
// result, never a partial list that would pass for a complete measurement.
AppModel::Sizes AppModel::savedSizes() {
    const QVariant stored = userSettings()->value("sourceSizes");
    if (stored.typeId() != QMetaType::QVariantMap) return {};
    Sizes sizes;
    const QVariantMap map = stored.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!isNumber(it.value())) return {};
        if (it.value().typeId() == QMetaType::Double || it.value().typeId() == QMetaType::Float) {
            const double d = it.value().toDouble();
            // Converting a double that qint64 cannot hold is undefined behaviour, and so is
            // converting NaN. The bound lies just inside the type's limit of about 9.22e18. Within
            // it 1536.9 becomes 1536, while 1e19 discards the whole map.
            if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return {};
            sizes[it.key()] = static_cast<qint64>(d);  // cut towards zero
        } else {
            sizes[it.key()] = it.value().toLongLong();
        }
    }
    return sizes;
}

// ---- Setters: each assignment announces itself, equal or not.

#define QM_ASSIGN(member, signal)                   \
    Q_ASSERT(QThread::currentThread() == thread()); \
    member = value;                                 \
    emit signal();

// The macro takes its value from the parameter, which must therefore be called value, and it
// expands to several statements, so it needs the braces of a body around it.
void AppModel::setSection(Section value) { QM_ASSIGN(section_, sectionChanged) }
// isBusy() is computed from status_ and launching_, so both their setters announce it too, even
// when its answer stays the same, as when a status arrives while launching is still true.
void AppModel::setStatus(const OptionalStatus& value) {
    QM_ASSIGN(status_, statusChanged)
    emit busyChanged();
}
void AppModel::setLaunching(bool value) {
    QM_ASSIGN(launching_, launchingChanged)
    emit busyChanged();
}
void AppModel::setHistory(const History& value) { QM_ASSIGN(history_, historyChanged) }
void AppModel::setRepos(const Repos& value) { QM_ASSIGN(repos_, reposChanged) }
void AppModel::setDriveConnected(bool value) { QM_ASSIGN(driveConnected_, driveConnectedChanged) }
void AppModel::setDriveConnecting(bool value) { QM_ASSIGN(driveConnecting_, driveConnectingChanged) }
void AppModel::setDriveError(const OptionalText& value) { QM_ASSIGN(driveError_, driveErrorChanged) }
void AppModel::setDriveQuota(const OptionalQuota& value) { QM_ASSIGN(driveQuota_, driveQuotaChanged) }
void AppModel::setServerConnected(bool value) { QM_ASSIGN(serverConnected_, serverConnectedChanged) }
void AppModel::setServerConnecting(bool value) { QM_ASSIGN(serverConnecting_, serverConnectingChanged) }
void AppModel::setServerError(const OptionalText& value) { QM_ASSIGN(serverError_, serverErrorChanged) }
void AppModel::setServerQuota(const OptionalQuota& value) { QM_ASSIGN(serverQuota_, serverQuotaChanged) }
void AppModel::setServerVersioning(const OptionalText& value) { QM_ASSIGN(serverVersioning_, serverVersioningChanged) }
void AppModel::setFullDiskAccess(bool value) { QM_ASSIGN(fullDiskAccess_, fullDiskAccessChanged) }
void AppModel::setAccessRequest(const OptionalAction& value) { QM_ASSIGN(accessRequest_, accessRequestChanged) }
void AppModel::setForeign(const OptionalForeign& value) { QM_ASSIGN(foreign_, foreignChanged) }
void AppModel::setShowingForeignWizard(bool value) { QM_ASSIGN(showingForeignWizard_, showingForeignWizardChanged) }
void AppModel::setShowingRecoveryKit(bool value) { QM_ASSIGN(showingRecoveryKit_, showingRecoveryKitChanged) }
void AppModel::setKeyError(const OptionalText& value) { QM_ASSIGN(keyError_, keyErrorChanged) }
void AppModel::setKeyChecking(bool value) { QM_ASSIGN(keyChecking_, keyCheckingChanged) }
void AppModel::setHasPreviousKey(bool value) { QM_ASSIGN(hasPreviousKey_, hasPreviousKeyChanged) }
void AppModel::setKeyCopied(bool value) { QM_ASSIGN(keyCopied_, keyCopiedChanged) }
void AppModel::setKitNotice(const OptionalNotice& value) { QM_ASSIGN(kitNotice_, kitNoticeChanged) }
void AppModel::setRestoreNotice(const OptionalNotice& value) { QM_ASSIGN(restoreNotice_, restoreNoticeChanged) }
void AppModel::setMeasuring(bool value) { QM_ASSIGN(measuring_, measuringChanged) }
void AppModel::setMeasuredSoFar(qint64 value) { QM_ASSIGN(measuredSoFar_, measuredSoFarChanged) }
// Changes the key in memory only; nothing is written to the Keychain here.
void AppModel::setPassword(const QString& value) { QM_ASSIGN(password_, passwordChanged) }

void AppModel::setSourceSizes(const Sizes& value) {
    QM_ASSIGN(sourceSizes_, sourceSizesChanged)
    QVariantMap map;
    // Stored as qlonglong, one of the types isNumber() accepts when savedSizes() reads the map
    // back.
    for (const auto& [path, bytes] : sourceSizes_) map.insert(path, QVariant::fromValue<qlonglong>(bytes));
    auto settings = userSettings();
    // The map goes under one key as a single value. Folder paths used as keys of their own would
    // be split, since QSettings takes a slash as a group separator.
    settings->setValue("sourceSizes", map);
    settings->sync();
}

// The signal goes out before anything is saved, and an equal value stops right after it. A change
// of intervalHours from 24 to 12 is announced, saved and passed to the schedule, and the sizes
// stay. A change of excludes alone is announced and saved, leaves the schedule as it is and
// empties the sizes, on disk as well.
void AppModel::setConfig(const AppConfig& value) {
    // A copy and not a reference, as the next step overwrites config_ and the comparisons below
    // need both states.
    const AppConfig old = config_;
    QM_ASSIGN(config_, configChanged)
    if (old == config_) return;
    ConfigStore::save(config_);
    // Compares the answer of anyEnabled(), not the settings behind it: a change that leaves that
    // answer the same does not re-sync the schedule on its account.
    if (old.autoBackup != config_.autoBackup || old.intervalHours != config_.intervalHours ||
        old.anyEnabled() != config_.anyEnabled() || old.keySaved != config_.keySaved) {
        services_.syncSchedule(config_);
    }
    // Sizes measured for other folders or other exclusions no longer hold.
    if (old.sources != config_.sources || old.excludes != config_.excludes) setSourceSizes({});
}

#undef QM_ASSIGN
