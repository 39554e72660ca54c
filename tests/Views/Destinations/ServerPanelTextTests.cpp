// The private-server panel's rules and texts as tables: each kind of server, when the form may
// connect, the plain-text caution, and the panel connecting, failed, connected and with a pinned host
// that no longer matches.
#include <gtest/gtest.h>

#include <QLocale>

#include "Views/Destinations/ServerPanelText.h"

using namespace ServerPanelText;

namespace {
// Sizes are written with the language's decimal sign, so a fixed locale keeps "2,5 GB" the same on
// a machine set to another language.
const QLocale italian(QLocale::Italian, QLocale::Italy);
}

// In each form the flag before the port is true for SFTP and SMB, whose ports 22 and 445 are
// suggested, and false for the kinds addressed by a URL. The flag after the password label is true
// for SFTP alone, the kind that the next test connects with a key file.
TEST(ServerPanelText, EachKindWithItsLabelsAndFields) {
    const struct {
        ServerKind kind;
        const char* label;
        Form form;
    } cases[] = {
        {ServerKind::sftp,
         "SFTP",
         {"Indirizzo", "nas.example.com", true, "22", "Utente", "Password", true, "Cartella"}},
        {ServerKind::webdav,
         "WebDAV",
         {"URL", "https://cloud.example.com/remote.php/dav/files/utente", false, "", "Utente", "Password", false,
          "Cartella"}},
        {ServerKind::s3,
         "S3",
         {"Endpoint", "https://s3.example.com", false, "", "Access key", "Secret key", false, "Bucket e cartella"}},
        {ServerKind::smb,
         "SMB",
         {"Indirizzo", "nas.example.com", true, "445", "Utente", "Password", false, "Condivisione e cartella"}},
    };
    // An ASSERT, because the loop indexes kinds() by the rows of this table. The order counts too:
    // the selector on the page numbers its segments in the same sequence.
    ASSERT_EQ(kinds().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(kinds()[i].value, c.kind);
        EXPECT_EQ(kinds()[i].label, c.label);
        EXPECT_EQ(form(c.kind), c.form) << c.label;
    }
}

// SFTP is ready with an address and either a password or a key file, and does without a user. The
// rows for the other kinds need a user, or access key, as well as the secret.
TEST(ServerPanelText, ReadyWantsAnAddressAndTheKindsCredentials) {
    const struct {
        const char* name;
        ServerKind kind;
        std::string host, user, keyFile;
        QString secret;
        bool ready;
    } cases[] = {
        {"sftp with a key file, no user, no password", ServerKind::sftp, "nas", "", "~/.ssh/id_ed25519", "", true},
        {"sftp with a password, no user", ServerKind::sftp, "nas", "", "", "pw", true},
        {"sftp with only an address", ServerKind::sftp, "nas", "al", "", "", false},
        {"s3 complete", ServerKind::s3, "https://s3", "AKIA", "", "secret", true},
        {"s3 without an access key", ServerKind::s3, "https://s3", "", "", "secret", false},
        {"webdav without a password", ServerKind::webdav, "https://dav", "al", "", "", false},
        {"smb complete", ServerKind::smb, "nas", "al", "", "pw", true},
        {"an address of blanks only", ServerKind::smb, " \t ", "al", "", "pw", false},
        {"no address", ServerKind::sftp, "", "", "", "pw", false},
        // The address is trimmed, the rest is taken as typed.
        {"a blank before the address", ServerKind::webdav, " http://dav", "al", "", "pw", true},
        {"a user of one blank", ServerKind::webdav, "https://dav", " ", "", "pw", true},
    };
    // Two rows show where trimming stops: the address " \t " becomes empty and blocks the form,
    // while a user of one blank counts as filled in.
    for (const auto& c : cases) EXPECT_EQ(ready(c.kind, c.host, c.user, c.keyFile, c.secret), c.ready) << c.name;
}

