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
