#pragma once
// A blurred shadow of a rounded rectangle, capsule or circle, drawn through the scene graph so that
// it shows under every backend (the offscreen one included). The item reaches `extent` beyond the
// shape on every side: anchor it to the shape with margins of -extent.
//
// Only the corners and edges are blurred, on a copy of the shape cut down to them (NinePatch):
// what a shadow holds depends on its radius and blur, not on the size of what casts it, and copies
// alike are blurred once and shared.
#include <QColor>
#include <QImage>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "Views/Kit/NinePatch.h"

namespace Shadows {

struct Look {
    double radius = 0;
    double blur = 8;
    double offsetX = 0;
    double offsetY = 4;
    QColor color = QColor(0, 0, 0, 64);
    bool knockout = true;
};

// How far the picture reaches beyond the shape on each side.
double extent(const Look& look);
// The whole picture for an item of `size` (the shape plus the extent all round), `pixels` large.
QImage picture(const Look& look, QSizeF size, QSize pixels, double dpr);

// The cut-down copy for an item of `size` and where its pieces go; the copies are kept in a small
// cache shared by every shadow.
NinePatch::Drawing drawing(const Look& look, QSizeF size, double dpr);

}  // namespace Shadows

class SoftShadow : public NinePatchItem {
    Q_OBJECT
    QML_ELEMENT
    // Corner radius of the shape that casts the shadow (half its height or more: a capsule).
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    // How far the edge fades out, as a blur radius (the Gaussian's standard deviation is half of it).
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY extentChanged)
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY extentChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY extentChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // Leaves the shape's own area clear, so a translucent surface above is not darkened by its own
    // shadow. A glow under an opaque dot keeps it off.
    Q_PROPERTY(bool knockout READ knockout WRITE setKnockout NOTIFY changed)
    Q_PROPERTY(double extent READ extent NOTIFY extentChanged)

  public:
    explicit SoftShadow(QQuickItem* parent = nullptr);
    double extent() const { return Shadows::extent(look_); }

    double radius() const { return look_.radius; }
    double blur() const { return look_.blur; }
    double offsetX() const { return look_.offsetX; }
    double offsetY() const { return look_.offsetY; }
    QColor color() const { return look_.color; }
    bool knockout() const { return look_.knockout; }
    void setRadius(double v) { set(look_.radius, v, &SoftShadow::changed); }
    void setBlur(double v) { set(look_.blur, v, &SoftShadow::extentChanged); }
    void setOffsetX(double v) { set(look_.offsetX, v, &SoftShadow::extentChanged); }
    void setOffsetY(double v) { set(look_.offsetY, v, &SoftShadow::extentChanged); }
    void setColor(const QColor& v) { set(look_.color, v, &SoftShadow::changed); }
    void setKnockout(bool v) { set(look_.knockout, v, &SoftShadow::changed); }

  signals:
    void changed();
    void extentChanged();

  protected:
    NinePatch::Drawing drawing(QSizeF size, double dpr) const override;

  private:
    template <typename T>
    void set(T& member, const T& value, void (SoftShadow::*signal)()) {
        if (member == value) return;
        member = value;
        emit(this->*signal)();
        update();
    }
    Shadows::Look look_;
};

namespace SoftShadowBlur {
// Half the width of each of the three box passes that stand for a Gaussian of `sigma`; the blur
// reaches three times as far.
int boxRadius(double sigma);
// Blurs an 8-bit alpha image in place with three box passes each way, which approximate a Gaussian
// of standard deviation `sigma`.
void blurAlpha(QImage& alpha, double sigma);
}  // namespace SoftShadowBlur
