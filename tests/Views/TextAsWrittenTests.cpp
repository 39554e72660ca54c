// Text that comes from the tools, the file system, servers and other computers, shown on every
// page and sheet that shows it: markup in it is drawn as the characters it is made of, never read
// as formatting, and never makes the window fetch what it names (a loopback listener stands where
// an image would be fetched from).
#include "AppModelHarness.h"

#include <QFontMetricsF>
#include <QHostAddress>
#include <QQuickItem>
#include <QTcpServer>

#include <filesystem>
#include <functional>

#include "Core/Paths.h"
#include "PageTestSupport.h"
#include "QuickScene.h"
#include "RestoreDisk.h"
#include "ShellHarness.h"
#include "ViewFixtures.h"
#include "Views/Restore/RestorePagePresenter.h"

namespace {

// Where a window that reads markup would fetch `<img>` from: it must never be called.
struct Listener {
    QTcpServer server;
    // Port 0 lets the system pick a free port, which hostile() reads back into the image's
    // address. A constructor returns nothing, so a failure to listen is recorded as a test failure
    // and the case goes on.
    Listener() { EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0)) << server.errorString().toStdString(); }
    // Bold, an entity and an image that lives on the listener.
    QString hostile() const {
        // The port stays the same while the server listens, so repeated calls give equal text. The
        // text holds slashes, so it cannot serve as a single file name.
        return QStringLiteral("<b>Ciao</b> &amp; <img src=\"http://127.0.0.1:%1/x.png\">").arg(server.serverPort());
    }
    bool called() {
        // Nothing to wait for: a fetch would have begun by now.
        Quick::settle(300);
        // The first check sees a connection the server has already taken in. The second gives one
        // still waiting in the system up to 50 ms more.
        return server.hasPendingConnections() || server.waitForNewConnection(50);
    }
};

// A file name cannot hold a slash: markup without closing tags or an address.
const QString hostileName = QStringLiteral("<b>Ciao &amp; <i>x");
// Both hostile() and hostileName begin with this, so one search finds either. It includes the tag
// itself: a text whose tag was stripped on its way no longer matches and does not count as shown.
const QString marker = QStringLiteral("<b>Ciao");

// The item classes are private to Qt, so they are matched by class name, and inherits() also
// accepts types derived from them. Single-line inputs are left out: they have no textFormat to
// check.
bool isText(const QQuickItem* item) { return item->inherits("QQuickText") || item->inherits("QQuickTextEdit"); }

// Every text item of the window, sheets and popups included.
void textsIn(QQuickItem* item, std::vector<QQuickItem*>& out) {
    if (isText(item)) out.push_back(item);
    // Follows the visual tree rather than object ownership and keeps hidden items too, so callers
    // must test isVisible() themselves where it matters.
    for (QQuickItem* child : item->childItems()) textsIn(child, out);
}

