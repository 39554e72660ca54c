/*
 * Follows the recovery kit from its text to a saved file, a printed PDF and the notice shown
 * afterwards. Since the kit holds the encryption key, several tests check the permission bits of
 * what lands on disk, under a umask that would otherwise let others read it. The notices depend on
 * which volume holds the kit, the home folder and the backups; most are checked on real folders
 * and a few with a made-up volume lookup. Printed output is read back with the pdftotext program,
 * which must be installed for those tests to pass.
 */
#include <gtest/gtest.h>

#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <sys/stat.h>

#include "App/RecoveryKit.h"
#include "App/SystemFonts.h"
#include "AppModelHarness.h"
#include "Core/Paths.h"
#include "TestSupport.h"

namespace {

// Dates in the kit are spelled out in words, so the locale is fixed here to keep the expected
// month names the same on each machine.
const QLocale italian(QLocale::Italian, QLocale::Italy);

// The words of a printed PDF and the width each takes on the page, from its glyph positions.
struct Word {
    QString text;
    // In the units of the page coordinates that pdftotext reports. Only ratios of widths are
    // compared, so the unit itself does not matter.
    double width;
};
// Asks pdftotext for a box around each word and takes the width as xMax minus xMin: a word from
// 72.0 to 100.8 is 28.8 wide. The path goes between single quotes into a shell command, so it must
// not contain one.
std::vector<Word> printedWords(const std::string& pdf) {
    const auto boxes = TestSupport::sh("pdftotext -bbox '" + pdf + "' -");
    EXPECT_EQ(boxes.status, 0) << boxes.errorOutput;
    static const QRegularExpression word(
        R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    std::vector<Word> out;
    for (const auto& m : word.globalMatch(QString::fromStdString(boxes.output))) {
        // The words come escaped for markup. The ampersand is restored last, so that a printed
        // "&lt;", which arrives as "&amp;lt;", does not end up as "<".
        QString text = m.captured(3);
        text.replace("&quot;", "\"")
            .replace("&lt;", "<")
            .replace("&gt;", ">")
            .replace("&apos;", "'")
            .replace("&amp;", "&");
        out.push_back({text, m.captured(2).toDouble() - m.captured(1).toDouble()});
    }
    return out;
}

mode_t modeOf(const std::string& path) {
    // Zeroed first, so a file that cannot be examined yields mode 0 and fails the comparison with
    // 0600 instead of comparing stray memory.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Keeps the set-user, set-group and sticky bits along with the permissions, so a file carrying
    // one of those would not pass as plain 0600.
    return st.st_mode & 07777;
}

// A folder on another file system than the home folder (tmpfs), standing in for a USB stick.
std::string otherDisk() {
    // mkdtemp replaces the six X characters in place, so the string must be writable and
    // afterwards holds the real path. An empty result means the folder could not be made.
    std::string tmpl = "/dev/shm/quillmar-kit-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

}  // namespace

TEST(RecoveryKit, TextHasItsFourteenLines) {
    const QString kit = RecoveryKit::text("studio", QDate(2026, 12, 18), "k3yK3yk3y", italian);
    const QStringList lines = kit.split('\n');
    // Has to stop the test when it fails, because the lines below index into the list.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[0], "Quillmar - Kit di recupero");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Mac: studio");
    EXPECT_EQ(lines[3], "Creato il: 18 dicembre 2026");
    EXPECT_EQ(lines[5], "Chiave di cifratura:");
    EXPECT_EQ(lines[6], "k3yK3yk3y");
    EXPECT_EQ(lines[10], "2. Apri Ripristina e scegli \"Da un altro Mac\".");
    EXPECT_TRUE(kit.endsWith("Chi lo possiede può leggere i tuoi backup."));
    // Placeholders in the inserted values are not filled again.
    EXPECT_TRUE(RecoveryKit::text("%@", QDate(2026, 1, 2), "a%@b", italian).contains("\na%@b\n"));
}

TEST(RecoveryKit, WrittenFileIsPrivateFromItsCreationAndReplacesAWholeKit) {
    const std::string folder = TestSupport::makeTempDir("kit");
    const std::string path = folder + "/Kit di recupero Quillmar.txt";
    // Starts from a kit that others can read, so the 0600 found later cannot have been inherited
    // from the file being replaced.
    TestSupport::writeFile(path, "old kit", 0644);
    const mode_t before = ::umask(0);  // a umask that would leave a plain new file open to everyone
    // An empty result means success; a failure returns the message to show.
    EXPECT_EQ(RecoveryKit::write(QString::fromStdString(path), "nuovo kit: è"), std::nullopt);
    ::umask(before);
    // The accented letter must come out as its two UTF-8 bytes, with no byte order mark before the
    // text and no newline added after it.
    EXPECT_EQ(TestSupport::readFile(path), "nuovo kit: \xC3\xA8");
    EXPECT_EQ(modeOf(path), 0600u);
    // Only the kit is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    // The parent of this path is a regular file, so the write fails for any user, root included,
    // where a read-only folder would not stop root.
    const auto failed = RecoveryKit::write(QString::fromStdString(path + "/inside-a-file.txt"), "x");
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->isEmpty());
    EXPECT_EQ(RecoveryKit::failedNotice(*failed).text, "Kit non salvato: " + *failed);
    EXPECT_TRUE(RecoveryKit::failedNotice(*failed).warning);
    // The failed attempt must leave the kit saved earlier as it was.
    EXPECT_EQ(TestSupport::readFile(path), "nuovo kit: \xC3\xA8");
}

TEST(RecoveryKit, NoticeTellsWhereTheKitLies) {
    const std::string home = TestSupport::home();
    const std::string stick = otherDisk();
    ASSERT_FALSE(stick.empty());
    const std::string backups = TestSupport::makeTempDir("backups");
    using RecoveryKit::Notice;
    const Notice sameDisk{"Il kit è sullo stesso disco dei backup: chi trova il disco può leggerli. Spostalo altrove.",
                          true};
    const Notice onThisMac{
        "Il kit è salvato su questo Mac: se il Mac si rompe o viene rubato va perso con lui. "
        "Copialo su una chiavetta o stampalo.",
        true};

    // A kit on the same volume as the home folder counts as being on this computer and warns. One
    // on the other file system only reports its path.
    EXPECT_EQ(RecoveryKit::savedNotice(home + "/kit.txt", "", home), onThisMac);
    EXPECT_EQ(RecoveryKit::savedNotice(stick + "/kit.txt", "", home),
              (Notice{QString::fromStdString("Kit salvato in " + stick + "/kit.txt."), false}));
    // The backup folder is asked whether or not the local destination is on.
    EXPECT_EQ(RecoveryKit::savedNotice(home + "/kit.txt", backups, home), sameDisk);
    // A backup folder that is not there (its disk unplugged) is never "the same disk".
    EXPECT_EQ(RecoveryKit::savedNotice(stick + "/kit.txt", stick + "/sub", home),
              (Notice{QString::fromStdString("Kit salvato in " + stick + "/kit.txt."), false}));
    EXPECT_EQ(RecoveryKit::savedNotice(home + "/kit.txt", "/media/nobody/disk", home), onThisMac);
    // The same call as before now gives the opposite answer: creating the folder is all that
    // changes, since a backup folder is compared only when it exists.
    std::filesystem::create_directory(stick + "/sub");
    EXPECT_EQ(RecoveryKit::savedNotice(stick + "/kit.txt", stick + "/sub", home), sameDisk);

    // Volumes that cannot be found out count as equal.
    const RecoveryKit::VolumeOf unknown = [](const std::string&) { return std::optional<Volume>(); };
    EXPECT_EQ(RecoveryKit::savedNotice("/x/kit.txt", "", "/home/u", unknown), onThisMac);
    // A path under the home folder on another volume shows "~".
    const RecoveryKit::VolumeOf split = [](const std::string& p) {
        // Device 2 for paths that begin with /home/u/stick and device 1 for the others. The kit
        // therefore lies below the home folder by name but on another volume, so it gets the plain
        // notice with a shortened path.
        return std::optional<Volume>(Volume{p.starts_with("/home/u/stick") ? dev_t(2) : dev_t(1), "/"});
    };
    EXPECT_EQ(RecoveryKit::savedNotice("/home/u/stick/kit.txt", "", "/home/u", split).text,
              "Kit salvato in ~/stick/kit.txt.");
    // The stick lies under /dev/shm, a memory file system that outlives the process, so it is
    // removed by hand.
    std::filesystem::remove_all(stick);
}

TEST(RecoveryKit, HomeIsShortenedOnlyAtAPathBoundary) {
    // /home/alberto begins with the same characters as /home/al but is a different folder, so a
    // bare prefix comparison would wrongly turn it into "~berto".
    const std::pair<const char*, const char*> cases[] = {
        {"/home/al/kit.txt", "~/kit.txt"},
        {"/home/alberto/kit.txt", "/home/alberto/kit.txt"},
        {"/home/al", "~"},
        {"/media/al/kit.txt", "/media/al/kit.txt"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(RecoveryKit::abbreviatingHome(path, "/home/al"), expected);
    // A trailing slash on the home folder makes no difference, and a home of "/" shortens nothing,
    // although each absolute path lies below it.
    EXPECT_EQ(RecoveryKit::abbreviatingHome("/home/al/kit.txt", "/home/al/"), "~/kit.txt");
    EXPECT_EQ(RecoveryKit::abbreviatingHome("/kit.txt", "/"), "/kit.txt");
}

TEST(RecoveryKit, PrintsToPdfInAFixedPitchFont) {
    Harness::ensureApplication();
    // Narrow and wide letters side by side, as a key holds them.
    const QString kit = RecoveryKit::text("studio", QDate(2026, 12, 18), "iIl1MWmw0k3yK3y", italian);
    QTextDocument document;
    RecoveryKit::fill(document, kit);
    // Laying the kit out must not change its text: no line may be lost, joined or added, or the
    // key could be copied wrongly from paper.
    EXPECT_EQ(document.toPlainText(), kit);
    EXPECT_EQ(document.defaultFont().pointSizeF(), 12);
    EXPECT_EQ(document.defaultFont().weight(), QFont::Normal);

    const std::string pdf = TestSupport::home() + "/kit.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    RecoveryKit::print(kit, printer);
    const auto text = TestSupport::sh("pdftotext -layout '" + pdf + "' -");
    ASSERT_EQ(text.status, 0) << text.errorOutput;
    EXPECT_NE(text.output.find("Quillmar - Kit di recupero"), std::string::npos) << text.output;
    // The key has to come out in one piece; broken across two lines it would not be found.
    EXPECT_NE(text.output.find("iIl1MWmw0k3yK3y"), std::string::npos);
    EXPECT_NE(text.output.find("Mac: studio"), std::string::npos);

    // On the page every character takes the same room, whatever the faces the machine has.
    const auto words = printedWords(pdf);
    // Guards the call to front() below, and makes sure that enough words were parsed for the
    // comparison to mean something.
    ASSERT_GT(words.size(), 40u);
    // Width per character of the first word, used as the measure for the others. In a fixed-pitch
    // face an 8-letter word is twice as wide as a 4-letter one; the one percent of slack absorbs
    // rounding in the reported positions.
    const double pitch = words.front().width / words.front().text.size();
    for (const auto& word : words)
        EXPECT_NEAR(word.width / word.text.size(), pitch, pitch * 0.01) << word.text.toStdString();
}

TEST(RecoveryKit, PrintsInTheFirstFaceThatFontconfigSaysIsFixedPitch) {
    using SystemFonts::Face;
    // Stands for a face whose spacing fontconfig does not state. Such a face is passed over even
    // when its name says "Mono".
    const int unsaid = -1;
    struct Case {
        std::vector<Face> faces;
        std::optional<QString> chosen;
    } cases[] = {
        // A monospace alias whose first face has glyphs of several widths.
        {{{"Noto Sans Mono", unsaid}, {"DejaVu Sans Mono", FC_MONO}, {"Noto Mono", FC_MONO}}, "DejaVu Sans Mono"},
        {{{"DejaVu Sans", FC_PROPORTIONAL}, {"Terminus", FC_CHARCELL}}, "Terminus"},
        // Two widths are not one, even if Latin letters share the narrow one.
        {{{"Noto Sans Mono CJK", FC_DUAL}}, std::nullopt},
        {{}, std::nullopt},
    };
    // The order of the list is the order of preference: the first face marked FC_MONO or
    // FC_CHARCELL is taken, and when none is, the result is empty rather than a guess.
    for (const auto& c : cases) EXPECT_EQ(SystemFonts::firstFixedPitch(c.faces), c.chosen);
}

TEST(RecoveryKit, AKitPrintedToAFileIsPrivate) {
    Harness::ensureApplication();
    // A new file would normally come out as 0644 under this umask, so 0600 has to be the work of
    // the printing code. The umask belongs to the whole process, so the earlier one is kept to be
    // put back at the end.
    const mode_t before = ::umask(022);
    const std::string fresh = TestSupport::home() + "/printed.pdf";
    const std::string existing = TestSupport::home() + "/old.pdf";
    TestSupport::writeFile(existing, "old");
    ::chmod(existing.c_str(), 0644);
    // Two ways to end up with a readable file: one newly created, and one that is already there
    // with mode 0644 and would keep it if simply written over.
    for (const std::string& pdf : {fresh, existing}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        RecoveryKit::print(RecoveryKit::text("studio", QDate(2026, 12, 18), "k3yK3yk3y", italian), printer);
        struct stat st {};
        ASSERT_EQ(::stat(pdf.c_str(), &st), 0) << pdf;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << pdf;
        // Shows that the kit really was printed into the file, since an empty private file would
        // pass the mode check as well.
        EXPECT_NE(TestSupport::sh("pdftotext '" + pdf + "' -").output.find("k3yK3yk3y"), std::string::npos);
    }
    ::umask(before);
}