TEST(ServerPanelText, PlainHttpCautionJudgesTheAddressAsTheConnectionUsesIt) {
    const struct {
        ServerKind kind;
        std::string host;
        bool caution;
    } cases[] = {
        {ServerKind::webdav, "http://nas.local/dav", true},
        {ServerKind::webdav, "HTTP://nas.local", true},
        {ServerKind::s3, "Http://127.0.0.1:9000", true},
        {ServerKind::webdav, "https://nas.local", false},
        {ServerKind::s3, "https://s3.example.com", false},
        // The connection trims blanks and tabs, so these go out in plain text too.
        {ServerKind::webdav, " http://nas.local", true},
        {ServerKind::s3, "\t http://nas.local \t", true},
        {ServerKind::webdav, "  https://nas.local", false},
        {ServerKind::webdav, "", false},
        {ServerKind::webdav, "http:/nas", false},
        {ServerKind::sftp, "http://nas.local", false},
        {ServerKind::smb, " HTTP://nas.local", false},
    };
    // The quotes around the address make its leading and trailing blanks visible when a row fails.
    for (const auto& c : cases)
        EXPECT_EQ(unencrypted(c.kind, c.host), c.caution) << ServerKinds::rawValue(c.kind) << " '" << c.host << "'";
}

TEST(ServerPanelText, SubtitleAndVersioningLine) {
    // While not connected, the kind and the address are ignored, even though both are given.
    EXPECT_EQ(subtitle(false, ServerKind::webdav, "https://dav"), "Non collegato");
    // As stored: no trimming, no scheme removed.
    EXPECT_EQ(subtitle(true, ServerKind::webdav, " https://dav.example.com/x "),
              "WebDAV ·  https://dav.example.com/x ");
    EXPECT_EQ(subtitle(true, ServerKind::sftp, "nas"), QString::fromUtf8("SFTP \u00B7 nas"));

    // The state is compared exactly: "Enabled" is active, while "enabled" and "Suspended" both
    // show the warning symbol. Without a state S3 shows no line at all, and WebDAV shows none even
    // when given "Enabled".
    const struct {
        ServerKind kind;
        std::optional<QString> state;
        bool shown, active;
        const char* symbol;
    } cases[] = {
        {ServerKind::s3, QString("Enabled"), true, true, "checkmark.shield"},
        {ServerKind::s3, QString("Suspended"), true, false, "exclamationmark.shield"},
        {ServerKind::s3, QString("enabled"), true, false, "exclamationmark.shield"},
        {ServerKind::s3, std::nullopt, false, false, ""},
        {ServerKind::webdav, QString("Enabled"), false, false, ""},
    };
    for (const auto& c : cases) {
        const Versioning v = versioning(c.kind, c.state);
        EXPECT_EQ(v.shown, c.shown) << c.state.value_or("none").toStdString();
        EXPECT_EQ(v.active, c.active) << c.state.value_or("none").toStdString();
        EXPECT_EQ(v.symbol, c.symbol);
    }
    EXPECT_EQ(versioning(ServerKind::s3, QString("Enabled")).text,
              "Versioning attivo sul bucket: un backup cancellato resta recuperabile dal server.");
    // Only the opening sentence is compared, so the advice after it can be reworded without
    // breaking this test.
    EXPECT_TRUE(versioning(ServerKind::s3, QString("Suspended")).text.startsWith("Versioning non attivo sul bucket."));
}

