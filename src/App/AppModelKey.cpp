// The repository key and its recovery kit: the owner check, the kit sheet's save, print and copy,
// the confirmation that enables scheduled backups, and replacing or putting back the key.
#include "App/AppModel.h"

#include <QDateTime>
#include <QPointer>
#include <QPrinter>
#include <QTimeZone>

#include "App/Clipboard.h"
#include "App/Dialogs.h"
#include "App/OwnerAuth.h"
#include "App/RecoveryKit.h"
#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "Core/Text.h"

void AppModel::authenticated(const QString& reason, std::function<void()> action) {
    if (!services_.ownerAuth || !services_.ownerAuth->canAuthenticate()) {
        action();
        return;
    }
    services_.ownerAuth->authenticate(reason,
                                      [self = QPointer<AppModel>(this), action = std::move(action)](bool passed) {
                                          if (self && passed) action();
                                      });
}

void AppModel::openRecoveryKit() {
    // An empty key (the Keychain could not be read) is never shown as if it were the key.
    if (password_.isEmpty()) return;
    if (!config_.keySaved) {
        setShowingRecoveryKit(true);
        return;
    }
    authenticated(QString::fromStdString(::tr("mostrare la chiave di cifratura")),
                  [this] { setShowingRecoveryKit(true); });
}

QString AppModel::recoveryKitText() const {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(services_.now().time_since_epoch()).count();
    const QDate today = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::systemTimeZone()).date();
    return RecoveryKit::text(QString::fromStdString(Paths::hostname()), today, password_, Fmt::locale());
}

void AppModel::saveRecoveryKit() {
    if (password_.isEmpty() || !services_.dialogs) return;
    const auto path = services_.dialogs->pickSaveFile(QString::fromStdString(::tr(RecoveryKit::proposedFileName)),
                                                      QString::fromStdString(::tr(RecoveryKit::saveMessage)));
    if (!path || path->isEmpty()) return;
    if (const auto failure = RecoveryKit::write(*path, recoveryKitText())) {
        const auto n = RecoveryKit::failedNotice(*failure);
        setKitNotice(Notice{n.text, n.warning});
        return;
    }
    const auto n = RecoveryKit::savedNotice(path->toStdString(), config_.localFolder, Paths::home());
    setKitNotice(Notice{n.text, n.warning});
}

void AppModel::printRecoveryKit() {
    if (password_.isEmpty() || !services_.dialogs) return;
    // The panel runs its own event loop, in which another key can be put in place: the kit is made
    // once the user has confirmed, so the paper holds the key in use.
    services_.dialogs->print([this](QPrinter& printer) { RecoveryKit::print(recoveryKitText(), printer); });
}

void AppModel::copyKey() {
    if (password_.isEmpty()) return;
    if (!clipboard_) clipboard_ = new Clipboard(services_.keyCopiedFor, nullptr, this);
    clipboard_->copySecret(password_, [self = QPointer<AppModel>(this)] {
        if (self) self->setKeyCopied(false);
    });
    setKeyCopied(true);
}

void AppModel::confirmKeySaved() {
    if (password_.isEmpty()) return;
    AppConfig changed = config_;
    changed.keySaved = true;
    setConfig(changed);
    setShowingRecoveryKit(false);
    if (backupAfterKit_) {
        backupAfterKit_ = false;
        startBackup();
    }
}

void AppModel::replaceKey(const QString& key, std::function<void(std::optional<QString>)> done) {
    if (keyChecking_) return;
    if (key == password_) {
        if (done) done(std::nullopt);
        return;
    }
    setKeyChecking(true);
    const AppConfig copy = config_;
    const std::string candidate = key.toStdString();
    const KeyTrial::Probe probe = services_.keyTrial;
    struct Trial {
        std::optional<DestinationID> refused;
        bool cut = false;  // cancelled before every destination had answered
    };
    background_.run(
        this,
        [copy, candidate, probe](ProcessHandle& handle) {
            Trial trial{KeyTrial::refusal(handle, copy, candidate, probe)};
            trial.cut = handle.isCancelled();
            return trial;
        },
        [this, key, done = std::move(done)](Trial trial) {
            setKeyChecking(false);
            // A key that not every destination has been asked about is never put in place.
            if (trial.cut) return;
            std::optional<QString> outcome =
                trial.refused ? std::optional<QString>(KeyTrial::refusalMessage(*trial.refused)) : install(key, true);
            if (done) done(outcome);
        });
}

std::optional<QString> AppModel::install(const QString& key, bool saved) {
    try {
        std::string old = password_.toStdString();
        // After a Keychain read that failed at start-up the key in memory is empty while the stored
        // one may be fine: that one is put aside, and a read that fails again stops here.
        if (old.empty()) old = services_.keychainRead(Keychain::repositoryKey).value_or("");
        if (!old.empty()) {
            services_.keychainWrite(old, Keychain::previousRepositoryKey);
            setHasPreviousKey(true);
        }
        services_.keychainWrite(key.toStdString(), Keychain::repositoryKey);
    } catch (const KeychainError& error) {
        return QString::fromStdString(error.errorDescription());
    }
    setPassword(key);
    AppConfig changed = config_;
    changed.keySaved = saved;
    setConfig(changed);
    setKeyError(std::nullopt);
    for (DestinationID dest : Destinations::all) refresh(dest);
    return std::nullopt;
}

void AppModel::restorePreviousKey() {
    // A key being tried will install itself over whatever is in use when it finishes; swapping now
    // would push the key in use out of both slots.
    if (keyChecking_) return;
    std::optional<std::string> previous;
    try {
        previous = services_.keychainRead(Keychain::previousRepositoryKey);
    } catch (const KeychainError&) {
        return;
    }
    if (!previous || previous->empty()) return;
    setKeyError(install(QString::fromStdString(*previous), false));
}
