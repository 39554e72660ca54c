#pragma once
// A blurred shadow of a rounded rectangle, capsule or circle, painted in software so that it shows
// under every scene graph backend (the offscreen one included). The item reaches `extent` beyond
// the shape on every side: anchor it to the shape with margins of -extent.
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Corner radius of the shape that casts the shadow (half its height or more: a capsule).
    Q_PROPERTY(double radius MEMBER radius_ WRITE setRadius NOTIFY changed)
    // How far the edge fades out, as a blur radius (the Gaussian's standard deviation is half of it).
    Q_PROPERTY(double blur MEMBER blur_ WRITE setBlur NOTIFY extentChanged)
    Q_PROPERTY(double offsetX MEMBER offsetX_ WRITE setOffsetX NOTIFY extentChanged)
    Q_PROPERTY(double offsetY MEMBER offsetY_ WRITE setOffsetY NOTIFY extentChanged)
    Q_PROPERTY(QColor color MEMBER color_ WRITE setColor NOTIFY changed)
    // Leaves the shape's own area clear, so a translucent surface above is not darkened by its own
    // shadow. A glow under an opaque dot keeps it off.
    Q_PROPERTY(bool knockout MEMBER knockout_ WRITE setKnockout NOTIFY changed)
    Q_PROPERTY(double extent READ extent NOTIFY extentChanged)

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    double extent() const;

    void setRadius(double v) { set(radius_, v); }
    void setBlur(double v) { setReach(blur_, v); }
    void setOffsetX(double v) { setReach(offsetX_, v); }
    void setOffsetY(double v) { setReach(offsetY_, v); }
    void setColor(const QColor& v) { set(color_, v); }
    void setKnockout(bool v) { set(knockout_, v); }

signals:
    void changed();
    void extentChanged();

private:
    // The settings that move the item's reach beyond the shape.
    void setReach(double& member, double value) {
        if (member == value) return;
        member = value;
        emit extentChanged();
        update();
    }
    template <typename T>
    void set(T& member, const T& value) {
        if (member == value) return;
        member = value;
        emit changed();
        update();
    }
    double radius_ = 0;
    double blur_ = 8;
    double offsetX_ = 0;
    double offsetY_ = 4;
    QColor color_ = QColor(0, 0, 0, 64);
    bool knockout_ = true;
    // The last picture, kept while size and settings stay the same.
    QImage cache_;
    QString cacheKey_;
};

namespace SoftShadowBlur {
// Blurs an 8-bit alpha image in place with three box passes each way, which approximate a Gaussian
// of standard deviation `sigma`.
void blurAlpha(QImage& alpha, double sigma);
}
