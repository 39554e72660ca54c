// The application as a new user meets it: the windowed role's own start-up (the one model over the
// real storage folder, keyring and tools, the shell, the main window on one engine) in this test
// process's private session, driven through the window's items alone. The run button starts the
// real program with "--backup --manual", as it does for a user; only what would reach the user's
// desktop stands in: the file panels, the owner check, the user manager and the file manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "AppModelHarness.h"
#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "Core/Preview.h"
#include "PageTestSupport.h"
#include "QuickScene.h"
#include "Servers.h"
#include "Shell/QuillmarApp.h"
#include "TestSupport.h"
#include "Views/Restore/RestorePagePresenter.h"
#include "Views/Shell/RootPages.h"

namespace fs = std::filesystem;
using Section = AppModel::Section;

namespace {

// restic and rclone on a machine that is busy with other builds and tests can take their time.
constexpr int patience = 180000;

QApplication& application() {
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "quillmar";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);  // kept for the whole process, as the program's is
        QuillmarApp::prepare(*made);
        return made;
    }();
    return *app;
}

class WindowRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        // What the application starts and leaves running comes to this process once its parent is
        // gone: the detached backups, and anything the quit failed to end.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override {
        screen.reset();
        app.reset();
        for (const auto& [pid, name] : TestSupport::childrenOf(::getpid()))
            if (!before.contains(pid) && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        reapFinishedBackups();
    }

    // The real services but for the desktop's panels, the owner check, the user manager and the
    // file manager. This test process is not the program, so the run button is told where it is.
    AppServices services() {
        AppServices s = AppServices::real();
        s.executable = TestSupport::executable();
        s.isAlive = [](const RunStatus& status) {
            return status.isAlive(TestSupport::executable(), Paths::supportFile("backup.lock"));
        };
        s.dialogs = panel;
        s.ownerAuth = owner;
        s.opener = opener;
        units.setup.executable = TestSupport::executable();
        units.install(s, syncs);
        return s;
    }

    // Starts the application as its main does: the model's start-up, then the main window on screen.
    void start() {
        before = TestSupport::childrenOf(::getpid());
        app = std::make_unique<QuillmarApp::Windowed>(services());
        app->shell().openMain();
        QQuickWindow* window = app->windows().mainWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        screen = std::make_unique<Quick::Scene>(*window);
    }

    // Runs `road` inside the application's event loop, as a session does, and gives whether the
    // application then quit by itself. A road that stopped short of quitting is ended here.
    bool quitsAfter(const std::function<void()>& road) {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        bool forced = false;
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            forced = true;
            QCoreApplication::quit();
        });
        QTimer::singleShot(0, &application(), [&] {
            road();
            watchdog.start(HasFatalFailure() ? 0 : 30000);
        });
        QApplication::exec();
        return !forced;
    }

    // Ctrl+Q, as the user types it in the main window.
    void quit() { QTest::keyClick(&screen->window(), Qt::Key_Q, Qt::ControlModifier); }

    static bool waitFor(const std::function<bool()>& condition, int ms = patience) {
        return QTest::qWaitFor(condition, ms);
    }

    QQuickItem* rootView() const {
        for (QQuickItem* child : screen->window().contentItem()->childItems())
            if (child->property("page").isValid() && child->property("minimumWidth").isValid()) return child;
        throw std::runtime_error("the main window holds no root view");
    }
    QQuickItem* page() const { return rootView()->property("page").value<QQuickItem*>(); }
    // The item named `name` on the page on screen, or, failing that, in a sheet over the window.
    // Lists keep rows they no longer show for reuse, so a shown item of that name comes first.
    QQuickItem* item(const QString& name) const {
        if (QQuickItem* p = page()) {
            if (QQuickItem* found = Quick::Scene::shownIn(p, name)) return found;
            if (QQuickItem* found = Quick::Scene::findIn(p, name)) return found;
        }
        return screen->findShown(name);
    }
    bool shown(const QString& name) const {
        try {
            return item(name)->isVisible();
        } catch (const std::runtime_error&) {
            return false;
        }
    }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
    // A click on an item once it shows and takes clicks (a page or sheet may still be coming in),
    // with the page scrolled to it first.
    void click(const QString& name) {
        ASSERT_TRUE(waitFor([&] { return shown(name) && item(name)->isEnabled(); }, 10000)) << name.toStdString();
        ASSERT_TRUE(scrollTo(item(name))) << name.toStdString();
        screen->click(item(name));
    }
    // Turns the mouse wheel over the page until `target` is inside the window, as a user scrolls to
    // it; true once it is.
    bool scrollTo(QQuickItem* target) {
        QQuickWindow& window = screen->window();
        const auto place = [&] {
            const QRectF r = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
            return r.bottom() > window.height() ? -1 : r.top() < 0 ? 1 : 0;
        };
        QQuickItem* flickable = target->parentItem();
        while (flickable && !flickable->inherits("QQuickFlickable")) flickable = flickable->parentItem();
        for (int turns = 0; flickable && place() != 0 && turns < 200; ++turns) {
            // In the side margin, where no control takes the wheel for itself.
            const QPointF at = flickable->mapToScene(QPointF(8, flickable->height() / 2));
            QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, 120 * place()), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // Flickable tells one turn from the next by the time on the event.
            static QElapsedTimer clock;
            if (!clock.isValid()) clock.start();
            wheel.setTimestamp(static_cast<ulong>(clock.elapsed()) + 1000);
            QCoreApplication::sendEvent(&window, &wheel);
            Quick::settle(30);
        }
        // The wheel's flick settles before the click lands.
        waitFor([&] { return !flickable || !flickable->property("moving").toBool(); }, 5000);
        return place() == 0;
    }
    // Focuses a field with the pointer and types into it, after emptying it as a user would.
    void type(const QString& field, const QString& value) {
        click(field);
        QTest::keyClick(&screen->window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&screen->window(), Qt::Key_Delete);
        screen->type(value.toStdString());
    }

    // The sidebar's item for `section`; back once the section's own page has risen into place and
    // the one it replaced has gone.
    void goTo(Section section) {
        click("sidebarItem_" + AppModel::rawValue(section));
        const QString view = RootPages::page(section);
        ASSERT_TRUE(waitFor(
            [&] {
                QQuickItem* p = page();
                if (!p || !QString(p->metaObject()->className()).startsWith(view)) return false;
                QQuickItem* slot = p->parentItem()->parentItem();
                if (slot->y() != 0 || slot->opacity() != 1) return false;
                for (QQuickItem* other : slot->parentItem()->childItems())
                    if (other != slot && other->property("section").isValid() && other->isVisible()) return false;
                return true;
            },
            10000))
            << view.toStdString();
    }

    // A folder on a disk as the destination, from the destinations page: choosing it switches the
    // disk on.
    void chooseDisk(const std::string& disk) {
        goTo(Section::destinations);
        panel->folders = {QString::fromStdString(disk)};
        click("localFolderButton");
        ASSERT_TRUE(waitFor([&] { return item("localSwitch")->property("isOn").toBool(); }, 10000));
        EXPECT_EQ(text("localSwitchSubtitle").toStdString(), disk);
    }

    // The folders page: the home folder that a first start proposes goes, `folder` comes in.
    void keepOnly(const std::string& folder) {
        goTo(Section::sources);
        ASSERT_EQ(text("folderPath0").toStdString(), Paths::home()) << "the proposal of a first start";
        click("removeFolder0");
        ASSERT_TRUE(waitFor([&] { return !shown("folderRow0"); }, 10000));
        panel->folders = {QString::fromStdString(folder)};
        click("addFolderButton");
        ASSERT_TRUE(waitFor([&] { return shown("folderRow0"); }, 10000));
        EXPECT_FALSE(shown("folderRow1"));
    }

    // Saves the recovery kit from its sheet into `file`, ticks that it is kept elsewhere and goes on.
    void confirmKit(const std::string& file) {
        ASSERT_TRUE(waitFor([&] { return shown("kitSave"); }, 10000));
        panel->saveTo = QString::fromStdString(file);
        click("kitSave");
        ASSERT_TRUE(waitFor([&] { return shown("kitNotice"); }, 10000));
        click("kitConfirmation");
        click("kitProceed");
        ASSERT_TRUE(waitFor([&] { return !shown("kitSave"); }, 10000));
    }

    // The run the overview's button started, to its end: the history holds `backups` backup records,
    // the overview says the backups are up to date, the button can start the next one, and the
    // versions on the destinations have been listed again.
    void waitForTheRun(size_t backups) {
        const AppModel& model = app->model();
        const auto recorded = [&] {
            return std::ranges::count_if(model.history(), [](const RunRecord& r) { return !r.kind; });
        };
        ASSERT_TRUE(waitFor([&] {
            if (static_cast<size_t>(recorded()) < backups || model.isBusy()) return false;
            for (const auto& [dest, repo] : model.repos())
                if (repo.loading) return false;
            return text("overviewTitle") == "Backup aggiornato" && text("actionButton") == "Esegui backup ora";
        })) << recorded()
            << " backups recorded, busy " << model.isBusy() << ", title " << text("overviewTitle").toStdString();
        reapFinishedBackups();
    }

    // The history page's rows, newest first: each row's title and outcome word.
    using Rows = std::vector<std::pair<std::string, std::string>>;
    Rows historyRows() {
        Rows rows;
        for (int i = 0; shown("historyRow" + QString::number(i)); ++i) {
            QQuickItem* row = item("historyRow" + QString::number(i));
            rows.emplace_back(Quick::Scene::findIn(row, "recordTitle")->property("text").toString().toStdString(),
                              Quick::Scene::findIn(row, "recordOutcome")->property("text").toString().toStdString());
        }
        return rows;
    }
    static Rows sorted(Rows rows) {
        std::ranges::sort(rows);
        return rows;
    }

    // The backups ran detached and ended as children of this process: their exit statuses are
    // collected, and nothing else of this process's is touched.
    void reapFinishedBackups() {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = std::stoi(name);
            if (before.contains(pid)) continue;
            const std::string stat = TestSupport::readFile(entry.path() / "stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || stat.compare(close + 2, 1, "Z") != 0) continue;
            if (stat.find("(quillmar)") == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 4));
            pid_t ppid = 0;
            rest >> ppid;
            if (ppid == ::getpid()) ::waitpid(pid, nullptr, WNOHANG);
        }
    }

    // Whatever the application started that still runs now that it has quit.
    std::map<pid_t, std::string> leftBehind() {
        auto after = TestSupport::childrenOf(::getpid());
        for (const auto& [pid, name] : before) after.erase(pid);
        return after;
    }

    std::shared_ptr<Harness::FakeDialogs> panel = std::make_shared<Harness::FakeDialogs>();
    std::shared_ptr<Harness::FakeOwnerAuth> owner = std::make_shared<Harness::FakeOwnerAuth>();
    std::shared_ptr<PageTest::Opener> opener = std::make_shared<PageTest::Opener>();
    PageTest::Units units;
    std::vector<AppConfig> syncs;
    std::map<pid_t, std::string> before;
    std::unique_ptr<QuillmarApp::Windowed> app;
    std::unique_ptr<Quick::Scene> screen;
};

