/*
 * Builds the text of a recovery sheet, puts such a text on disk or on paper, and words the notice
 * that follows a save. `text` fills a fixed template, and its result suits both `write` and
 * `print`, which lays it out through `fill`. The functions share no state. `write` reports failure
 * as a value that `failedNotice` can word, while `savedNotice` compares disk volumes to decide
 * whether the user needs a warning.
 */
#include "App/RecoveryKit.h"

#include <QFile>
#include <QFont>
#include <QPrinter>
#include <QTextDocument>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "App/SystemFonts.h"
#include "Core/Text.h"

namespace RecoveryKit {

namespace {

// The placeholders are filled by position, so their order here must match the arguments in `text`:
// host, date, key.
constexpr const char* kitKey =
    "Quillmar - Kit di recupero\n"
    "\n"
    "Mac: %@\n"
    "Creato il: %@\n"
    "\n"
    "Chiave di cifratura:\n"
    "%@\n"
    "\n"
    "Come ripristinare su un altro Mac:\n"
    "1. Installa Quillmar.\n"
    "2. Apri Ripristina e scegli \"Da un altro Mac\".\n"
    "3. Indica dove si trova il backup e inserisci questa chiave.\n"
    "\n"
    "Conserva questo foglio lontano dal Mac. Chi lo possiede può leggere i tuoi backup.";

QString systemError(int error) {
    char buffer[256];
    // The GNU strerror_r gives a pointer that may or may not be `buffer`.
    const char* message = ::strerror_r(error, buffer, sizeof buffer);
    // The message may lie in `buffer`, so it is copied into the QString before the array goes out
    // of scope.
    return QString::fromLocal8Bit(message);
}

}  // namespace

QString text(const QString& host, const QDate& date, const QString& key, const QLocale& locale) {
    const QString day = locale.toString(date, QStringLiteral("d MMMM yyyy"));
    return QString::fromStdString(tr(kitKey, host.toStdString(), day.toStdString(), key.toStdString()));
}

std::optional<QString> write(const QString& path, const QString& text) {
    const std::string target = path.toStdString();
    const std::string folder = std::filesystem::path(target).parent_path().string();
    // A rename cannot cross file systems, hence a temporary file beside the target. A bare name
    // such as "kit.txt" has an empty parent path and gets "./.kit-XXXXXX".
    std::string temporary = (folder.empty() ? std::string(".") : folder) + "/.kit-XXXXXX";
    // mkostemp creates the file 0600 before a byte is in it.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return systemError(errno);
    // Narrows a umask-less creation further where modes exist; FAT and the like refuse, and the
    // kit still belongs on such a stick.
    (void)::fchmod(fd, 0600);
    const QByteArray bytes = text.toUtf8();
    int error = 0;
    // One write may take only part of the data. If 512 of 700 bytes are accepted, the next round
    // starts at offset 512 and asks for the remaining 188.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // Interrupted by a signal before anything was written: the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A result of zero sets no errno, so EIO stands in for it; carrying on instead could loop
        // for ever.
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    // The data is flushed before the rename, so the target's name does not point at content still
    // waiting to be stored. The close runs even after a failure, to release the descriptor, and
    // the first error is the one kept.
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        // The code was saved in `error` because the unlink may overwrite errno.
        return systemError(error);
    }
    return std::nullopt;
}

std::string abbreviatingHome(const std::string& path, const std::string& home) {
    if (home.empty() || home == "/") return path;
    // Trailing slashes go first, or the prefix test would look for a double slash. With home
    // "/home/al/" the base is "/home/al", and "/home/al/kit.txt" becomes "~/kit.txt".
    std::string base = home;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (path == base) return "~";
    if (path.starts_with(base + "/")) return "~" + path.substr(base.size());
    return path;
}

Notice savedNotice(const std::string& kitPath, const std::string& localFolder, const std::string& home,
                   const VolumeOf& volumeOf) {
    const auto kitVolume = volumeOf(kitPath);
    std::error_code ec;
    // This test comes before the one for the home volume, so when backups, kit and home share a
    // disk the warning about the backups wins. The `ec` overload makes a failed lookup count as
    // "does not exist" instead of throwing.
    if (!localFolder.empty() && std::filesystem::exists(localFolder, ec) && kitVolume == volumeOf(localFolder))
        return {QString::fromStdString(tr("Il kit è sullo stesso disco dei backup: chi trova il disco può "
                                          "leggerli. Spostalo altrove.")),
                true};
    if (kitVolume == volumeOf(home))
        return {QString::fromStdString(tr("Il kit è salvato su questo Mac: se il Mac si rompe o viene rubato "
                                          "va perso con lui. Copialo su una chiavetta o stampalo.")),
                true};
    return {QString::fromStdString(tr("Kit salvato in %@.", abbreviatingHome(kitPath, home))), false};
}

Notice failedNotice(const QString& description) {
    return {QString::fromStdString(tr("Kit non salvato: %@", description.toStdString())), true};
}

void fill(QTextDocument& document, const QString& text) {
    QFont font(SystemFonts::fixedPitchFamily());
    font.setFixedPitch(true);
    font.setPointSizeF(12);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::Monospace);
    document.setDefaultFont(font);
    document.setPlainText(text);
}

void print(const QString& text, QPrinter& printer) {
    // Printing to a file writes the key into it: the file is made private before Qt writes, which
    // keeps the mode of a file it opens and creates a new one readable by everyone.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        const QByteArray path = QFile::encodeName(printer.outputFileName());
        // There is no O_TRUNC, so an existing file keeps its content until Qt writes. The mode
        // given here applies only to a file being created; the fchmod covers one that was already
        // there.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)::fchmod(fd, 0600);
            ::close(fd);
        }
    }
    QTextDocument document;
    fill(document, text);
    document.print(&printer);
}

}  // namespace RecoveryKit
