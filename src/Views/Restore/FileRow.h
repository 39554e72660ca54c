#pragma once
// What one row of the restore browser shows of its file or folder: the icon, the size and date
// columns, the holding folder under the name of a search result, and whether it can be previewed.
// Computed per row when the list asks for it, so a folder of 100,000 entries costs only what is
// on screen.
#include <QColor>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <string>

#include "Core/ResticBrowse.h"

namespace FileRow {

// The row's icon key: the MIME type of the item ("inode/directory", "inode/symlink", the type of
// the name's extension, or "application/octet-stream"; an executable without a known extension is
// "application/x-executable"). The image provider turns it into a picture.
QString iconKey(const Node& node);
// The icon theme's names for a key, most specific first (the type's own icon, then its generic one).
QStringList themeIconNames(const QString& key);
// The bundled symbol that stands in when the icon theme has none: "folder", "link", "photo", "film",
// "music.note", "doc.zipper", "doc.text" or "doc".
QString bundledSymbol(const QString& key);
// The colour of that symbol on the dark window: folders in the accent colour, the rest in a soft
// white that stays below the names.
QColor bundledTint(const QString& key);
// The icon theme's picture for the key at `size` pixels; a null image when the theme has none.
QImage themeIcon(const QString& key, int size);

// The size column: empty for a folder, else the byte count in file style.
QString sizeText(const Node& node, const QLocale& locale);
// The date column: empty without a modification date.
QString dateText(const Node& node, const QTimeZone& zone, const QLocale& locale);
// The second line of a search result: the folder that holds it, the home folder written "~";
// empty for the rows of a folder listing.
QString detail(const Node& node, bool searchResult, const std::string& home);
// A regular file (or one whose type restic did not say); folders, symlinks and special files
// cannot be extracted.
bool previewable(const Node& node);

}  // namespace FileRow
