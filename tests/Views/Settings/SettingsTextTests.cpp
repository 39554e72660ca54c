// The settings page's rules and texts: the retention rows and estimate, the footnotes, the key row
// and the import sheet's button, and the permissions row.
#include <gtest/gtest.h>

#include "QtPrinting.h"
#include "Views/Settings/SettingsText.h"

namespace SettingsText {
// GoogleTest finds this overload through argument-dependent lookup, so it has to stay in the
// namespace of Rule. A failed comparison then prints each row as its two texts, such as (Ultimo
// mese, una al giorno).
void PrintTo(const Rule& r, std::ostream* os) {
    *os << "(" << r.period.toStdString() << ", " << r.kept.toStdString() << ")";
}
}  // namespace SettingsText

namespace {

using Rules = std::vector<SettingsText::Rule>;

SettingsText::Rule rule(const char* period, const char* kept) {
    return {QString::fromUtf8(period), QString::fromUtf8(kept)};
}

// The row for an interval that counts as one hour; longer ones below a day spell out their number
// and build their own row.
const SettingsText::Rule hourly = rule("Ultime 24 ore", "una versione all'ora");
const SettingsText::Rule lastMonth = rule("Ultimo mese", "una al giorno");

}  // namespace

// The total adds up to three shares: 24 divided by the interval, one a day for at most 30 days,
// and one for each full week beyond them. With 1 hour and 730 days that is 24 + 30 + 700 / 7 =
// 154; with 2 hours and 365 days it is 12 + 30 + 47 = 89, as 335 / 7 is rounded down.
TEST(SettingsText, RetentionRulesAndTotal) {
    struct Case {
        // Zero days means no expiry, so the weekly share has no end and stays outside the number;
        // a negative count keeps only the last version.
        int64_t hours, days;
        // Daily versions get one row, named after the week up to 7 days and after the month from
        // 8. From 31 days a weekly row joins it, though the total stays at 54 until a full week
        // has passed, at 37.
        Rules rules;
        const char* total;  // nullptr: no total
    } cases[] = {
        // The worked values.
        {1, 730, {hourly, lastMonth, rule("Fino a 2 anni", "una a settimana")}, "circa 154 versioni"},
        {24, 7, {rule("Ultima settimana", "una al giorno")}, "circa 7 versioni"},
        {6,
         0,
         {rule("Ultime 24 ore", "una versione ogni 6 ore"), lastMonth,
          rule("Oltre un mese, senza scadenza", "una a settimana")},
         "circa 34 versioni, più una a settimana"},
        {2,
         365,
         {rule("Ultime 24 ore", "una versione ogni 2 ore"), lastMonth, rule("Fino a 1 anno", "una a settimana")},
         "circa 89 versioni"},
        // Only the last version: no rows, no total.
        {1, -1, {}, nullptr},
        {1, -30, {}, nullptr},
        // The edges of the daily periods.
        {1, 1, {hourly, rule("Ultima settimana", "una al giorno")}, "circa 25 versioni"},
        {1, 8, {hourly, lastMonth}, "circa 32 versioni"},
        {1, 30, {hourly, lastMonth}, "circa 54 versioni"},
        {1, 31, {hourly, lastMonth, rule("Fino a 31 giorni", "una a settimana")}, "circa 54 versioni"},
        {1, 37, {hourly, lastMonth, rule("Fino a 37 giorni", "una a settimana")}, "circa 55 versioni"},
        // A daily interval (or longer) has no hourly share.
        {24, 730, {lastMonth, rule("Fino a 2 anni", "una a settimana")}, "circa 130 versioni"},
        {48, 30, {lastMonth}, "circa 30 versioni"},
        // An interval the settings cannot offer, 23 hours: one hourly version a day.
        {23, 30, {rule("Ultime 24 ore", "una versione ogni 23 ore"), lastMonth}, "circa 31 versioni"},
        // A hand-edited interval below 1 hour counts as 1 hour, in the rows as in the total.
        {0, 730, {hourly, lastMonth, rule("Fino a 2 anni", "una a settimana")}, "circa 154 versioni"},
        {-5, 7, {hourly, rule("Ultima settimana", "una al giorno")}, "circa 31 versioni"},
        // A very long retention neither overflows nor wraps.
        {1,
         INT64_MAX,
         {hourly, lastMonth, rule("Fino a 9223372036854775807 giorni", "una a settimana")},
         "circa 1317624576693539450 versioni"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "h=" << c.hours << " k=" << c.days);
        EXPECT_EQ(SettingsText::rules(c.hours, c.days), c.rules);
        // For INT64_MAX days the weekly share is (9223372036854775807 - 30) / 7 =
        // 1317624576693539396, and the 54 hourly and daily versions complete the expected total.
        const auto total = SettingsText::total(c.hours, c.days);
        // An absent total is not an empty text, which is what fromUtf8 would make of nullptr, so
        // these cases need their own branch.
        if (c.total)
            EXPECT_EQ(total, QString::fromUtf8(c.total));
        else
            EXPECT_EQ(total, std::nullopt);
    }
}