// The time zone in this process's environment, which the backup the run button starts inherits,
// for as long as this lives.
class ZoneOfTheNextBackup {
  public:
    explicit ZoneOfTheNextBackup(const char* zone) {
        if (const char* was = std::getenv("TZ")) before_ = was;
        ::setenv("TZ", zone, 1);
    }
    ~ZoneOfTheNextBackup() {
        if (before_)
            ::setenv("TZ", before_->c_str(), 1);
        else
            ::unsetenv("TZ");
    }
    ZoneOfTheNextBackup(const ZoneOfTheNextBackup&) = delete;
    ZoneOfTheNextBackup& operator=(const ZoneOfTheNextBackup&) = delete;

  private:
    std::optional<std::string> before_;
};

std::string modeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
    return text;
}

}  // namespace

TEST_F(WindowRoad, ANewUserBacksUpTwiceAndPutsTheOlderVersionOfAFileBack) {
    ASSERT_FALSE(fs::exists(Paths::supportFile("config.json"))) << "a first start, with no settings";
    const std::string disk = TestSupport::makeTempDir("disk");
    const std::string stick = TestSupport::makeTempDir("stick");
    const std::string source = TestSupport::makeTempDir("Documenti");
    const std::string first = "Cara Anna,\nquesta è la prima stesura.\n";
    const std::string photo("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    TestSupport::writeTree(source, {{"lettera.txt", first}, {"conti/marzo.csv", "affitto;650\n"}, {"foto.png", photo}});
    const std::string letter = source + "/lettera.txt";
    const std::string kitFile = stick + "/Kit di recupero Quillmar.txt";
    start();
    ASSERT_FALSE(HasFatalFailure());

    const bool quitByItself = quitsAfter([&] {
        chooseDisk(disk);
        ASSERT_FALSE(HasFatalFailure());

        // The recovery kit from the settings, saved to a file on a stick.
        goTo(Section::settings);
        click("recoveryKitButton");
        confirmKit(kitFile);
        ASSERT_FALSE(HasFatalFailure());
        const auto key = Keychain::read(Keychain::repositoryKey);
        ASSERT_TRUE(key);
        EXPECT_EQ(modeOf(kitFile), "0600");
        EXPECT_NE(TestSupport::readFile(kitFile).find(*key), std::string::npos) << "the kit holds the key in use";
        EXPECT_TRUE(fs::exists(units.timer())) << "with the kit kept, automatic backups are scheduled";

        // The folder to keep, in place of the whole home.
        keepOnly(source);
        ASSERT_FALSE(HasFatalFailure());

        // The first backup from the overview, by the real program in a process of its own.
        goTo(Section::overview);
        EXPECT_EQ(text("overviewTitle"), "Nessun backup eseguito");
        ASSERT_EQ(text("actionButton"), "Esegui backup ora");
        {
            const ZoneOfTheNextBackup utc("Etc/UTC");
            click("actionButton");
        }
        waitForTheRun(1);
        ASSERT_FALSE(HasFatalFailure());
        // On the history page: the backup, and the first integrity check that follows it.
        goTo(Section::activity);
        const Rows done = {{"Disco esterno", "Completato"}, {"Verifica · Disco esterno", "Completato"}};
        EXPECT_EQ(sorted(historyRows()), done);
        // The kit's key opens what the backup wrote.
        const auto versions = TestSupport::restic(disk + "/Quillmar.backup", *key, {"snapshots", "--json"});
        EXPECT_EQ(versions.status, 0) << versions.errorOutput;

        // A change to the letter, and a second backup. The backups keep the latest version of each
        // hour, so this one, seconds after the first, runs an hour east of it (the backup process
        // takes the zone of its environment) to keep both versions.
        TestSupport::writeFile(letter, "Cara Anna,\nho riscritto tutto, ed è peggio.\n");
        goTo(Section::overview);
        {
            const ZoneOfTheNextBackup east("Etc/GMT-1");
            click("actionButton");
        }
        waitForTheRun(2);
        ASSERT_FALSE(HasFatalFailure());
        goTo(Section::activity);
        const Rows twice = historyRows();
        ASSERT_EQ(twice.size(), 3u) << "the check is weekly";
        EXPECT_EQ(twice[0], (std::pair<std::string, std::string>{"Disco esterno", "Completato"}));
        ASSERT_EQ(app->model().repos().at(DestinationID::local).snapshots.size(), 2u);

        // The first version of the letter from the restore page: looked at in the preview, then put
        // back in place once the question is answered.
        goTo(Section::restore);
        auto* restore = page()->findChild<RestorePagePresenter*>();
        ASSERT_TRUE(restore);
        ASSERT_TRUE(PageTest::waitListed(*restore));
        EXPECT_EQ(restore->restore()->path(), source) << "the one folder kept opens by itself";
        click("version1");
        ASSERT_TRUE(waitFor([&] { return restore->timeline()->rows()[1].selected; }, 10000)) << "the older version";
        ASSERT_TRUE(PageTest::waitListed(*restore));
        const QString letterRow = QString::number(PageTest::rowNamed(*restore, "lettera.txt"));
        screen->hover(item("row" + letterRow));
        click("preview" + letterRow);
        QObject* preview = page()->findChild<QObject*>("previewWindow");
        ASSERT_TRUE(waitFor([&] { return preview->property("visible").toBool(); }, 60000));
        EXPECT_EQ(page()->findChild<QObject*>("previewText")->property("text").toString().toStdString(), first);
        EXPECT_TRUE(fs::exists(Preview::root())) << "the preview's copy is on disk while it shows";
        QTest::keyClick(&screen->window(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !preview->property("visible").toBool() && !restore->previewShown(); }, 10000));

        // A click on a file's name ticks it (the middle of its row may be under the eye).
        click("name" + letterRow);
        ASSERT_EQ(text("tickedCount"), "1");
        click("restoreInPlace");
        click("inPlaceQuestionConfirm");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitFor([&] { return shown("closeSheet"); }));
        EXPECT_EQ(text("sheetMessage"), "Ripristino completato");
        EXPECT_EQ(TestSupport::readFile(letter), first) << "the letter as the first backup kept it";
        click("closeSheet");
        ASSERT_TRUE(waitFor([&] { return !shown("closeSheet"); }, 10000));

        quit();
    });

    EXPECT_TRUE(quitByItself) << "Ctrl+Q did not end the application";
    EXPECT_FALSE(fs::exists(Preview::root()));
    app.reset();
    const auto left = leftBehind();
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left.begin()->second;
}

