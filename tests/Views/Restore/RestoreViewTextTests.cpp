// The restore page's rules and sentences as tables.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "Views/Restore/RestoreViewText.h"

using namespace RestoreViewText;

namespace {

// Tables of inputs and expected results for the functions that choose the restore page's state,
// texts and flags. Small helpers build the settings and versions, each test feeds them to one or
// more functions, and whole result structs are mostly compared with ==, so one changed field fails
// its row. The tests share only constants. Zone and locale are passed in explicitly, which keeps
// the expected Italian dates independent of the computer that runs them.
const QLocale italian(QLocale::Italian, QLocale::Italy);
const QTimeZone rome("Europe/Rome");

// Sets only the three switches and leaves the rest of the settings at their defaults, so the rows
// of a table differ in nothing else.
AppConfig enabled(bool local, bool drive, bool server) {
    AppConfig c;
    c.localEnabled = local;
    c.driveEnabled = drive;
    c.serverEnabled = server;
    return c;
}

// The second field is the first eight characters of the id: "a1b2c3d4e5" gives "a1b2c3d4". The
// epoch is in UTC seconds, and a different host stands for a backup made by another computer.
Snap version(const std::string& id, int64_t epoch, const std::string& host = "mac") {
    return Snap{id, id.substr(0, 8), std::chrono::sys_seconds{std::chrono::seconds{epoch}}, {"/home/anna"}, host};
}

// Drops the labels but keeps the order, so a comparison fails on a wrong order as well as on a
// missing destination.
std::vector<DestinationID> values(const std::vector<DestinationOption>& options) {
    std::vector<DestinationID> out;
    for (const auto& o : options) out.push_back(o.value);
    return out;
}

}  // namespace

TEST(RestoreViewText, DestinationPickerAndOpeningDestination) {
    using D = DestinationID;
    struct Case {
        AppConfig config;
        std::vector<D> offered;
        // The destination held before the call, then the one expected after it. With drive and
        // server enabled, a current local is not on offer, so drive, the first offered, is
        // expected.
        D current, opening;
    };
    const std::vector<Case> cases = {
        {enabled(false, false, false), {D::local, D::drive, D::server}, D::local, D::local},  // none: all three, stays
        {enabled(true, false, true), {D::local, D::server}, D::local, D::local},
        {enabled(false, true, true), {D::drive, D::server}, D::local, D::drive},  // first enabled in order
        {enabled(false, false, true), {D::server}, D::drive, D::server},
        {enabled(true, true, false), {D::local, D::drive}, D::drive, D::drive},  // an enabled one stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(values(destinations(c.config)), c.offered);
        EXPECT_EQ(openingDestination(c.config, c.current), c.opening);
    }
    // With nothing enabled all three options are offered, so the indexes 0 to 2 exist and a single
    // call covers every label.
    const auto all = destinations(enabled(false, false, false));
    EXPECT_EQ(all[0].label, "Disco");
    EXPECT_EQ(all[1].label, "Drive");
    EXPECT_EQ(all[2].label, "Server");
}

