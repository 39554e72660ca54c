#pragma once
// The pictures of the restore browser's rows, by the type key of each row:
// `image://fileicon/<MIME type>` ("image://fileicon/text/plain"). The icon theme's icon for the type
// when the desktop has one, else the bundled symbol that stands for the kind of item, tinted for
// the dark window. Every row of a type shares one picture: QML caches it by its address.
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

namespace FileIcon {
inline constexpr const char* providerName = "fileicon";
// The picture for `key` at `size` pixels (a side of 22 when no size is asked for).
QImage image(const QString& key, const QSize& size);
}  // namespace FileIcon

class FileIconProvider : public QQuickImageProvider {
  public:
    FileIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
