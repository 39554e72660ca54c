// The folders page's rows, its measuring and total lines, and how its edits change the lists.
#include <gtest/gtest.h>

#include "QtPrinting.h"
#include "Views/Sources/SourcesText.h"

namespace {

const QLocale italian(QLocale::Italian, QLocale::Italy);
using List = std::vector<std::string>;

}  // namespace

TEST(SourcesText, FolderRows) {
    const std::map<QString, qint64> sizes = {{"/home/al", 1'234'567}, {"/srv/data", 0}};
    struct Case {
        std::string path;
        const char* name;
        const char* symbol;
        std::optional<QString> size;
    } cases[] = {
        {"/home/al", "Cartella Inizio", "house", "1,2 MB"},
        {"/Applications", "Applications", "folder", std::nullopt},
        {"/srv/data", "data", "folder", "Zero KB"},
        // Only the exact path: another spelling of the home folder is a folder like any other, and
        // has not been measured under that spelling.
        {"/home/al/", "al", "folder", std::nullopt},
        {"/home/alice", "alice", "folder", std::nullopt},
        {"/", "/", "folder", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto row = SourcesText::folderRow(c.path, "/home/al", sizes, italian);
        EXPECT_EQ(row.path, QString::fromStdString(c.path));
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.symbol, c.symbol);
        EXPECT_EQ(row.size, c.size);
    }
}

TEST(SourcesText, MeasureAndTotalLines) {
    EXPECT_EQ(SourcesText::measureTitle(false, 5000, italian), "Misura le cartelle");
    EXPECT_EQ(SourcesText::measureTitle(true, 0, italian), "Misura in corso: Zero KB");
    EXPECT_EQ(SourcesText::measureTitle(true, 37'300'000, italian), "Misura in corso: 37,3 MB");
    EXPECT_EQ(SourcesText::totalText(std::nullopt, italian), std::nullopt);
    EXPECT_EQ(SourcesText::totalText(5'250'000'000, italian), "Da salvare 5,25 GB, esclusioni già tolte");
}

TEST(SourcesText, AddingAnExclusion) {
    const List list = {"node_modules", "~/.cache"};
    const QString refused =
        "Un'esclusione non può contenere tabulazioni o altri caratteri di controllo: toglili e riprova.";
    struct Case {
        const char* typed;
        bool enabled;
        std::optional<List> result;  // nothing: unchanged, and the field keeps its text
        std::optional<QString> error = std::nullopt;
    } cases[] = {
        {"", false, std::nullopt},
        {"   ", false, std::nullopt},
        {" \t ", false, std::nullopt},
        {"  node_modules  ", true, std::nullopt},
        {"\tbuild ", true, List{"node_modules", "~/.cache", "build"}},
        // Letter case makes a different pattern.
        {"Node_modules", true, List{"node_modules", "~/.cache", "Node_modules"}},
        // A pasted block: one pattern per line, trimmed, blank lines and repeats dropped, the
        // patterns the list holds not added twice.
        {"Scaricati\n*", true, List{"node_modules", "~/.cache", "Scaricati", "*"}},
        {"tmp\n", true, List{"node_modules", "~/.cache", "tmp"}},
        {" a \r\n\r\n node_modules\n a\rb \u2028 c", true, List{"node_modules", "~/.cache", "a", "b", "c"}},
        {"node_modules\n~/.cache\n", true, std::nullopt},
        {"\n \n\t\n", false, std::nullopt},
        // Any other control character is refused, and nothing of the block is added.
        {"ok\nta\tb", true, std::nullopt, refused},
        {"esc\x1b[0m", true, std::nullopt, refused},
        {"del\x7f", true, std::nullopt, refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SourcesText::canAddExclude(c.typed), c.enabled);
        const auto entry = SourcesText::addingExclude(list, c.typed);
        EXPECT_EQ(entry.excludes, c.result);
        EXPECT_EQ(entry.error, c.error);
    }
}

TEST(SourcesText, RemovingTakesOutEveryEqualEntryAndKeepsTheOrder) {
    EXPECT_EQ(SourcesText::without({"/a", "/b", "/a", "/c"}, "/a"), (List{"/b", "/c"}));
    EXPECT_EQ(SourcesText::without({"/a", "/b"}, "/z"), (List{"/a", "/b"}));
}

// The chips go in lines as a flow breaks them; each chip knows its place in the list and its line,
// by which the page names it and moves the focus through the lines.
TEST(SourcesText, ExclusionChipsInLines) {
    const QStringList patterns{"*.tmp", "node_modules", "/very/long/pattern/**", "~*"};
    struct Case {
        const char* what;
        QList<double> widths;
        double width;
        std::vector<std::vector<int>> lines;  // the places on each line
    } cases[] = {
        {"all on one line", {40, 60, 80, 20}, 300, {{0, 1, 2, 3}}},
        {"a gap of 7 between chips", {40, 60, 80, 20}, 40 + 7 + 60 + 7 + 80, {{0, 1, 2}, {3}}},
        {"a chip wider than the line takes one of its own", {40, 500, 20, 20}, 100, {{0}, {1}, {2, 3}}},
        {"a chip not measured counts as none wide", {40, 60}, 200, {{0, 1, 2, 3}}},
        {"no width yet", {40, 60, 80, 20}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<SourcesText::ChipLine> lines = SourcesText::chipLines(patterns, c.widths, c.width, 7);
        ASSERT_EQ(size_t(lines.size()), c.lines.size());
        for (size_t n = 0; n < c.lines.size(); ++n) {
            ASSERT_EQ(size_t(lines[n].chips.size()), c.lines[n].size());
            for (size_t k = 0; k < c.lines[n].size(); ++k) {
                const int place = c.lines[n][k];
                EXPECT_EQ(lines[n].chips[k], (SourcesText::Chip{place, patterns[place], int(n)}));
            }
        }
    }
    EXPECT_TRUE(SourcesText::chipLines({}, {}, 300, 7).isEmpty());
}
