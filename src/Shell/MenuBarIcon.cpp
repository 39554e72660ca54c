#include "Shell/MenuBarIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

#include "App/Theme.h"

namespace MenuBarIcon {
namespace {

constexpr double units = 18.0;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A point at `distance` from `c` along `degrees`, counted anticlockwise from three o'clock with the
// y axis pointing down as it does on screen.
QPointF along(QPointF c, double degrees, double distance) {
    return c + QPointF(std::cos(radians(degrees)) * distance, -std::sin(radians(degrees)) * distance);
}

// `wider` widens every stroke: the halo drawn under the icon is the same drawing, wider.
void paintClock(QPainter& p, QPointF c, const QColor& color, double wider) {
    for (int i = 0; i < 12; ++i) {
        QColor tick = color;
        // The last quarter of the dial is dimmed.
        tick.setAlphaF(color.alphaF() * (i < 9 ? 1.0 : 0.4));
        p.setPen(QPen(tick, 1.5 + wider, Qt::SolidLine, Qt::RoundCap));
        const double angle = 90.0 - 30.0 * i;
        p.drawLine(along(c, angle, 6.4), along(c, angle, 8.3));
    }
    QPainterPath hands;
    hands.moveTo(c + QPointF(0, -4.2));
    hands.lineTo(c);
    hands.lineTo(along(c, -28.0, 3.0));
    p.setPen(QPen(color, 1.7 + wider, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hands);
}

// Two arcs chasing each other round the centre, each ending in a filled arrowhead.
void paintBusy(QPainter& p, QPointF c, const QColor& color, double wider) {
    constexpr double radius = 6.2, sweep = -130.0, head = 2.3;
    const QRectF circle(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    for (double start : {165.0, -15.0}) {
        QPainterPath arc;
        arc.arcMoveTo(circle, start);
        arc.arcTo(circle, start, sweep);
        p.setPen(QPen(color, 1.6 + wider, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);

        const double end = start + sweep;
        const QPointF tip = along(c, end, radius);
        // Clockwise travel: the tangent at the end, and the radial direction across it.
        const QPointF forward(std::sin(radians(end)), std::cos(radians(end)));
        const QPointF outward(std::cos(radians(end)), -std::sin(radians(end)));
        QPainterPath arrow;
        arrow.moveTo(tip + forward * head);
        arrow.lineTo(tip + outward * head);
        arrow.lineTo(tip - outward * head);
        arrow.closeSubpath();
        p.setPen(wider > 0 ? QPen(color, wider, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
        p.setBrush(color);
        p.drawPath(arrow);
    }
}

}  // namespace

QColor defaultColor() { return Theme::amber.color(); }

void paint(QPainter& painter, const QRectF& box, const QColor& color, bool busy, const std::optional<QColor>& halo) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / units, box.height() / units);
    const QPointF c(units / 2, units / 2);
    for (const auto& [pen, wider] : {std::pair{halo, 1.4}, std::pair{std::optional<QColor>(color), 0.0}}) {
        if (!pen) continue;
        if (busy)
            paintBusy(painter, c, *pen, wider);
        else
            paintClock(painter, c, *pen, wider);
    }
    painter.restore();
}

QImage image(int pixels, const QColor& color, bool busy, const std::optional<QColor>& halo) {
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    paint(painter, QRectF(0, 0, pixels, pixels), color, busy, halo);
    return out;
}

QColor haloColor() {
    QColor ink = Theme::ink.color();
    ink.setAlphaF(0.55);
    return ink;
}

const QIcon& icon(bool busy) {
    static const auto build = [](bool state) {
        QIcon icon;
        for (int size : {16, 22, 24, 32, 48, 64})
            icon.addPixmap(QPixmap::fromImage(image(size, defaultColor(), state, haloColor())));
        return icon;
    };
    static const QIcon idle = build(false);
    static const QIcon running = build(true);
    return busy ? running : idle;
}

}  // namespace MenuBarIcon
