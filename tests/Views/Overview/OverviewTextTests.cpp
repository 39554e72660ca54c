// The overview's headline, detail, button and tiles over the states of the model.
#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "Views/Overview/OverviewText.h"

using namespace ViewFixtures;
using OverviewText::Verb;
using PillKind::Kind;

namespace {

// Only the local disk is switched on. The recovery key, automatic backup and interval vary,
// because these decide the detail line once a destination exists.
AppConfig plan(bool keySaved, bool autoBackup, int64_t interval) {
    AppConfig c = config(true, false, false, keySaved);
    c.autoBackup = autoBackup;
    c.intervalHours = interval;
    return c;
}

}  // namespace

TEST(OverviewText, HeadlineDetailAndButtonFollowTheState) {
    const AppModel::History none;
    const AppModel::History fresh = {record(DestinationID::local, Outcome::ok, now - 1h)};
    // A run that ended with a warning still counts as a backup made: 50 hours is two whole days,
    // so the headline reads "Nessun backup da 2 giorni" and not "Nessun backup eseguito".
    const AppModel::History stale = {record(DestinationID::drive, Outcome::warning, now - 50h)};
    // No file total is given, so the detail line has no figures to show and falls back to the
    // phase name.
    const auto phase = std::optional(running(DestinationID::drive, "Scansione dei file"));
    struct Case {
        const char* what;
        std::optional<RunStatus> status;
        bool launching;
        AppConfig config;
        AppModel::History history;
        QString title, detail, label;
        Kind kind;
        bool enabled;
        Verb verb;
    };
    // The rows fix an order of precedence. A status wins over everything else, even with launching
    // set or no destination enabled. Without a status, having no destination wins over launching.
    // After that the kit, then the automatic switch, then the interval choose the detail.
    const Case cases[] = {
        {"fresh installation", std::nullopt, false, config(false, false, false, false), none,
         "Nessuna destinazione configurata", "Collega un disco esterno, Google Drive o un server privato.",
         "Scegli una destinazione", Kind::Primary, true, Verb::chooseDestination},
        {"busy, files not counted yet", phase, false, plan(true, true, 1), fresh, "Backup su Google Drive",
         "Scansione dei file", "Interrompi", Kind::Outline, true, Verb::cancel},
        // A run goes on after every destination is switched off: it can still be stopped.
        {"busy with nothing enabled", phase, false, config(false, false, false), none, "Backup su Google Drive",
         "Scansione dei file", "Interrompi", Kind::Outline, true, Verb::cancel},
        {"busy and launching", phase, true, plan(true, true, 1), fresh, "Backup su Google Drive", "Scansione dei file",
         "Interrompi", Kind::Outline, true, Verb::cancel},
        {"launching without status", std::nullopt, true, plan(true, true, 1), fresh, "Backup aggiornato",
         "Prossimo backup automatico entro un'ora.", "Avvio in corso...", Kind::Primary, false, Verb::start},
        {"launching with nothing enabled", std::nullopt, true, config(false, false, false), fresh,
         "Nessuna destinazione configurata", "Collega un disco esterno, Google Drive o un server privato.",
         "Scegli una destinazione", Kind::Primary, true, Verb::chooseDestination},
        {"stale", std::nullopt, false, plan(true, true, 6), stale, "Nessun backup da 2 giorni",
         "Prossimo backup automatico entro 6 ore.", "Esegui backup ora", Kind::Primary, true, Verb::start},
        {"never succeeded, kit not saved", std::nullopt, false, plan(false, true, 1), none, "Nessun backup eseguito",
         "I backup automatici partono dopo aver salvato il kit di recupero.", "Esegui backup ora", Kind::Primary, true,
         Verb::start},
        {"kit not saved comes before automatic off", std::nullopt, false, plan(false, false, 6), fresh,
         "Backup aggiornato", "I backup automatici partono dopo aver salvato il kit di recupero.", "Esegui backup ora",
         Kind::Primary, true, Verb::start},
        {"automatic off", std::nullopt, false, plan(true, false, 1), fresh, "Backup aggiornato",
         "Backup automatico disattivato.", "Esegui backup ora", Kind::Primary, true, Verb::start},
        {"ok, every hour", std::nullopt, false, plan(true, true, 1), fresh, "Backup aggiornato",
         "Prossimo backup automatico entro un'ora.", "Esegui backup ora", Kind::Primary, true, Verb::start},
        {"ok, every 12 hours", std::nullopt, false, plan(true, true, 12), fresh, "Backup aggiornato",
         "Prossimo backup automatico entro 12 ore.", "Esegui backup ora", Kind::Primary, true, Verb::start},
    };
    for (const auto& c : cases) {
        // The headline needs the history and the time to tell how old the last backup is. The
        // detail gets neither, so "Prossimo backup" is worded from the interval alone: 1 gives
        // "entro un'ora", 12 gives "entro 12 ore".
        EXPECT_EQ(OverviewText::title(c.status, c.config, c.history, qnow), c.title) << c.what;
        EXPECT_EQ(OverviewText::detail(c.status, c.config, italian()), c.detail) << c.what;
        // Launching is passed only here, so starting a run changes the button while headline and
        // detail stay as they were.
        const auto action = OverviewText::action(c.status, c.launching, c.config);
        EXPECT_EQ(action.label, c.label) << c.what;
        EXPECT_EQ(action.kind, c.kind) << c.what;
        // Only the row that is launching with a destination and no status expects a disabled
        // button. Its verb remains start, so a caller must look at enabled as well as the verb.
        EXPECT_EQ(action.enabled, c.enabled) << c.what;
        EXPECT_EQ(action.verb, c.verb) << c.what;
    }
}

