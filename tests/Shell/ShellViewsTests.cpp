// The shell's views operated as a user would under the offscreen platform, over the real model: the
// tray panel's button in each state and what its clicks do, the licences picker, and the windows the
// shell makes with their menu, shortcuts, alert and panel rules.
#include "AppModelHarness.h"

#include <QAccessible>
#include <QQuickWindow>
#include <QtGui/qguiapplication_platform.h>
#include <fcntl.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>

#include "QuickScene.h"
#include "Shell/QuickShellWindows.h"
#include "ShellHarness.h"
#include "Views/Kit/PillKind.h"
#include "Views/Shell/AboutText.h"
#include "Views/Shell/ShellWindows.h"

using namespace std::chrono_literals;

namespace {

// Takes the settings by value and returns the changed copy, so the caller's other settings carry
// over. Each call makes a new folder that really exists. `keySaved` must be true for a click to
// start a backup: when it is false the click asks for the recovery kit.
AppConfig withLocalDisk(AppConfig c) {
    c.localEnabled = true;
    c.localFolder = TestSupport::makeTempDir("disk");
    c.keySaved = true;
    return c;
}

// The default pid is an arbitrary number for tests that just look at the running state. A test
// that presses Interrompi must pass the pid of a process of its own, because that process is sent
// a signal.
RunStatus runningAt(double fraction, pid_t pid = 4242) {
    RunStatus s;
    s.pid = pid;
    s.destination = DestinationID::local;
    s.phase = "Caricamento dei file";
    s.percent = fraction;
    return s;
}

// A model and a shell as the application makes them; the desktop is the tests' stand-ins.
struct Shell {
    // The model is made from the result of `services`, so the test's changes are in place before
    // the model exists. The recorder of window requests is attached last; a test with real windows
    // replaces it through `setWindows`.
    explicit Shell(const std::function<void(AppServices&)>& adjust = {})
        : model(services(adjust)), shell(model, recorder.desktop()) {
        shell.setWindows(&windows);
    }
    AppServices services(const std::function<void(AppServices&)>& adjust) {
        AppServices s = desktop.services();
        if (adjust) adjust(s);
        return s;
    }
    // The variants hold plain pointers, so this object must outlive the scene that receives them.
    QVariantMap properties() { return {{"app", QVariant::fromValue(&model)}, {"shell", QVariant::fromValue(&shell)}}; }

    // Members are initialised in the order declared here, whatever the constructor's list says.
    // `desktop` and `recorder` must stay above the model and the shell that are made from them.
    Harness::Desktop desktop;
    Harness::ShellDesktop recorder;
    AppModel model;
    AppShell shell;
    Harness::Windows windows;
};

// The panel over a fresh model and shell; the scene goes before them, as the views bind to both.
struct MenuPanelView : ::testing::Test {
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Quick::Scene> scene;
    // The application has to exist before the model and the shell do. The reference returned is
    // good until `TearDown`, or until another call replaces the object.
    Shell& make(const std::function<void(AppServices&)>& adjust = {}) {
        Quick::ensureApplication();
        shell = std::make_unique<Shell>(adjust);
        return *shell;
    }
    // Kept apart from `make`, which must come first, so a test can set the model up before the
    // views bind to it or change it afterwards and watch them follow.
    void load() {
        scene = std::make_unique<Quick::Scene>(QSize(330, 360));
        scene->load("import Quillmar\nMenuPanel {}\n", shell->properties());
    }
    void TearDown() override {
        scene.reset();
        shell.reset();
    }
    // Looks the item up again on each call and throws `std::runtime_error` when the name is
    // missing. A forgotten item therefore fails the test instead of giving a null pointer.
    QQuickItem* find(const QString& name) { return scene->find(name); }
    void click(const QString& name) { scene->click(find(name)); }
    QQuickItem* button() { return find("runOrStopButton"); }
};

}  // namespace

