// What a row of the restore browser shows, and where a preview goes.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <sys/stat.h>

#include <QIcon>
#include <filesystem>

#include "App/Theme.h"
#include "AppModelHarness.h"
#include "QuickScene.h"
#include "TestSupport.h"
#include "Views/Kit/SymbolProvider.h"
#include "Views/Restore/FileIconProvider.h"
#include "Views/Restore/FilePreview.h"
#include "Views/Restore/FileRow.h"

namespace {

// Builds a row's node without touching the disk. The name is what follows the last slash; a path
// with no slash is kept whole, since npos + 1 wraps round to 0. isDir and mode are set apart from
// each other, so a test can pass a folder with mode 0, and modified stays unset unless the test
// fills it in.
Node node(const std::string& path, bool dir, uint32_t mode, int64_t size = 0) {
    Node n;
    n.path = path;
    n.name = path.substr(path.rfind('/') + 1);
    n.isDir = dir;
    n.mode = mode;
    n.size = size;
    return n;
}

}  // namespace

TEST(FileRow, IconByType) {
    struct Case {
        Node node;
        const char* key;
        const char* symbol;
    };
    // None of these files is created here, so each key has to follow from the name, the folder
    // flag and the mode. The second row shows that the flag alone makes a folder. Upper-case
    // extensions count like lower-case ones. The execute bits matter when the name tells nothing:
    // "dati" at 0644 stays octet-stream and "programma" at 0755 becomes an executable, while
    // "avvia.sh" at 0755 keeps the type of its extension.
    const std::vector<Case> cases = {
        {node("/d/Foto", true, S_IFDIR | 0755), "inode/directory", "folder"},
        {node("/d/Foto", true, 0), "inode/directory", "folder"},
        {node("/d/link", false, S_IFLNK | 0777), "inode/symlink", "link"},
        {node("/d/nota.txt", false, S_IFREG | 0644), "text/plain", "doc.text"},
        {node("/d/NOTA.TXT", false, S_IFREG | 0644), "text/plain", "doc.text"},
        {node("/d/mare.JPG", false, S_IFREG | 0644), "image/jpeg", "photo"},
        {node("/d/film.mkv", false, S_IFREG | 0644), "video/x-matroska", "film"},
        {node("/d/canzone.mp3", false, S_IFREG | 0644), "audio/mpeg", "music.note"},
        {node("/d/archivio.tar.gz", false, S_IFREG | 0644), "application/x-compressed-tar", "doc.zipper"},
        {node("/d/lettera.pdf", false, S_IFREG | 0644), "application/pdf", "doc"},
        {node("/d/dati", false, S_IFREG | 0644), "application/octet-stream", "doc"},
        {node("/d/programma", false, S_IFREG | 0755), "application/x-executable", "doc"},
        {node("/d/avvia.sh", false, S_IFREG | 0755), "application/x-shellscript", "doc.text"},
    };
    for (const auto& c : cases) {
        const QString key = FileRow::iconKey(c.node);
        EXPECT_EQ(key, c.key) << c.node.name;
        EXPECT_EQ(FileRow::bundledSymbol(key), c.symbol) << c.node.name;
        // Checks the symbol written in the table, so a row cannot pass by agreeing with
        // bundledSymbol on a name that has no picture.
        EXPECT_TRUE(Symbols::known(c.symbol)) << c.symbol << " is not bundled";
    }
    // The order matters: the exact name comes first, with the slash turned into a dash, and the
    // broader one after it. A type that is not known skips its own name and gives just the
    // octet-stream one.
    EXPECT_EQ(FileRow::themeIconNames("text/plain"), (QStringList{"text-plain", "text-x-generic"}));
    EXPECT_EQ(FileRow::themeIconNames("inode/directory").front(), "inode-directory");
    EXPECT_EQ(FileRow::themeIconNames("no/such-type"), QStringList{"application-octet-stream"});
}

