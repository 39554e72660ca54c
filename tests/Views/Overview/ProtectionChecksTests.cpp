// The five protection checks, their fixes and the header count.
#include <gtest/gtest.h>

#include <QStringList>

#include "ViewFixtures.h"
#include "Views/Overview/ProtectionChecks.h"

using namespace ViewFixtures;
using ProtectionChecks::Check;
using ProtectionChecks::Fix;

namespace {

// The defaults describe the good case: the local folder is not on the system disk, access is
// granted and nothing has run. A test then names only what departs from that, and the fixed time
// and zone keep the ages in the texts steady.
std::vector<Check> checksOf(const AppConfig& c, bool onSystemDisk = false, bool access = true,
                            const AppModel::History& history = {}) {
    return ProtectionChecks::checks(c, onSystemDisk, access, history, qnow, rome());
}

// Looks a check up by id, so the tests do not depend on its position. An unknown id gives a row
// whose id is "missing", which lets a test assert that a check is absent.
const Check& row(const std::vector<Check>& all, const QString& id) {
    for (const auto& c : all)
        if (c.id == id) return c;
    // Static, because a reference to it is returned and must stay valid after the function ends.
    static const Check missing{"missing"};
    return missing;
}

}  // namespace

// With default settings the key and the copies are open while the versions pass, which makes two.
// Refusing disk access adds the third.
TEST(ProtectionChecks, FreshInstallationHasTwoOrThreeToFix) {
    const AppConfig defaults;
    for (bool access : {true, false}) {
        const auto all = checksOf(defaults, false, access);
        QStringList ids;
        for (const auto& c : all) ids << c.id;
        // The whole list is compared, so this fixes the order of the rows and also shows that no
        // integrity row appears before a check has run.
        EXPECT_EQ(ids, QStringList({"key", "copies", "versions", "access"}));
        EXPECT_EQ(row(all, "versions").detail, "Conservate per 2 anni");
        const auto header = ProtectionChecks::header(all);
        // The header counts the rows that are not ok, and its text carries the same number.
        EXPECT_EQ(header.open, access ? 2 : 3);
        EXPECT_EQ(header.text, access ? "2 da sistemare" : "3 da sistemare");
        EXPECT_EQ(header.color.color(), Theme::amber.color());
    }
}

// The copies check has the most cases. A local folder on the system disk fails it even with Drive
// on. Otherwise two enabled destinations pass, one fails, and the detail for a single copy depends
// on whether it is the disk or a remote.
TEST(ProtectionChecks, EachCheckTakesItsFirstMatchingCase) {
    struct Case {
        const char* what;
        AppConfig config;
        bool onSystemDisk, access;
        // The one check this row is about. The configuration may leave other checks open without
        // affecting the case.
        QString id;
        bool ok;
        QString title, detail;
        Fix fix;
    };
    // keepDays has two special values: -1 keeps the last backup only and fails the check, while 0
    // keeps versions without end and passes. A positive value is a number of days.
    AppConfig noVersions = config(true, true, false);
    noVersions.keepDays = -1;
    AppConfig keptAlways = config(true, true, false);
    keptAlways.keepDays = 0;
    // 45 has no wording of its own, so the detail falls back to the plain number, "Conservate per
    // 45 giorni", where the default period reads "2 anni".
    AppConfig odd = config(true, true, false);
    odd.keepDays = 45;
    const Case cases[] = {
        {"kit not saved", config(true, true, false, false), false, true, "key", false, "Kit di recupero da salvare",
         "Senza la chiave i backup sono persi", Fix::openRecoveryKit},
        {"kit saved", config(true, true, false), false, true, "key", true, "Chiave al sicuro",
         "Kit di recupero salvato", Fix::none},
        {"no destination", config(false, false, false), false, true, "copies", false, "Nessuna destinazione",
         "I file stanno solo su questo Mac", Fix::showDestinations},
        // Tested before the count of places.
        {"local folder on the system disk with Drive", config(true, true, false), true, true, "copies", false,
         "Backup sul disco del Mac", "Un guasto li porta via insieme ai file", Fix::showDestinations},
        {"system disk does not matter while local is off", config(false, true, true), true, true, "copies", true,
         "Copie in 2 luoghi", "Drive, Server", Fix::none},
        {"all three", config(true, true, true), false, true, "copies", true, "Copie in 3 luoghi",
         "Disco, Drive, Server", Fix::none},
        {"only an external disk", config(true, false, false), false, true, "copies", false, "Una sola copia",
         "Un furto porta via Mac e disco insieme", Fix::showDestinations},
        {"only a remote", config(false, false, true), false, true, "copies", false, "Una sola copia",
         "Aggiungi un disco per ripristini rapidi", Fix::showDestinations},
        {"last backup only", noVersions, false, true, "versions", false, "Solo l'ultimo backup",
         "Un file rovinato non si recupera più", Fix::showSettings},
        {"kept for ever", keptAlways, false, true, "versions", true, "Versioni precedenti", "Conservate senza scadenza",
         Fix::none},
        {"a period off the list", odd, false, true, "versions", true, "Versioni precedenti", "Conservate per 45 giorni",
         Fix::none},
        {"access granted", config(true, true, false), false, true, "access", true, "Accesso completo al disco",
         "Salvati anche Mail, Safari e Messaggi", Fix::none},
        {"access limited", config(true, true, false), false, false, "access", false, "Accesso al disco limitato",
         "Mail, Safari e Messaggi restano fuori", Fix::openFullDiskAccessSettings},
    };
    for (const auto& c : cases) {
        const Check& r = row(checksOf(c.config, c.onSystemDisk, c.access), c.id);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.title, c.title) << c.what;
        EXPECT_EQ(r.detail, c.detail) << c.what;
        EXPECT_EQ(r.fix, c.fix) << c.what;
    }
}

