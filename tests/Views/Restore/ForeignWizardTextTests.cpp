// The rules and sentences of the wizard for another machine's backup, as tables.
#include <gtest/gtest.h>

#include "Views/Restore/ForeignWizardText.h"

using namespace ForeignWizardText;

namespace {

// Locale and zone are handed to the functions under test, so the expected dates do not depend on
// the settings of the machine running them.
const QLocale italian(QLocale::Italian, QLocale::Italy);
const QTimeZone rome("Europe/Rome");

// The id fills both of the first two fields. The epoch is in UTC seconds, and the default is 1
// March 2025, 08:30 UTC.
Snap snap(const std::string& id, const std::string& host, int64_t epoch = 1740817800) {
    return Snap{id, id, std::chrono::sys_seconds{std::chrono::seconds{epoch}}, {"/Users/anna"}, host};
}

}  // namespace

TEST(ForeignWizardText, LocationRepositoryAndKey) {
    using D = DestinationID;
    struct Ready {
        D kind;
        const char* local;
        QString remote;
        bool connected, expected;
    };
    // A local place needs just a folder: the connection and the remote path do not count. A remote
    // one needs the connection and a path that is more than the prefix. The lone accent (U+0301)
    // joins the slash before it, so the path has one more code point than "Quillmar/" but no more
    // characters as a reader sees them.
    const std::vector<Ready> ready = {
        {D::local, "", "Quillmar/", true, false},
        {D::local, "/media/anna/Disco/Quillmar.backup", "Quillmar/", false, true},
        {D::drive, "", "Quillmar/", true, false},  // the prefix alone
        {D::drive, "", "Quillmar/x", true, true},
        {D::drive, "", "Quillmar/x", false, false},  // not connected
        {D::server, "", QString::fromUtf8("Quillmar/é"), true, true},
        {D::server, "", QString::fromUtf8("Quillmar/\xcc\x81"), true,
         false},                                     // a lone accent is no character of its own
        {D::server, "", "mac-di-anna", true, true},  // need not start with the prefix
    };
    for (const auto& c : ready)
        EXPECT_EQ(locationReady(c.kind, c.local, c.remote, c.connected), c.expected) << c.remote.toStdString();

    EXPECT_EQ(repository(D::local, "/media/anna/Disco/Quillmar.backup", "Quillmar/"),
              "/media/anna/Disco/Quillmar.backup");
    EXPECT_EQ(repository(D::drive, "", "Quillmar/mac-di-anna"), "rclone:quillmar:Quillmar/mac-di-anna");
    EXPECT_EQ(repository(D::server, "", "Quillmar/mac-di-anna"), "rclone:quillmar-server:Quillmar/mac-di-anna");
    EXPECT_EQ(remoteOf(D::local), "");
    // Both calls pass the same two flags and get different answers, because the kind picks which
    // flag counts.
    EXPECT_TRUE(isConnected(D::drive, true, false));
    EXPECT_FALSE(isConnected(D::server, true, false));

    using P = LocationPart;
    // The connection changes nothing for a local disk; for the other two it decides between the
    // hint to connect and the folder choice.
    const std::vector<std::tuple<D, bool, P>> parts = {
        {D::local, false, P::disk},        {D::local, true, P::disk},      {D::drive, false, P::connect},
        {D::drive, true, P::remoteFolder}, {D::server, false, P::connect}, {D::server, true, P::remoteFolder},
    };
    for (const auto& [kind, connected, part] : parts)
        EXPECT_EQ(locationPart(kind, connected), part) << Destinations::rawValue(kind) << " " << connected;

    // Takes the place of a look at the disk, so the folder rule runs without real directories. It
    // accepts a single path.
    auto holds = [](const QString& folder) { return folder == "/media/anna/Quillmar.backup"; };
    EXPECT_EQ(repositoryInFolder("/media/anna/Quillmar.backup", holds), "/media/anna/Quillmar.backup");
    EXPECT_EQ(repositoryInFolder("/media/anna", holds), "/media/anna/Quillmar.backup");
    // Neither "/" nor "/Quillmar.backup" passes the check here, yet the inner path is still the
    // answer: a folder that holds nothing gives the place where a backup would be. Joining must
    // not double the slash either.
    EXPECT_EQ(repositoryInFolder("/", holds), "/Quillmar.backup");

    struct Key {
        bool own;
        QString password, typed, expected;
    };
    // With this machine's key chosen, the typed text is ignored even when the stored key is empty;
    // falling back to it would use a key the user did not pick. A typed key loses the blanks at
    // its ends, keeps those inside, and counts as empty if it has nothing else.
    const std::vector<Key> keys = {
        {true, "chiave-di-questo-mac", "altro", "chiave-di-questo-mac"},
        {true, "", "altro", ""},  // this machine's key could not be read
        {false, "chiave-di-questo-mac", "  chiave vecchia \n", "chiave vecchia"},
        {false, "chiave-di-questo-mac", " \n\t ", ""},
    };
    for (const auto& c : keys) EXPECT_EQ(keyToUse(c.own, c.password, c.typed), c.expected) << c.typed.toStdString();
}

