// The restore page's presenter over a real application model and a real repository on a local
// disk, made by two backups of a small folder.
#include "AppModelHarness.h"

#include <filesystem>
#include <sys/stat.h>

#include "App/FileOpener.h"
#include "Core/Paths.h"
#include "PageTestSupport.h"
#include "PluggableDisk.h"
#include "Views/Restore/RestorePagePresenter.h"

using namespace std::chrono_literals;
using PageTest::rowNamed;
using PageTest::waitListed;
using TestSupport::readFile;
using TestSupport::writeFile;
namespace fs = std::filesystem;

namespace {

// Fixture whose tests each start from a fresh folder backed up twice, with the configuration
// naming the disk already saved. A test that needs other settings saves them before building its
// model; the page is then given the model and reads versions through it. Listing, restoring and
// previewing finish later, in the event loop, so a test waits before checking results, while a
// check placed right after a call looks at the state the call itself left.
class RestorePageTest : public ::testing::Test {
  protected:
    // SetUp stores this same key in the keychain and backup() makes the repository with it, so the
    // model can open what the fixture wrote.
    const std::string key = "page-test-key-0123456789abcdefgh";
    std::string disk, source;
    // The page's timeline runs the other way: with two versions, its row 0 is versionIds[1] and
    // its row 1 is versionIds[0].
    std::vector<std::string> versionIds;  // oldest first
    Harness::Desktop desktop;
    // Shared with the services the model receives, so a test can set the panel's answers
    // beforehand and read the requests afterwards.
    std::shared_ptr<Harness::FakeDialogs> panel = std::make_shared<Harness::FakeDialogs>();
    std::shared_ptr<PageTest::Opener> opener = std::make_shared<PageTest::Opener>();

    // The key must be stored and the configuration saved before a test builds its model, which is
    // why no model is made here.
    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey(key, Keychain::repositoryKey);
        disk = TestSupport::makeTempDir("disk");
        source = TestSupport::makeTempDir("page") + "/Home Anna";
        // Two names hold "nota" in different folders, so a search has to cross folders to find
        // both; the script and the copied program below serve the preview's refusals and text
        // display.
        TestSupport::writeTree(source, {{"Documenti/nota.txt", "prima stesura"},
                                        {"Documenti/relazione.pdf", "%PDF-1.4\n%fine\n"},
                                        {"Foto/nota del mare.txt", "onde"},
                                        {"avvia.sh", "#!/bin/sh\necho ciao\n"}});
        ::chmod((source + "/avvia.sh").c_str(), 0755);
        // A program, as a build folder would hold it.
        fs::copy_file("/bin/true", source + "/strumento");
        backup();
        // The rewrite between the two backups is what tells the versions apart: a test knows which
        // one it restored by reading nota.txt.
        writeFile(source + "/Documenti/nota.txt", "seconda stesura, più lunga");
        backup();
        AppConfig config;
        config.keySaved = true;
        config.localEnabled = true;
        config.localFolder = disk;
        ConfigStore::save(config);
    }

    void backup() {
        TestSupport::Repository repo{disk + "/Quillmar.backup", key};
        // Recorded under this machine's own name, which makes the page treat the versions as its
        // own and not as another computer's.
        ASSERT_FALSE(repo.backup(source, {.host = Paths::hostname()}).empty());
        const auto listed = parseSnapshots(repo.restic({"snapshots", "--json", "-q"}).output);
        ASSERT_TRUE(listed);
        // The list is rebuilt from the repository after each backup, so it holds one id after the
        // first and two after the second. The parsed list is walked backwards to put the oldest
        // first.
        versionIds.clear();
        for (auto it = listed->rbegin(); it != listed->rend(); ++it) versionIds.push_back(it->id);
    }

    // Starts from the harness's services and swaps in the fixture's panel and opener, so no real
    // dialog or application is involved unless a test replaces them again.
    AppServices services() {
        AppServices s = desktop.services();
        s.dialogs = panel;
        s.opener = opener;
        return s;
    }