// The states are steps on one model, not separate cases, so their order matters. The disk set by
// "idle" stays configured to the end, and the launching flag is still on during "running", which
// shows that a live status wins over it.
TEST_F(MenuPanelView, TheButtonFollowsTheModelLive) {
    Shell& s = make();
    load();
    const struct {
        const char* state;
        std::function<void(AppModel&)> set;
        const char* label;
        PillKind::Kind kind;
        bool enabled;
        int rows;
    } states[] = {
        {"none configured", [](AppModel&) {}, "Esegui backup", PillKind::Kind::Primary, false, 2},
        {"idle", [](AppModel& m) { m.setConfig(withLocalDisk(m.config())); }, "Esegui backup", PillKind::Kind::Primary,
         true, 1},
        {"launching", [](AppModel& m) { m.setLaunching(true); }, "Esegui backup", PillKind::Kind::Primary, false, 1},
        {"running", [](AppModel& m) { m.setStatus(runningAt(0.42)); }, "Interrompi", PillKind::Kind::Outline, true, 1},
        {"run over",
         [](AppModel& m) {
             // Both must be cleared. The launching flag has been on for two steps, and with the
             // status gone it would leave the button disabled, as in "launching".
             m.setStatus(std::nullopt);
             m.setLaunching(false);
         },
         "Esegui backup", PillKind::Kind::Primary, true, 1},
    };
    for (const auto& c : states) {
        c.set(s.model);
        // The view may need a moment to follow the model, so the three properties are awaited
        // together. The checks below repeat them one at a time, so a mismatch is reported with its
        // property and state.
        Quick::until([&] {
            return button()->property("text").toString() == c.label &&
                   button()->property("kind").toInt() == int(c.kind) && button()->isEnabled() == c.enabled;
        });
        EXPECT_EQ(button()->property("text").toString(), c.label) << c.state;
        EXPECT_EQ(button()->property("kind").toInt(), int(c.kind)) << c.state;
        EXPECT_EQ(button()->isEnabled(), c.enabled) << c.state;
        // Rows are numbered from 0, so the last expected one is found and the next must not exist.
        // With `rows` 2, `destinationRow1` is there and `destinationRow2` throws.
        EXPECT_NO_THROW(find("destinationRow" + QString::number(c.rows - 1))) << c.state;
        EXPECT_THROW(find("destinationRow" + QString::number(c.rows)), std::runtime_error) << c.state;
    }
}

TEST_F(MenuPanelView, AClickStartsTheBackupProcessOnceAndTheButtonWaitsForIt) {
    Shell& s = make();
    s.model.setConfig(withLocalDisk(s.model.config()));
    load();
    click("runOrStopButton");
    ASSERT_EQ(s.desktop.launches.size(), 1u);
    EXPECT_EQ(s.desktop.launches[0].program, "/opt/quillmar/quillmar");
    EXPECT_EQ(s.desktop.launches[0].args, (std::vector<std::string>{"--backup", "--manual"}));
    EXPECT_FALSE(button()->isEnabled());
    click("runOrStopButton");
    EXPECT_EQ(s.desktop.launches.size(), 1u);
}

TEST_F(MenuPanelView, WithTheKitNotConfirmedAClickAsksForTheKitInstead) {
    Shell& s = make();
    AppConfig c = withLocalDisk(s.model.config());
    // Set after `withLocalDisk`, which turns it on: the missing confirmation is then the one thing
    // that keeps the click from launching.
    c.keySaved = false;
    s.model.setConfig(c);
    load();
    click("runOrStopButton");
    EXPECT_TRUE(s.desktop.launches.empty());
    EXPECT_TRUE(s.model.showingRecoveryKit());
    EXPECT_EQ(s.windows.mains, 1) << "the main window comes forward to present the kit";
}