TEST(SettingsText, RetentionBoxFollowsKeepDaysAndAutomaticBackups) {
    AppConfig config;
    config.keepDays = -1;
    config.autoBackup = true;
    auto box = SettingsText::retentionBox(config);
    EXPECT_TRUE(box.lastOnly);
    EXPECT_TRUE(box.rules.empty());
    // Here a missing total is an empty text, where total() gives nullopt.
    EXPECT_TRUE(box.total.isEmpty());
    EXPECT_EQ(box.manualNote, std::nullopt);

    config.autoBackup = false;
    box = SettingsText::retentionBox(config);
    EXPECT_EQ(box.manualNote, "Con il backup automatico spento, le regole valgono per i backup che esegui a mano.");

    config.keepDays = 0;
    box = SettingsText::retentionBox(config);
    EXPECT_FALSE(box.lastOnly);
    EXPECT_EQ(box.rules.size(), 3u);
    // The interval was left at its default; 54 is 24 hourly plus 30 daily versions, the sum for
    // one hour.
    EXPECT_EQ(box.total, "circa 54 versioni, più una a settimana");
    EXPECT_TRUE(box.manualNote);
    // The label over the slider says "Sempre" for versions kept for ever.
    EXPECT_EQ(AppConfig::retentionLabel(0), "Sempre");
    EXPECT_EQ(AppConfig::retentionLabel(45), "45 giorni");
}

TEST(SettingsText, OptionListsAndFootnotes) {
    const std::vector<int64_t> hours = {1, 2, 4, 6, 12, 24};
    // A different length ends the test here, because the loop indexes the list by the positions of
    // hours.
    ASSERT_EQ(SettingsText::intervals().size(), hours.size());
    for (size_t i = 0; i < hours.size(); ++i) EXPECT_EQ(SettingsText::intervals()[i].value, hours[i]);
    EXPECT_EQ(SettingsText::intervals()[0].label, "1 ora");
    EXPECT_EQ(SettingsText::alerts().back(), (SettingsText::Option{-1, "Mai"}));
    EXPECT_EQ(SettingsText::alerts().front(), (SettingsText::Option{0, "Subito"}));

    const auto stops = SettingsText::retentionStops();
    QStringList labels;
    for (const auto& s : stops) labels << s.label;
    EXPECT_EQ(labels,
              (QStringList{"Ultima", "1 sett.", "1 mese", "3 mesi", "6 mesi", "1 anno", "2 anni", "5 anni", "Sempre"}));
    // The stops run from the least kept to the most, not by number: -1 comes first and 0, which
    // keeps versions for ever, comes last. Sorting them by value would break the slider's order.
    EXPECT_EQ(stops.front().value, -1);
    EXPECT_EQ(stops.back().value, 0);

    EXPECT_EQ(SettingsText::alertFootnote(-1), "Nessuna notifica, nemmeno in caso di errore.");
    EXPECT_TRUE(SettingsText::alertFootnote(0).startsWith("Gli errori, come un accesso rifiutato"));
    EXPECT_EQ(SettingsText::intervalOpacity(false), 0.4);
    EXPECT_EQ(SettingsText::intervalOpacity(true), 1.0);
}

TEST(SettingsText, KeyRowAndImportButton) {
    // The mask has 24 bullets for a key of 5 characters as for one of 40, so it does not give away
    // the length.
    const QString bullets(24, QChar(0x2022));
    EXPECT_EQ(SettingsText::keyText("short", false), bullets);
    EXPECT_EQ(SettingsText::keyText(QString(40, 'k'), false), bullets);
    EXPECT_EQ(SettingsText::keyText("abc", true), "abc");
    EXPECT_EQ(SettingsText::showLabel(false), "Mostra");
    EXPECT_EQ(SettingsText::showLabel(true), "Nascondi");
    EXPECT_EQ(SettingsText::copyLabel(true), "Copiata per un minuto");

    struct Case {
        const char* typed;
        bool checking;
        bool enabled;
        const char* submitted;
        bool refused = false;  // the submitted key still holds a control character
    } cases[] = {
        {"", false, false, ""},
        {"  \t ", false, false, ""},
        // Line ends are not blanks for the button, but the submitted key loses them: nothing is tried.
        {" \n ", false, true, ""},
        {"  key\n", false, true, "key"},
        {"\r\nkey\r\n", false, true, "key"},
        {"key", true, false, "key"},
        {"first\nsecond", false, true, "first\nsecond", true},
        {" a\r\nb ", false, true, "a\r\nb", true},
        {"a\tb", false, true, "a\tb", true},
        {"k\u2028ey", false, true, "k\u2028ey", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SettingsText::canReplace(c.typed, c.checking), c.enabled);
        // Only the ends are trimmed: a line break between two parts of the text stays in the
        // submitted key.
        EXPECT_EQ(SettingsText::submittedKey(c.typed), c.submitted);
        // The check runs on the trimmed key, so line ends around a pasted key are no reason to
        // refuse it, while a tab, a line break or U+2028 inside it is. An empty key raises no
        // problem here.
        EXPECT_EQ(SettingsText::keyProblem(SettingsText::submittedKey(c.typed)).has_value(), c.refused);
    }
    EXPECT_EQ(SettingsText::replaceLabel(true), "Verifica in corso...");
    EXPECT_EQ(SettingsText::replaceLabel(false), "Sostituisci chiave");
}

TEST(SettingsText, PermissionsRow) {
    EXPECT_EQ(SettingsText::accessSubtitle(true), "Concesso");
    EXPECT_EQ(SettingsText::accessSubtitle(false), "Non concesso: Mail, Safari e Messaggi non vengono salvati");
    // Of the three pairs tried only true with false shows the relaunch offer; a true second
    // argument hides it even when the first is true.
    EXPECT_FALSE(SettingsText::relaunchShown(false, false));
    EXPECT_TRUE(SettingsText::relaunchShown(true, false));
    EXPECT_FALSE(SettingsText::relaunchShown(true, true));
}