TEST(ForeignWizardText, StepsAndTheirButtons) {
    using S = Step;
    struct Case {
        S step;
        bool ready, working;
        QString key;
        bool host;
        NextButton expected;
    };
    // Each step looks at its own condition: the place, then a key with no listing running, then a
    // chosen machine. The title depends on the step alone, so it stays the same while the button
    // is disabled.
    const std::vector<Case> cases = {
        {S::location, false, false, "", false, {"Avanti", false}},
        {S::location, true, false, "", false, {"Avanti", true}},
        {S::key, true, false, "", false, {"Apri il backup", false}},
        {S::key, true, false, "k", false, {"Apri il backup", true}},
        {S::key, true, true, "k", false, {"Apri il backup", false}},  // while the listing runs
        {S::host, true, false, "k", false, {"Sfoglia i file", false}},
        {S::host, true, false, "k", true, {"Sfoglia i file", true}},
    };
    for (const auto& c : cases) EXPECT_EQ(nextButton(c.step, c.ready, c.working, c.key, c.host), c.expected);
    EXPECT_EQ(stepLine(S::location), "Passo 1 di 3");
    EXPECT_EQ(stepLine(S::host), "Passo 3 di 3");
    EXPECT_EQ(localRepositoryText(""), "Il disco o la cartella scelti sul vecchio Mac");
    EXPECT_EQ(localRepositoryText("/media/anna/Quillmar.backup"), "/media/anna/Quillmar.backup");
    EXPECT_EQ(connectHint(DestinationID::drive),
              "Prima collega Google Drive nella pagina Destinazioni, con lo stesso account del vecchio Mac.");
    EXPECT_EQ(connectHint(DestinationID::server),
              "Prima collega Server privato nella pagina Destinazioni, con lo stesso account del vecchio Mac.");
    const auto options = kinds();
    // Stops the test here if the count is wrong, as the lines after it index the list.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0], (KindOption{DestinationID::local, "Disco esterno"}));
    EXPECT_EQ(options[1], (KindOption{DestinationID::drive, "Google Drive"}));
    EXPECT_EQ(options[2], (KindOption{DestinationID::server, "Server privato"}));
}

TEST(ForeignWizardText, MachinesOfTheRepository) {
    // Newest first, as the listing gives them.
    const std::vector<Snap> listing = {snap("1", "beta", 1740900000), snap("2", "alpha", 1740890000),
                                       snap("3", "Alpha", 1740880000), snap("4", "beta", 1740817800)};
    const auto entries = hostEntries(listing);
    // Names differing in case are separate machines, so four backups make three entries. The order
    // is by name and not by date: beta has the newest backup and still comes last. Inside an entry
    // the listing's order is kept.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].host, "Alpha");  // upper case sorts first
    EXPECT_EQ(entries[1].host, "alpha");
    EXPECT_EQ(entries[2].host, "beta");
    EXPECT_EQ(entries[2].snapshots, (std::vector<Snap>{listing[0], listing[3]}));
    // The date is that of the entry's newest backup: 1740900000 is 07:20 UTC on 2 March, 08:20 in
    // Rome. Were the listing not newest first, the first snapshot would not be the latest.
    EXPECT_EQ(hostDetail(entries[2], rome, italian), "2 versioni · ultima 2 mar 2025, 08:20");
    EXPECT_EQ(hostDetail(entries[0], rome, italian), "1 versione · ultima 2 mar 2025, 02:46");
    EXPECT_EQ(hostsHeading(1), "In questo backup c'è un Mac.");
    EXPECT_EQ(hostsHeading(3), "In questo backup ci sono 3 Mac.");

    struct Case {
        const char* what;
        std::expected<std::vector<Snap>, ResticError> listing;
        Opened expected;
    };
    // An error from the listing passes through word for word, while a listing that succeeds but is
    // empty gets a message of its own. Machines are counted, not backups: two snapshots of beta
    // still mean one machine, so it is chosen at once.
    const std::vector<Case> cases = {
        {"wrong key",
         std::unexpected(ResticError{"Chiave di cifratura errata per questa destinazione"}),
         {{}, std::nullopt, "Chiave di cifratura errata per questa destinazione"}},
        {"nothing there", std::vector<Snap>{}, {{}, std::nullopt, "Nessun backup trovato in questa posizione."}},
        {"one machine, already chosen",
         std::vector<Snap>{listing[0], listing[3]},
         {{{"beta", {listing[0], listing[3]}}}, "beta", std::nullopt}},
        {"several, none chosen", listing, {entries, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(opened(c.listing), c.expected) << c.what;
}