// The signal really is sent, so the test needs a process of its own. `isAlive` is replaced so that
// a status naming the child counts as a live run and any other pid as dead.
TEST_F(MenuPanelView, InterrompiStopsTheRunningBackupProcess) {
    // A sleeping child stands in for the backup process the status file names.
    auto child = spawnChild({.path = "/bin/sleep", .args = {"60"}});
    ASSERT_TRUE(child);
    Shell& s = make([pid = (*child)->pid()](AppServices& services) {
        services.isAlive = [pid](const RunStatus& st) { return st.pid == pid; };
    });
    s.model.setConfig(withLocalDisk(s.model.config()));
    s.model.setStatus(runningAt(0.42, (*child)->pid()));
    load();
    ASSERT_EQ(button()->property("text").toString(), "Interrompi");
    click("runOrStopButton");
    // If the child has not ended in ten seconds it is killed, since `wait` would otherwise block
    // until its sleep is over. It is also reaped before the assertions below, so a failure among
    // them leaves no process behind.
    const bool ended = TestSupport::waitFor([&] { return !(*child)->isRunning(); }, 10s);
    if (!ended) (*child)->signal(SIGKILL);
    const int raw = (*child)->wait();
    ASSERT_TRUE(ended);
    // `raw` is the undecoded wait status, so the macros are needed to read it. A sleep that ran to
    // its end would have exited normally and fails here; the signal must then be SIGTERM, which a
    // process can catch to close down in order.
    ASSERT_TRUE(WIFSIGNALED(raw));
    EXPECT_EQ(WTERMSIG(raw), SIGTERM);
}

TEST_F(MenuPanelView, ALongErrorOfTheToolStaysInsideItsRow) {
    Shell& s = make();
    s.model.setConfig(withLocalDisk(s.model.config()));
    load();
    // The error is set after the view is loaded, so a row already laid out has to take in the long
    // text.
    AppModel::Repos repos;
    repos[DestinationID::local].error =
        "Fatal: unable to open config file: Stat: stat /media/utente/Backup/Quillmar.backup/config: permission denied";
    s.model.setRepos(repos);
    // The second text exists once there is an error to show, so the count is checked before index
    // 1 is read. Waiting for `truncated` as well makes sure the layout has settled before anything
    // is measured.
    Quick::until([&] {
        const auto texts = find("destinationState0")->childItems();
        return texts.size() == 2 && texts[1]->property("truncated").toBool();
    });
    QQuickItem* state = find("destinationState0");
    QQuickItem* row = find("destinationRow0");
    // The children's own bounds are measured, not the item's, because text can spill out of its
    // parent. Mapped into the row, their right edge must leave a margin of 12: in a row 300 wide
    // it may reach 288.
    const QRectF inRow = state->mapRectToItem(row, state->childrenRect());
    EXPECT_LE(inRow.right(), row->width() - 12);
    const auto texts = state->childItems();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1]->property("truncated").toBool());
}

TEST_F(MenuPanelView, OpenBringsTheMainWindowAndPowerQuits) {
    Shell& s = make();
    load();
    click("openButton");
    EXPECT_EQ(s.windows.mains, 1);
    EXPECT_EQ(s.recorder.quits, 0);
    QQuickItem* power = find("quitButton");
    // The name is read through the accessibility interface, where a screen reader gets it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(power)->text(QAccessible::Name), "Esci da Quillmar");
    scene->click(power);
    EXPECT_EQ(s.recorder.quits, 1);
}

TEST(LicensesView, ThePickerSwitchesBetweenTheToolsTexts) {
    Quick::ensureApplication();
    Shell s;
    Quick::Scene scene({620, 520});
    scene.load("import Quillmar\nLicensesView {}\n", {{"shell", QVariant::fromValue(&s.shell)}});
    // Reads the property anew at each call, so every check sees the text after the latest click or
    // key.
    const auto shown = [&] { return scene.find("licenseText")->property("text").toString(); };
    const QString restic = LicensesText::text("restic"), rclone = LicensesText::text("rclone");
    // If the two texts were equal, the switches below would pass without proving anything. The
    // next check makes sure that the restic text has really been loaded.
    ASSERT_NE(restic, rclone);
    ASSERT_TRUE(restic.contains("Alexander Neumann"));
    EXPECT_EQ(shown(), restic);
    scene.click(scene.find("segment1"));
    EXPECT_EQ(shown(), rclone);
    scene.click(scene.find("segment0"));
    EXPECT_EQ(shown(), restic);
    // The arrow keys move the picker too.
    scene.find("licensePicker")->forceActiveFocus(Qt::TabFocusReason);
    // The picker is back on its first segment by now, so one step to the right must land on
    // rclone.
    scene.key(Qt::Key_Right);
    EXPECT_EQ(shown(), rclone);
}

