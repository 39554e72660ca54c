// The real services behind the model.
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdlib>

#include "App/AppModel.h"
#include "App/Connections.h"
#include "App/Dialogs.h"
#include "App/FileOpener.h"
#include "App/OwnerAuth.h"
#include "Core/Keychain.h"
#include "Core/Notifier.h"
#include "Core/Paths.h"
#include "Core/Rclone.h"
#include "Core/RcloneRemotes.h"
#include "Core/Scheduler.h"

// Builds the set of functions through which the model reaches the clock, processes, keychain,
// scheduler, dialogs and remotes. Each lambda captures nothing and forwards to the component that
// does the work, so the calls happen when the model asks, not here. Those that take a
// ProcessHandle run on the caller's handle, which lets a background task be cancelled.
AppServices AppServices::real() {
    AppServices s;
    s.now = [] { return std::chrono::system_clock::now(); };
    s.startDetached = [](const std::string& program, const std::vector<std::string>& args) {
        // The local QProcess only carries the settings: a detached child lives on after this
        // object is destroyed, and after the application ends.
        QProcess process;
        process.setProgram(QString::fromStdString(program));
        QStringList list;
        for (const auto& a : args) list << QString::fromStdString(a);
        process.setArguments(list);
        // Both outputs go to the null device, so the child does not write into the streams it
        // would inherit from this process.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // False when the program could not be started; its later exit code is not seen here.
        return process.startDetached();
    };
    // Worked out once, during this call, unlike the functions around it.
    s.executable = Paths::executable();
    // Asks the event loop to end, so normal shutdown follows; the exit below ends the process at
    // once, without destructors or exit handlers.
    s.quit = [] { QCoreApplication::quit(); };
    // The settings are written through before the relaunch starts its timers.
    s.exit = [] { std::_Exit(0); };
    s.isAlive = [](const RunStatus& status) { return status.isAlive(); };
    // Linux has no per-application grant for reading the user's files.
    s.fullDiskAccess = [] { return true; };
    // Does nothing, but leaves the model something it can call.
    s.openFullDiskAccessSettings = [] {};
    s.requestNotificationPermission = [] { Notifier::requestPermission(); };
    s.syncSchedule = [](const AppConfig& config) { Scheduler::sync(config); };
    s.keychainRead = [](const std::string& account) { return Keychain::read(account); };
    s.keychainLoadOrCreate = [](const std::string& account) { return Keychain::loadOrCreate(account); };
    s.driveConfigured = [] { return Rclone::isConfigured(); };
    s.serverConfigured = [] { return Rclone::remotes().contains(Rclone::serverRemote); };
    s.pinServerIfNeeded = [](ProcessHandle& handle) { Rclone::pinServerIfNeeded(handle); };
    // The value comes before the account; both are strings, so the compiler would not notice a
    // swap.
    s.keychainWrite = [](const std::string& value, const std::string& account) { Keychain::write(value, account); };
    s.dialogs = Dialogs::real();
    s.ownerAuth = OwnerAuth::real();
    s.opener = FileOpener::real();
    s.keyTrial = KeyTrial::real();
    s.signIn = [](ProcessHandle& handle, const std::string& id, const std::string& secret) {
        return Connections::signIn(handle, id, secret);
    };
    s.disconnectDrive = [] { Rclone::disconnect(); };
    s.connectServer = [](ProcessHandle& handle, const AppConfig& config, const std::string& secret) {
        return Connections::connectServer(handle, config, secret);
    };
    s.disconnectServer = [] { Rclone::disconnectServer(); };
    s.readQuotas = [](ProcessHandle& handle, bool drive, bool server, const AppConfig& config) {
        return Connections::readQuotas(handle, drive, server, config);
    };
    return s;
}