    // The application model once it has read the disk's versions.
    std::unique_ptr<AppModel> loadedModel() {
        auto app = std::make_unique<AppModel>(services());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The entry may not exist yet, and at() throws on a missing key, so contains() has
                // to come first.
                return app->repos().contains(DestinationID::local) && !app->repos().at(DestinationID::local).loading;
            },
            60000));
        return app;
    }

    // Asks through data() with an index, the way a view would, so the text checked is what a row
    // displays.
    static QVariant role(RestorePagePresenter& page, int row, int role) {
        auto* list = page.restore()->nodeList();
        return list->data(list->index(row), role);
    }
};

}  // namespace

TEST_F(RestorePageTest, ChoosesAVersionBrowsesSearchesAndRestoresIntoAChosenFolder) {
    const auto app = loadedModel();
    RestorePagePresenter page;
    page.setModel(app.get());

    // The newest version, at the backed-up folder.
    EXPECT_EQ(page.pageState(), RestorePagePresenter::PageState::listing);
    EXPECT_EQ(page.subtitle(), "Scegli una versione e recupera file o cartelle");
    ASSERT_EQ(page.timeline()->rowCount(), 2);
    // Newest first: row 0 is the second backup.
    EXPECT_EQ(page.timeline()->rows()[0].id, versionIds[1]);
    EXPECT_TRUE(page.timeline()->rows()[0].selected);
    ASSERT_TRUE(waitListed(page));
    EXPECT_EQ(page.restore()->path(), source);
    EXPECT_EQ(page.crumbs().last().name, "Home Anna");
    EXPECT_TRUE(page.crumbs().last().last);
    EXPECT_EQ(page.countText(), "0");
    EXPECT_FALSE(page.elsewhereEnabled());

    // The older version, its folder, and the rows as the list shows them.
    page.chooseVersion(QString::fromStdString(versionIds[0]));
    EXPECT_TRUE(page.timeline()->rows()[1].selected);
    // Checked before waiting, because the spinner is up only while the listing is on its way.
    EXPECT_EQ(page.overlay(), RestorePagePresenter::Overlay::spinner);
    ASSERT_TRUE(waitListed(page));
    page.activateRow(rowNamed(page, "Documenti"));
    ASSERT_TRUE(waitListed(page));
    EXPECT_EQ(page.restore()->path(), source + "/Documenti");
    const int nota = rowNamed(page, "nota.txt");
    EXPECT_EQ(role(page, nota, NodeListModel::IconRole), "text/plain");
    // "prima stesura" is 13 bytes, while the newer text takes 27 (the "ù" counts for two), so the
    // size also proves the older version is listed.
    EXPECT_EQ(role(page, nota, NodeListModel::SizeTextRole), "13 byte");
    // Empty while browsing a folder; the same role carries the folder in search results.
    EXPECT_EQ(role(page, nota, NodeListModel::DetailRole), "");
    EXPECT_TRUE(role(page, nota, NodeListModel::PreviewableRole).toBool());
    EXPECT_FALSE(role(page, nota, NodeListModel::DateTextRole).toString().isEmpty());

    // A search over the whole version: the heading, each row's folder, the home folder as "~".
    page.restore()->setSearchText(" nota\t");
    EXPECT_TRUE(page.clearShown());
    page.submitSearch();
    ASSERT_TRUE(waitListed(page));
    EXPECT_TRUE(page.searching());
    // The blank and the tab around the typed text are gone from the heading.
    EXPECT_EQ(page.searchHeading(), "Risultati per \"nota\" in questa versione");
    ASSERT_EQ(page.restore()->nodes().size(), 2u);
    const QString where = role(page, rowNamed(page, "nota del mare.txt"), NodeListModel::DetailRole).toString();
    EXPECT_TRUE(where.startsWith("~/") && where.endsWith("/Home Anna/Foto")) << where.toStdString();

    // Two ticks, then "Ripristina in..." into a folder the panel gives.
    page.toggleRow(0);
    page.activateRow(1);  // a click on a file row ticks it
    EXPECT_EQ(page.countText(), "2");
    EXPECT_EQ(page.countFirst(), "elementi");
    EXPECT_TRUE(page.countHighlighted());
    EXPECT_TRUE(page.versionShown());
    EXPECT_TRUE(page.inPlaceEnabled());
    const std::string target = TestSupport::makeTempDir("chosen");
    // Set once for both restores in this test: the second one below counts on getting the same
    // folder, where the names now exist.
    panel->folders = {QString::fromStdString(target)};
    page.restoreElsewhere();
    ASSERT_EQ(panel->requests.size(), 1u);
    EXPECT_EQ(panel->requests[0].prompt, "Ripristina qui");
    EXPECT_EQ(panel->requests[0].start, "");  // this machine's backup: the panel's own start
    EXPECT_TRUE(page.sheetShown());
    EXPECT_EQ(page.sheetTitle(), "Ripristino di 2 elementi");
    // The close button appears when the restore has ended, well or badly, so the message is
    // checked only after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.sheetCloseShown(); }, 60000));
    EXPECT_EQ(page.sheetMessage(), "Ripristino completato") << page.sheetMessage().toStdString();
    EXPECT_FALSE(page.sheetMessageIsError());
    EXPECT_EQ(page.sheetPercent(), 1.0);
    EXPECT_EQ(readFile(target + "/nota.txt"), "prima stesura");  // the older version's bytes
    EXPECT_EQ(readFile(target + "/nota del mare.txt"), "onde");
    ASSERT_TRUE(page.sheetRevealShown());
    page.reveal();
    ASSERT_EQ(opener->revealed.size(), 1);
    // Either restored file may be the one revealed, and both names begin with "nota".
    EXPECT_TRUE(opener->revealed[0].startsWith(QString::fromStdString(target + "/nota")))
        << opener->revealed[0].toStdString();
    page.closeSheet();
    EXPECT_FALSE(page.sheetShown());
    EXPECT_EQ(page.sheetTitle(), "Ripristino di 2 elementi");  // unchanged while the sheet goes

    // Again into the same folder: the names are there now, so the page asks first; "Annulla"
    // leaves everything as it was, ticks included.
    page.restoreElsewhere();
    // The question comes before any work starts, hence no progress sheet yet.
    EXPECT_TRUE(page.replaceAsked());
    EXPECT_FALSE(page.sheetShown());
    EXPECT_TRUE(page.replaceMessage().contains("nota.txt"));
    page.cancelReplace();
    EXPECT_FALSE(page.replaceAsked());
    EXPECT_EQ(page.countText(), "2");

    // Ending the search lists the folder again.
    page.clearSearch();
    ASSERT_TRUE(waitListed(page));
    EXPECT_FALSE(page.searching());
    EXPECT_EQ(page.restore()->path(), source + "/Documenti");
    EXPECT_EQ(page.countText(), "0");
}

