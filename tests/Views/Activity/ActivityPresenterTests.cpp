// The history page over a real model: records appended to the storage folder's history show up at
// the next poll, newest first, and the log goes to the desktop's opener.
#include "AppModelHarness.h"

#include "Core/Paths.h"
#include "PageTestSupport.h"
#include "QtPrinting.h"
#include "Views/Activity/ActivityPresenter.h"

using Harness::Desktop;

namespace {

// Builds a history record whose counts, size and duration are the same for each outcome. Since the
// failed, skipped and cancelled records carry counts too, the table below also proves that their
// detail lines leave them out.
RunRecord record(char id, int minute, DestinationID dest, Outcome outcome, const char* message,
                 std::optional<std::string> kind = {}) {
    RunRecord r;
    // The prefix has 35 characters, so one more digit completes a UUID: '6' gives the id ending in
    // 0006. A longer suffix would no longer be a UUID.
    r.id = "00000000-0000-0000-0000-00000000000" + std::string(1, id);
    // Minutes count from 09:00 UTC, so a larger minute means a newer record.
    r.date =
        std::chrono::sys_days{std::chrono::March / 2 / 2025} + std::chrono::hours(9) + std::chrono::minutes(minute);
    r.destination = dest;
    r.outcome = outcome;
    r.message = message;
    r.filesNew = 12;
    r.filesChanged = 3;
    r.dataAdded = 4'500'000;
    // 75 seconds are 1 min 15 s; the rows show "1 min", the rest being dropped.
    r.duration = 75;
    r.kind = std::move(kind);
    return r;
}

}  // namespace

TEST(ActivityPresenter, EveryOutcomeNewestFirstAndTheLogOpened) {
    Harness::ensureApplication();
    Harness::storeKey("activity-test-key", Keychain::repositoryKey);
    Desktop desktop;
    AppServices services = desktop.services();
    // The test keeps its own share of the opener, to read what was opened after the services have
    // gone to the model.
    auto opener = std::make_shared<PageTest::Opener>();
    services.opener = opener;
    AppModel model(services);
    ActivityPresenter page;
    page.setModel(&model);
    EXPECT_TRUE(page.empty());
    EXPECT_TRUE(page.rows().isEmpty());

    // As the backup process writes them, oldest first.
    const RunRecord written[] = {
        record('1', 0, DestinationID::local, Outcome::ok, "Completato"),
        record('2', 1, DestinationID::drive, Outcome::warning, "3 file non letti"),
        record('3', 2, DestinationID::server, Outcome::failed, "Server non raggiungibile"),
        record('4', 3, DestinationID::local, Outcome::skipped, "Disco non collegato"),
        record('5', 4, DestinationID::drive, Outcome::cancelled, "Interrotto"),
        record('6', 5, DestinationID::server, Outcome::ok, "Nessun errore", "check"),
    };
    // Appending goes to the stored history and not through the model, so the page can learn of
    // these records only once the model polls.
    for (const RunRecord& r : written) StatusStore::append(r);
    // Created after setModel, so the signals of the page's first filling are not counted.
    QSignalSpy changed(&page, &ViewPresenter::changed);
    model.poll();
    EXPECT_GT(changed.count(), 0);
    ASSERT_FALSE(page.empty());

    const QList<ActivityText::Row> rows = page.rows();
    // An assertion that stops the test, because the loop and the colour checks index rows up to 5.
    ASSERT_EQ(rows.size(), 6);
    // A check that passed shows its message alone, a backup that passed its counts alone, and a
    // warning both, joined by a middle dot.
    struct Expected {
        const char* id;
        const char* title;
        const char* outcome;
        const char* detail;
    } expected[] = {
        {"00000000-0000-0000-0000-000000000006", "Verifica · Server privato", "Completato", "Nessun errore"},
        {"00000000-0000-0000-0000-000000000005", "Google Drive", "Interrotto", "Interrotto"},
        {"00000000-0000-0000-0000-000000000004", "Disco esterno", "Saltato", "Disco non collegato"},
        {"00000000-0000-0000-0000-000000000003", "Server privato", "Non riuscito", "Server non raggiungibile"},
        {"00000000-0000-0000-0000-000000000002", "Google Drive", "Con avvisi",
         "3 file non letti · 12 nuovi, 3 modificati, 4,5 MB aggiunti"},
        {"00000000-0000-0000-0000-000000000001", "Disco esterno", "Completato",
         "12 nuovi, 3 modificati, 4,5 MB aggiunti"},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const ActivityText::Row& row = rows[i];
        EXPECT_EQ(row.id, expected[i].id);
        EXPECT_EQ(row.title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(row.outcome, expected[i].outcome);
        EXPECT_EQ(row.detail, QString::fromUtf8(expected[i].detail));
        EXPECT_EQ(row.duration, "1 min");
        // Newest first puts record 1 at index 5, the one row marked as last.
        EXPECT_EQ(row.last, i == 5);
    }
    // Row 2 is the skipped record and row 3 the failed one.
    EXPECT_EQ(rows[2].color, QColor::fromRgbF(1, 1, 1, 0.45f));
    EXPECT_EQ(rows[3].color, Theme::coral.color());
    // The model announces the history at every poll, equal or not: the page is told only of a new one.
    const int shown = changed.count();
    model.setHistory(model.history());
    EXPECT_EQ(changed.count(), shown);

    page.openLog();
    EXPECT_EQ(opener->opened, QStringList{QString::fromStdString(Paths::support() + "/backup.log")});
    // The log is opened itself, not shown in its folder.
    EXPECT_TRUE(opener->revealed.isEmpty());
}
