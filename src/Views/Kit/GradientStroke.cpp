#include "Views/Kit/GradientStroke.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Strokes {

namespace {

// Strokes the rim of a `size` item on `painter`, which is set up in the item's points.
void stroke(QPainter& painter, const Look& look, QSizeF size) {
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke lies wholly inside the shape: its centre line is inset by half its width.
    const double inset = look.lineWidth / 2;
    const QRectF r = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
    const double radius = std::clamp(look.radius - inset, 0.0, std::max(0.0, std::min(r.width(), r.height()) / 2));
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, size.height()));
    gradient.setColorAt(0, look.top);
    gradient.setColorAt(1, look.bottom);
    painter.setPen(QPen(QBrush(gradient), look.lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(r, radius, radius);
}

}  // namespace

QImage picture(const Look& look, QSizeF size, QSize pixels, double dpr) {
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (look.lineWidth > 0) {
        QPainter p(&out);
        p.scale(dpr, dpr);
        stroke(p, look, size);
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

NinePatch::Drawing drawing(const Look& look, QSizeF size, double dpr) {
    const QSize full(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (full.isEmpty() || look.lineWidth <= 0) return {};
    // Past the corners the top and bottom lines are the same in every column, and the sides
    // change evenly down the rows with the gradient.
    const int along = int(std::ceil((std::max(look.radius, 0.0) + look.lineWidth) * dpr)) + 2;
    const NinePatch::Axis x = NinePatch::cut(full.width(), along, along + 1);
    const NinePatch::Axis y = NinePatch::cut(full.height(), along, along + 1);
    // Narrower by what is cut out across (the gradient runs down only); down the rows, the kept
    // rows at the top and at the bottom of the whole rim, under its whole gradient.
    const QSizeF narrow(size.width() - x.removed / dpr, size.height());
    QImage copy(QSize(x.compact(), y.compact()), QImage::Format_ARGB32_Premultiplied);
    copy.fill(Qt::transparent);
    {
        QPainter p(&copy);
        p.scale(dpr, dpr);
        p.save();
        p.setClipRect(QRectF(0, 0, narrow.width(), y.keepStart / dpr));
        stroke(p, look, narrow);
        p.restore();
        if (y.removed > 0) {
            p.setClipRect(QRectF(0, y.keepStart / dpr, narrow.width(), y.keepEnd / dpr));
            p.translate(0, -y.removed / dpr);
            stroke(p, look, narrow);
        }
    }
    copy.setDevicePixelRatio(dpr);
    return {copy, NinePatch::pieces(x, y)};
}

}  // namespace Strokes

GradientStroke::GradientStroke(QQuickItem* parent) : NinePatchItem(parent) {}