// The real opener on a desktop with nothing to show or open files with: the page says so rather
// than nothing happening.
TEST_F(RestorePageTest, WhenNothingCanShowOrOpenAFileThePageSaysWhereItIs) {
    // Declared before the model and the page, so it is destroyed after them.
    PageTest::BareDesktop bare;
    AppServices s = services();
    // Replaces the fixture's recording opener, since the failure has to come from the real one.
    s.opener = FileOpener::real();
    AppModel app(s);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.repos().contains(DestinationID::local) && !app.repos().at(DestinationID::local).loading; },
        60000));
    RestorePagePresenter page;
    page.setModel(&app);
    ASSERT_TRUE(waitListed(page));
    page.activateRow(rowNamed(page, "Documenti"));
    ASSERT_TRUE(waitListed(page));

    page.previewRow(rowNamed(page, "relazione.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.previewShown(); }, 60000));
    EXPECT_EQ(page.previewKind(), RestorePagePresenter::PreviewKind::Refused);
    EXPECT_EQ(page.previewNote(), "Nessuna applicazione di questo computer può aprire questo file.");
    page.closePreview();

    page.toggleRow(rowNamed(page, "nota.txt"));
    const std::string target = TestSupport::makeTempDir("chosen");
    panel->folders = {QString::fromStdString(target)};
    page.restoreElsewhere();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.sheetCloseShown(); }, 60000));
    ASSERT_TRUE(page.sheetRevealShown());
    page.reveal();
    // The failure is reported after reveal() has returned, so the finished sheet's message turns
    // into an error only later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.sheetMessageIsError(); }, 30000))
        << page.sheetMessage().toStdString();
    // Cuts the home folder and its slash: with a home of "/tmp/h" (6 characters), "/tmp/h/chosen"
    // gives substr(7), "chosen". The target must therefore lie inside the home folder.
    EXPECT_EQ(page.sheetMessage(), "Nessun gestore di file può mostrarlo: si trova in ~/" +
                                       QString::fromStdString(target.substr(TestSupport::home().size() + 1)) +
                                       "/nota.txt.");
}

