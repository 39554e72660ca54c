/*
 * Draws a type key's picture, trying the icon theme first and then the bundled symbol, and reports
 * the actual size back to QML.
 */
#include "Views/Restore/FileIconProvider.h"

#include "Views/Kit/SymbolProvider.h"
#include "Views/Restore/FileRow.h"

namespace FileIcon {

QImage image(const QString& key, const QSize& size) {
    // A request of 0 by 16 becomes 22 by 22.
    const QSize side = size.isValid() && !size.isEmpty() ? size : QSize(22, 22);
    QImage themed = FileRow::themeIcon(key, std::max(side.width(), side.height()));
    if (!themed.isNull()) return themed;
    return Symbols::render(FileRow::bundledSymbol(key), side, FileRow::bundledTint(key));
}

}  // namespace FileIcon

QImage FileIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const QImage picture = FileIcon::image(id, requestedSize);
    if (size) *size = picture.size();
    return picture;
}