// The theme name and search paths belong to the whole process, so the order of the parts counts.
// The checks that need no theme run first, with the name cleared; the installed theme comes last
// and is undone at the end. The skip sits before the first change of the paths, so leaving there
// has nothing to put back.
TEST(FileRow, PictureFromTheIconThemeElseTheBundledSymbol) {
    Quick::ensureApplication();
    const QSize size(22, 22);
    // The expected picture, built from the same symbol and tint the row rules give for the key.
    // Comparing whole images catches a wrong colour as well as a wrong shape.
    auto bundled = [&](const QString& key) {
        return Symbols::render(FileRow::bundledSymbol(key), size, FileRow::bundledTint(key));
    };
    // Without an icon theme (as under the offscreen platform): the bundled symbol, folders in amber.
    QIcon::setThemeName(QString());
    for (const char* key : {"inode/directory", "inode/symlink", "text/plain", "image/jpeg", "no/such-type"})
        EXPECT_EQ(FileIcon::image(key, size), bundled(key)) << key;
    EXPECT_EQ(FileRow::bundledTint("inode/directory"), Theme::amber.color());
    EXPECT_NE(FileRow::bundledTint("text/plain"), Theme::amber.color());

    // The rows ask the engine's provider by address.
    {
        Quick::Scene scene;
        // In an image address the provider's name ends at the first slash after it, so "fileicon"
        // receives "inode/directory" as the id, its own slash included.
        QQuickItem* image = scene.load(R"(import QtQuick
Image { source: "image://fileicon/inode/directory"; sourceSize.width: 22; sourceSize.height: 22 })");
        EXPECT_EQ(image->property("status").toInt(), 1) << "Image.Ready";
        // The item takes its implicit size from the picture delivered, so 22 shows that the
        // requested sourceSize reached the result.
        EXPECT_EQ(image->implicitWidth(), 22);
    }

    // With the desktop's icon theme: the theme's picture of the type.
    if (!std::filesystem::exists("/usr/share/icons/Adwaita/index.theme")) GTEST_SKIP() << "no icon theme installed";
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    for (const char* key : {"inode/directory", "text/plain"}) {
        const QImage themed = FileIcon::image(key, size);
        EXPECT_FALSE(themed.isNull()) << key;
        // A null image would also differ from the bundled one, so this says something only
        // together with the check before it.
        EXPECT_NE(themed, bundled(key)) << key;
    }
    // The checks in the loop are EXPECT and not ASSERT, so a failure still gets here and later
    // tests do not inherit Adwaita.
    QIcon::setThemeName(QString());
    QIcon::setThemeSearchPaths(paths);
}

TEST(FileRow, ColumnsDetailAndPreview) {
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    const QTimeZone rome("Europe/Rome");
    Node file = node("/home/anna/Documenti/nota.txt", false, S_IFREG | 0644, 37261215);
    // 1740817800 is 08:30 UTC on 1 March 2025. Rome is one hour ahead in winter, hence the 09:30
    // expected below.
    file.modified = std::chrono::sys_seconds{std::chrono::seconds{1740817800}};
    // Units are decimal: 37261215 / 1000000 rounds to 37,3. Dividing by 1024 twice would give
    // 35,5.
    EXPECT_EQ(FileRow::sizeText(file, italian), "37,3 MB");
    EXPECT_EQ(FileRow::dateText(file, rome, italian), "1 mar 2025, 09:30");
    // The 4096 is there on purpose: a folder's size stays blank even when the node carries one.
    const Node folder = node("/home/anna/Documenti", true, S_IFDIR | 0755, 4096);
    EXPECT_EQ(FileRow::sizeText(folder, italian), "");
    EXPECT_EQ(FileRow::dateText(folder, rome, italian), "");  // no date known

    struct Case {
        std::string path;
        bool search;
        const char* detail;
    };
    // In a search the second line is the parent folder, with the home folder shortened to "~". A
    // bare prefix test would turn "/home/anna2" into "~2". A file at the root has "/" as its
    // parent, not an empty text.
    const std::vector<Case> cases = {
        {"/home/anna/Documenti/nota.txt", false, ""},  // a folder listing has no second line
        {"/home/anna/Documenti/nota.txt", true, "~/Documenti"},
        {"/home/anna/nota.txt", true, "~"},
        {"/home/anna2/nota.txt", true, "/home/anna2"},  // only a whole component is the home folder
        {"/Users/anna/nota.txt", true, "/Users/anna"},  // another machine's home stays as it is
        {"/nota.txt", true, "/"},
        {"/home/anna/a\rb\nc/nota.txt", true, "~/a\\rb\\nc"},  // one line, the breaks written out
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileRow::detail(node(c.path, false, 0), c.search, "/home/anna"), c.detail) << c.path;

    struct Previewable {
        Node node;
        bool expected;
    };
    // The type bits decide, not the permissions. A FIFO has to be left out because opening one for
    // reading can block until something writes to it.
    for (const auto& c : std::vector<Previewable>{{node("/a", false, S_IFREG | 0644), true},
                                                  {node("/a", false, 0), true},  // restic said no type: try it
                                                  {node("/a", true, S_IFDIR | 0755), false},
                                                  {node("/a", false, S_IFLNK | 0777), false},
                                                  {node("/a", false, S_IFIFO | 0644), false}})
        EXPECT_EQ(FileRow::previewable(c.node), c.expected) << std::oct << c.node.mode;
}