TEST(WindowMenu, ShowsTheShellsItemsAndRunsTheChosenOne) {
    Quick::ensureApplication();
    Shell s;
    Quick::Scene scene({480, 480});
    scene.load(R"(import QtQuick
import Quillmar
Item {
    id: root
    required property AppShell shell
    WindowMenuButton { objectName: "menuButton"; x: 20; y: 20; shell: root.shell }
})",
               {{"shell", QVariant::fromValue(&s.shell)}});
    QQuickItem* button = scene.find("menuButton");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), "Menu");
    scene.click(button);
    QObject* menu = button->property("menu").value<QObject*>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->property("visible").toBool());

    // Every item of the shell's list, in its order; separators carry no text.
    QStringList shown;
    // This shell has no links configured, so its list has no link items and the expected texts
    // below are four. Separators are the entries with an empty id, and `find` throws if an item of
    // the list is not drawn.
    for (const MenuEntry& item : s.shell.menuItems()) {
        const QString id = item.id;
        if (id.isEmpty()) continue;
        QQuickItem* entry = scene.find("menuItem_" + id);
        EXPECT_TRUE(entry->isVisible()) << id.toStdString();
        shown << entry->property("text").toString();
    }
    EXPECT_EQ(shown,
              (QStringList{"Informazioni su Quillmar", "Impostazioni...", "Licenze open source", "Esci da Quillmar"}));

    // Choosing an item must both run its command and close the menu.
    scene.click(scene.find("menuItem_licenses"));
    EXPECT_EQ(s.windows.licences, 1);
    EXPECT_FALSE(menu->property("visible").toBool());
    // A second click on the button while the menu is open closes it.
    scene.click(button);
    ASSERT_TRUE(menu->property("visible").toBool());
    // The button lies outside the open menu, so the press alone could close it and the click then
    // open it again. Ending closed shows that the two are taken as one action.
    scene.click(button);
    EXPECT_FALSE(menu->property("visible").toBool());
    // By keyboard: the first item is About.
    scene.click(button);
    // No item is current when the menu opens, so the first Down selects the first one and Return
    // runs it.
    scene.key(Qt::Key_Down);
    scene.key(Qt::Key_Return);
    EXPECT_EQ(s.windows.abouts, 1);
}

namespace {

// The application's own windows over a model and a shell, as the windowed role makes them.
struct ShellWindowsTest : ::testing::Test {
    ShellWindowsTest() { Quick::ensureApplication(); }
    // `Shell` attaches its recorder when it is made. Setting the real windows afterwards replaces
    // it, so in these tests the counts in `s->windows` say nothing.
    void SetUp() override {
        s = std::make_unique<Shell>();
        windows = std::make_unique<QuickShellWindows>(s->model, s->shell);
        s->shell.setWindows(windows.get());
    }
    // The windows were made over this model and shell, so they have to go first.
    void TearDown() override {
        windows.reset();
        s.reset();
    }
    // Searches one window's content, so an item of the same name in another window is not found.
    // `findIn` gives null for a missing name, which is turned into an exception here so that
    // callers can use the result directly.
    QQuickItem* find(QQuickWindow* window, const QString& name) {
        QQuickItem* item = Quick::Scene::findIn(window->contentItem(), name);
        if (!item) throw std::runtime_error("no item named " + name.toStdString());
        return item;
    }
    // A mouse event needs a point in the window, so the item's centre is mapped to the scene. An
    // unscaled item of 40 by 20 at (100, 50) is clicked at (120, 60).
    void click(QQuickWindow* window, QQuickItem* item) {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
        Quick::flush();
    }

    std::unique_ptr<Shell> s;
    std::unique_ptr<QuickShellWindows> windows;
};

}  // namespace

