#pragma once
// The model with the real storage folder, Secret Service and tools of the private test session, and
// recording stand-ins for everything that would reach the desktop or the user manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "App/AppModel.h"
#include "App/Dialogs.h"
#include "App/OwnerAuth.h"
#include "Core/Keychain.h"
#include "Core/Restic.h"
#include "TestSupport.h"

namespace Harness {

// The test session's keyring is shared by every test process: each keeps the model's accounts under
// names of its own.
inline std::string account(const std::string& name) { return "test-" + name + "-" + std::to_string(::getpid()); }
inline void storeKey(const std::string& value, const std::string& name) { Keychain::write(value, account(name)); }
inline std::optional<std::string> readKey(const std::string& name) { return Keychain::read(account(name)); }

// One application object per test process, made on first use. A widget application, as the app's
// own is: the tray's menu is a widget, and a plain GUI application made first by another test of the
// same process would leave it unable to be created.
inline void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // kept for the whole test process
}

// Runs the event loop until `condition` holds or `timeout` passes.
inline bool processUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeout.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

struct Launch {
    std::string program;
    std::vector<std::string> args;
};

struct Desktop {
    std::chrono::system_clock::time_point now =
        std::chrono::sys_days{std::chrono::March / 2 / 2025} + std::chrono::hours(10);
    bool access = true;
    bool launchSucceeds = true;
    int probes = 0;
    int notificationRequests = 0;
    int settingsOpened = 0;
    int quits = 0;
    int exits = 0;
    std::vector<AppConfig> syncs;
    std::vector<Launch> launches;
    // Stands in for the started process when set.
    std::function<bool(const Launch&)> onLaunch;
    // Stands in for the owner check when set (screenshots reach the key this way); else the real one.
    std::shared_ptr<OwnerAuth> ownerAuth;

    AppServices services() {
        AppServices s = AppServices::real();
        s.now = [this] { return now; };
        s.startDetached = [this](const std::string& program, const std::vector<std::string>& args) {
            launches.push_back({program, args});
            if (onLaunch) return onLaunch(launches.back());
            return launchSucceeds;
        };
        s.executable = "/opt/quillmar/quillmar";
        s.quit = [this] { ++quits; };
        s.exit = [this] { ++exits; };
        s.fullDiskAccess = [this] {
            ++probes;
            return access;
        };
        s.openFullDiskAccessSettings = [this] { ++settingsOpened; };
        s.requestNotificationPermission = [this] { ++notificationRequests; };
        s.syncSchedule = [this](const AppConfig& c) { syncs.push_back(c); };
        s.keychainRead = [](const std::string& name) { return Keychain::read(account(name)); };
        s.keychainLoadOrCreate = [](const std::string& name) { return Keychain::loadOrCreate(account(name)); };
        s.keychainWrite = [](const std::string& value, const std::string& name) {
            Keychain::write(value, account(name));
        };
        if (ownerAuth) s.ownerAuth = ownerAuth;
        s.pollInterval = std::chrono::hours(1);  // the tests poll themselves
        s.launchingFor = std::chrono::milliseconds(100);
        s.quitAfter = std::chrono::milliseconds(20);
        s.exitAfter = std::chrono::milliseconds(70);
        return s;
    }
};

// Repository keys shaped like the ones the Keychain makes.
inline const std::string keyA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
inline const std::string keyB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
inline const std::string keyC = "cccccccccccccccccccccccccccccccc";

// Settings with the local destination on, over a new repository that opens with `key`.
inline AppConfig withLocalRepository(const std::string& key) {
    AppConfig config;
    config.localEnabled = true;
    config.localFolder = TestSupport::makeTempDir("disk");
    const auto made = Restic{DestinationID::local, config, key, std::nullopt}.prepare(TestSupport::uncancelled());
    EXPECT_TRUE(made) << made.error().message;
    return config;
}

// The platform panels: answers set by the test (none: the user cancelled), a count of the panels
// opened and the folder requests.
struct FakeDialogs : Dialogs {
    std::optional<QString> saveTo;
    QString pdf;
    QStringList folders;
    int asked = 0;
    std::vector<FolderRequest> requests;
    // Runs while the panel is open, as the main loop does under a real modal panel.
    std::function<void()> whilePanelOpen;
    QStringList pickFolders(const FolderRequest& request) override {
        ++asked;
        requests.push_back(request);
        return folders;
    }
    std::optional<QString> pickSaveFile(const QString&, const QString&) override {
        ++asked;
        return saveTo;
    }
    void print(const std::function<void(QPrinter&)>& render) override {
        ++asked;
        if (whilePanelOpen) whilePanelOpen();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        render(printer);
    }
};

// The owner check: passes or fails as the test says, answering later as the real prompt does.
struct FakeOwnerAuth : OwnerAuth {
    bool available = true;
    bool passes = true;
    std::vector<QString> reasons;
    bool canAuthenticate() override { return available; }
    void authenticate(const QString& reason, std::function<void(bool)> done) override {
        reasons.push_back(reason);
        // The answer comes later, on the main thread, as the real prompt's does.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, p = passes] { done(p); }, Qt::QueuedConnection);
    }
};

inline std::unique_ptr<QSettings> userSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Quillmar", "Quillmar");
}

}  // namespace Harness
