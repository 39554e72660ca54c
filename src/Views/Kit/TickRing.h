#pragma once
// A ring of short radial ticks, some lit in amber, drawn as strokes on one canvas.
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

class TickRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count MEMBER count_ WRITE setCount NOTIFY changed)
    // A tick's length and line width as fractions of the ring's radius.
    Q_PROPERTY(double length MEMBER length_ WRITE setLength NOTIFY changed)
    Q_PROPERTY(double thickness MEMBER thickness_ WRITE setThickness NOTIFY changed)
    // Every how many ticks a longer, brighter major tick falls; 0 or less for none.
    Q_PROPERTY(int majorEvery MEMBER majorEvery_ WRITE setMajorEvery NOTIFY changed)
    // The lit ticks by index, used while `fillFraction` is negative.
    Q_PROPERTY(QList<int> lit MEMBER lit_ WRITE setLit NOTIFY changed)
    // 0 or more: the ring fills clockwise from the top, lighting the ticks below this fraction.
    Q_PROPERTY(double fillFraction MEMBER fillFraction_ WRITE setFillFraction NOTIFY changed)

  public:
    explicit TickRing(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    void setCount(int v) { set(count_, v); }
    void setLength(double v) { set(length_, v); }
    void setThickness(double v) { set(thickness_, v); }
    void setMajorEvery(int v) { set(majorEvery_, v); }
    void setLit(const QList<int>& v) { set(lit_, v); }
    void setFillFraction(double v);

    struct Style {
        int count = 0;
        double length = 0;
        double thickness = 0;
        int majorEvery = 0;
    };
    // Draws a ring centred in a w x h frame, the lit ticks' glow included; `lit` answers for each
    // tick. Returns the radius of the ring drawn.
    static double draw(QPainter& painter, double w, double h, const Style& style, const std::function<bool(int)>& lit);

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
    // How many ticks a fill fraction lights; -1 for none given.
    int filled(double fraction) const;

    int count_ = 0;
    double length_ = 0.17;
    double thickness_ = 0.028;
    int majorEvery_ = 0;
    QList<int> lit_;
    double fillFraction_ = -1;
};

// The product's mark: a twelve-tick ring, nine of them lit, with two clock hands.
class BrandMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
  public:
    explicit BrandMark(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};