TEST_F(ShellWindowsTest, EachWindowIsMadeOnceAndTheMainOneKeepsItsSizeRules) {
    // Windows are made on demand: nothing exists until the shell first asks for one.
    EXPECT_EQ(windows->mainWindow(), nullptr);
    s->shell.openMain();
    QQuickWindow* main = windows->mainWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    EXPECT_EQ(main->title(), "Quillmar");
    EXPECT_EQ(main->size(), QSize(1060, 720));
    EXPECT_EQ(main->minimumSize(), QSize(980, 660));
    EXPECT_FALSE(main->flags() & Qt::FramelessWindowHint);

    s->shell.trigger("about");
    s->shell.trigger("licenses");
    QQuickWindow* about = windows->aboutWindow();
    QQuickWindow* licences = windows->licensesWindow();
    ASSERT_TRUE(about && licences);
    EXPECT_EQ(about->title(), "Informazioni su Quillmar");
    EXPECT_EQ(licences->title(), "Licenze open source");
    EXPECT_EQ(licences->size(), QSize(620, 520));
    // Equal minimum and maximum sizes mean that the user cannot resize this window.
    EXPECT_EQ(licences->minimumSize(), licences->maximumSize());

    // Closing one window and asking for all three again must give the same pointers. A closed
    // window is hidden and kept, and the next request shows it again.
    licences->close();
    s->shell.openMain();
    s->shell.trigger("about");
    s->shell.trigger("licenses");
    EXPECT_EQ(windows->mainWindow(), main);
    EXPECT_EQ(windows->aboutWindow(), about);
    EXPECT_EQ(windows->licensesWindow(), licences);
    EXPECT_TRUE(licences->isVisible());
}

TEST_F(ShellWindowsTest, TheMenusShortcutsWorkFromTheMainWindow) {
    // Starts on another section, so that arriving at settings can be put down to the shortcut.
    s->model.setSection(AppModel::Section::sources);
    s->shell.openMain();
    QQuickWindow* main = windows->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    // Shortcuts are matched against the active window, and being exposed does not make a window
    // active, so activation is requested and awaited before any key is sent.
    main->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(s->model.section(), AppModel::Section::settings);
    EXPECT_EQ(s->recorder.quits, 0);
    QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(s->recorder.quits, 1);
}

TEST_F(ShellWindowsTest, ClosingTheMainWindowHidesItAndQuitsOnlyWithoutATray) {
    s->shell.openMain();
    QQuickWindow* main = windows->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    // Starts with the recorder's default, where a tray exists: closing then just hides the window,
    // and `openMain` brings the same one back.
    main->close();
    Quick::until([&] { return !main->isVisible(); });
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(s->recorder.quits, 0);
    s->shell.openMain();
    EXPECT_TRUE(main->isVisible());

    s->recorder.tray = false;
    main->close();
    // The recorder counts the quit request and the application goes on running, so the test can
    // wait for the count.
    Quick::until([&] { return s->recorder.quits == 1; });
    EXPECT_EQ(s->recorder.quits, 1);
}

