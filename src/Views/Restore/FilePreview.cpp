#include "Views/Restore/FilePreview.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>

#include <algorithm>
#include <string>

#include "Core/Text.h"

namespace FilePreview {
namespace {

bool isPicture(const QMimeType& type) {
    static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    if (readable.contains(type.name().toLatin1())) return true;
    const QStringList aliases = type.aliases();
    return std::any_of(aliases.begin(), aliases.end(),
                       [](const QString& a) { return readable.contains(a.toLatin1()); });
}

}  // namespace

bool isProgram(const QMimeType& type) {
    if (!type.isValid()) return false;
    // The types under application/x-executable cover ELF programs, scripts and AppImages; the rest
    // are run by an interpreter or a loader that an opener would start.
    for (const char* name :
         {"application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
          "application/x-shellscript", "application/x-desktop", "application/x-ms-dos-executable",
          "application/x-msdownload", "application/vnd.microsoft.portable-executable", "application/x-msi",
          "application/x-ms-shortcut", "application/x-java-archive", "application/x-java-jnlp-file",
          "application/vnd.appimage", "application/x-iso9660-appimage"})
        if (type.inherits(QString::fromLatin1(name))) return true;
    return false;
}

Route route(const QMimeType& byName, const QMimeType& byContent, uint32_t mode) {
    const QMimeType& shown = byName.isValid() && !byName.isDefault() ? byName : byContent;
    // Shown by this program itself, a picture or a text (a script too) is never run.
    if (shown.isValid() && isPicture(shown)) return Route::image;
    if (shown.isValid() && shown.inherits(QStringLiteral("text/plain"))) return Route::text;
    if (isProgram(byName) || isProgram(byContent) || (mode & 0111)) return Route::refused;
    return Route::opener;
}

Route route(const QString& path, uint32_t mode) {
    static const QMimeDatabase db;
    return route(db.mimeTypeForFile(path, QMimeDatabase::MatchExtension),
                 db.mimeTypeForFile(path, QMimeDatabase::MatchContent), mode);
}

Excerpt excerpt(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {{}, false, false};
    QByteArray bytes = file.read(limit + 1);
    Excerpt out;
    if (bytes.size() > limit) {
        out.truncated = true;
        bytes.truncate(limit);
        // Drop a character cut in two at the end: up to three continuation bytes and their lead.
        qsizetype end = bytes.size(), back = 0;
        while (back < 3 && end - back > 0 && (static_cast<unsigned char>(bytes[end - back - 1]) & 0xC0) == 0x80) ++back;
        if (end - back > 0) {
            const auto lead = static_cast<unsigned char>(bytes[end - back - 1]);
            const qsizetype needs = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
            if (lead >= 0xC0 && needs > back) bytes.truncate(end - back - 1);
        }
    }
    out.text = QString::fromStdString(Text::decodeUtf8Lossy(std::string_view(bytes.constData(), bytes.size())));
    return out;
}

}  // namespace FilePreview