// For each enabled destination only the newest check counts, and one failure among them fails the
// row. When all have passed, the age shown is that of the oldest: checks 1, 74 and 2 hours old
// give 74 / 24, so "3 giorni fa".
TEST(ProtectionChecks, IntegrityStandsByEachEnabledDestinationsNewestCheck) {
    // In the rows that pair it with a passing check, this failure is the older of the two. What
    // decides is whether the newer pass is for the same destination, or whether local is switched
    // off.
    const auto localFailed = check(DestinationID::local, Outcome::failed, now - 5h, "Pack danneggiato");
    struct Case {
        const char* what;
        AppConfig config;
        AppModel::History history;
        std::optional<bool> ok;  // absent: no integrity row
        QString detail;
    };
    const Case cases[] = {
        {"no check yet", config(true, true, false), {record(DestinationID::local, Outcome::ok, now - 1h)}, {}, ""},
        {"passed",
         config(true, false, false),
         {check(DestinationID::local, Outcome::ok, now - 2h)},
         true,
         "Verificato 2 ore fa"},
        {"failed", config(true, false, false), {localFailed}, false, "Disco esterno: Pack danneggiato"},
        // A later passing check of another destination does not hide the damaged one.
        {"failed, then another passed",
         config(true, true, false),
         {check(DestinationID::drive, Outcome::ok, now - 1h), localFailed},
         false,
         "Disco esterno: Pack danneggiato"},
        {"failed, then the same destination passed",
         config(true, false, false),
         {check(DestinationID::local, Outcome::ok, now - 1h), localFailed},
         true,
         "Verificato 1 ora fa"},
        {"a failure of a destination switched off",
         config(false, true, false),
         {check(DestinationID::drive, Outcome::ok, now - 3h), localFailed},
         true,
         "Verificato 3 ore fa"},
        // restic's message keeps to the row's one line.
        {"failed with line breaks in the message",
         config(true, false, false),
         {check(DestinationID::local, Outcome::failed, now - 5h, "Pack\ndanneggiato\u2028")},
         false,
         "Disco esterno: Pack\\ndanneggiato\\u2028"},
        {"only a destination switched off was checked", config(false, true, false), {localFailed}, {}, ""},
        // Every destination has passed at least since the oldest of their newest checks.
        {"all passed",
         config(true, true, true),
         {check(DestinationID::server, Outcome::ok, now - 1h), check(DestinationID::local, Outcome::ok, now - 74h),
          check(DestinationID::drive, Outcome::ok, now - 2h)},
         true,
         "Verificato 3 giorni fa"},
    };
    for (const auto& c : cases) {
        const auto all = checksOf(c.config, false, true, c.history);
        const Check& r = row(all, "integrity");
        // Here no integrity row is expected, so the lookup must come back with "missing" and only
        // key, copies, versions and access remain.
        if (!c.ok) {
            EXPECT_EQ(r.id, "missing") << c.what;
            EXPECT_EQ(all.size(), 4u) << c.what;
            // The lines below dereference c.ok, which is empty in this case.
            continue;
        }
        // When there is an integrity row it comes after the four others, so their positions do not
        // shift.
        EXPECT_EQ(all.back().id, "integrity") << c.what;
        EXPECT_EQ(r.ok, *c.ok) << c.what;
        // The title depends on the result alone. The detail carries the rest: the age after a
        // pass, or the destination and its message after a failure.
        EXPECT_EQ(r.title, *c.ok ? "Backup integro" : "Verifica non riuscita") << c.what;
        EXPECT_EQ(r.detail, c.detail) << c.what;
        // A failed check leads to the activity page, while a passed one offers nothing to fix.
        EXPECT_EQ(r.fix, *c.ok ? Fix::none : Fix::showActivity) << c.what;
    }
}