TEST_F(ShellWindowsTest, AnUpdateAlertComesForwardInTheMainWindowAndItsActionOpensTheLink) {
    const auto newer = UpdateFeed::evaluate(
        {std::nullopt, 200, R"({"version":"9.0","url":"https://quillmar.example/get"})", false}, "1.0");
    // The feed's version equals the running one, so this answer gives the "Quillmar è aggiornato"
    // alert, which has no link to open.
    const auto upToDate = UpdateFeed::evaluate({std::nullopt, 200, R"({"version":"1.0"})", false}, "1.0");
    // Nothing has opened the main window yet: the first alert must do it. The second arrives while
    // the first is up and has to wait its turn without replacing it.
    emit s->shell.updater().finished(newer);
    emit s->shell.updater().finished(upToDate);
    QQuickWindow* main = windows->mainWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    const auto alertTitle = [&] { return find(main, "alertTitle")->property("text").toString(); };
    Quick::until([&] { return alertTitle() == "È disponibile Quillmar 9.0"; });
    EXPECT_EQ(alertTitle(), "È disponibile Quillmar 9.0");
    QQuickItem* action = find(main, "alertAction");
    ASSERT_TRUE(action->isVisible());
    EXPECT_EQ(action->property("text").toString(), "Scarica");
    // The click does two things: it opens the link of the alert on show and ends that alert, which
    // lets the waiting one take its place.
    click(main, action);
    EXPECT_EQ(s->recorder.opened, (std::vector<QUrl>{QUrl("https://quillmar.example/get")}));

    // The next alert in the same place, with its one button.
    Quick::until([&] { return alertTitle() == "Quillmar è aggiornato"; });
    EXPECT_EQ(alertTitle(), "Quillmar è aggiornato");
    EXPECT_FALSE(find(main, "alertAction")->isVisible());
    QTest::keyClick(main, Qt::Key_Escape);
    // The shell's state and the title's visibility are awaited together, as the view may go a
    // little after the shell has dropped the alert.
    Quick::until([&] { return !s->shell.alertShown() && !find(main, "alertTitle")->isVisible(); });
    EXPECT_FALSE(s->shell.alertShown());
    EXPECT_FALSE(find(main, "alertTitle")->isVisible());
    // Still the one link from the first alert: Escape dismisses without opening anything.
    EXPECT_EQ(s->recorder.opened.size(), 1u);
}

TEST_F(ShellWindowsTest, ThePanelTogglesOnTheTrayIconAndStaysInsideTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // An icon in the top right corner, as most panels put it.
    const QRect icon(screen.right() - 30, screen.top(), 22, 22);
    s->shell.togglePanel(icon);
    QQuickWindow* panel = windows->panelWindow();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->width(), 330);
    EXPECT_TRUE(screen.contains(panel->geometry())) << panel->geometry().x() << "," << panel->geometry().y();
    EXPECT_TRUE(panel->flags() & Qt::FramelessWindowHint);

    s->shell.togglePanel(icon);
    EXPECT_FALSE(panel->isVisible());
    // The same click arriving once more does not bring it back; a later one does.
    s->shell.togglePanel(icon);
    EXPECT_FALSE(panel->isVisible());
    // The shell ignores a request that comes right after the one that hid the panel. The pause has
    // to be longer than that interval, or the next toggle would be swallowed too.
    Quick::settle(400);  // time itself: a later click, not the same one arriving twice
    s->shell.togglePanel(icon);
    EXPECT_TRUE(panel->isVisible());

    // "Apri Quillmar" brings the main window and the panel goes.
    click(panel, find(panel, "openButton"));
    ASSERT_TRUE(windows->mainWindow());
    EXPECT_TRUE(windows->mainWindow()->isVisible());
    EXPECT_FALSE(panel->isVisible());
}

namespace {

// The atoms an X window holds in `property`, by name, as the window manager reads them.
std::vector<std::string> atomsOf(xcb_connection_t* connection, xcb_window_t window, const char* property) {
    // The 0 asks the server to create the atom if nobody has used the name yet. Each xcb request
    // gives a cookie at once, and the reply call then blocks until the answer arrives.
    const auto intern = xcb_intern_atom(connection, 0, uint16_t(std::strlen(property)), property);
    xcb_intern_atom_reply_t* name = xcb_intern_atom_reply(connection, intern, nullptr);
    std::vector<std::string> out;
    if (!name) return out;
    // Asks for values of type ATOM from offset 0, up to 1024 units of four bytes. A property that
    // is absent or of another type comes back with no value, so the result is an empty list, the
    // same as when a reply fails.
    const auto cookie = xcb_get_property(connection, 0, window, name->atom, XCB_ATOM_ATOM, 0, 1024);
    std::free(name);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply) return out;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The length is in bytes, so it is divided by the size of an atom: 12 bytes hold 3 atoms.
    for (int i = 0; i < xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)); ++i) {
        xcb_get_atom_name_reply_t* atomName =
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[i]), nullptr);
        if (!atomName) continue;
        // The name in the reply has no terminating zero, so its length must be passed along. It is
        // copied into the string before the reply is freed.
        out.emplace_back(xcb_get_atom_name_name(atomName), size_t(xcb_get_atom_name_name_length(atomName)));
        std::free(atomName);
    }
    std::free(reply);
    return out;
}

bool holds(const std::vector<std::string>& atoms, const char* atom) {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

}  // namespace

