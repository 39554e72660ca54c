// The history page over a real model that reads its history file from a fixture storage folder,
// and the log handed to the desktop's opener stand-in.
#include "AppModelHarness.h"

#include "PageTestSupport.h"
#include "QuickScene.h"
#include "ViewFixtures.h"
#include "App/FileOpener.h"
#include "Views/Activity/ActivityText.h"

using namespace ViewFixtures;

namespace {

QString text(QQuickItem* item) { return item->property("text").toString(); }
QQuickItem* inRow(Quick::Scene& scene, int row, const char* name) {
    return Quick::Scene::findIn(scene.find("historyRow" + QString::number(row)), name);
}

class ActivityView : public ::testing::Test {
protected:
    void SetUp() override { Harness::storeKey("activity-view-key", Keychain::repositoryKey); }
    AppServices services() {
        AppServices s = desktop.services();
        s.opener = opener;
        return s;
    }
    Harness::Desktop desktop;
    std::shared_ptr<PageTest::Opener> opener = std::make_shared<PageTest::Opener>();
    Quick::Scene scene{{760, 900}};
};

}  // namespace

TEST_F(ActivityView, EveryOutcomeShowsNewestFirstWithChecksToldApartAndTheLogOpens) {
    // Appended oldest first, as the backups wrote them.
    RunRecord ok = record(DestinationID::local, Outcome::ok, now - 1h);
    ok.filesNew = 1200;
    const std::vector<RunRecord> written = {
        record(DestinationID::drive, Outcome::cancelled, now - 6h, std::nullopt, "Interrotto"),
        record(DestinationID::local, Outcome::skipped, now - 5h, std::nullopt, "Disco non collegato"),
        check(DestinationID::server, Outcome::failed, now - 4h, "Fatal: repository contains errors"),
        record(DestinationID::server, Outcome::failed, now - 3h, std::nullopt, "Server non raggiungibile"),
        record(DestinationID::drive, Outcome::warning, now - 2h, std::nullopt, "2 file non leggibili"),
        ok,
    };
    int n = 0;
    for (RunRecord r : written) {
        r.id = "00000000-0000-0000-0000-00000000000" + std::to_string(++n);  // the file keeps UUIDs only
        StatusStore::append(r);
    }
    AppModel model(services());
    scene.loadView("ActivityView", &model);
    EXPECT_FALSE(scene.find("historyEmpty")->isVisible());

    struct Row {
        const char* title;
        const char* outcome;
        QColor color;
        QString detail;
    };
    const QColor grey = QColor::fromRgbF(1, 1, 1, 0.45);
    const Row rows[] = {
        {"Disco esterno", "Completato", Theme::mint.color(), "1.200 nuovi, 0 modificati, Zero KB aggiunti"},
        {"Google Drive", "Con avvisi", Theme::amber.color(), "2 file non leggibili · 0 nuovi, 0 modificati, Zero KB aggiunti"},
        {"Server privato", "Non riuscito", Theme::coral.color(), "Server non raggiungibile"},
        {"Verifica · Server privato", "Non riuscito", Theme::coral.color(), "Fatal: repository contains errors"},
        {"Disco esterno", "Saltato", grey, "Disco non collegato"},
        {"Google Drive", "Interrotto", grey, "Interrotto"},
    };
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(inRow(scene, i, "recordTitle")), rows[i].title);
        EXPECT_EQ(text(inRow(scene, i, "recordOutcome")), rows[i].outcome);
        EXPECT_EQ(inRow(scene, i, "outcomeBar")->property("color").value<QColor>().rgba(), rows[i].color.rgba());
        EXPECT_EQ(text(inRow(scene, i, "recordDetail")), rows[i].detail);
        EXPECT_EQ(scene.find("historyLine" + QString::number(i))->isVisible(), i + 1 < int(std::size(rows)));
    }

    scene.click(scene.find("openLogButton"));
    EXPECT_EQ(opener->opened, QStringList{QString::fromStdString(ActivityText::logPath())});
}

TEST_F(ActivityView, AnEmptyHistoryShowsOnlyThePlaceholder) {
    AppModel model(services());
    scene.loadView("ActivityView", &model);
    EXPECT_TRUE(scene.find("historyEmpty")->isVisible());
    EXPECT_FALSE(scene.find("historyPanel")->isVisible());
    EXPECT_FALSE(scene.find("openLogButton")->isVisible());
}

TEST_F(ActivityView, ALogThatNothingCanOpenIsSaidWithWhereItIs) {
    PageTest::BareDesktop bare;
    RunRecord done = record(DestinationID::local, Outcome::ok, now - 1h);
    done.id = "00000000-0000-0000-0000-000000000001";
    StatusStore::append(done);
    AppServices s = services();
    s.opener = FileOpener::real();
    AppModel model(s);
    scene.loadView("ActivityView", &model);
    EXPECT_FALSE(scene.find("logNotice")->isVisible());
    scene.click(scene.find("openLogButton"));
    QQuickItem* notice = scene.find("logNotice");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(text(notice), "Nessuna applicazione può aprire il log: si trova in ~/" +
                                QString::fromStdString(ActivityText::logPath().substr(TestSupport::home().size() + 1)) + ".");
}
