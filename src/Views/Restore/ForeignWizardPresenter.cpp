/*
 * Walks the user through three steps, place, key and machine, and then hands the chosen backup to
 * AppModel. Setters and invokables change the members and emit changed, after which QML reads the
 * properties again; rules and wording come from ForeignWizardText. Folder discovery and the
 * snapshot listing run through app_->background(), and their answers are matched against a request
 * counter before they touch the state. A successful listing fills hosts_, selectedHost_ and
 * opened_ together, and finish needs all three. Without a model, next does nothing.
 */
#include "Views/Restore/ForeignWizardPresenter.h"

#include <sys/stat.h>

#include "App/Dialogs.h"
#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/RcloneRemotes.h"
#include "Core/Text.h"

namespace {

// A restic repository has a file named config at its root. lstat does not follow links, so a link
// of that name counts even if its target is absent; a failed call counts as no repository.
bool holdsConfig(const QString& folder) {
    struct stat st {};
    return ::lstat((folder.toStdString() + "/config").c_str(), &st) == 0;
}

}  // namespace

ForeignWizardPresenter::ForeignWizardPresenter(QObject* parent) : QObject(parent) {}

ForeignWizardPresenter::~ForeignWizardPresenter() = default;

void ForeignWizardPresenter::setModel(AppModel* app) {
    // The first model stays for as long as it lives: a null or a second one is ignored, so the
    // signals are not connected twice.
    if (app_ || !app) return;
    app_ = app;
    connect(app, &AppModel::driveConnectedChanged, this, &ForeignWizardPresenter::changed);
    connect(app, &AppModel::serverConnectedChanged, this, &ForeignWizardPresenter::changed);
    emit modelChanged();
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// What the steps show

QList<Choice> ForeignWizardPresenter::kindList() const {
    QList<Choice> out;
    for (const auto& option : ForeignWizardText::kinds()) out.push_back({static_cast<int>(option.value), option.label});
    return out;
}

bool ForeignWizardPresenter::remoteConnected() const {
    return app_ && ForeignWizardText::isConnected(kind_, app_->driveConnected(), app_->serverConnected());
}

QList<ForeignWizardText::FoundRow> ForeignWizardPresenter::foundList() const {
    QList<ForeignWizardText::FoundRow> out;
    for (const auto& name : found_) {
        const QString path = QString::fromLatin1(ForeignWizardText::basePrefix) + toQString(name);
        // The plain name comes first because selectFound builds the path from it; the second form
        // is for display. A path typed by hand that matches a found folder marks that row too.
        out.push_back({toQString(name), shownQString(name), remotePath_ == path});
    }
    return out;
}

QList<ForeignWizardText::HostRow> ForeignWizardPresenter::hostList() const {
    QList<ForeignWizardText::HostRow> out;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (const auto& entry : hosts_)
        out.push_back({entry.host, shownQString(entry.host),
                       ForeignWizardText::hostDetail(entry, zone, Fmt::locale()), selectedHost_ == entry.host});
    return out;
}

bool ForeignWizardPresenter::locationReady() const {
    return ForeignWizardText::locationReady(kind_, localRepository_, remotePath_, remoteConnected());
}

QString ForeignWizardPresenter::keyToUse() const {
    return ForeignWizardText::keyToUse(useOwnKey_, app_ ? app_->password() : QString(), key_);
}

std::string ForeignWizardPresenter::repository() const {
    return ForeignWizardText::repository(kind_, localRepository_, remotePath_);
}

// The const overload describes the button, while the invokable next() acts on it. nextEnabled() is
// const and therefore reaches this one, which lets the action test the same rule that the button
// shows.
ForeignWizardText::NextButton ForeignWizardPresenter::next() const {
    return ForeignWizardText::nextButton(step_, locationReady(), working_, keyToUse(), selectedHost_.has_value());
}

// Another machine's backup is only read, so no run of it takes a lock.
Restic ForeignWizardPresenter::engine() const {
    // Dereferences app_, so callers check it first. The result is a snapshot of place and key:
    // later edits do not alter an engine already handed to a background run.
    Restic restic{kind_, app_->config(), keyToUse().toStdString(), repository()};
    restic.readOnly = true;
    return restic;
}

// ---------------------------------------------------------------------------------------------
// Editing

void ForeignWizardPresenter::setKind(int kind) {
    // The value comes from QML as a plain int, so it is checked before the cast; the check relies
    // on server being the highest DestinationID.
    if (kind < 0 || kind > static_cast<int>(DestinationID::server) || kind == static_cast<int>(kind_)) return;
    kind_ = static_cast<DestinationID>(kind);
    discover();
    emit changed();
}

void ForeignWizardPresenter::setRemotePath(const QString& path) {
    if (path == remotePath_) return;
    remotePath_ = path;
    emit changed();
}

void ForeignWizardPresenter::setKey(const QString& key) {
    if (key == key_) return;
    key_ = key;
    emit changed();
}

void ForeignWizardPresenter::chooseFolder() {
    if (!app_ || !app_->services().dialogs) return;
    Dialogs::FolderRequest request;
    request.prompt = toQString(::tr("Usa questa cartella"));
    request.start = Volumes::removableMediaStart();
    const auto dialogs = app_->services().dialogs;
    // The presenter may be destroyed while the folder panel is open, so alive is tested before any
    // member is used again. An empty list means that nothing was chosen and leaves the old folder
    // in place.
    const QPointer<ForeignWizardPresenter> alive(this);
    const QStringList chosen = dialogs->pickFolders(request);
    if (alive && !chosen.isEmpty()) setLocalFolder(chosen.front());
}

void ForeignWizardPresenter::setLocalFolder(const QString& folder) {
    // The panel gives absolute paths; anything else could read as another kind of repository.
    if (!folder.startsWith(u'/')) return;
    localRepository_ = ForeignWizardText::repositoryInFolder(folder, holdsConfig);
    error_.reset();
    emit changed();
}

void ForeignWizardPresenter::selectFound(const QString& name) {
    setRemotePath(QString::fromLatin1(ForeignWizardText::basePrefix) + name);
}

void ForeignWizardPresenter::useThisMachinesKey() {
    // The typed key is wiped, so typeAnotherKey later starts from an empty field.
    key_.clear();
    useOwnKey_ = true;
    emit changed();
}

void ForeignWizardPresenter::typeAnotherKey() {
    useOwnKey_ = false;
    emit changed();
}

void ForeignWizardPresenter::selectHost(const QString& host) {
    // Any text is accepted here; finish looks it up in hosts_ and does nothing when it is not
    // there.
    selectedHost_ = host;
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Moving between the steps

void ForeignWizardPresenter::next() {
    if (!app_ || !nextEnabled()) return;
    switch (step_) {
        case Step::location:
            error_.reset();
            step_ = Step::key;
            emit changed();
            return;
        case Step::key:
            // The step does not advance here: openBackup moves to the host step once the listing
            // has succeeded.
            openBackup();
            return;
        case Step::host:
            finish();
            return;
    }
}

// Does not stop a running listing: working_ stays set until it answers, which keeps the key step's
// button disabled if the user returns there meanwhile.
void ForeignWizardPresenter::back() {
    if (step_ == Step::location) return;
    error_.reset();
    step_ = step_ == Step::host ? Step::key : Step::location;
    emit changed();
}

void ForeignWizardPresenter::close() {
    if (app_) app_->setShowingForeignWizard(false);
}

void ForeignWizardPresenter::goToDestinations() {
    if (!app_) return;
    app_->setShowingForeignWizard(false);
    app_->setSection(AppModel::Section::destinations);
}

void ForeignWizardPresenter::discover() {
    // Counted up before the early return, so that switching to the local disk also outdates a
    // running request. If request 1 is under way for Drive and the user picks the disk, the
    // counter becomes 2 and answer 1 is dropped.
    const uint64_t request = ++discovery_;
    found_.clear();
    if (kind_ == DestinationID::local || !remoteConnected()) return;
    const DestinationID kind = kind_;
    app_->background().run(
        this,
        [remote = ForeignWizardText::remoteOf(kind_)](ProcessHandle& handle) {
            return Rclone::folders(handle, ForeignWizardText::baseFolder, remote);
        },
        [this, request, kind](std::vector<std::string> names) {
            // Only for the place still chosen: a late answer must not list another place's folders.
            if (request == discovery_ && kind == kind_) {
                found_ = std::move(names);
                emit changed();
            }
            // Emitted for a dropped answer too, so a listener waiting for the discovery to end is
            // still told.
            emit answered();
        });
}

void ForeignWizardPresenter::openBackup() {
    if (!app_) return;
    const uint64_t request = ++listing_;
    working_ = true;
    error_.reset();
    emit changed();
    // The same copy goes to the worker and to the answer, which compares it with the settings of
    // that moment.
    const Restic restic = engine();
    app_->background().run(
        this, [restic](ProcessHandle& handle) { return restic.snapshots(handle); },
        [this, request, restic](std::expected<std::vector<Snap>, ResticError> listing) {
            if (request != listing_ || !app_) return;
            // Cleared before the comparison, so the button works again even when the result is
            // discarded. If the key changes from "a" to "b" during the listing, the passwords
            // differ, neither hosts nor an error are taken over, and the user can try again.
            working_ = false;
            // Only while the user still waits for it on the key step, with the same place and key:
            // after "Indietro" a late success must not jump ahead to the machines.
            const Restic now = engine();
            if (step_ == Step::key && now.dest == restic.dest && now.repository() == restic.repository() &&
                now.password == restic.password) {
                auto result = ForeignWizardText::opened(listing);
                if (result.error) {
                    error_ = result.error;
                } else {
                    hosts_ = std::move(result.hosts);
                    selectedHost_ = result.selectedHost;
                    // Stored with the hosts it listed, so a later edit of place or key cannot pair
                    // these snapshots with another repository.
                    opened_ = restic;
                    step_ = Step::host;
                }
            }
            emit changed();
            emit answered();
        });
}

// Reached through next(), which has already checked app_. The foreign backup is set before the
// section changes, so the restore page finds it in place.
void ForeignWizardPresenter::finish() {
    if (!selectedHost_ || !opened_) return;
    const auto entry =
        std::find_if(hosts_.begin(), hosts_.end(), [&](const auto& e) { return e.host == *selectedHost_; });
    if (entry == hosts_.end()) return;
    app_->setForeign(AppModel::ForeignBackup{*opened_, entry->host, entry->snapshots});
    app_->setShowingForeignWizard(false);
    app_->setSection(AppModel::Section::restore);
}
