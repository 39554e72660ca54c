#pragma once
// Where an extracted file is shown: pictures and text in the application's own preview window;
// other types in the desktop's application for them, but never a program, a script or a desktop
// entry, which an opener might run.
#include <QMimeType>
#include <QString>

#include <cstdint>

namespace FilePreview {

enum class Route { image, text, opener, refused };

// `byName` is the type the file's name gives, `byContent` the type its bytes give, `mode` the
// item's mode in the version (its permission bits; 0 when unknown). A type that the name leaves
// open is taken from the content.
Route route(const QMimeType& byName, const QMimeType& byContent, uint32_t mode);
// The file at `path` (its name and its first bytes), with the item's mode in the version.
Route route(const QString& path, uint32_t mode);
// A program, a script or a desktop entry: a type an opener may run rather than show.
bool isProgram(const QMimeType& type);

// The start of a text file for the preview window: at most `limit` bytes, cut at a whole character,
// invalid bytes shown as U+FFFD.
struct Excerpt {
    QString text;
    bool truncated = false;
    bool readable = true;
};
inline constexpr qint64 textLimit = 256 * 1024;
Excerpt excerpt(const QString& path, qint64 limit = textLimit);

}  // namespace FilePreview