// The locale groups thousands with a dot and writes decimals with a comma. Sizes use decimal
// units: 1,200,000,000 bytes read "1,2 GB".
TEST(OverviewText, RunFiguresAreJoinedInTheItalianLocale) {
    // The phase "Copia" appears in none of the expected texts: once a file total is known, the
    // figures take its place.
    RunStatus s = running(DestinationID::local, "Copia", 5678);
    s.filesDone = 1234;
    s.bytesDone = 1'200'000'000;
    s.totalBytes = 3'400'000'000;
    const AppConfig c = config(true, false, false);
    struct Case {
        std::optional<int64_t> secondsRemaining;
        QString expected;
    };
    // 300 seconds become "circa 5 min". Zero and an absent estimate both drop the last part
    // together with its separator, so the line never ends in a dangling dot.
    const Case cases[] = {
        {300, "1.234 di 5.678 file \u00B7 1,2 GB di 3,4 GB \u00B7 circa 5 min"},
        {0, "1.234 di 5.678 file \u00B7 1,2 GB di 3,4 GB"},
        {std::nullopt, "1.234 di 5.678 file \u00B7 1,2 GB di 3,4 GB"},
    };
    for (const auto& k : cases) {
        s.secondsRemaining = k.secondsRemaining;
        EXPECT_EQ(OverviewText::detail(s, c, italian()), k.expected);
    }
}

TEST(OverviewText, CurrentFileLineShortensTheHomeFolderAndKeepsItsHeight) {
    // Written without a final slash, so a bare prefix match would turn "/home/alice/x" into
    // "~ice/x". The home folder must end at a path separator to be shortened.
    const std::string home = "/home/al";
    RunStatus s = running(DestinationID::local);
    struct Case {
        std::optional<std::string> file;
        QString expected;
    };
    // An absent name and an empty one both give a single space, since an empty string would let
    // the line collapse and move what stands below it.
    const Case cases[] = {
        {"/home/al/Documents/tesi.pdf", "~/Documents/tesi.pdf"},
        {"/home/alice/x", "/home/alice/x"},  // another user's folder that starts alike
        {"/srv/dati/a.txt", "/srv/dati/a.txt"},
        {std::nullopt, " "},
        {"", " "},
        {"/home/al/foto\nfatto\u2028.jpg", "~/foto\\nfatto\\u2028.jpg"},  // a name's breaks written out
    };
    for (const auto& c : cases) {
        s.currentFile = c.file;
        EXPECT_EQ(OverviewText::currentFileLine(s, home), c.expected) << c.file.value_or("(none)");
    }
    // With no run at all the result is the same space, so the line keeps its height before and
    // after a run too.
    EXPECT_EQ(OverviewText::currentFileLine(std::nullopt, home), " ");
}