// The width `text` takes drawn character by character in the item's font: what a plain text item
// lays out, while one that reads markup drops the tags and turns the entity into one sign.
qreal plainWidth(const QQuickItem* item, const QString& text) {
    const QFontMetricsF metrics(item->property("font").value<QFont>());
    qreal widest = 0;
    // A text item's implicit width is that of its widest line, so lines are measured apart. For
    // "ab\ncde" in a fixed-width font the result is the width of "cde", three signs, not of all
    // the letters in a row.
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// No text item of the window reads markup, and the outside text shows, whole and unchanged, in at
// least one of them, drawn as the characters it is made of.
// Whether the text that came from outside shows somewhere in the window yet.
bool showsSomewhere(Quick::Scene& scene, const QString& piece = marker) {
    // The items are gathered again on each call, because callers poll this while the view may
    // still be creating them.
    std::vector<QQuickItem*> texts;
    textsIn(scene.window().contentItem(), texts);
    // isVisible() is also false when a parent is hidden, so text on a closed sheet does not end a
    // wait.
    for (QQuickItem* item : texts)
        if (item->isVisible() && item->property("text").toString().contains(piece)) return true;
    return false;
}

// Checks the format of every text item, then looks closer at those holding the marker: the outside
// text must be there whole and take the width of its plain characters. The checks do not stop at
// the first failure, so one run reports each item that breaks a rule.
void expectDrawnAsWritten(Quick::Scene& scene, const QString& outside) {
    std::vector<QQuickItem*> texts;
    textsIn(scene.window().contentItem(), texts);
    int showing = 0;
    QStringList shownTexts;
    for (QQuickItem* item : texts) {
        if (item->isVisible()) shownTexts << item->property("text").toString();
        const QString text = item->property("text").toString();
        // Asked of hidden items and of the program's own texts too. A Text item left at its
        // default, AutoText, guesses from the content whether to read markup, so it fails here
        // even while its present text is harmless.
        EXPECT_EQ(item->property("textFormat").toInt(), 0 /* PlainText */)
            << item->metaObject()->className() << " \"" << text.toStdString() << "\" may read markup";
        // Filtered by the marker and not by `outside`: a text altered after its first characters
        // must still reach the next check, where it fails, instead of being passed over.
        if (!text.contains(marker)) continue;
        EXPECT_TRUE(text.contains(outside)) << "changed on its way: " << text.toStdString();
        if (item->isVisible()) ++showing;
        // The implicit width is the one before wrapping or eliding, so a narrow column does not
        // disturb the comparison. The 1.5 leaves room for rounding, while dropping even a short
        // tag such as "<b>" changes the width by more.
        EXPECT_NEAR(item->implicitWidth(), plainWidth(item, text), 1.5) << text.toStdString();
    }
    // Without this the test would pass on a page where the text never appeared, since the loop
    // would have had nothing to compare.
    EXPECT_GT(showing, 0) << "the outside text shows nowhere; shown: " << shownTexts.join(" | ").toStdString();
}

// One case's model and window. make() comes before show(), which hands the view a plain pointer to
// the model. Members are destroyed in reverse order, so the desktop the services came from goes
// last.
struct Shown {
    Harness::Desktop desktop;
    std::shared_ptr<Harness::FakeDialogs> dialogs = std::make_shared<Harness::FakeDialogs>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<Quick::Scene> scene;

    AppModel& make() {
        AppServices s = desktop.services();
        // The dialogs are also kept as a member, so a case can set the folders the panel will
        // answer with and the model sees them through the shared pointer.
        s.dialogs = dialogs;
        s.opener = std::make_shared<PageTest::Opener>();
        model = std::make_unique<AppModel>(s);
        return *model;
    }
    Quick::Scene& show(const QString& view, QSize size = {1060, 1500}) {
        scene = std::make_unique<Quick::Scene>(size);
        scene->loadView(view, model.get());
        return *scene;
    }
    // The order matters: work is cancelled first so the wait is short, the window goes while the
    // model it points to still exists, and the model is freed only once its background work has
    // ended. A case that never called make() has no model to stop.
    ~Shown() {
        if (model) model->background().cancelAll();
        scene.reset();
        if (model) model->waitForBackgroundWork();
    }
};

// `show` is handed the listener's text but returns the one to look for, because the cases for file
// names and hosts use hostileName instead.
struct Case {
    const char* what;
    // Makes the model and shows the view; says which outside text to look for.
    std::function<QString(Shown&, const QString& hostile)> show;
};

// Settings with the kit confirmed, changed by `change`, and no history.
void saved(const std::function<void(AppConfig&)>& change = {}) {
    // Starts from a fresh configuration each time, so a second call replaces what an earlier one
    // saved and does not add to it.
    AppConfig config;
    config.keySaved = true;
    // An empty function tests false here; calling it would throw.
    if (change) change(config);
    ConfigStore::save(config);
}

// The restore page of an enabled disk, its versions answered with `error`.
void showRestoreError(Shown& s, const QString& error) {
    saved([&](AppConfig& c) {
        c.localEnabled = true;
        c.localFolder = TestSupport::makeTempDir("disk");
    });
    AppModel& m = s.make();
    s.show("RestoreView");
    // Once the model's own reading of the empty disk has answered.
    m.waitForBackgroundWork();
    Quick::flush();
    // Done last, since an answer still on its way could replace this entry. The map given holds
    // the local destination alone, with nothing but its error set.
    m.setRepos({{DestinationID::local, AppModel::RepoInfo{.error = error}}});
}

// The wizard for another computer's backup, at its list of computers, one of them called `host`.
void showWizardHosts(Shown& s, const std::string& host) {
    const std::string key = "chiave-del-vecchio-computer-0123";
    const std::string disk = TestSupport::makeTempDir("old-disk");
    const std::string source = TestSupport::makeTempDir("old") + "/Documenti";
    TestSupport::writeTree(source, {{"lettera.txt", "cara Anna"}});
    // A real repository, placed one level below the folder that is picked: the panel answers with
    // `disk`, not with the path of the repository itself.
    TestSupport::Repository repo{disk + "/Quillmar.backup", key};
    EXPECT_FALSE(repo.backup(source, {.host = host, .tag = ""}).empty());
    // The answer has to be in place before the button that opens the panel is clicked.
    s.dialogs->folders = {QString::fromStdString(disk)};
    s.make().setShowingForeignWizard(true);
    Quick::Scene& scene = s.show("ForeignWizard", {760, 640});
    scene.click(scene.findShown("chooseFolderButton"));
    scene.click(scene.findShown("nextButton"));
    scene.click(scene.findShown("keyField"));
    // The same key the repository was made with. It differs from the one SetUp stores for this
    // computer, so the wizard has to be given it by hand.
    scene.type(key);
    scene.click(scene.findShown("nextButton"));
    // Waits for the first row itself instead of a fixed time, because the hosts are read from a
    // real repository. A minute is the limit, not the usual cost.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scene.shown("hostRow0"); }, 60000));
}

class TextAsWritten : public ::testing::Test {
  protected:
    void SetUp() override {
        Quick::ensureApplication();
        Harness::storeKey("chiave-di-questo-computer-0123456789", Keychain::repositoryKey);
    }
};

}  // namespace