TEST_F(RestorePageTest, PreviewShowsScriptsAsTextAndNeverHandsAProgramToTheOpener) {
    const auto app = loadedModel();
    RestorePagePresenter page;
    page.setModel(app.get());
    ASSERT_TRUE(waitListed(page));
    // Starts a preview and waits for its loading to end; true only if that happened in time and
    // without an error. The row must be in the folder currently listed.
    auto preview = [&](const std::string& name) {
        page.previewRow(rowNamed(page, name));
        return QTest::qWaitFor([&] { return !page.restore()->loading(); }, 60000) && !page.restore()->error();
    };

    ASSERT_TRUE(preview("avvia.sh"));  // a script is shown as text, never run
    EXPECT_TRUE(page.previewShown());
    EXPECT_EQ(page.previewKind(), RestorePagePresenter::PreviewKind::Text);
    EXPECT_EQ(page.previewTitle(), "avvia.sh");
    EXPECT_EQ(page.previewText(), "#!/bin/sh\necho ciao\n");
    page.closePreview();
    EXPECT_FALSE(page.previewShown());

    // Refused for being a program; the PDF on a bare desktop gets the same kind, so the note is
    // what separates the two cases.
    ASSERT_TRUE(preview("strumento"));
    EXPECT_EQ(page.previewKind(), RestorePagePresenter::PreviewKind::Refused);
    EXPECT_EQ(page.previewNote(), "Questo file è un programma o uno script: per sicurezza non viene aperto.");
    page.closePreview();
    EXPECT_TRUE(opener->opened.isEmpty());

    // Folders cannot be previewed.
    page.previewRow(rowNamed(page, "Documenti"));
    // No event loop has run since the call, so a load started by mistake would still be visible
    // here.
    EXPECT_FALSE(page.restore()->loading());
    page.activateRow(rowNamed(page, "Documenti"));
    ASSERT_TRUE(waitListed(page));
    ASSERT_TRUE(preview("relazione.pdf"));  // another type: the desktop's application, no window of ours
    EXPECT_FALSE(page.previewShown());
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_TRUE(opener->opened[0].endsWith("/relazione.pdf"));
    // The opener was handed a file on disk holding the version's bytes, still there after the
    // call.
    EXPECT_EQ(readFile(opener->opened[0].toStdString()), "%PDF-1.4\n%fine\n");
}

TEST_F(RestorePageTest, OpensOnTheFirstEnabledDestinationAndShowsWhyItHasNoVersions) {
    AppConfig config = ConfigStore::load();
    // Saved over SetUp's configuration before the model is built. The local disk and its versions
    // still exist; only the setting turns them off.
    config.localEnabled = false;
    config.serverEnabled = true;  // enabled, but no server remote is set up
    ConfigStore::save(config);
    AppModel app(services());
    RestorePagePresenter page;
    page.setModel(&app);
    EXPECT_EQ(page.destination(), static_cast<int>(DestinationID::server));
    // The picker offers enabled destinations only.
    EXPECT_EQ(page.destinationList().size(), 1);
    EXPECT_EQ(page.pageState(), RestorePagePresenter::PageState::unavailable);
    EXPECT_EQ(page.stateTitle(), "Versioni non disponibili");
    EXPECT_EQ(page.stateText(), "Server non collegato");

    // Switching the picker to a disabled destination says so.
    page.setDestination(static_cast<int>(DestinationID::local));
    EXPECT_EQ(page.pageState(), RestorePagePresenter::PageState::inactive);
    EXPECT_EQ(page.stateSymbol(), "externaldrive");

    // Enabled again: its versions load and the newest is chosen.
    config.localEnabled = true;
    // The configuration goes in first, so that the refresh finds the destination enabled.
    app.setConfig(config);
    app.refresh(DestinationID::local);
    // Read while the refresh is still under way: until versions arrive the page counts as empty,
    // with a title that says it is loading.
    EXPECT_EQ(page.pageState(), RestorePagePresenter::PageState::empty);
    EXPECT_EQ(page.stateTitle(), "Caricamento delle versioni...");
    ASSERT_TRUE(waitListed(page));
    EXPECT_EQ(page.pageState(), RestorePagePresenter::PageState::listing);
    EXPECT_EQ(page.restore()->snapshot(), versionIds[1]);
}