TEST(FilePreview, ProgramsScriptsAndDesktopEntriesNeverReachAnOpener) {
    Harness::ensureApplication();
    using R = FilePreview::Route;
    const QMimeDatabase db;
    struct Case {
        const char* byName;
        const char* byContent;
        uint32_t mode;
        R expected;
    };
    // The two types are weighed together with the mode. An image by name is settled first,
    // whatever the bytes or mode say. For the types not shown here, one bad sign is enough to
    // refuse: the type by name, the type by content, or an execute bit, the owner's alone being
    // enough (0700). Zip content is no such sign by itself: the OpenDocument row goes to the
    // opener, and the Java archive with the same content is refused for its name.
    const std::vector<Case> cases = {
        {"image/png", "image/png", 0644, R::image},
        {"image/jpeg", "image/jpeg", 0755, R::image},               // shown by us: its mode does not matter
        {"image/png", "application/x-executable", 0644, R::image},  // a program named .png is only drawn
        {"text/plain", "text/plain", 0644, R::text},
        {"application/x-shellscript", "application/x-shellscript", 0755, R::text},  // a script is shown as text
        {"application/x-desktop", "application/x-desktop", 0644, R::text},
        {"application/json", "text/plain", 0644, R::text},
        {"application/octet-stream", "text/plain", 0644, R::text},  // no known extension: the bytes decide
        {"application/pdf", "application/pdf", 0644, R::opener},
        {"application/vnd.oasis.opendocument.text", "application/zip", 0644, R::opener},
        {"application/octet-stream", "application/octet-stream", 0644, R::opener},
        {"application/pdf", "application/x-executable", 0644, R::refused},  // a program named .pdf
        {"application/pdf", "application/x-sharedlib", 0644, R::refused},
        {"application/pdf", "application/pdf", 0755, R::refused},  // executable in the version
        {"application/octet-stream", "application/octet-stream", 0700, R::refused},
        {"application/x-executable", "application/x-executable", 0644, R::refused},
        {"application/x-ms-dos-executable", "application/x-ms-dos-executable", 0644, R::refused},
        {"application/x-java-archive", "application/zip", 0644, R::refused},
        {"application/vnd.appimage", "application/vnd.appimage", 0644, R::refused},
        {"application/x-msi", "application/x-ole-storage", 0644, R::refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePreview::route(db.mimeTypeForName(c.byName), db.mimeTypeForName(c.byContent), c.mode), c.expected)
            << c.byName << " / " << c.byContent << " / " << std::oct << c.mode;

    // From a real file: its name and its bytes.
    const std::string dir = TestSupport::makeTempDir("preview");
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E of ELF is one. The zeros come from a sized string, since a plain literal would end
    // at the first of them.
    TestSupport::writeFile(dir + "/relazione.pdf",
                           "\x7f"
                           "ELF\x02\x01\x01" +
                               std::string(64, '\0'));
    // The name says PDF and 0644 has no execute bit, so the refusal can come from nothing but the
    // bytes. The mode is passed beside the path, as the backup recorded it for the version.
    EXPECT_EQ(FilePreview::route(QString::fromStdString(dir + "/relazione.pdf"), S_IFREG | 0644), R::refused);
    TestSupport::writeFile(dir + "/appunti", "solo testo\n");
    EXPECT_EQ(FilePreview::route(QString::fromStdString(dir + "/appunti"), S_IFREG | 0644), R::text);
}

// The file holds seven bytes: a, b, c, two for "è", 0xff and z. A limit of 4 leaves half of "è",
// which is dropped; a limit of 5 keeps it whole. A bad byte inside the text is treated differently
// from a character cut at the limit: it becomes the replacement character U+FFFD and the reading
// goes on to z.
TEST(FilePreview, TextExcerptStopsAtAWholeCharacter) {
    const std::string dir = TestSupport::makeTempDir("excerpt");
    const std::string path = dir + "/lungo.txt";
    TestSupport::writeFile(path, "abcè" + std::string("\xff") + "z");  // "è" is two bytes; 0xff is not UTF-8
    const QString file = QString::fromStdString(path);
    EXPECT_EQ(FilePreview::excerpt(file).text, QString::fromUtf8("abcè\xef\xbf\xbdz"));
    EXPECT_FALSE(FilePreview::excerpt(file).truncated);
    const auto cut = FilePreview::excerpt(file, 4);  // ends inside "è"
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.text, "abc");
    EXPECT_EQ(FilePreview::excerpt(file, 5).text, QString::fromUtf8("abcè"));
    // A file that cannot be opened is reported through the readable flag, so an empty text alone
    // does not mean failure.
    EXPECT_FALSE(FilePreview::excerpt(QString::fromStdString(dir + "/missing")).readable);
}
