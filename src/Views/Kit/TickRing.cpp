#include "Views/Kit/TickRing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <set>

#include "App/Theme.h"
#include "Views/Kit/KitRules.h"

TickRing::TickRing(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

double TickRing::draw(QPainter& painter, double w, double h, const Style& style, const std::function<bool(int)>& lit) {
    // Room is kept for the glow whether or not a tick is lit, so a ring does not change size as it fills.
    const double r = KitRules::tickRingRadius(std::min(w, h) / 2, style.thickness);
    if (r <= 0) return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = r * style.thickness;
    QColor glow = Theme::amber.color();
    glow.setAlphaF(0.22f);
    const QColor amber = Theme::amber.color();
    const QColor major(255, 255, 255, int(std::lround(0.34 * 255)));
    const QColor minor(255, 255, 255, int(std::lround(0.17 * 255)));
    const QPointF corner(w / 2 - r, h / 2 - r);
    const auto ticks = KitRules::tickSegments(style.count, style.length, style.majorEvery, 2 * r, 2 * r);
    // In index order, so a later tick's glow covers an earlier tick where they overlap.
    for (size_t i = 0; i < ticks.size(); ++i) {
        const QLineF line = ticks[i].line.translated(corner);
        if (lit(int(i))) {
            painter.setPen(QPen(glow, width * KitRules::tickGlowWidths, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(line);
            painter.setPen(QPen(amber, width, Qt::SolidLine, Qt::RoundCap));
        } else {
            painter.setPen(QPen(ticks[i].major ? major : minor, width, Qt::SolidLine, Qt::RoundCap));
        }
        painter.drawLine(line);
    }
    return r;
}

void TickRing::setFillFraction(double v) {
    if (fillFraction_ == v) return;
    // The dial eases its fraction frame by frame; most frames light the same ticks as the one before.
    const bool looksTheSame = filled(fillFraction_) == filled(v);
    fillFraction_ = v;
    emit changed();
    if (!looksTheSame) update();
}

int TickRing::filled(double fraction) const {
    if (fraction < 0) return -1;
    int n = 0;
    while (n < count_ && KitRules::tickLit(n, count_, fraction, {})) ++n;
    return n;
}

void TickRing::paint(QPainter* painter) {
    const std::set<int> lit(lit_.begin(), lit_.end());
    draw(*painter, width(), height(), {count_, length_, thickness_, majorEvery_},
         [&](int i) { return KitRules::tickLit(i, count_, fillFraction_, lit); });
}

BrandMark::BrandMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void BrandMark::paint(QPainter* painter) {
    const double w = width(), h = height();
    // The hands are sized to the ring as drawn, which leaves room for its glow.
    const double r = TickRing::draw(*painter, w, h, {12, 0.24, 0.13, 0}, [](int i) { return i <= 8; });
    if (r <= 0) return;
    const double cx = w / 2, cy = h / 2;
    QPainterPath hands;
    hands.moveTo(cx, cy - 0.46 * r);
    hands.lineTo(cx, cy);
    hands.lineTo(cx + 0.3 * r, cy + 0.16 * r);
    painter->setPen(QPen(Qt::white, 0.14 * r, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(hands);
}
