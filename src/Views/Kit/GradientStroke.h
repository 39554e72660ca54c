#pragma once
// The inside border of a rounded rectangle, capsule or circle, stroked with a top-to-bottom
// gradient. Qt Quick's own borders take one colour only.
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class GradientStroke : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Corner radius of the shape; half the height or more gives a capsule (a circle when square).
    Q_PROPERTY(double radius MEMBER radius_ WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor topColor MEMBER top_ WRITE setTopColor NOTIFY changed)
    Q_PROPERTY(QColor bottomColor MEMBER bottom_ WRITE setBottomColor NOTIFY changed)
    Q_PROPERTY(double lineWidth MEMBER lineWidth_ WRITE setLineWidth NOTIFY changed)

public:
    explicit GradientStroke(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    void setRadius(double v) { set(radius_, v); }
    void setTopColor(const QColor& v) { set(top_, v); }
    void setBottomColor(const QColor& v) { set(bottom_, v); }
    void setLineWidth(double v) { set(lineWidth_, v); }

signals:
    void changed();

private:
    template <typename T>
    void set(T& member, const T& value) {
        if (member == value) return;
        member = value;
        emit changed();
        update();
    }
    double radius_ = 0;
    QColor top_ = Qt::white;
    QColor bottom_ = Qt::white;
    double lineWidth_ = 1;
};
