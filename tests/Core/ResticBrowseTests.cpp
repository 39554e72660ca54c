// The pure parts of browsing and restoring: escaping, order, parsing restic's answers.
#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Core/Collation.h"
#include "Core/JSONFile.h"
#include "Core/ResticBrowse.h"
#include "TestSupport.h"

using namespace ResticBrowse;
using TestSupport::makeTempDir;
using TestSupport::names;
using TestSupport::readFile;
using TestSupport::writeFile;
namespace fs = std::filesystem;

namespace {

Node file(std::string name, bool isDir = false) {
    Node n;
    // The path is built first because the next line moves name away; in the other order it would
    // be made from a moved-from string.
    n.path = "/x/" + name;
    n.name = std::move(name);
    n.isDir = isDir;
    return n;
}

}  // namespace

TEST(ResticBrowse, EscapesExactlyTheGlobCharacters) {
    // A closing bracket stays as it is: once its opening bracket is escaped it has no special
    // meaning in a pattern, so "[x]" becomes "\[x]". The percent sign and the accented letters
    // pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a*b", "a\\*b"},
        {"50%", "50%"},
        {"[x]", "\\[x]"},
        {"what?", "what\\?"},
        {"back\\slash", "back\\\\slash"},
        {"/a [b]/c*", "/a \\[b]/c\\*"},
        {"è ü", "è ü"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(escapeGlob(in), out) << in;
    // The outer stars are not escaped and stay live, so the text is found anywhere in a name,
    // while the star the user typed becomes "\*" and matches just a star.
    EXPECT_EQ(findArguments("S", "a*b"),
              (std::vector<std::string>{"find", "--json", "-q", "-i", "--snapshot", "S", "*a\\*b*"}));
    // The include argument is a pattern and gets the escaping. The target is an ordinary path:
    // escaped, it would name a different folder, with a backslash in its name.
    EXPECT_EQ(restoreArguments("S", "/home/a [1]/f*.txt", "/home/a [1]/.stage"),
              (std::vector<std::string>{"restore", "S", "--include", "/home/a \\[1]/f\\*.txt", "--target",
                                        "/home/a [1]/.stage"}));
}

TEST(ResticBrowse, DisplayOrder) {
    struct Case {
        const char* what;
        std::vector<Node> in;
        std::vector<std::string> listing;  // folders first
        std::vector<std::string> byName;   // search results
    };
    const std::vector<Case> cases = {
        {"folders first only in listings", {file("A"), file("b", true)}, {"b", "A"}, {"A", "b"}},
        {"digit runs by value",
         {file("file10"), file("file9"), file("file2")},
         {"file2", "file9", "file10"},
         {"file2", "file9", "file10"}},
        {"case ignored",
         {file("Zeta"), file("alpha"), file("Beta")},
         {"alpha", "Beta", "Zeta"},
         {"alpha", "Beta", "Zeta"}},
        {"equal names keep restic's order", {file("x"), file("X"), file("x")}, {"x", "X", "x"}, {"x", "X", "x"}},
        {"accented letters beside their base",
         {file("f"), file("école"), file("eau")},
         {"eau", "école", "f"},
         {"eau", "école", "f"}},
    };
    for (const auto& c : cases) {
        // Both sorts start from a fresh copy of the input. The case of equal names needs it: x, X
        // and x compare as the same name, so the expected order is the one in which they came in.
        auto listing = c.in;
        sortForListing(listing);
        EXPECT_EQ(names(listing), c.listing) << c.what;
        auto byName = c.in;
        sortByName(byName);
        EXPECT_EQ(names(byName), c.byName) << c.what;
    }
    // Many cycles of every length in the reordering, with folders among them.
    std::vector<Node> many;
    std::vector<std::string> folders, files;
    for (int i = 0; i < 300; ++i) {
        // 7919 shares no factor with 300, so k takes each value from 0 to 299 once, in a scattered
        // order: 0, 119, 238, 57 and so on.
        const int k = (i * 7919) % 300;
        many.push_back(file("n" + std::to_string(k), k % 7 == 0));
    }
    // Counting k upwards gives the order by number, n2 before n10, so the expected list needs no
    // sorting of its own. The folders are the 43 multiples of 7 from 0 to 294; the other 257 names
    // are files and follow them after the insert.
    for (int k = 0; k < 300; ++k) (k % 7 == 0 ? folders : files).push_back("n" + std::to_string(k));
    folders.insert(folders.end(), files.begin(), files.end());
    sortForListing(many);
    EXPECT_EQ(names(many), folders);

    EXPECT_LT(Collation::compare("file2", "file10"), 0);
    // Names that differ just in case compare as equal, which leaves their order to the sort; that
    // is why the sort has to be stable.
    EXPECT_EQ(Collation::compare("ABC", "abc"), 0);
}

TEST(ResticBrowse, ListingLinesBecomeChildren) {
    // Shapes as restic 0.14 writes them (struct_type) and newer versions (message_type).
    const std::string output =
        R"({"time":"2026-12-18T22:22:42.05Z","paths":["/home/anna"],"id":"abc","struct_type":"snapshot"})"
        "\n"
        R"({"name":"anna","type":"dir","path":"/home/anna","mtime":"2026-12-18T22:22:37.679624728Z","struct_type":"node"})"
        "\n"
        R"({"name":"file10","type":"file","path":"/home/anna/file10","size":12,"mtime":"2026-12-18T22:22:37.5+01:00","struct_type":"node"})"
        "\n"
        R"({"name":"Docs","type":"dir","path":"/home/anna/Docs","mtime":"bad","message_type":"node"})"
        "\n"
        R"({"name":"link","type":"symlink","path":"/home/anna/link","struct_type":"node"})"
        "\n"
        "\n"
        "not json\n"
        R"({"name":7,"type":"file","path":"/home/anna/seven","struct_type":"node"})"
        "\n"
        R"({"type":"file","path":"/home/anna/noname","struct_type":"node"})"
        "\n"
        R"({"name":"x","path":"/home/anna/x","struct_type":"snapshot"})"
        "\n"
        R"(["name","file9"])"
        "\n"
        R"({"name":"file9","type":"file","path":"/home/anna/file9","size":3,"struct_type":"node"})";
    // The folder is given with and without its final slash, and the result must be the same. Four
    // of the lines above make a node. The snapshot header, the listed folder itself, the blank and
    // non-JSON lines, a name that is a number or absent, the entry marked as a snapshot and the
    // array are passed over without spoiling the rest.
    for (const std::string listed : {"/home/anna", "/home/anna/"}) {
        const auto nodes = parseList(output, listed);
        ASSERT_EQ(names(nodes), (std::vector<std::string>{"Docs", "file9", "file10", "link"})) << listed;
        EXPECT_TRUE(nodes[0].isDir);
        EXPECT_FALSE(nodes[0].modified) << "an unreadable mtime is no date";
        EXPECT_FALSE(nodes[3].isDir) << "a symlink is not a folder";
        EXPECT_EQ(nodes[2].path, "/home/anna/file10");
        EXPECT_EQ(nodes[2].size, 12);
        // 22:22:37.5 at +01:00 is 21:22:37.5 in UTC, and the half second is dropped.
        EXPECT_EQ(nodes[2].modified, JSONFile::parseDate("2026-12-18T21:22:37Z"));
        EXPECT_EQ(nodes[3].size, 0);
    }
}

TEST(ResticBrowse, ListingLinesReadLikeAnyJSONParserWould) {
    // The direct line reader and the general parser behind it must agree on what a line says.
    struct Case {
        const char* what;
        std::string line;
        std::optional<std::string> name;  // nothing: the line is dropped
        int64_t size = 0;
    };
    // Closes the object that a case leaves open: the case's text stops after its last value, and
    // this adds the path, the node mark and the brace. The "spaces" and "unterminated" cases do
    // without it.
    const std::string tail = R"(,"path":"/d/x","struct_type":"node"})";
    const std::vector<Case> cases = {
        {"escapes", R"({"name":"q\"b\\s\/\u00e9\ud83d\ude00\t")" + tail, "q\"b\\s/é😀\t"},
        {"raw non-ASCII", R"({"name":"école")" + tail, "école"},
        {"nested values skipped", R"({"extra":[1,{"a":[true,null,-2.5e3]}],"name":"n","size":7)" + tail, "n", 7},
        {"size as a fraction", R"({"name":"f","size":12.9)" + tail, "f", 12},
        {"spaces", R"( { "name" : "s" , "size" : 3 , "path" : "/d/x" , "struct_type" : "node" } )", "s", 3},
        {"lone surrogate", R"({"name":"\udc00")" + tail, std::nullopt},
        {"trailing garbage", R"({"name":"g")" + tail + " x", std::nullopt},
        {"unterminated", R"({"name":"u)", std::nullopt},
        {"control character", "{\"name\":\"a\x01\"" + tail, std::nullopt},
        {"bad number", R"({"name":"b","size":01)" + tail, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto nodes = parseList(c.line, "/d");
        // A fault anywhere in the line drops the line whole, even where the name before it could
        // be read, as with the trailing garbage and the size 01.
        if (!c.name) {
            EXPECT_TRUE(nodes.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(nodes.size(), 1u) << c.what;
        // The name comes from its own field, not from the end of the path: the path is /d/x in
        // each of these cases, whatever the name says.
        EXPECT_EQ(nodes[0].name, *c.name) << c.what;
        EXPECT_EQ(nodes[0].size, c.size) << c.what;
        EXPECT_EQ(nodes[0].path, "/d/x") << c.what;
    }
}

TEST(ResticBrowse, ASizeIsReadAlikeByEveryReader) {
    // A listing line takes the direct reader, or the general parser when the line holds bytes
    // beyond ASCII; a search reads a parsed document. A size that does not fit is unknown in all
    // three, never clamped or wrapped round.
    const std::vector<std::pair<std::string, int64_t>> sizes = {
        {"12", 12},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", 0},
        {"18446744073709551616", 0},
        {"-9223372036854775809", 0},
        {"1e19", 0},
        {"12.9", 12},
        {"1e3", 1000},
    };
    for (const auto& [text, size] : sizes) {
        for (const std::string name : {"plain", "école"}) {
            const auto nodes = parseList(
                R"({"name":")" + name + R"(","size":)" + text + R"(,"path":"/d/)" + name + R"(","struct_type":"node"})",
                "/d");
            // A size that cannot be held costs the size, not the entry. 9223372036854775808 is one
            // more than INT64_MAX: the node is still there, with size 0.
            ASSERT_EQ(nodes.size(), 1u) << text << " " << name;
            EXPECT_EQ(nodes[0].size, size) << text << " listed as " << name;
        }
        const auto found = parseFind(R"([{"matches":[{"path":"/d/x","size":)" + text + "}]}]", "x");
        ASSERT_TRUE(found && found->size() == 1) << text;
        EXPECT_EQ(found->front().size, size) << text << " found";
    }
}

TEST(ResticBrowse, SearchKeepsOwnNameMatchesThenCaps) {
    // restic returns everything below a folder whose name matches; only own names count.
    const std::string output = R"([{"matches":[
        {"path":"/home/anna/Reports","type":"dir","mtime":"2026-12-18T22:22:37Z"},
        {"path":"/home/anna/Reports/page1.txt","type":"file","size":5},
        {"path":"/home/anna/Reports/old REPORT.txt","type":"file","size":7},
        {"path":7},
        "nonsense",
        {"type":"file"}
      ],"hits":6,"snapshot":"abc"},
      {"snapshot":"def"},
      {"matches":[{"path":"/home/anna/Ärger report","type":"file"}]}])";
    // page1.txt is dropped although its path holds "Reports". A path that is a number, an entry
    // that is no object and one with no path are skipped, and a group without matches adds
    // nothing; none of them makes the answer unreadable.
    auto nodes = parseFind(output, "rePort");
    ASSERT_TRUE(nodes);
    EXPECT_EQ(names(*nodes), (std::vector<std::string>{"Ärger report", "old REPORT.txt", "Reports"}))
        << "name order, folders not first";
    EXPECT_TRUE((*nodes)[2].isDir);
    EXPECT_EQ((*nodes)[1].size, 7);

    auto folded = parseFind(R"([{"matches":[{"path":"/a/ÉCOLE"},{"path":"/a/other"}]}])", "éco");
    ASSERT_TRUE(folded);
    EXPECT_EQ(names(*folded), std::vector<std::string>{"ÉCOLE"}) << "case folding beyond ASCII";

    // 300 descendants of a matching folder come first; the cap counts only real matches.
    nlohmann::json matches = nlohmann::json::array();
    // The last components are "child 0", "child 1" and so on; the word is in the folder above
    // them. Were the cap of 500 applied before the name filter, these would use up 300 places and
    // leave room for 200 matches.
    for (int i = 0; i < 300; ++i) matches.push_back({{"path", "/big match/child " + std::to_string(i)}});
    for (int i = 0; i < 700; ++i) matches.push_back({{"path", "/a/match " + std::to_string(i)}});
    auto capped = parseFind(nlohmann::json::array({{{"matches", matches}}}).dump(), "MATCH");
    ASSERT_TRUE(capped);
    ASSERT_EQ(capped->size(), 500u);
    EXPECT_EQ(capped->front().name, "match 0");
    EXPECT_EQ(capped->back().name, "match 499");

    // The outer answer is held to its shape, an array of objects. One wrong element, as in "[{},
    // 2]", makes the whole unreadable, so that a failed search is told apart from one that found
    // nothing, which is the empty array below.
    for (const char* bad : {"", "{}", "[1]", "[{}, 2]", "not json", "null"}) EXPECT_FALSE(parseFind(bad, "x")) << bad;
    EXPECT_TRUE(parseFind("[]", "x").value().empty());
}

