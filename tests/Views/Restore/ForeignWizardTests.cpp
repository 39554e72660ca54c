// The wizard for another machine's backup over real repositories written under other host names:
// on a local folder, on a read-only copy of it and on a loopback SFTP server through the server
// remote; then the restore page browsing what it opened.
#include "AppModelHarness.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <sys/prctl.h>

#include "Core/Paths.h"
#include "Core/Rclone.h"
#include "Core/RcloneRemotes.h"
#include "PageTestSupport.h"
#include "Servers.h"
#include "Views/Restore/ForeignWizardPresenter.h"
#include "Views/Restore/RestorePagePresenter.h"

using namespace std::chrono_literals;
using PageTest::rowNamed;
using PageTest::waitListed;
using TestSupport::readFile;
namespace fs = std::filesystem;

namespace {

const std::string oldKey = "chiave-del-vecchio-mac-0123456789";

class ForeignWizardTest : public ::testing::Test {
  protected:
    const std::string thisKey = "chiave-di-questo-mac-abcdefghijkl";
    Harness::Desktop desktop;
    std::shared_ptr<Harness::FakeDialogs> panel = std::make_shared<Harness::FakeDialogs>();
    std::shared_ptr<PageTest::Opener> opener = std::make_shared<PageTest::Opener>();
    std::string source;

    void SetUp() override {
        Harness::ensureApplication();
        Harness::storeKey(thisKey, Keychain::repositoryKey);
        AppConfig config;
        config.keySaved = true;
        ConfigStore::save(config);
        source = TestSupport::makeTempDir("old") + "/Documents";
        TestSupport::writeTree(source, {{"lettera.txt", "cara Anna"}, {"Foto/mare.txt", "onde"}});
    }

    AppServices services() {
        AppServices s = desktop.services();
        s.dialogs = panel;
        s.opener = opener;
        return s;
    }

    // A repository at `repo` with one backup of the source per host name.
    void writeRepository(const std::string& repo, const std::string& key, const std::vector<std::string>& hosts) {
        TestSupport::Repository made{repo, key};
        for (const auto& host : hosts) ASSERT_FALSE(made.backup(source, {.host = host}).empty()) << host;
    }

    // Presses the step's button and waits for the listing it starts; the time it took.
    static std::chrono::milliseconds openAndWait(ForeignWizardPresenter& wizard) {
        QSignalSpy answered(&wizard, &ForeignWizardPresenter::answered);
        QElapsedTimer clock;
        clock.start();
        wizard.next();
        EXPECT_TRUE(wizard.working());
        EXPECT_FALSE(wizard.nextEnabled());
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered.count() > 0; }, 120000));
        EXPECT_FALSE(wizard.working());
        return std::chrono::milliseconds(clock.elapsed());
    }

    // The page over the opened backup restores one file into a chosen folder.
    void restoreTheLetter(AppModel& app) {
        RestorePagePresenter page;
        page.setModel(&app);
        EXPECT_TRUE(page.foreignOpen());
        EXPECT_EQ(page.subtitle(), "Stai sfogliando il backup di " + app.foreign()->host);
        ASSERT_TRUE(waitListed(page)) << page.overlayText().toStdString();
        EXPECT_EQ(page.restore()->path(), source);
        page.activateRow(rowNamed(page, "lettera.txt"));
        EXPECT_EQ(page.countText(), "1");
        EXPECT_FALSE(page.inPlaceEnabled());  // never over this machine's files
        EXPECT_TRUE(page.elsewhereEnabled());
        const std::string target = TestSupport::makeTempDir("recovered");
        panel->folders = {QString::fromStdString(target)};
        page.restoreElsewhere();
        EXPECT_EQ(panel->requests.back().start, QString::fromStdString(Paths::home()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.sheetCloseShown(); }, 60000));
        EXPECT_EQ(page.sheetMessage(), "Ripristino completato");
        EXPECT_EQ(readFile(target + "/lettera.txt"), "cara Anna");

        // Back to this machine.
        page.closeSheet();
        page.closeForeign();
        EXPECT_FALSE(page.foreignOpen());
        EXPECT_EQ(page.subtitle(), "Scegli una versione e recupera file o cartelle");
        EXPECT_EQ(page.pageState(), RestorePagePresenter::PageState::inactive);
    }
};

}  // namespace