TEST_F(RestorePageTest, ItsVersionsComeWithTheLocalDiskAndGoWithIt) {
    PluggableDisk plugged;
    ASSERT_NO_FATAL_FAILURE(plugged.prepare(key));
    // A skip inside prepare() returns from that helper alone, so the test must look for it and
    // leave by itself.
    if (IsSkipped()) return;
    AppConfig config = ConfigStore::load();
    // Points the configuration at the pluggable disk, still absent when the model is built.
    config.localFolder = plugged.folder;
    ConfigStore::save(config);
    AppModel app(services());
    // Used at both ends of the test: at once after the model is built, and as a wait after the
    // disk has gone.
    const auto unavailable = [&] {
        return app.repos().contains(DestinationID::local) &&
               app.repos().at(DestinationID::local).error == QString("Disco non collegato");
    };
    ASSERT_TRUE(unavailable());
    RestorePagePresenter page;
    page.setModel(&app);
    EXPECT_EQ(page.stateTitle(), "Versioni non disponibili");

    // Only the kernel's word on the mounts brings the disk back.
    ASSERT_TRUE(plugged.plug());
    // Nothing here asks for a refresh: the page has to fill by itself once the disk is mounted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.restore()->loading() && !page.restore()->nodes().empty(); }, 60000))
        << "the restore page lists the version";
    plugged.unplug();
    EXPECT_TRUE(QTest::qWaitFor(unavailable, 10000));
    EXPECT_EQ(page.stateTitle(), "Versioni non disponibili");
}

TEST_F(RestorePageTest, RestoresInPlaceOnlyAfterTheConfirmation) {
    const auto app = loadedModel();
    RestorePagePresenter page;
    page.setModel(app.get());
    ASSERT_TRUE(waitListed(page));
    page.askRestoreInPlace();  // nothing ticked: no question
    EXPECT_FALSE(page.confirmingInPlace());

    page.chooseVersion(QString::fromStdString(versionIds[0]));
    ASSERT_TRUE(waitListed(page));
    // Goes straight to a folder by its full path, without activating its row.
    page.openCrumb(QString::fromStdString(source + "/Documenti"));
    ASSERT_TRUE(waitListed(page));
    page.toggleRow(rowNamed(page, "nota.txt"));
    page.askRestoreInPlace();
    EXPECT_TRUE(page.confirmingInPlace());
    // Cancelling keeps the tick, which the second question below relies on, since nothing is
    // ticked again.
    page.cancelRestoreInPlace();
    EXPECT_FALSE(page.confirmingInPlace());
    EXPECT_FALSE(page.sheetShown());
    EXPECT_EQ(readFile(source + "/Documenti/nota.txt"), "seconda stesura, più lunga");

    page.askRestoreInPlace();
    page.confirmRestoreInPlace();
    EXPECT_FALSE(page.confirmingInPlace());
    // A single item is named in the title, where several are counted.
    EXPECT_EQ(page.sheetTitle(), "Ripristino di nota.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.sheetCloseShown(); }, 60000));
    EXPECT_EQ(page.sheetMessage(), "Ripristino completato");
    EXPECT_EQ(readFile(source + "/Documenti/nota.txt"), "prima stesura");
    page.reveal();
    // With one file restored the revealed path is exact: the original place, not a chosen folder.
    EXPECT_EQ(opener->revealed, QStringList{QString::fromStdString(source + "/Documenti/nota.txt")});
}
