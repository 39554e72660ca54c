// The destinations page's rules and texts as tables: the shared pieces, the space estimate, and the
// local disk and Google Drive panels in each of their states.
#include <gtest/gtest.h>

#include <QLocale>

#include "Views/Destinations/DestinationsText.h"

using namespace DestinationsText;

namespace {

// A fixed locale keeps decimal commas and unit names independent of the machine that runs the
// tests.
const QLocale italian(QLocale::Italian, QLocale::Italy);

// Only the number of snapshots matters here, so they are left default-made. A missing size means
// it is not known; an error means the repository could not be read.
Model::RepoInfo repoWith(size_t snapshots, std::optional<int64_t> size, std::optional<QString> error = std::nullopt) {
    Model::RepoInfo info;
    info.snapshots.resize(snapshots);
    info.size = size;
    info.error = error;
    return info;
}

}  // namespace

TEST(DestinationsText, UsageNeverDividesByNothingAndLetsTheMeterClamp) {
    // A total of zero or less gives the fraction 0 instead of a division. More used than there is
    // gives 1.5 unclamped, since the limit is the meter's business.
    const struct {
        int64_t used, total;
        double fraction;
        const char* text;
    } cases[] = {
        {500'000'000, 1'000'000'000, 0.5, "500 MB usati di 1 GB"},
        {0, 0, 0, "Zero KB usati di Zero KB"},
        {5, -3, 0, "5 byte usati di -3 byte"},
        {1'500'000'000, 1'000'000'000, 1.5, "1,5 GB usati di 1 GB"},
        {1, 1, 1, "1 byte usati di 1 byte"},
    };
    for (const auto& c : cases) {
        const Usage u = usage(c.used, c.total, italian);
        EXPECT_DOUBLE_EQ(u.fraction, c.fraction) << c.used << "/" << c.total;
        EXPECT_EQ(u.text, c.text);
    }
}

TEST(DestinationsText, MetricsShowOnlyForARepositoryThatCouldBeRead) {
    // An error hides the metrics even where versions and size are known, as in the second case. An
    // unknown size alone does not: it becomes a dash. The version count has no thousands
    // separator, so 1234 stays "1234".
    const struct {
        std::optional<Model::RepoInfo> repo;
        Metrics expected;
    } cases[] = {
        {std::nullopt, {}},
        {repoWith(2, 1'000, QString("Disco non collegato")), {}},
        {repoWith(3, 1'200'000'000), {true, "3", "1,2 GB"}},
        {repoWith(0, std::nullopt), {true, "0", "-"}},
        {repoWith(1234, std::nullopt), {true, "1234", "-"}},
    };
    for (const auto& c : cases) EXPECT_EQ(metrics(c.repo, italian), c.expected) << c.expected.versions.toStdString();
}

TEST(DestinationsText, ForecastLineTakesItsSymbolFromTheWarning) {
    // Without a forecast the line equals a default one, which is not shown.
    EXPECT_EQ(forecastLine(std::nullopt), Line{});
    // The flag picks the symbol and the warning state; the text passes through unchanged.
    EXPECT_EQ(forecastLine(Model::Forecast{"Spazio insufficiente: mancano 2 GB.", true}),
              (Line{true, true, "exclamationmark.triangle", "Spazio insufficiente: mancano 2 GB."}));
    EXPECT_EQ(forecastLine(Model::Forecast{"Crescita trascurabile negli ultimi giorni.", false}),
              (Line{true, false, "checkmark.circle", "Crescita trascurabile negli ultimi giorni."}));
}

TEST(DestinationsText, VersionsFactorByRetention) {
    // The cases sit on both sides of each limit: 1 to 30 days give 1.2, 31 to 365 give 1.5, and
    // 366 or more give 2. Zero means kept for ever and takes the largest factor, so it must not
    // fall into the lowest range. Negative values keep no older versions and have no factor.
    const std::pair<int64_t, std::optional<double>> cases[] = {
        {-1, std::nullopt}, {-30, std::nullopt}, {1, 1.2},   {7, 1.2},    {30, 1.2}, {31, 1.5},
        {365, 1.5},         {366, 2.0},          {730, 2.0}, {1825, 2.0}, {0, 2.0},
    };
    for (const auto& [days, factor] : cases) EXPECT_EQ(versionsFactor(days), factor) << days;
}

// The first figure is the measured size of the folders. The second is the projection if there is
// one, otherwise the size times the factor for the retention.
TEST(DestinationsText, SpaceNeededInEachStateOfTheMeasuring) {
    const QString folders = "Peso delle cartelle, tolte le esclusioni. È compresso: di solito occupa meno.";
    // This note and the next tell which way the second figure was reached, so a case with the
    // right number from the wrong source still fails.
    const QString rule = "Regola pratica. Dopo qualche giorno di backup diventa una stima sui tuoi file.";
    const QString measured = "Stima dalla crescita misurata nei backup recenti.";
    const struct {
        const char* name;
        // In order: whether measuring is under way, the bytes counted so far, the measured total,
        // the projection from growth, the retention's label and its days. The label is only text:
        // the case kept for ever says "5 anni" but is worked out from 0 days.
        SpaceInputs in;
        Figure first;
        bool versionsShown;
        // With 10 GB measured, 730 days give 10 × 2 = 20 GB and 30 days give 10 × 1.2 = 12 GB. A
        // projection of 14.5 GB replaces the product, so the factor plays no part there.
        Figure versions;
        // Follows the state: measure before the first total, progress while counting, measure
        // again once there is a total. The button's title is empty during progress.
        MeasureControl control;
        QString measureTitle;
    } cases[] = {
        {"never measured",
         {false, 0, std::nullopt, std::nullopt, "2 anni", 730},
         {"Primo backup", "Da misurare", folders, true},
         false,
         {},
         MeasureControl::measure,
         "Misura le cartelle"},
        // The projection and the total of an earlier measurement give way to the count so far.
        {"measuring",
         {true, 37'340'000, 5'000'000'000, 9'000'000'000, "2 anni", 730},
         {"Primo backup", "37,3 MB", "Misura in corso...", false},
         false,
         {},
         MeasureControl::progress,
         ""},
        {"measured, rule of thumb",
         {false, 0, 10'000'000'000, std::nullopt, "2 anni", 730},
         {"Primo backup", "fino a 10 GB", folders, false},
         true,
         {"Con 2 anni di versioni", "circa 20 GB", rule, false},
         MeasureControl::measureAgain,
         "Misura di nuovo"},
        {"a month kept",
         {false, 0, 10'000'000'000, std::nullopt, "1 mese", 30},
         {"Primo backup", "fino a 10 GB", folders, false},
         true,
         {"Con 1 mese di versioni", "circa 12 GB", rule, false},
         MeasureControl::measureAgain,
         "Misura di nuovo"},
        // 833 × 1.2 = 999.6, truncated to a byte count below a kilobyte.
        {"truncated estimate",
         {false, 0, 833, std::nullopt, "1 settimana", 7},
         {"Primo backup", "fino a 833 byte", folders, false},
         true,
         {"Con 1 settimana di versioni", "circa 999 byte", rule, false},
         MeasureControl::measureAgain,
         "Misura di nuovo"},
        {"kept for ever",
         {false, 0, 1'000'000'000, std::nullopt, "5 anni", 0},
         {"Primo backup", "fino a 1 GB", folders, false},
         true,
         {"Con 5 anni di versioni", "circa 2 GB", rule, false},
         MeasureControl::measureAgain,
         "Misura di nuovo"},
        {"measured growth",
         {false, 0, 10'000'000'000, 14'500'000'000, "2 anni", 730},
         {"Primo backup", "fino a 10 GB", folders, false},
         true,
         {"Con 2 anni di versioni", "circa 14,5 GB", measured, false},
         MeasureControl::measureAgain,
         "Misura di nuovo"},
        {"only the last kept",
         {false, 0, 10'000'000'000, std::nullopt, "Solo l'ultima", -1},
         {"Primo backup", "fino a 10 GB", folders, false},
         false,
         {},
         MeasureControl::measureAgain,
         "Misura di nuovo"},
    };
    for (const auto& c : cases) {
        const SpaceNeeded s = spaceNeeded(c.in, italian);
        EXPECT_EQ(s.first, c.first) << c.name << ": " << s.first.value.toStdString();
        EXPECT_EQ(s.versionsShown, c.versionsShown) << c.name;
        // The second figure is compared only where it is shown. It is hidden before a total
        // exists, while measuring, and when only the last version is kept, which has no factor.
        if (c.versionsShown) {
            EXPECT_EQ(s.versions, c.versions) << c.name << ": " << s.versions.value.toStdString();
        }
        EXPECT_EQ(s.control, c.control) << c.name;
        EXPECT_EQ(s.measureTitle, c.measureTitle) << c.name;
    }
}

TEST(DestinationsText, LocalPanelInEachStateOfItsDisk) {
    // Long on purpose: the subtitle must carry the whole path, with no shortening at this level.
    const QString path = "/media/al/Un disco dal nome molto lungo/Backup";
    const struct {
        const char* name;
        // In order: the folder, the space on its volume, whether it lies on the computer's own
        // disk, and the repository entry. The space is given as free, then total: 40 GB free of
        // 100 GB reads as 60 GB used.
        LocalInputs in;
        QString subtitle;
        // Depends on a folder being chosen, not on the disk being there, so a disconnected disk
        // can still be switched on.
        bool canEnable;
        // No folder gives none, a folder whose volume is unknown gives disconnected, and a known
        // volume gives the bar.
        LocalUsage usageRow;
        QString usageText;
        // Set for the folder on the computer's own disk, while the external disk with the same
        // kind of bar shows no caution.
        bool caution;
        QString button;
        // The button stands out only while no folder is chosen; after that it merely offers a
        // change.
        bool primary;
        QString free;  // empty: not shown
        Metrics metrics;
        // Follows the chosen folder, so the forecast keeps its place even when the disk is away or
        // its versions are unreadable.
        bool forecast;
    } cases[] = {
        {"nothing chosen",
         {"", std::nullopt, false, std::nullopt},
         "Nessun disco scelto",
         false,
         LocalUsage::none,
         "",
         false,
         "Scegli disco o cartella",
         true,
         "",
         {},
         false},
        // The volume of an unreadable folder is not known; the entry's error hides the metrics.
        {"disk not connected",
         {path.toStdString(), std::nullopt, false, repoWith(0, std::nullopt, QString("x"))},
         path,
         true,
         LocalUsage::disconnected,
         "",
         false,
         "Cambia",
         false,
         "",
         {},
         true},
        {"not connected, versions still known",
         {path.toStdString(), std::nullopt, false, repoWith(4, 2'000'000)},
         path,
         true,
         LocalUsage::disconnected,
         "",
         false,
         "Cambia",
         false,
         "",
         {true, "4", "2 MB"},
         true},
        {"on the computer's own disk",
         {"/home/al/Backup", Model::VolumeSpace{40'000'000'000, 100'000'000'000}, true, repoWith(0, std::nullopt)},
         "/home/al/Backup",
         true,
         LocalUsage::bar,
         "60 GB usati di 100 GB",
         true,
         "Cambia",
         false,
         "40 GB",
         {true, "0", "-"},
         true},
        {"external disk with versions",
         {path.toStdString(), Model::VolumeSpace{1'500'000'000, 2'000'000'000}, false, repoWith(12, 3'500'000'000)},
         path,
         true,
         LocalUsage::bar,
         "500 MB usati di 2 GB",
         false,
         "Cambia",
         false,
         "1,5 GB",
         {true, "12", "3,5 GB"},
         true},
    };
    for (const auto& c : cases) {
        const LocalPanel p = local(c.in, italian);
        EXPECT_EQ(p.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(p.canEnable, c.canEnable) << c.name;
        EXPECT_EQ(p.usageRow, c.usageRow) << c.name;
        // Without a bar the usage text is not on the page, so its content is left unchecked.
        if (c.usageRow == LocalUsage::bar) {
            EXPECT_EQ(p.usage.text, c.usageText) << c.name;
        }
        EXPECT_EQ(p.cautionShown, c.caution) << c.name;
        EXPECT_EQ(p.folderButton, c.button) << c.name;
        EXPECT_EQ(p.folderButtonPrimary, c.primary) << c.name;
        // The empty string doubles as "not shown", so one column checks both the flag and the
        // text.
        EXPECT_EQ(p.freeShown, !c.free.isEmpty()) << c.name;
        EXPECT_EQ(p.free, c.free) << c.name;
        EXPECT_EQ(p.metrics, c.metrics) << c.name;
        EXPECT_EQ(p.forecastShown, c.forecast) << c.name;
    }
}

TEST(DestinationsText, DrivePanelInEachStateOfTheSignIn) {
    // Used first, then total, unlike the local volume's free and total: swapping the conventions
    // would turn 3 GB used into 12 GB.
    const Model::Quota quota{3'000'000'000, 15'000'000'000};
    const struct {
        const char* name;
        // In order: connected, signing in, the last error, the quota and the repository entry.
        DriveInputs in;
        QString subtitle;
        // A running sign-in takes precedence over a connected account, so its block replaces the
        // connected one along with the usage and metrics.
        AccountBlock block;
        // Needs both the connected block and a known quota. Unreadable versions do not hide it,
        // because the quota does not come from the repository entry.
        bool usage;
        Metrics metrics;
        // Follows the connection alone: it stays during a renewed sign-in, without a quota and
        // with unreadable versions.
        bool forecast;
    } cases[] = {
        {"not connected",
         {false, false, std::nullopt, std::nullopt, std::nullopt},
         "Account non collegato",
         AccountBlock::signIn,
         false,
         {},
         false},
        {"waiting for the browser",
         {false, true, std::nullopt, std::nullopt, std::nullopt},
         "Account non collegato",
         AccountBlock::waiting,
         false,
         {},
         false},
        // Signing in again over an account that is still connected: the forecast stays, "Scollega" goes.
        {"signing in while connected",
         {true, true, std::nullopt, quota, repoWith(2, 5'000)},
         "Account collegato",
         AccountBlock::waiting,
         false,
         {},
         true},
        {"connected",
         {true, false, std::nullopt, quota, repoWith(2, 5'000)},
         "Account collegato",
         AccountBlock::connected,
         true,
         {true, "2", "5 KB"},
         true},
        {"connected without a quota",
         {true, false, std::nullopt, std::nullopt, repoWith(0, std::nullopt)},
         "Account collegato",
         AccountBlock::connected,
         false,
         {true, "0", "-"},
         true},
        {"connected, versions unreadable",
         {true, false, std::nullopt, quota, repoWith(0, std::nullopt, QString("x"))},
         "Account collegato",
         AccountBlock::connected,
         true,
         {},
         true},
        {"cancelled",
         {false, false, QString("Collegamento annullato"), std::nullopt, std::nullopt},
         "Account non collegato",
         AccountBlock::signIn,
         false,
         {},
         false},
    };
    for (const auto& c : cases) {
        const DrivePanel p = drive(c.in, italian);
        EXPECT_EQ(p.subtitle, c.subtitle) << c.name;
        // Compared with the input itself: an account still connected can be switched on even while
        // a new sign-in runs.
        EXPECT_EQ(p.canEnable, c.in.connected) << c.name;
        EXPECT_EQ(p.block, c.block) << c.name;
        EXPECT_EQ(p.usageShown, c.usage) << c.name;
        if (c.usage) {
            EXPECT_EQ(p.usage.text, "3 GB usati di 15 GB") << c.name;
        }
        EXPECT_EQ(p.metrics, c.metrics) << c.name;
        EXPECT_EQ(p.forecastShown, c.forecast) << c.name;
        // The error line stays, verbatim, in whatever state, until the next sign-in clears it.
        EXPECT_EQ(p.error, c.in.error) << c.name;
    }
    // Disconnecting needs a connected account and no sign-in under way; either condition failing
    // is enough to refuse it.
    EXPECT_TRUE(driveCanDisconnect(true, false));
    EXPECT_FALSE(driveCanDisconnect(true, true));
    EXPECT_FALSE(driveCanDisconnect(false, false));
}
