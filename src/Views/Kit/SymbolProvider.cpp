/*
 * Draws bundled SVG symbols as single-colour images for QML. source() packs a name and a tint into
 * an image URL, and requestImage() unpacks the same form and hands it to render(). Unknown names
 * are replaced inside render(), so callers need no check of their own.
 */
#include "Views/Kit/SymbolProvider.h"

#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QUrlQuery>

namespace Symbols {
namespace {
QString pathOf(const QString& name) { return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg"); }
}  // namespace

bool known(const QString& name) {
    // A slash is refused so that a name stays a plain file name directly under the symbols prefix.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(pathOf(name));
}

// Only the first tab-separated column of each row counts; blank rows and rows starting with '#'
// are skipped. A table that cannot be opened gives an empty list.
QStringList names() {
    QStringList out;
    QFile table(QStringLiteral(":/symbols/symbols.tsv"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        out.push_back(line.section(QLatin1Char('\t'), 0, 0));
    }
    return out;
}

QImage render(const QString& name, const QSize& size, const QColor& color) {
    QString shown = name;
    if (!known(name)) {
        // Qt may ask an image provider for pictures from several threads, so the set of names
        // already logged is shared under a lock. The lock ends with this block and is not held
        // while drawing.
        static QMutex mutex;
        static QSet<QString> reported;
        QMutexLocker lock(&mutex);
        if (!reported.contains(name)) {
            reported.insert(name);
            qWarning("No bundled symbol named \"%s\"; showing a placeholder", qPrintable(name));
        }
        shown = QString::fromLatin1(placeholder);
    }
    QSvgRenderer svg(pathOf(shown));
    // An invalid size, or one with a zero side, falls back to the SVG's own size.
    const QSize pixels = size.isValid() && !size.isEmpty() ? size : svg.defaultSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would otherwise show around the symbol.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Fitted whole and centred: a 20x10 symbol in 40x40 pixels becomes 40x20, drawn at (0, 10).
    QSizeF fitted = QSizeF(svg.defaultSize()).scaled(QSizeF(pixels), Qt::KeepAspectRatio);
    svg.render(&painter,
               QRectF(QPointF((pixels.width() - fitted.width()) / 2, (pixels.height() - fitted.height()) / 2), fitted));
    // SourceIn keeps the alpha already drawn and replaces the colour, so the SVG's own colours do
    // not matter, only its coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QUrl source(const QString& name, const QColor& color) {
    QUrl url;
    url.setScheme(QStringLiteral("image"));
    url.setHost(QString::fromLatin1(providerName));
    url.setPath(QLatin1Char('/') + name);
    // The leading '#' is cut because it would begin a fragment in a URL; requestImage() puts it
    // back. Opaque red gives "tint=ffff0000".
    url.setQuery(QStringLiteral("tint=") + color.name(QColor::HexArgb).mid(1));
    return url;
}

}  // namespace Symbols

QImage SymbolProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const QString name = id.section(QLatin1Char('?'), 0, 0);
    const QUrlQuery query(id.section(QLatin1Char('?'), 1));
    QColor color(QLatin1Char('#') + query.queryItemValue(QStringLiteral("tint")));
    // A missing or malformed tint ends up here, as a bare "#" is no valid colour.
    if (!color.isValid()) color = Qt::white;
    const QImage image = Symbols::render(name, requestedSize.isValid() ? requestedSize : QSize(16, 16), color);
    // Reports the size really drawn, which can differ from the requested one when render() falls
    // back.
    if (size) *size = image.size();
    return image;
}
