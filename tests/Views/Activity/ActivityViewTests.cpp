// The history page over a real model that reads its history file from a fixture storage folder,
// and the log handed to the desktop's opener stand-in.
#include "AppModelHarness.h"

#include "App/FileOpener.h"
#include "PageTestSupport.h"
#include "QuickScene.h"
#include "ViewFixtures.h"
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
        {"Google Drive", "Con avvisi", Theme::amber.color(),
         "2 file non leggibili · 0 nuovi, 0 modificati, Zero KB aggiunti"},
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

// A full history makes only the records in view, though rows differ in height (a long message
// takes two lines): scrolled through to its oldest record and back the rows on screen move with
// the page, not with the estimates of the rows not yet seen.
TEST_F(ActivityView, AFullHistoryMakesOnlyTheRowsInViewAndScrollsEvenly) {
    constexpr int count = int(StatusStore::historyLimit);
    for (int i = count - 1; i >= 0; --i) {
        RunRecord r = record(DestinationID::local, i % 3 ? Outcome::ok : Outcome::failed, now - std::chrono::hours(i),
                             std::nullopt,
                             i % 3 ? "Completato"
                                   : "Il disco non risponde: la copia riprenderà alla prossima occasione, quando il "
                                     "disco sarà collegato di nuovo e acceso da qualche minuto almeno, senza errori");
        r.id = "00000000-0000-0000-0000-" + QString::number(100000000000 + i).toStdString();
        StatusStore::append(r);
    }
    AppModel model(services());
    scene.loadView("ActivityView", &model);
    auto* flick = qvariant_cast<QQuickItem*>(scene.root()->property("flickable"));
    ASSERT_TRUE(flick);
    const auto shownRows = [&] {
        int n = 0;
        for (int i = 0; i < count; ++i) n += scene.shown("historyRow" + QString::number(i)) != nullptr;
        return n;
    };
    EXPECT_LT(shownRows(), 40);
    const auto sceneY = [](QQuickItem* item, double y = 0) { return item->mapToScene({0, y}).y(); };

    // To the end: the estimate of the rows below settles as they are made.
    for (int i = 0; i < 6; ++i) {
        flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
        scene.layOut();
    }
    QQuickItem* oldest = scene.shown("historyRow" + QString::number(count - 1));
    ASSERT_TRUE(oldest);
    EXPECT_FALSE(scene.shown("historyLine" + QString::number(count - 1)));
    QQuickItem* panel = scene.find("historyPanel");
    EXPECT_DOUBLE_EQ(sceneY(panel, panel->height()) - sceneY(oldest, oldest->height()), 10 + 18);
    EXPECT_LT(shownRows(), 40);

    // Back up in small steps: each row on screen moves by the step, whatever is made above it.
    // A row is followed by its place in the history: the item showing it may change as items are
    // reused.
    int watched = count - 1;
    const auto row = [&](int i) { return scene.shown("historyRow" + QString::number(i)); };
    for (int step = 0; step < 120; ++step) {
        ASSERT_TRUE(row(watched)) << "step " << step;
        const double before = sceneY(row(watched));
        const double contentY = flick->property("contentY").toDouble();
        if (contentY <= 0) break;
        const double by = std::min(45.0, contentY);
        flick->setProperty("contentY", contentY - by);
        scene.layOut();
        ASSERT_TRUE(row(watched)) << "step " << step;
        ASSERT_NEAR(sceneY(row(watched)) - before, by, 0.01) << "step " << step;
        // Keep watching a row that is still on screen.
        if (sceneY(row(watched)) > scene.window().height() - 100)
            for (int i = 0; i < count; ++i)
                if (QQuickItem* r = row(i); r && sceneY(r) > 100 && sceneY(r) < scene.window().height() / 2) {
                    watched = i;
                    break;
                }
    }
    // At the top again, the newest row just under the panel's edge.
    flick->setProperty("contentY", 0);
    scene.layOut();
    QQuickItem* newest = scene.shown("historyRow0");
    ASSERT_TRUE(newest);
    EXPECT_DOUBLE_EQ(sceneY(newest) - sceneY(panel), 18 + 10);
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
                                QString::fromStdString(ActivityText::logPath().substr(TestSupport::home().size() + 1)) +
                                ".");
}