TEST(ResticBrowse, PathChecks) {
    // An accepted path starts with a slash, is not the root, and has no empty, "." or ".."
    // component. Spaces and glob characters are allowed, since they are legal in file names.
    const std::vector<std::pair<std::string, bool>> paths = {
        {"/a/b", true},     {"/a b/c*[x]", true}, {"/", false},     {"", false},    {"a/b", false},
        {"/a/../b", false}, {"/a/./b", false},    {"/a//b", false}, {"/a/", false}, {"/..", false},
    };
    for (const auto& [path, ok] : paths) EXPECT_EQ(isPlainAbsolutePath(path), ok) << path;
    EXPECT_EQ(parentFolder("/a/b/c"), "/a/b");
    EXPECT_EQ(parentFolder("/a"), "/");
    // The final slash is ignored before the last component is cut, so "/a/b/" and "/a/b" have the
    // same parent. The root keeps its slash below, as removing it would leave an empty path.
    EXPECT_EQ(parentFolder("/a/b/"), "/a");
    EXPECT_EQ(withoutTrailingSlash("/"), "/");
    EXPECT_EQ(withoutTrailingSlash("/a//"), "/a");
    EXPECT_EQ(lastComponent("/a/b c"), "b c");
}

TEST(ResticBrowse, TreeSizeSumsFilesUnderThePath) {
    const std::string output = R"({"struct_type":"snapshot","id":"x"})"
                               "\n"
                               R"({"name":"d","type":"dir","path":"/d","struct_type":"node"})"
                               "\n"
                               R"({"name":"a","type":"file","path":"/d/a","size":10,"struct_type":"node"})"
                               "\n"
                               R"({"name":"b","type":"file","path":"/d/e/b","size":5,"struct_type":"node"})"
                               "\n"
                               R"({"name":"c","type":"file","path":"/dx/c","size":100,"struct_type":"node"})"
                               "\n";
    // 10 and 5 make 15 over two files, whatever their depth below /d. The folder's own line is not
    // counted, and /dx/c stays out: it shares the letters "/d" but does not lie below that folder.
    EXPECT_EQ(parseTreeSize(output, "/d"), (TreeSize{15, 2}));

    // Sizes that together pass what an int64 holds stop at its largest value: a total wrapped
    // negative would read as no total at all.
    const std::string huge =
        R"({"name":"a","type":"file","path":"/d/a","size":9223372036854775807,"struct_type":"node"})"
        "\n"
        R"({"name":"b","type":"file","path":"/d/b","size":2,"struct_type":"node"})"
        "\n"
        R"({"name":"c","type":"file","path":"/d/c","size":9223372036854775807,"struct_type":"node"})"
        "\n";
    // The second size would pass the limit by 2, and the third meets a total that is already at
    // it. The sum stays at INT64_MAX both times, while the count still goes on to 3.
    EXPECT_EQ(parseTreeSize(huge, "/d"), (TreeSize{INT64_MAX, 3}));
}