TEST(ServerPanelText, PanelFormConnectingFailedConnectedAndPinnedHost) {
    // Given to the panel as its input error and expected back unchanged: the panel must show this
    // text as it is.
    const QString hostKey =
        "Il server si presenta con una chiave diversa da quella registrata. Se non l'hai cambiato tu, non collegarti "
        "da "
        "questa rete; altrimenti scollega e ricollega il server.";
    // Five versions and 2,500,000,000 bytes, which the panel shows as "5" and "2,5 GB": sizes are
    // counted in units of 1000, not 1024.
    Model::RepoInfo versions;
    versions.snapshots.resize(5);
    versions.size = 2'500'000'000;
    // A repository that could not be read: its error must hide the metrics although the server
    // still counts as connected.
    Model::RepoInfo refused;
    refused.error = "Il server si presenta con una chiave diversa da quella registrata: collegamento rifiutato";

    const struct {
        const char* name;
        // The values follow the order of the fields in Inputs: kind, address, user, key file,
        // password, connected, connecting, error, quota, versioning state and versions. The rows
        // that stop early leave the remaining fields at their defaults.
        Inputs in;
        // One column for three results, which must move together: the connected block, the
        // permission to switch the destination on, and the forecast.
        bool connected;
        QString connectTitle;
        bool connectEnabled, progress, caution;
        std::optional<QString> error;
        bool metrics;
    } cases[] = {
        {"form not filled in",
         {ServerKind::sftp, "nas", "", "", ""},
         false,
         "Collega",
         false,
         false,
         false,
         std::nullopt,
         false},
        {"form ready",
         {ServerKind::sftp, "nas", "", "", "pw"},
         false,
         "Collega",
         true,
         false,
         false,
         std::nullopt,
         false},
        {"plain http",
         {ServerKind::webdav, " http://nas/dav", "al", "", "pw"},
         false,
         "Collega",
         true,
         false,
         true,
         std::nullopt,
         false},
        {"testing",
         {ServerKind::sftp, "nas", "", "", "pw", false, true},
         false,
         "Collegamento...",
         false,
         true,
         false,
         std::nullopt,
         false},
        {"refused login",
         {ServerKind::sftp, "nas", "al", "", "pw", false, false,
          QString("Accesso rifiutato: controlla utente e password.")},
         false,
         "Collega",
         true,
         false,
         false,
         QString("Accesso rifiutato: controlla utente e password."),
         false},
        {"connected",
         {ServerKind::s3, "http://s3", "AK", "", "", true, false, std::nullopt,
          Model::Quota{1'000'000'000, 4'000'000'000}, QString("Enabled"), versions},
         true,
         "",
         false,
         false,
         false,
         std::nullopt,
         true},
        // A pinned host that now shows another key: the test's error and the unreadable versions.
        {"pinned host changed",
         {ServerKind::sftp, "nas", "al", "", "", true, false, hostKey, std::nullopt, std::nullopt, refused},
         true,
         "",
         false,
         false,
         false,
         hostKey,
         false},
    };
    for (const auto& c : cases) {
        const Panel p = panel(c.in, italian);
        EXPECT_EQ(p.connectedBlock, c.connected) << c.name;
        EXPECT_EQ(p.canEnable, c.connected) << c.name;
        EXPECT_EQ(p.connectTitle, c.connectTitle) << c.name;
        EXPECT_EQ(p.connectEnabled, c.connectEnabled) << c.name;
        EXPECT_EQ(p.progressShown, c.progress) << c.name;
        EXPECT_EQ(p.cautionShown, c.caution) << c.name;
        EXPECT_EQ(p.error, c.error) << c.name;
        EXPECT_EQ(p.metrics.shown, c.metrics) << c.name;
        EXPECT_EQ(p.forecastShown, c.connected) << c.name;
        // Checked in each row, connected or not, because the folder field keeps the label of its
        // kind in both states.
        EXPECT_EQ(p.pathLabel, form(c.in.kind).pathLabel) << c.name;
    }
    // Counting from zero, row 5 is the one named "connected"; a row added before it would shift
    // this index.
    const Panel connected = panel(cases[5].in, italian);
    EXPECT_EQ(connected.subtitle, "S3 · http://s3");
    EXPECT_TRUE(connected.usageShown);
    // The quota gives the used bytes first and then the total: 1,000,000,000 of 4,000,000,000.
    EXPECT_EQ(connected.usage.text, "1 GB usati di 4 GB");
    EXPECT_EQ(connected.metrics.versions, "5");
    EXPECT_EQ(connected.metrics.size, "2,5 GB");
    EXPECT_TRUE(connected.versioning.active);
}