// Each case starts from fresh settings, an empty history, its own listener and its own window. The
// scene is then polled until the text shows, laid out, and checked for drawing and for fetches.
TEST_F(TextAsWritten, OutsideTextOnEveryPageAndSheetIsDrawnAsItsCharactersAndFetchesNothing) {
    using namespace ViewFixtures;
    const Case cases[] = {
        {"a history message",
         [](Shown& s, const QString& hostile) {
             RunRecord r =
                 record(DestinationID::server, Outcome::failed, now - 1h, std::nullopt, hostile.toStdString());
             r.id = "00000000-0000-0000-0000-000000000001";
             // Appended before the model is made, so the record is already in the history when the
             // model starts.
             StatusStore::append(r);
             s.make();
             s.show("ActivityView");
             return hostile;
         }},
        {"a folder's path and an exclusion",
         [](Shown& s, const QString& hostile) {
             saved([&](AppConfig& c) {
                 // Only a string in the settings: no such folder is created, so the slashes inside
                 // the hostile text do no harm. The added prefix is fine too, as the check asks
                 // that the item contain the outside text, not equal it.
                 c.sources = {"/srv/" + hostile.toStdString()};
                 c.excludes = {hostile.toStdString()};
             });
             s.make();
             s.show("SourcesView");
             return hostile;
         }},
        {"the local folder, the Drive and server errors",
         [](Shown& s, const QString& hostile) {
             // Three fields carry the same text at once. Each item holding the marker is checked
             // for changes and width, but one visible item is enough for the final count.
             saved([&](AppConfig& c) { c.localFolder = "/srv/" + hostile.toStdString(); });
             AppModel& m = s.make();
             m.setDriveError(hostile);
             m.setServerError(hostile);
             s.show("DestinationsView");
             return hostile;
         }},
        {"a connected server's address",
         [](Shown& s, const QString& hostile) {
             saved([&](AppConfig& c) { c.serverHost = hostile.toStdString(); });
             AppModel& m = s.make();
             m.setServerConnected(true);
             s.show("DestinationsView");
             return hostile;
         }},
        {"the kit's notice",
         [](Shown& s, const QString& hostile) {
             AppModel& m = s.make();
             m.setKitNotice(AppModel::Notice{"Kit salvato in ~/" + hostile + ".", false});
             m.setShowingRecoveryKit(true);
             s.show("RootView", {1060, 900});
             return hostile;
         }},
        {"the key's error on the settings page",
         [](Shown& s, const QString& hostile) {
             s.make().setKeyError(hostile);
             s.show("SettingsView");
             return hostile;
         }},
        {"a running backup's phase on the overview",
         [](Shown& s, const QString& hostile) {
             s.make().setStatus(running(DestinationID::local, hostile.toStdString()));
             s.show("OverviewView");
             return hostile;
         }},
        {"a destination's error on the restore page",
         [](Shown& s, const QString& hostile) {
             showRestoreError(s, hostile);
             return hostile;
         }},
        {"another computer's host on the restore page",
         [](Shown& s, const QString&) {
             AppModel& m = s.make();
             AppConfig config = m.config();
             m.setForeign(AppModel::ForeignBackup{
                 Restic{DestinationID::local, config, "k", std::string("/srv/none")}, hostileName, {}});
             s.show("RestoreView");
             return hostileName;
         }},
        {"a file's name in a version",
         [](Shown& s, const QString&) {
             // Built once and kept for the life of the process, so a repeated run does not make
             // the backup again. configure() still runs each time, after the loop has saved plain
             // settings.
             static RestoreDisk* disk = [] {
                 auto* d = new RestoreDisk("Archivio");
                 // hostileName has no slash, so this is one file. The listener's text would be
                 // split at the slash of "</b>" into folders.
                 d->write({{hostileName.toStdString() + ".txt", "x"}});
                 d->backup("2025-03-01 21:15:00");
                 return d;
             }();
             disk->configure();
             AppModel& m = s.make();
             EXPECT_TRUE(QTest::qWaitFor(
                 [&] {
                     // The entry's presence is tested first because at() needs it to exist;
                     // loading must then be over before the page is shown.
                     return m.repos().contains(DestinationID::local) && !m.repos().at(DestinationID::local).loading;
                 },
                 60000));
             Quick::Scene& scene = s.show("RestoreView");
             auto* page = scene.root()->findChild<RestorePagePresenter*>();
             EXPECT_TRUE(page && PageTest::waitListed(*page));
             return hostileName;
         }},
        {"another computer's host in the wizard",
         [](Shown& s, const QString&) {
             showWizardHosts(s, hostileName.toStdString());
             return hostileName;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        saved();
        // A record left by the history case would bring the marker into later pages and let them
        // pass on the wrong text. Removing a file that is not there is no error.
        std::filesystem::remove(Paths::supportFile("history.json"));
        // Declared before `shown`, so it outlives the window and is still listening for whatever
        // the view might fetch.
        Listener listener;
        Shown shown;
        const QString outside = c.show(shown, listener.hostile());
        // The result is not used: if the text never appears, expectDrawnAsWritten fails and lists
        // what was shown instead.
        Quick::until([&] { return showsSomewhere(*shown.scene); });
        shown.scene->layOut();
        expectDrawnAsWritten(*shown.scene, outside);
        // Asked last, once the items have been created and laid out, so that a fetch started by
        // any of them has had its chance.
        EXPECT_FALSE(listener.called()) << "the window fetched what a text named";
    }
}

namespace {

// The menu panel while a backup runs in `phase`, laid out once `shown` appears in it.
void onMenuPanel(const std::string& phase, const QString& shown, const std::function<void(Quick::Scene&)>& check) {
    // The locals are declared in order of dependence: the scene holds pointers to the shell and
    // the model, and the shell refers to the model. Being destroyed in reverse, the scene goes
    // first. `check` runs while all of them are alive.
    Harness::Desktop desktop;
    Harness::ShellDesktop shellDesktop;
    Harness::Windows windows;
    AppModel model(desktop.services());
    AppShell shell(model, shellDesktop.desktop());
    shell.setWindows(&windows);
    model.setStatus(ViewFixtures::running(DestinationID::local, phase));
    Quick::Scene scene({330, 360});
    scene.load("import Quillmar\nMenuPanel {}\n",
               {{"app", QVariant::fromValue(&model)}, {"shell", QVariant::fromValue(&shell)}});
    Quick::until([&] { return showsSomewhere(scene, shown); });
    scene.layOut();
    check(scene);
}

}  // namespace

TEST_F(TextAsWritten, TheMenuPanelDrawsARunningBackupsPhaseAsWritten) {
    Listener listener;
    onMenuPanel(listener.hostile().toStdString(), marker, [&](Quick::Scene& scene) {
        // Builds the text a second time; it equals the phase passed above because the listener
        // keeps its port.
        expectDrawnAsWritten(scene, listener.hostile());
        EXPECT_FALSE(listener.called()) << "the window fetched what a text named";
    });
}

namespace {

// A name or message that, drawn as it stands, would read as a second line with our own words on it.
const QString twoLines = QStringLiteral("foto\nRipristino completato\r\u2028fine\tx");
// What has to be drawn: the newline becomes a backslash and an n, and U+2028 becomes a backslash,
// a u and its four hex digits. The tab is written out as well, although breaksLine does not count
// it as a break.
const QString twoLinesEscaped = QStringLiteral("foto\\nRipristino completato\\r\\u2028fine\\tx");
// The part before the first break, alike in the raw and the escaped form. Searching for it finds
// an item that shows the raw text too, which then fails, where a search for the escaped form would
// miss it.
const QString lineStart = QStringLiteral("foto");

// Beyond newline and carriage return, these are the vertical tab, form feed, next line, and
// Unicode's line and paragraph separators.
bool breaksLine(QChar c) {
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Every text item that shows the outside text keeps it on one line, and at least one shows it
// with its breaks written out.
void expectOneLine(Quick::Scene& scene) {
    std::vector<QQuickItem*> texts;
    textsIn(scene.window().contentItem(), texts);
    int escaped = 0;
    QStringList shownTexts;
    for (QQuickItem* item : texts) {
        // Hidden items are skipped altogether here, unlike in expectDrawnAsWritten, which checks
        // them as well.
        if (!item->isVisible()) continue;
        const QString text = item->property("text").toString();
        shownTexts << text;
        if (!text.contains(lineStart)) continue;
        EXPECT_FALSE(std::any_of(text.begin(), text.end(), breaksLine))
            << item->metaObject()->className() << " " << item->objectName().toStdString() << " breaks a line: \""
            << text.toStdString() << "\"";
        const QVariant lines = item->property("lineCount");
        // Counted only where wrapping is off: a wrapping item may take several lines just because
        // its column is narrow. Items without a lineCount are left to the character check above.
        if (lines.isValid() && item->property("wrapMode").toInt() == 0 /* NoWrap */) {
            EXPECT_EQ(lines.toInt(), 1) << text.toStdString();
        }
        // An item may show only part of the text, so not every match has to hold the full escaped
        // form, but at least one must.
        if (text.contains(twoLinesEscaped)) ++escaped;
    }
    EXPECT_GT(escaped, 0) << "the escaped text shows nowhere; shown: " << shownTexts.join(" | ").toStdString();
}

}  // namespace

TEST_F(TextAsWritten, OutsideTextWithLineBreaksShowsOnOneLineWithTheBreaksWrittenOut) {
    using namespace ViewFixtures;
    const std::string outside = twoLines.toStdString();
    static RestoreDisk* disk = [&] {
        auto* d = new RestoreDisk("Archivio");
        // A file and a folder share the troublesome name, and the folder holds a plainly named
        // file for the search case to find.
        d->write({{outside + ".txt", "x"}, {outside + "/dentro.txt", "y"}});
        d->backup("2025-03-01 21:15:00");
        return d;
    }();
    // Opens the restore page on the shared disk and returns its presenter once the version is
    // listed. The expectations do not stop the test, so the result can be null and callers must
    // check it before use.
    auto listedPage = [](Shown& s) -> RestorePagePresenter* {
        disk->configure();
        AppModel& m = s.make();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return m.repos().contains(DestinationID::local) && !m.repos().at(DestinationID::local).loading; },
            60000));
        Quick::Scene& scene = s.show("RestoreView");
        auto* page = scene.root()->findChild<RestorePagePresenter*>();
        EXPECT_TRUE(page && PageTest::waitListed(*page));
        return page;
    };
    const std::pair<const char*, std::function<void(Shown&)>> cases[] = {
        {"a history row's detail",
         [&](Shown& s) {
             RunRecord r = record(DestinationID::server, Outcome::failed, now - 1h, std::nullopt, outside);
             r.id = "00000000-0000-0000-0000-000000000001";
             StatusStore::append(r);
             s.make();
             s.show("ActivityView");
         }},
        {"a folder row",
         [&](Shown& s) {
             saved([&](AppConfig& c) { c.sources = {"/srv/" + outside}; });
             s.make();
             s.show("SourcesView");
         }},
        {"the local folder and the Drive and server errors",
         [&](Shown& s) {
             saved([&](AppConfig& c) { c.localFolder = "/srv/" + outside; });
             AppModel& m = s.make();
             m.setDriveError(twoLines);
             m.setServerError(twoLines);
             s.show("DestinationsView");
         }},
        {"a connected server's host",
         [&](Shown& s) {
             saved([&](AppConfig& c) { c.serverHost = outside; });
             s.make().setServerConnected(true);
             s.show("DestinationsView");
         }},
        {"a running backup's phase",
         [&](Shown& s) {
             s.make().setStatus(running(DestinationID::local, outside));
             s.show("OverviewView");
         }},
        {"a destination's error on the restore page", [&](Shown& s) { showRestoreError(s, twoLines); }},
        {"another computer's host on the restore page",
         [&](Shown& s) {
             AppModel& m = s.make();
             m.setForeign(AppModel::ForeignBackup{
                 Restic{DestinationID::local, m.config(), "k", std::string("/srv/none")}, twoLines, {}});
             s.show("RestoreView");
         }},
        {"a file and a folder row in a version", [&](Shown& s) { listedPage(s); }},
        {"a folder's crumb",
         [&](Shown& s) {
             RestorePagePresenter* page = listedPage(s);
             if (!page) return;
             page->activateRow(PageTest::rowNamed(*page, outside));
             // The path keeps the real name, breaks included; only what is drawn is escaped.
             // Comparing with the escaped form here would never match.
             EXPECT_TRUE(QTest::qWaitFor(
                 [&] { return !page->restore()->loading() && page->restore()->path().ends_with("/" + outside); },
                 60000));
         }},
        {"a previewed file's title",
         [&](Shown& s) {
             RestorePagePresenter* page = listedPage(s);
             if (!page) return;
             page->previewRow(PageTest::rowNamed(*page, outside + ".txt"));
             EXPECT_TRUE(QTest::qWaitFor([&] { return page->previewShown(); }, 60000));
             // Unlike the path, the title comes from the presenter already escaped, while the row
             // was looked up by its raw name.
             EXPECT_EQ(page->previewTitle(), twoLinesEscaped + ".txt");
         }},
        {"a search result's holding folder",
         [&](Shown& s) {
             RestorePagePresenter* page = listedPage(s);
             if (!page) return;
             // The query does not contain "foto", so it cannot itself satisfy the check: that has
             // to come from where the result was found.
             page->restore()->setSearchText(QStringLiteral("dentro"));
             page->submitSearch();
             // Not loading is not enough on its own, as that may be true before the search begins.
             // The file lies inside the folder, so its presence in the nodes shows that the
             // results have arrived.
             EXPECT_TRUE(QTest::qWaitFor(
                 [&] {
                     const auto& nodes = page->restore()->nodes();
                     return !page->restore()->loading() && std::any_of(nodes.begin(), nodes.end(), [](const Node& n) {
                         return n.name == "dentro.txt";
                     });
                 },
                 60000));
         }},
        {"another computer's host in the wizard",
         [&](Shown& s) {
             showWizardHosts(s, outside);
             // Picked by its real name, not the one drawn: the row stays the chosen one.
             QQuickItem* row = s.scene->find("hostRow0");
             // The failure macro yields void, so it can be returned from this function, which
             // skips the click on a null row.
             if (!row) return ADD_FAILURE() << "no host row";
             s.scene->click(row);
             EXPECT_TRUE(row->property("selected").toBool());
         }},
    };
    for (const auto& [what, show] : cases) {
        SCOPED_TRACE(what);
        saved();
        std::filesystem::remove(Paths::supportFile("history.json"));
        Shown shown;
        show(shown);
        // Waits for the start of the text only, so a page that draws it raw goes straight to the
        // check instead of using up the wait.
        Quick::until([&] { return showsSomewhere(*shown.scene, lineStart); });
        shown.scene->layOut();
        expectOneLine(*shown.scene);
    }
}

TEST_F(TextAsWritten, TheMenuPanelShowsAPhaseWithLineBreaksOnOneLine) {
    // expectOneLine is passed as the check itself, and lineStart ends the wait whether the phase
    // is drawn raw or escaped.
    onMenuPanel(twoLines.toStdString(), lineStart, expectOneLine);
}
