#pragma once
// The inside border of a rounded rectangle, capsule or circle, stroked with a top-to-bottom
// gradient. Qt Quick's own borders take one colour only.
//
// Drawn through the scene graph from a copy cut down to the corners and a sample of the sides
// (NinePatch): the straight runs in between are stretched, so what a rim holds depends on its
// corners, not on the size of what it borders.
#include <QColor>
#include <QImage>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "Views/Kit/NinePatch.h"

namespace Strokes {

struct Look {
    double radius = 0;
    QColor top = Qt::white;
    QColor bottom = Qt::white;
    double lineWidth = 1;
};

// The whole rim of an item of `size`, `pixels` large.
QImage picture(const Look& look, QSizeF size, QSize pixels, double dpr);

// The cut-down copy for an item of `size` and where its pieces go.
NinePatch::Drawing drawing(const Look& look, QSizeF size, double dpr);

}  // namespace Strokes

class GradientStroke : public NinePatchItem {
    Q_OBJECT
    QML_ELEMENT
    // Corner radius of the shape; half the height or more gives a capsule (a circle when square).
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor topColor READ topColor WRITE setTopColor NOTIFY changed)
    Q_PROPERTY(QColor bottomColor READ bottomColor WRITE setBottomColor NOTIFY changed)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)

  public:
    explicit GradientStroke(QQuickItem* parent = nullptr);

    double radius() const { return look_.radius; }
    QColor topColor() const { return look_.top; }
    QColor bottomColor() const { return look_.bottom; }
    double lineWidth() const { return look_.lineWidth; }
    void setRadius(double v) { set(look_.radius, v); }
    void setTopColor(const QColor& v) { set(look_.top, v); }
    void setBottomColor(const QColor& v) { set(look_.bottom, v); }
    void setLineWidth(double v) { set(look_.lineWidth, v); }

  signals:
    void changed();

  protected:
    NinePatch::Drawing drawing(QSizeF size, double dpr) const override { return Strokes::drawing(look_, size, dpr); }

  private:
    template <typename T>
    void set(T& member, const T& value) {
        if (member == value) return;
        member = value;
        emit changed();
        update();
    }
    Strokes::Look look_;
};