TEST(ProtectionChecks, EverythingPassingReadsTuttoAPosto) {
    const auto all =
        checksOf(config(true, true, false), false, true, {check(DestinationID::drive, Outcome::ok, now - 1h)});
    // Five rows mean that the integrity check is among them. With four, the loop below could pass
    // without having looked at it.
    ASSERT_EQ(all.size(), 5u);
    for (const auto& c : all) {
        EXPECT_TRUE(c.ok) << c.id.toStdString();
        EXPECT_EQ(c.fix, Fix::none) << c.id.toStdString();
    }
    const auto header = ProtectionChecks::header(all);
    // With nothing open the header changes both its wording and its colour, from a count in amber
    // to "Tutto a posto" in mint.
    EXPECT_EQ(header.open, 0);
    EXPECT_EQ(header.text, "Tutto a posto");
    EXPECT_EQ(header.color.color(), Theme::mint.color());
}

// A destination whose newest backup failed holds no copy of the files as they are now; a cancelled
// or skipped run leaves the earlier copy, which still counts. The panel is never "Tutto a posto"
// while a destination that is on last failed.
TEST(ProtectionChecks, CopiesLeaveOutADestinationWhoseLastBackupFailed) {
    using D = DestinationID;
    using O = Outcome;
    struct Case {
        const char* what;
        AppConfig config;
        // Listed newest first. A server failure at one hour outweighs its success at three hours,
        // and a warning at one hour makes good a failure at two.
        AppModel::History history;
        // A failed destination is enough to make this false, even when two good copies are left,
        // as in the row with one of three failed.
        bool ok;
        // The title counts the places left after the failed ones are taken out: 2 gives "Copie in
        // 2 luoghi", 1 "Una sola copia", 0 "Nessuna copia aggiornata". The detail then names the
        // failed destinations, or the good ones when all is well.
        QString title, detail;
        // A failed backup sends the user to the activity page, whereas having too few destinations
        // sends them to the destinations.
        Fix fix;
    };
    // A destination without any record still counts as a copy. With all three on, Drive failed and
    // the server never mentioned, local and server make the "2 luoghi". Integrity checks in the
    // history are ignored by this row.
    const Case cases[] = {
        {"the server's last backup failed",
         config(true, false, true),
         {record(D::server, O::failed, now - 1h), record(D::local, O::ok, now - 2h),
          record(D::server, O::ok, now - 3h)},
         false,
         "Una sola copia",
         "Ultimo backup non riuscito: Server",
         Fix::showActivity},
        {"one of three failed",
         config(true, true, true),
         {record(D::drive, O::failed, now - 1h), record(D::local, O::ok, now - 2h)},
         false,
         "Copie in 2 luoghi",
         "Ultimo backup non riuscito: Drive",
         Fix::showActivity},
        {"every destination failed",
         config(true, false, true),
         {record(D::local, O::failed, now - 1h), record(D::server, O::failed, now - 2h)},
         false,
         "Nessuna copia aggiornata",
         "Ultimo backup non riuscito: Disco, Server",
         Fix::showActivity},
        {"cancelled and skipped keep their earlier copies",
         config(true, false, true),
         {record(D::server, O::cancelled, now - 1h), record(D::local, O::skipped, now - 2h),
          record(D::server, O::ok, now - 3h), record(D::local, O::ok, now - 4h)},
         true,
         "Copie in 2 luoghi",
         "Disco, Server",
         Fix::none},
        {"a failure since made good",
         config(true, false, true),
         {record(D::server, O::warning, now - 1h), record(D::server, O::failed, now - 2h)},
         true,
         "Copie in 2 luoghi",
         "Disco, Server",
         Fix::none},
        {"a failed check is not a failed backup",
         config(true, false, true),
         {check(D::server, O::failed, now - 1h), record(D::server, O::ok, now - 2h)},
         true,
         "Copie in 2 luoghi",
         "Disco, Server",
         Fix::none},
        {"a destination switched off does not count",
         config(true, true, false),
         {record(D::server, O::failed, now - 1h)},
         true,
         "Copie in 2 luoghi",
         "Disco, Drive",
         Fix::none},
    };
    for (const auto& c : cases) {
        const auto all = checksOf(c.config, false, true, c.history);
        const Check& r = row(all, "copies");
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.title, c.title) << c.what;
        EXPECT_EQ(r.detail, c.detail) << c.what;
        EXPECT_EQ(r.fix, c.fix) << c.what;
        if (!c.ok) {
            // The kit is saved, versions are kept, access is granted and none of the failing
            // histories holds an integrity check, so the copies row is the only one open.
            EXPECT_EQ(ProtectionChecks::header(all).text, "1 da sistemare") << c.what;
        }
    }
}
