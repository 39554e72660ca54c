#pragma once
// Symbol images by their system symbol names ("checkmark", "server.rack"), drawn from the bundled
// SVGs (resources/icons, listed in symbols.tsv) in one colour. QML asks for
// `Symbols.source(name, color)`; an unknown name shows a visible placeholder and is logged once.
#include <QColor>
#include <QObject>
#include <QQuickImageProvider>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Symbols {
inline constexpr const char* providerName = "symbol";
inline constexpr const char* placeholder = "questionmark.square.dashed";
// Whether a picture is bundled for `name`.
bool known(const QString& name);
// The names listed in the bundled table, in its order.
QStringList names();
// The image of `name` (the placeholder for an unknown name) at `size` pixels, in `color`.
QImage render(const QString& name, const QSize& size, const QColor& color);
QUrl source(const QString& name, const QColor& color);
}  // namespace Symbols

class SymbolProvider : public QQuickImageProvider {
  public:
    SymbolProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    // `id` is "<name>?tint=<aarrggbb>".
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

class SymbolsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Symbols)
    QML_SINGLETON
  public:
    using QObject::QObject;
    Q_INVOKABLE QUrl source(const QString& name, const QColor& color) const { return Symbols::source(name, color); }
};
