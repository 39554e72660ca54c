#include "Views/Kit/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace SoftShadowBlur {
namespace {

// One box pass of half-width `r` along rows (step 1) or columns (step = bytes per line).
void boxPass(uchar* data, int length, int lines, qsizetype along, qsizetype across, int r, std::vector<int>& line) {
    if (r <= 0) return;
    line.resize(size_t(length));
    const int window = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        uchar* p = data + l * across;
        for (int i = 0; i < length; ++i) line[size_t(i)] = p[i * along];
        int sum = 0;
        // Pixels beyond the edges count as transparent.
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < length) ? line[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            p[i * along] = uchar((sum + window / 2) / window);
            const int out = i - r, in = i + r + 1;
            if (out >= 0) sum -= line[size_t(out)];
            if (in < length) sum += line[size_t(in)];
        }
    }
}

}  // namespace

void blurAlpha(QImage& alpha, double sigma) {
    if (sigma <= 0 || alpha.isNull()) return;
    // Box widths whose three passes match the Gaussian's variance.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    const int r = std::max(1, int(std::lround((ideal - 1) / 2)));
    std::vector<int> line;
    const int w = alpha.width(), h = alpha.height();
    const qsizetype bpl = alpha.bytesPerLine();
    uchar* data = alpha.bits();
    for (int pass = 0; pass < 3; ++pass) boxPass(data, w, h, 1, bpl, r, line);
    for (int pass = 0; pass < 3; ++pass) boxPass(data, h, w, bpl, 1, r, line);
}

}  // namespace SoftShadowBlur

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

double SoftShadow::extent() const {
    return std::ceil(1.5 * std::max(blur_, 0.0) + std::max(std::abs(offsetX_), std::abs(offsetY_)) + 1);
}

void SoftShadow::paint(QPainter* painter) {
    const QRectF bounds = boundingRect();
    if (bounds.isEmpty() || color_.alpha() == 0) return;
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                            .arg(bounds.width()).arg(bounds.height()).arg(radius_).arg(blur_)
                            .arg(offsetX_).arg(offsetY_).arg(color_.rgba()).arg(knockout_).arg(dpr);
    if (key != cacheKey_) {
        const double e = extent();
        const QRectF shape = bounds.adjusted(e, e, -e, -e);
        const double radius = std::clamp(radius_, 0.0, std::min(shape.width(), shape.height()) / 2);
        const QSize pixels(int(std::ceil(bounds.width() * dpr)), int(std::ceil(bounds.height() * dpr)));
        QImage alpha(pixels, QImage::Format_Alpha8);
        alpha.fill(0);
        {
            QPainter p(&alpha);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(shape.translated(offsetX_, offsetY_), radius, radius);
        }
        SoftShadowBlur::blurAlpha(alpha, blur_ / 2 * dpr);
        QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.fillRect(picture.rect(), color_);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, alpha);
            if (knockout_) {
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(dpr, dpr);
                p.setCompositionMode(QPainter::CompositionMode_Clear);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.drawRoundedRect(shape, radius, radius);
            }
        }
        picture.setDevicePixelRatio(dpr);
        cache_ = picture;
        cacheKey_ = key;
    }
    painter->drawImage(bounds.topLeft(), cache_);
}