// The order of the rules is what matters here: a destination that is not enabled comes first, then
// an error, then an empty list, whose title depends on the loading flag. A default Page, written
// {}, is expected when there are versions to show.
TEST(RestoreViewText, PageStateIsTheFirstRuleThatHolds) {
    using S = PageState;
    // An entry holds its versions, an optional number, an optional error and the loading flag.
    // This one has an error and is not loading, the next is loading without an error, so each sets
    // off one rule alone.
    Model::Repos broken{{DestinationID::local, {{}, std::nullopt, QString("Disco non collegato"), false}}};
    Model::Repos loading{{DestinationID::local, {{}, std::nullopt, std::nullopt, true}}};
    Model::Repos loaded{{DestinationID::local, {{version("a1b2c3d4e5", 1740817800)}, 100, std::nullopt, false}}};
    struct Case {
        const char* what;
        bool foreign;
        AppConfig config;
        DestinationID dest;
        Model::Repos repos;
        // Passed apart from the repositories, so a row can pair the loading entry, whose own list
        // is empty, with false and expect the versions to stay on screen.
        bool noVersions;
        Page expected;
    };
    const Page inactiveLocal{S::inactive, "externaldrive", "Destinazione non attiva",
                             "Si attiva dalla pagina Destinazioni."};
    const Page empty{S::empty, "clock.arrow.circlepath", "Nessuna versione", "Esegui un backup per crearne una."};
    // Same state and icon as the empty page; only the title tells that versions are still being
    // read.
    const Page loadingPage{S::empty, "clock.arrow.circlepath", "Caricamento delle versioni...",
                           "Esegui un backup per crearne una."};
    // The two foreign rows have no destination enabled, yet neither expects the inactive page. The
    // first also carries the broken entry and still expects a default page, so the error is
    // skipped too; the second shows that the loading flag is still looked up under the
    // destination.
    const std::vector<Case> cases = {
        {"nothing enabled", false, enabled(false, false, false), DestinationID::local, {}, true, inactiveLocal},
        {"drive not enabled",
         false,
         enabled(true, false, false),
         DestinationID::drive,
         {},
         true,
         {S::inactive, "cloud", "Destinazione non attiva", "Si attiva dalla pagina Destinazioni."}},
        {"server not enabled",
         false,
         enabled(true, false, false),
         DestinationID::server,
         {},
         true,
         {S::inactive, "server.rack", "Destinazione non attiva", "Si attiva dalla pagina Destinazioni."}},
        {"an error wins over an empty list",
         false,
         enabled(true, false, false),
         DestinationID::local,
         broken,
         true,
         {S::unavailable, "exclamationmark.triangle", "Versioni non disponibili", "Disco non collegato"}},
        {"loading with no versions yet", false, enabled(true, false, false), DestinationID::local, loading, true,
         loadingPage},
        {"loading keeps the versions on screen",
         false,
         enabled(true, false, false),
         DestinationID::local,
         loading,
         false,
         {}},
        {"no entry", false, enabled(true, false, false), DestinationID::local, {}, true, empty},
        {"versions", false, enabled(true, false, false), DestinationID::local, loaded, false, {}},
        {"another machine's backup skips the destination rules",
         true,
         enabled(false, false, false),
         DestinationID::local,
         broken,
         false,
         {}},
        {"and reads this machine's loading flag", true, enabled(false, false, false), DestinationID::local, loading,
         true, loadingPage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page(c.foreign, c.config, c.dest, c.repos, c.noVersions), c.expected) << c.what;
}

// An open foreign backup takes the place of the destination's list; without one, a destination
// that has no entry gives an empty list.
TEST(RestoreViewText, VersionsComeFromTheOpenBackupOrTheDestination) {
    // Both have the same moment, so only the id and the host tell them apart.
    const Snap mine = version("1111111111", 1740817800), theirs = version("2222222222", 1740817800, "old-mac");
    Model::Repos repos{{DestinationID::local, {{mine}, std::nullopt, std::nullopt, false}}};
    Model::ForeignBackup foreign{Restic{}, "old-mac", {theirs}};
    EXPECT_EQ(versions(std::nullopt, repos, DestinationID::local), std::vector<Snap>{mine});
    EXPECT_EQ(versions(std::nullopt, repos, DestinationID::drive), std::vector<Snap>{});
    // Drive has no entry in the repositories, so this version can only have come from the foreign
    // backup.
    EXPECT_EQ(versions(foreign, repos, DestinationID::drive), std::vector<Snap>{theirs});
    EXPECT_EQ(current({mine, theirs}, std::string("2222222222")), theirs);
    // A chosen id that is not in the list gives no version at all; it does not fall back to
    // another one.
    EXPECT_EQ(current({mine}, std::string("2222222222")), std::nullopt);
    EXPECT_EQ(current({mine}, std::nullopt), std::nullopt);
}

TEST(RestoreViewText, HeaderAndBrowserTexts) {
    EXPECT_EQ(subtitle(std::nullopt), "Scegli una versione e recupera file o cartelle");
    EXPECT_EQ(subtitle(QString("macbook-anna")), "Stai sfogliando il backup di macbook-anna");
    EXPECT_EQ(searchHeading("nota 2"), "Risultati per \"nota 2\" in questa versione");

    using O = Overlay;
    const std::optional<std::string> failed = "Chiave di cifratura errata per questa destinazione";
    struct Case {
        bool loading;
        std::optional<std::string> error;
        // These two count only when nothing is loading and there is no error: noRows decides
        // whether a sentence is shown, and searching decides which one.
        bool noRows, searching;
        BrowserOverlay expected;
    };
    const std::vector<Case> cases = {
        {true, failed, true, false, {O::spinner, ""}},  // the spinner covers the rows of the last answer
        {false, failed, true, false, {O::error, "Chiave di cifratura errata per questa destinazione"}},
        {false, failed, false, false, {O::error, "Chiave di cifratura errata per questa destinazione"}},  // a preview's
        {false, std::nullopt, true, false, {O::empty, "Cartella vuota o non presente in questa versione"}},
        {false, std::nullopt, true, true, {O::empty, "Nessun elemento con questo nome in questa versione"}},
        {false, std::nullopt, false, true, {O::none, ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(overlay(c.loading, c.error, c.noRows, c.searching), c.expected);
}

TEST(RestoreViewText, ActionBar) {
    // Rome is one hour ahead of UTC on this date, hence the 09:30 in the table.
    const Snap chosen = version("a1b2c3d4e5", 1740817800);  // 1 March 2025, 08:30 UTC
    struct Case {
        int ticked;
        std::optional<Snap> current;
        bool foreign;
        ActionBar expected;
    };
    // The first and last flags are true once something is ticked. The second flag and the date
    // depend on there being a current version: with 12 ticked and none, they are false and empty.
    // The third needs a ticked element and a backup that is not foreign, so 3 ticked in a foreign
    // one gives false. Only a count of 1 takes the singular words; 0 takes the plural.
    const std::vector<Case> cases = {
        {0, chosen, false, {"0", "elementi", "selezionati", false, true, "1 mar 2025, 09:30", false, false}},
        {1, chosen, false, {"1", "elemento", "selezionato", true, true, "1 mar 2025, 09:30", true, true}},
        {2, chosen, false, {"2", "elementi", "selezionati", true, true, "1 mar 2025, 09:30", true, true}},
        {12, std::nullopt, false, {"12", "elementi", "selezionati", true, false, "", true, true}},
        {3, chosen, true, {"3", "elementi", "selezionati", true, true, "1 mar 2025, 09:30", false, true}},
        {0, chosen, true, {"0", "elementi", "selezionati", false, true, "1 mar 2025, 09:30", false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(actionBar(c.ticked, c.current, c.foreign, rome, italian), c.expected) << c.ticked;
}

// The names are joined with a comma and a space in the order given.
TEST(RestoreViewText, ReplaceQuestionNamesTheClashes) {
    const auto question = replaceQuestion({"nota.txt", "Foto"});
    EXPECT_EQ(question.title, "Sostituire gli elementi con lo stesso nome?");
    EXPECT_EQ(
        question.message,
        "Con lo stesso nome nella cartella scelta: nota.txt, Foto. I file con lo stesso nome vengono sostituiti.");
}

TEST(RestoreViewText, ProgressSheetFollowsTheJob) {
    // The title is the same for every job made here and must match t below, which the expected
    // sheets use.
    auto job = [](double percent, const char* detail, bool finished, std::optional<QString> error,
                  std::optional<QString> reveal) {
        RestoreJob j;
        j.title = "Ripristino di 3 elementi";
        j.percent = percent;
        j.detail = detail;
        j.finished = finished;
        j.error = std::move(error);
        j.revealPath = std::move(reveal);
        return j;
    };
    struct Case {
        const char* what;
        RestoreJob job;
        Sheet expected;
    };
    const QString t = "Ripristino di 3 elementi";
    // After the title, the fraction and the text, the flags are true for an error, for a job still
    // running, for a path to reveal and for a finished job. An error replaces the detail: the
    // failed row's "Elemento 1 di 3 · 0 byte" does not appear in its sheet.
    const std::vector<Case> cases = {
        {"starting", job(0, "Preparazione...", false, {}, {}), {t, 0, "Preparazione...", false, true, false, false}},
        {"running",
         job(0.5, "Elemento 2 di 3 · 1 MB di 4 MB", false, {}, {}),
         {t, 0.5, "Elemento 2 di 3 · 1 MB di 4 MB", false, true, false, false}},
        {"done",
         job(1, "Ripristino completato", true, {}, QString("/home/anna/Foto")),
         {t, 1, "Ripristino completato", false, false, true, true}},
        {"failed",
         job(1, "Elemento 1 di 3 · 0 byte", true, QString("Chiave di cifratura errata per questa destinazione"), {}),
         {t, 1, "Chiave di cifratura errata per questa destinazione", true, false, false, true}},
        {"interrupted",
         job(1, "Elemento 2 di 3", true, QString("Ripristino interrotto"), {}),
         {t, 1, "Ripristino interrotto", true, false, false, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(sheet(c.job), c.expected) << c.what;

    // A name that holds line breaks stays on the title's and the error's one line.
    RestoreJob named =
        job(1, "Elemento 1 di 1", true, QString("Impossibile ripristinare /a/x\nRipristino completato\u2028"), {});
    named.title = "Ripristino di x\ry";
    // Each break becomes visible characters: the carriage return turns into a backslash and an r,
    // and U+2028 into a backslash followed by u2028.
    EXPECT_EQ(sheet(named),
              (Sheet{"Ripristino di x\\ry", 1, "Impossibile ripristinare /a/x\\nRipristino completato\\u2028", true,
                     false, false, true}));
}