TEST(OverviewText, TileShowsStateAndVersionsOnlyWhenTheRepositoryAnswered) {
    // The snapshots are left at their defaults because only their number matters here. The age in
    // "Backup 3 ore fa" therefore has to come from the history.
    auto snaps = [](int n) {
        AppModel::RepoInfo info;
        info.snapshots.resize(static_cast<size_t>(n));
        return info;
    };
    AppModel::RepoInfo broken;
    broken.error = "Disco non collegato";
    // An entry being reloaded still holds its earlier four snapshots, and the tile goes on showing
    // them instead of going blank.
    AppModel::RepoInfo refreshing = snaps(4);
    refreshing.loading = true;
    // Drive has a failure and local a success, while the server has no record. The state text
    // follows these records even when there is no repository entry, as the last row shows.
    const AppModel::History history = {record(DestinationID::drive, Outcome::failed, now - 2h),
                                       record(DestinationID::local, Outcome::ok, now - 3h)};
    struct Case {
        const char* what;
        DestinationID dest;
        bool enabled;
        std::optional<AppModel::RepoInfo> repo;
        QString stateText;
        Theme::Rgba color;
        // Absent and 0 differ: without a usable answer the count and label are empty, while a
        // repository that answered with no snapshots shows "0 versioni".
        std::optional<int64_t> versions;
        QString count, label;
    };
    // Being disabled comes first, hiding even two known snapshots, and a repository error comes
    // before the local success in the history. The label is singular for 1 and plural for 0 and 4.
    const Case cases[] = {
        {"disabled with an entry", DestinationID::server, false, snaps(2), "Non attiva", {1, 1, 1, 0.35}, {}, "", ""},
        {"repository error", DestinationID::local, true, broken, "Disco non collegato", Theme::amber, {}, "", ""},
        {"no snapshots yet", DestinationID::server, true, snaps(0), "In attesa del primo backup", Theme::amber, 0, "0",
         "versioni"},
        {"one snapshot", DestinationID::local, true, snaps(1), "Backup 3 ore fa", Theme::mint, 1, "1", "versione"},
        {"refreshing keeps the count held", DestinationID::drive, true, refreshing, "Ultimo backup non riuscito",
         Theme::coral, 4, "4", "versioni"},
        {"no entry", DestinationID::drive, true, std::nullopt, "Ultimo backup non riuscito", Theme::coral, {}, "", ""},
    };
    for (const auto& c : cases) {
        // Everything starts switched off and at most the tile's own destination is turned on, so
        // no other destination can affect the row.
        AppConfig cfg = config(false, false, false);
        cfg.localEnabled = c.dest == DestinationID::local && c.enabled;
        cfg.driveEnabled = c.dest == DestinationID::drive && c.enabled;
        cfg.serverEnabled = c.dest == DestinationID::server && c.enabled;
        AppModel::Repos repos;
        // An absent value leaves the map without a key, which is the "no entry" case and not an
        // empty entry.
        if (c.repo) repos[c.dest] = *c.repo;
        const auto t = OverviewText::tile(c.dest, history, repos, cfg, qnow, rome());
        EXPECT_EQ(t.stateText, c.stateText) << c.what;
        EXPECT_EQ(t.stateColor.color(), c.color.color()) << c.what;
        EXPECT_EQ(t.versions, c.versions) << c.what;
        EXPECT_EQ(t.versionCount, c.count) << c.what;
        EXPECT_EQ(t.versionLabel, c.label) << c.what;
    }
    // Title and symbol need neither a history nor a repository entry.
    const auto server = OverviewText::tile(DestinationID::server, {}, {}, config(false, false, true), qnow, rome());
    EXPECT_EQ(server.title, "Server privato");
    EXPECT_EQ(server.symbol, "server.rack");
}
