#include "Views/Kit/GradientStroke.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

GradientStroke::GradientStroke(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void GradientStroke::paint(QPainter* painter) {
    const QRectF bounds = boundingRect();
    if (bounds.isEmpty() || lineWidth_ <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The stroke lies wholly inside the shape: its centre line is inset by half its width.
    const double inset = lineWidth_ / 2;
    const QRectF r = bounds.adjusted(inset, inset, -inset, -inset);
    const double radius = std::clamp(radius_ - inset, 0.0, std::min(r.width(), r.height()) / 2);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, top_);
    gradient.setColorAt(1, bottom_);
    painter->setPen(QPen(QBrush(gradient), lineWidth_));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(r, radius, radius);
}