// On an X display of the test's own (a virtual one): this very test program, started again there,
// makes the panel as the application does and reads what the window manager is told of it.
TEST(TrayPanelOnX11, IsAToolWindowThatAsksToStayOutOfTheTaskBar) {
    // The variable tells the two runs of this test apart. Without it the test starts a display and
    // runs itself again there; with it the checks further down are made. A second process is
    // needed because Qt picks its platform once, when the application is created.
    if (!std::getenv("QUILLMAR_PANEL_ON_X11")) {
        const std::string dir = TestSupport::makeTempDir("x11");
        // Only the display's number in the file: Xvfb's complaints about numbers other servers of
        // this machine hold go to its standard error, away from it.
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // With `-displayfd 1` the server picks a free display number itself and writes it to its
        // standard output, here the file. No number has to be guessed, and tests running side by
        // side do not collide.
        auto server = spawnChild({.path = "/usr/bin/Xvfb",
                                  .args = {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"},
                                  .outputPath = dir + "/display",
                                  .errorOutput = quiet});
        ::close(quiet);
        ASSERT_TRUE(server) << "Xvfb did not start";
        std::string display;
        ASSERT_TRUE(TestSupport::waitFor(
            [&] {
                display = TestSupport::readFile(dir + "/display");
                // The newline marks the number as complete. Without this check a reader could
                // catch the "1" of "12" and connect to the wrong display.
                return display.find('\n') != std::string::npos;
            },
            20s))
            << "no display from Xvfb";
        // Keeps what comes before the newline and adds the colon: "99" and a newline become ":99".
        display = ":" + display.substr(0, display.find('\n'));
        // The link is resolved here because `/proc/self` belongs to whoever reads it: passed on as
        // it is, it would name the `timeout` program.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // `timeout` ends the second run after 120 seconds if it hangs. The filter limits it to
        // this test, and the variable keeps it from starting a display and a further run.
        const auto run =
            runProcess(TestSupport::uncancelled(), "/usr/bin/timeout", {"120", self, "--gtest_filter=TrayPanelOnX11.*"},
                       {{"QUILLMAR_PANEL_ON_X11", "1"}, {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", display}});
        (*server)->signal(SIGTERM);
        (*server)->wait();
        EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
        // An exit status of 0 is not enough, since a filter that matches no test also succeeds.
        // The output must say that one test passed.
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        return;
    }

    Quick::ensureApplication();
    // Makes sure that the requested platform was really taken: on any other one the X11 interface
    // below would be null.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    Shell s;
    QuickShellWindows windows(s.model, s.shell);
    s.shell.setWindows(&windows);
    xcb_connection_t* connection = x11->connection();

    // No icon rectangle is given, so the panel must also open when the tray cannot say where its
    // icon is.
    s.shell.togglePanel(std::nullopt);
    QQuickWindow* panel = windows.panelWindow();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_TRUE(panel->flags() & Qt::Tool);
    const auto id = xcb_window_t(panel->winId());
    // The window type is what `Qt::Tool` becomes on X11. The skip states checked next are separate
    // requests, and both kinds must be on the window.
    EXPECT_TRUE(holds(atomsOf(connection, id, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_UTILITY"));
    auto states = atomsOf(connection, id, "_NET_WM_STATE");
    EXPECT_TRUE(holds(states, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(holds(states, "_NET_WM_STATE_SKIP_PAGER"));
    EXPECT_TRUE(holds(states, "_NET_WM_STATE_ABOVE")) << "Qt's own states stay beside ours";

    // Hidden, a window manager drops the window's state; shown again, the panel asks again.
    s.shell.togglePanel(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 2000));
    const auto intern = xcb_intern_atom(connection, 0, 13, "_NET_WM_STATE");
    xcb_intern_atom_reply_t* state = xcb_intern_atom_reply(connection, intern, nullptr);
    ASSERT_TRUE(state);
    // The test plays the window manager's part and deletes the property itself. 13 is the length
    // of "_NET_WM_STATE", which the request needs because it does not look for a terminating zero.
    xcb_delete_property(connection, id, state->atom);
    std::free(state);
    xcb_flush(connection);
    // An empty list here proves that the states found after the next toggle were set anew and are
    // not left over from the first showing.
    ASSERT_TRUE(atomsOf(connection, id, "_NET_WM_STATE").empty());
    Quick::settle(400);  // a later click, not the one that hid it
    s.shell.togglePanel(std::nullopt);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    states = atomsOf(connection, id, "_NET_WM_STATE");
    EXPECT_TRUE(holds(states, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(holds(states, "_NET_WM_STATE_SKIP_PAGER"));
}