TEST_F(ForeignWizardTest, OpensAnotherMachinesBackupFromALocalFolder) {
    const std::string disk = TestSupport::makeTempDir("old-disk");
    writeRepository(disk + "/Quillmar.backup", oldKey, {"mac-di-anna", "Alpha", "mac-di-anna"});
    AppModel app(services());
    app.setShowingForeignWizard(true);
    ForeignWizardPresenter wizard;
    wizard.setModel(&app);

    EXPECT_EQ(wizard.stepLine(), "Passo 1 di 3");
    EXPECT_FALSE(wizard.backShown());
    EXPECT_EQ(wizard.nextTitle(), "Avanti");
    EXPECT_FALSE(wizard.nextEnabled());
    EXPECT_EQ(wizard.localRepositoryText(), "Il disco o la cartella scelti sul vecchio Mac");
    // The disk's own folder: its repository is the "Quillmar.backup" inside.
    panel->folders = {QString::fromStdString(disk)};
    wizard.chooseFolder();
    EXPECT_EQ(panel->requests.back().prompt, "Usa questa cartella");
    EXPECT_EQ(wizard.localRepository(), QString::fromStdString(disk + "/Quillmar.backup"));
    wizard.next();
    EXPECT_EQ(wizard.step(), 2);
    EXPECT_EQ(wizard.nextTitle(), "Apri il backup");
    EXPECT_FALSE(wizard.nextEnabled());

    // A wrong key: the driver's text, and the wizard stays on the key.
    wizard.setKey("chiave sbagliata");
    openAndWait(wizard);
    EXPECT_EQ(wizard.step(), 2);
    EXPECT_EQ(wizard.error(), "Chiave di cifratura errata per questa destinazione");

    // The right key, typed with blanks around it.
    wizard.setKey(QString::fromStdString("  " + oldKey + "\n"));
    openAndWait(wizard);
    ASSERT_EQ(wizard.step(), 3) << wizard.error().toStdString();
    EXPECT_EQ(wizard.error(), "");
    EXPECT_EQ(wizard.hostsHeading(), "In questo backup ci sono 2 Mac.");
    const auto hosts = wizard.hostList();
    ASSERT_EQ(hosts.size(), 2);
    EXPECT_EQ(hosts[0].host, "Alpha");
    EXPECT_EQ(hosts[1].host, "mac-di-anna");
    EXPECT_TRUE(hosts[1].detail.startsWith("2 versioni · ultima "));
    EXPECT_FALSE(wizard.nextEnabled());  // several machines: none chosen
    wizard.selectHost("mac-di-anna");
    EXPECT_EQ(wizard.nextTitle(), "Sfoglia i file");
    ASSERT_TRUE(wizard.nextEnabled());

    // Going back keeps what was entered.
    wizard.back();
    EXPECT_EQ(wizard.step(), 2);
    EXPECT_EQ(wizard.key(), QString::fromStdString("  " + oldKey + "\n"));
    wizard.back();
    EXPECT_EQ(wizard.localRepository(), QString::fromStdString(disk + "/Quillmar.backup"));
    wizard.next();
    openAndWait(wizard);
    wizard.selectHost("mac-di-anna");
    wizard.next();

    ASSERT_TRUE(app.foreign());
    EXPECT_EQ(app.foreign()->host, "mac-di-anna");
    EXPECT_EQ(app.foreign()->snapshots.size(), 2u);
    EXPECT_TRUE(app.foreign()->restic.readOnly);
    EXPECT_EQ(app.foreign()->restic.password, oldKey);
    EXPECT_FALSE(app.showingForeignWizard());
    EXPECT_EQ(app.section(), AppModel::Section::restore);
    restoreTheLetter(app);
}

TEST_F(ForeignWizardTest, OpensAReadOnlyCopyWithoutWaitingForALock) {
    const std::string disk = TestSupport::makeTempDir("mounted");
    const std::string written = disk + "/written";
    writeRepository(written, oldKey, {"mac-di-anna"});
    const std::string copy = disk + "/copia";
    ASSERT_EQ(TestSupport::sh("cp -a '" + written + "' '" + copy + "' && chmod -R a-w '" + copy + "'").status, 0);
    // Root writes anywhere; the tools this test starts from now on do not.
    if (::geteuid() == 0) {
        ASSERT_EQ(::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0), 0);
    }
    EXPECT_NE(TestSupport::sh("touch '" + copy + "/locks/probe'").status, 0)
        << "the copy must be read-only to its tools";

    AppModel app(services());
    ForeignWizardPresenter wizard;
    wizard.setModel(&app);
    wizard.setLocalFolder(QString::fromStdString(copy));  // the repository folder itself
    EXPECT_EQ(wizard.localRepository(), QString::fromStdString(copy));
    wizard.next();
    wizard.setKey(QString::fromStdString(oldKey));
    // restic retries a lock it cannot write for about 45 s; a read takes no lock at all.
    const auto took = openAndWait(wizard);
    EXPECT_LT(took, 10s) << "opening took " << took.count() << " ms";
    ASSERT_EQ(wizard.step(), 3) << wizard.error().toStdString();
    EXPECT_EQ(wizard.hostsHeading(), "In questo backup c'è un Mac.");
    EXPECT_EQ(wizard.selectedHost(), "mac-di-anna");  // the only one, already chosen
    ASSERT_TRUE(wizard.nextEnabled());
    wizard.next();
    restoreTheLetter(app);
}

