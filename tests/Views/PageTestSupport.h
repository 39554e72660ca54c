#pragma once
// Stand-ins for the desktop pieces the pages reach (the file opener, the schedule's units; the
// panels are the harness's) and the waits of page tests over a real restore model.
#include <QStringList>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "App/AppModel.h"
#include "App/Connections.h"
#include "App/FileOpener.h"
#include "AppModelHarness.h"
#include "Core/Paths.h"
#include "Core/Scheduler.h"
#include "Servers.h"
#include "TestSupport.h"
#include "Views/Restore/RestorePagePresenter.h"

namespace PageTest {

struct Opener : FileOpener {
    QStringList revealed, opened;
    void reveal(const QString& path, std::function<void(bool)> done) override {
        revealed << path;
        if (done) done(true);
    }
    bool open(const QString& path) override {
        opened << path;
        return true;
    }
};

// A desktop with nothing to open or show a file with: no launcher on PATH, and the test session's
// bus has no file manager. The real opener finds nothing to hand a file to, so a test that uses it
// never reaches the user's desktop. Made before the first file is handed over (Qt keeps the
// launcher it finds).
struct BareDesktop {
    std::optional<std::string> path = getenv("PATH") ? std::optional<std::string>(getenv("PATH")) : std::nullopt;
    BareDesktop() {
        ::setenv("PATH", TestSupport::makeTempDir("bare-path").c_str(), 1);
        ::unsetenv("BROWSER");
        ::unsetenv("DEFAULT_BROWSER");
    }
    ~BareDesktop() {
        if (path) ::setenv("PATH", path->c_str(), 1);
    }
};

// `services` with the Google sign-in sent to the stand-in for Google's endpoints.
inline AppServices signingInAt(AppServices services, TestSupport::OAuthStandIn& oauth) {
    services.signIn = [&oauth](ProcessHandle& handle, const std::string& id, const std::string& secret) {
        return Connections::signIn(handle, id, secret, oauth.endpoints());
    };
    return services;
}

// The schedule's real unit files, written in a folder of the test's own, with systemctl answered
// from a recording: the model's syncs reach them once `install` has put them in its services.
struct Units {
    Scheduler::Setup setup;
    std::vector<std::vector<std::string>> systemctl;
    Units() {
        setup.executable = "/opt/quillmar/quillmar";
        setup.unitFolder = TestSupport::home() + "/units";
        setup.support = Paths::support();
        setup.dataHome = TestSupport::home() + "/data";
        setup.systemctl = [this](const std::vector<std::string>& args) {
            systemctl.push_back(args);
            return 0;
        };
    }
    Units(const Units&) = delete;
    // Every sync still lands in `syncs` too.
    void install(AppServices& services, std::vector<AppConfig>& syncs) {
        services.syncSchedule = [this, &syncs](const AppConfig& c) {
            syncs.push_back(c);
            Scheduler::sync(c, setup);
        };
    }
    std::string timer() const { return Scheduler::timerPath(setup); }
};

// Until the page's listing has arrived with at least one row.
inline bool waitListed(RestorePagePresenter& page) {
    return QTest::qWaitFor([&] { return !page.restore()->loading() && !page.restore()->nodes().empty(); }, 60000);
}

// The row of the item called `name`; the test fails when there is none.
inline int rowNamed(RestorePagePresenter& page, const std::string& name) {
    const auto& nodes = page.restore()->nodes();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    ADD_FAILURE() << name << " not listed";
    return -1;
}

}  // namespace PageTest
