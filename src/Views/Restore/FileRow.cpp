/*
 * Turns a Node into what its row displays, and a type key into a picture. iconKey picks the key,
 * themeIcon tries the theme names that themeIconNames derives from it, and bundledSymbol with
 * bundledTint describe the substitute. The functions keep no state besides their MIME databases.
 */
#include "Views/Restore/FileRow.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QMimeType>

#include <sys/stat.h>

#include "App/RecoveryKit.h"
#include "App/Theme.h"
#include "App/ToQString.h"

namespace FileRow {

// Works from the name and mode alone, without opening a file. The execute bits count only when the
// extension says nothing: "run" with mode 0755 becomes an executable, while "run.txt" with the
// same mode stays text/plain.
QString iconKey(const Node& node) {
    if (node.isDir || S_ISDIR(node.mode)) return QStringLiteral("inode/directory");
    if (S_ISLNK(node.mode)) return QStringLiteral("inode/symlink");
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QString::fromStdString(node.name), QMimeDatabase::MatchExtension);
    if (type.isDefault() && S_ISREG(node.mode) && (node.mode & 0111)) return QStringLiteral("application/x-executable");
    return type.name();
}

QStringList themeIconNames(const QString& key) {
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(key);
    if (!type.isValid()) return {QStringLiteral("application-octet-stream")};
    QStringList names{type.iconName()};
    // The generic name is left out when it equals the first, so themeIcon does not try one name
    // twice.
    if (type.genericIconName() != type.iconName()) names << type.genericIconName();
    return names;
}

QString bundledSymbol(const QString& key) {
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(key);
    auto is = [&](const char* name) { return type.isValid() && type.inherits(QString::fromLatin1(name)); };
    // The order decides: image/svg+xml descends from text/plain through XML, yet gets "photo"
    // because the image test comes first. Inheritance also gives types outside text/, such as
    // shell scripts, "doc.text".
    if (key == u"inode/directory") return QStringLiteral("folder");
    if (key == u"inode/symlink") return QStringLiteral("link");
    if (key.startsWith(u"image/")) return QStringLiteral("photo");
    if (key.startsWith(u"video/")) return QStringLiteral("film");
    if (key.startsWith(u"audio/")) return QStringLiteral("music.note");
    for (const char* archive : {"application/zip", "application/x-tar", "application/gzip",
                                "application/x-7z-compressed", "application/x-compressed-tar", "application/x-xz",
                                "application/x-bzip2", "application/vnd.rar", "application/x-rar", "application/zstd"})
        if (is(archive)) return QStringLiteral("doc.zipper");
    if (key.startsWith(u"text/") || is("text/plain")) return QStringLiteral("doc.text");
    return QStringLiteral("doc");
}

QColor bundledTint(const QString& key) {
    if (key == u"inode/directory") return Theme::amber.color();
    return QColor::fromRgbF(1, 1, 1, 0.72f);
}

QImage themeIcon(const QString& key, int size) {
    for (const QString& name : themeIconNames(key)) {
        if (!QIcon::hasThemeIcon(name)) continue;
        const QImage image = QIcon::fromTheme(name).pixmap(size, size).toImage();
        // A theme can know the name and still yield no pixels; the loop then goes on to the
        // generic name.
        if (!image.isNull()) return image;
    }
    return {};
}

QString sizeText(const Node& node, const QLocale& locale) {
    if (node.isDir) return {};
    return Fmt::bytes(node.size, locale);
}

QString dateText(const Node& node, const QTimeZone& zone, const QLocale& locale) {
    if (!node.modified) return {};
    return Fmt::dateTime(Fmt::qDate(*node.modified), zone, locale);
}

QString detail(const Node& node, bool searchResult, const std::string& home) {
    if (!searchResult) return {};
    return shownQString(RecoveryKit::abbreviatingHome(ResticBrowse::parentFolder(node.path), home));
}

bool previewable(const Node& node) {
    if (node.isDir) return false;
    // Mode 0 has no file type bits, so S_ISREG alone would turn away an item of unknown type.
    return node.mode == 0 || S_ISREG(node.mode);
}

}  // namespace FileRow