TEST_F(ForeignWizardTest, OpensABackupOnTheServerThroughTheServerRemote) {
    TestSupport::SftpServer server;
    ASSERT_TRUE(server.start());
    // This machine's key opens it: the old machine had the same one.
    writeRepository(server.root + "/Quillmar/vecchio-mac", thisKey, {"vecchio-mac"});
    fs::create_directories(server.root + "/Quillmar/altro");
    AppConfig config = ConfigStore::load();
    config.serverKind = ServerKind::sftp;
    config.serverHost = "127.0.0.1";
    config.serverPort = std::to_string(server.port);
    config.serverUser = server.user;
    ConfigStore::save(config);
    ASSERT_EQ(Rclone::connectServer(TestSupport::uncancelled(), config, server.pass), std::nullopt);

    AppModel app(services());
    ASSERT_TRUE(app.serverConnected());
    ForeignWizardPresenter wizard;
    wizard.setModel(&app);
    QSignalSpy answered(&wizard, &ForeignWizardPresenter::answered);

    // A discovery that ends after the user chose another place lists nothing there.
    wizard.setKind(static_cast<int>(DestinationID::server));
    wizard.setKind(static_cast<int>(DestinationID::local));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.count() == 1; }, 60000));
    EXPECT_TRUE(wizard.foundList().isEmpty());

    wizard.setKind(static_cast<int>(DestinationID::server));
    EXPECT_TRUE(wizard.remoteConnected());
    EXPECT_FALSE(wizard.nextEnabled());  // "Quillmar/" alone
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.count() == 2; }, 60000));
    QStringList names;
    for (const auto& f : wizard.foundList()) names << f.name;
    EXPECT_EQ(names, (QStringList{"altro", "vecchio-mac"}));
    wizard.selectFound("vecchio-mac");
    EXPECT_EQ(wizard.remotePath(), "Quillmar/vecchio-mac");
    EXPECT_TRUE(wizard.foundList()[1].selected);
    wizard.next();
    wizard.useThisMachinesKey();
    EXPECT_TRUE(wizard.useOwnKey());
    openAndWait(wizard);
    ASSERT_EQ(wizard.step(), 3) << wizard.error().toStdString();
    wizard.next();
    ASSERT_TRUE(app.foreign());
    EXPECT_EQ(app.foreign()->restic.repository(), "rclone:quillmar-server:Quillmar/vecchio-mac");
    EXPECT_EQ(app.foreign()->restic.dest, DestinationID::server);

    RestorePagePresenter page;
    page.setModel(&app);
    ASSERT_TRUE(waitListed(page)) << page.overlayText().toStdString();
    EXPECT_EQ(page.restore()->path(), source);
    EXPECT_GE(rowNamed(page, "Foto"), 0);
}

TEST_F(ForeignWizardTest, AnEmptyFolderALateAnswerAndARemoteNotConnected) {
    AppModel app(services());
    app.setShowingForeignWizard(true);
    ForeignWizardPresenter wizard;
    wizard.setModel(&app);

    // A folder without a backup.
    wizard.setLocalFolder(QString::fromStdString(TestSupport::makeTempDir("empty")));
    wizard.next();
    wizard.setKey("qualsiasi");
    openAndWait(wizard);
    EXPECT_EQ(wizard.step(), 2);
    EXPECT_EQ(wizard.error(), "Nessun backup trovato in questa posizione.");

    // "Indietro" while the listing runs: its success, arriving later, does not move the user on.
    const std::string disk = TestSupport::makeTempDir("old-disk");
    writeRepository(disk + "/Quillmar.backup", oldKey, {"mac-di-anna"});
    wizard.back();
    EXPECT_EQ(wizard.error(), "");
    wizard.setLocalFolder(QString::fromStdString(disk));
    wizard.next();
    wizard.setKey(QString::fromStdString(oldKey));
    QSignalSpy answered(&wizard, &ForeignWizardPresenter::answered);
    wizard.next();
    wizard.back();
    EXPECT_EQ(wizard.step(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.count() == 1; }, 60000));
    EXPECT_EQ(wizard.step(), 1);
    EXPECT_FALSE(wizard.working());
    EXPECT_TRUE(wizard.hostList().isEmpty());
    EXPECT_EQ(wizard.error(), "");

    // A remote that is not connected: the hint and the way to the destinations page.
    wizard.setKind(static_cast<int>(DestinationID::drive));
    EXPECT_FALSE(wizard.remoteConnected());
    EXPECT_EQ(wizard.connectHint(),
              "Prima collega Google Drive nella pagina Destinazioni, con lo stesso account del vecchio Mac.");
    wizard.setRemotePath("Quillmar/mac-di-anna");
    EXPECT_FALSE(wizard.nextEnabled());
    wizard.goToDestinations();
    EXPECT_FALSE(app.showingForeignWizard());
    EXPECT_EQ(app.section(), AppModel::Section::destinations);
    EXPECT_FALSE(app.foreign());
    EXPECT_EQ(answered.count(), 1);  // nothing was asked of the remote
}