TEST_F(WindowRoad, OneRunBacksUpToTheDiskAndAnSftpServerWithARecordForEach) {
    TestSupport::SftpServer sftp;
    ASSERT_TRUE(sftp.start());
    const std::string disk = TestSupport::makeTempDir("disk");
    const std::string source = TestSupport::makeTempDir("Progetti");
    TestSupport::writeTree(source, {{"piano.md", "# Piano\n"}, {"dati/misure.csv", "1;2;3\n"}});
    start();
    ASSERT_FALSE(HasFatalFailure());

    const bool quitByItself = quitsAfter([&] {
        chooseDisk(disk);
        ASSERT_FALSE(HasFatalFailure());

        // The server from the panel's fields: the connection switches it on.
        type("serverHostField", "127.0.0.1");
        type("serverPortField", QString::number(sftp.port));
        type("serverUserField", QString::fromStdString(sftp.user));
        type("serverSecretField", QString::fromStdString(sftp.pass));
        click("serverConnect");
        ASSERT_TRUE(waitFor([&] { return shown("serverDisconnect") || shown("serverError"); }));
        ASSERT_FALSE(shown("serverError")) << text("serverError").toStdString();
        EXPECT_TRUE(item("serverSwitch")->property("isOn").toBool());

        keepOnly(source);
        ASSERT_FALSE(HasFatalFailure());

        // The run button asks for the kit first; going on from it starts the backup that waited.
        goTo(Section::overview);
        click("actionButton");
        confirmKit(TestSupport::makeTempDir("stick") + "/Kit di recupero Quillmar.txt");
        ASSERT_FALSE(HasFatalFailure());
        waitForTheRun(2);
        ASSERT_FALSE(HasFatalFailure());

        // A record of each destination, each with the first integrity check after it.
        goTo(Section::activity);
        const Rows done = {{"Disco esterno", "Completato"},
                           {"Server privato", "Completato"},
                           {"Verifica · Disco esterno", "Completato"},
                           {"Verifica · Server privato", "Completato"}};
        EXPECT_EQ(sorted(historyRows()), done);
        const AppModel& model = app->model();
        EXPECT_EQ(model.repos().at(DestinationID::local).snapshots.size(), 1u);
        EXPECT_EQ(model.repos().at(DestinationID::server).snapshots.size(), 1u);
        EXPECT_TRUE(fs::exists(sftp.root + "/" + model.config().serverPath + "/config"))
            << "the repository on the server";

        quit();
    });

    EXPECT_TRUE(quitByItself) << "Ctrl+Q did not end the application";
    app.reset();
    const auto left = leftBehind();
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left.begin()->second;
}
