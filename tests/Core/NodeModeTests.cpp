// The mode restic reports for each item, read as `stat` gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "Core/ResticBrowse.h"

TEST(NodeMode, ReadsResticsModeBits) {
    struct Case {
        int64_t restic;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {2147484141, S_IFDIR | 0755},  // os.ModeDir | 0755, as restic 0.14 prints it
        {420, S_IFREG | 0644},
        {493, S_IFREG | 0755},
        {134218239, S_IFLNK | 0777},
        {(1 << 23) | 0755, S_IFREG | S_ISUID | 0755},
        {(1u << 31) | (1 << 20) | 0777, S_IFDIR | S_ISVTX | 0777},
        {(1 << 25) | 0644, S_IFIFO | 0644},
        {(1 << 26) | (1 << 21) | 0620, S_IFCHR | 0620},
        {(1 << 26) | 0660, S_IFBLK | 0660},
        {(1 << 24) | 0755, S_IFSOCK | 0755},
        {(1 << 19) | 0644, 0},  // irregular: no type to give
        {0, 0},
        {-1, 0},
        {int64_t(1) << 40, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ResticBrowse::modeFromRestic(c.restic), c.expected) << c.restic;

    // Both readers of a listing line take it: the quick one and, for a name it leaves to the
    // general parser, the other.
    const std::string output =
        R"({"name":"run.sh","type":"file","path":"/d/run.sh","size":15,"mode":493,"struct_type":"node"})"
        "\n"
        R"({"name":"è.sh","type":"file","path":"/d/è.sh","size":15,"mode":493,"struct_type":"node"})"
        "\n"
        R"({"name":"sub","type":"dir","path":"/d/sub","mode":2147484141,"struct_type":"node"})"
        "\n"
        R"({"name":"old","type":"file","path":"/d/old","size":1,"struct_type":"node"})"
        "\n";
    const auto nodes = ResticBrowse::parseList(output, "/d");
    ASSERT_EQ(nodes.size(), 4u);
    auto modeOf = [&](const std::string& name) {
        const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return n.name == name; });
        return it == nodes.end() ? ~0u : it->mode;
    };
    EXPECT_EQ(modeOf("sub"), S_IFDIR | 0755u);
    EXPECT_EQ(modeOf("run.sh"), S_IFREG | 0755u);
    EXPECT_EQ(modeOf("è.sh"), S_IFREG | 0755u);
    EXPECT_EQ(modeOf("old"), 0u);  // restic said nothing

    const auto found = ResticBrowse::parseFind(
        R"([{"matches":[{"path":"/d/run.sh","type":"file","mode":493,"size":15}],"hits":1}])", "run");
    ASSERT_TRUE(found && found->size() == 1);
    EXPECT_EQ((*found)[0].mode, S_IFREG | 0755u);
}
