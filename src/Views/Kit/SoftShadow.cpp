#include "Views/Kit/SoftShadow.h"

#include <QCache>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <mutex>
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

int boxRadius(double sigma) {
    if (sigma <= 0) return 0;
    // Box widths whose three passes match the Gaussian's variance.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    return std::max(1, int(std::lround((ideal - 1) / 2)));
}

void blurAlpha(QImage& alpha, double sigma) {
    if (sigma <= 0 || alpha.isNull()) return;
    const int r = boxRadius(sigma);
    std::vector<int> line;
    const int w = alpha.width(), h = alpha.height();
    const qsizetype bpl = alpha.bytesPerLine();
    uchar* data = alpha.bits();
    for (int pass = 0; pass < 3; ++pass) boxPass(data, w, h, 1, bpl, r, line);
    for (int pass = 0; pass < 3; ++pass) boxPass(data, h, w, bpl, 1, r, line);
}

}  // namespace SoftShadowBlur

namespace Shadows {

double extent(const Look& look) {
    return std::ceil(1.5 * std::max(look.blur, 0.0) + std::max(std::abs(look.offsetX), std::abs(look.offsetY)) + 1);
}

namespace {

double cornerRadius(const Look& look, QSizeF size) {
    const double e = extent(look);
    return std::clamp(look.radius, 0.0, std::max(0.0, std::min(size.width(), size.height()) / 2 - e));
}

}  // namespace

QImage picture(const Look& look, QSizeF size, QSize pixels, double dpr) {
    const double e = extent(look);
    const QRectF shape = QRectF(QPointF(0, 0), size).adjusted(e, e, -e, -e);
    const double radius = cornerRadius(look, size);
    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(shape.translated(look.offsetX, look.offsetY), radius, radius);
    }
    SoftShadowBlur::blurAlpha(alpha, look.blur / 2 * dpr);
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.fillRect(out.rect(), look.color);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, alpha);
        if (look.knockout) {
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(shape, radius, radius);
        }
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

namespace {

// The copies in use, shared by every shadow of the process (the render threads of several windows
// included). A few pages' worth: a shadow that has gone is blurred again when it comes back.
struct Copies {
    std::mutex lock;
    QCache<QString, QImage> images{8 * 1024};  // cost in KiB
};
Copies& copies() {
    static Copies* shared = new Copies;  // never destroyed: render threads may outlive statics
    return *shared;
}

}  // namespace

NinePatch::Drawing drawing(const Look& look, QSizeF size, double dpr) {
    const QSize full(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (full.isEmpty()) return {};
    // Beyond the shape's corner and the blur's reach around it, every row (column) of the picture
    // is the same: the edges are what differs.
    const double radius = cornerRadius(look, size), e = extent(look);
    const int reach = 3 * SoftShadowBlur::boxRadius(look.blur / 2 * dpr) + 2;
    const int alongX = int(std::ceil((e + std::abs(look.offsetX) + radius) * dpr)) + reach;
    const int alongY = int(std::ceil((e + std::abs(look.offsetY) + radius) * dpr)) + reach;
    const NinePatch::Axis x = NinePatch::cut(full.width(), alongX, alongX + 1);
    const NinePatch::Axis y = NinePatch::cut(full.height(), alongY, alongY + 1);
    // The same picture for a shape shorter by what is cut out, its corners as the whole one's.
    Look cutLook = look;
    cutLook.radius = radius;
    const QSizeF compact(size.width() - x.removed / dpr, size.height() - y.removed / dpr);
    const QSize pixels(x.compact(), y.compact());
    QString key;
    for (double v : {compact.width(), compact.height(), double(pixels.width()), double(pixels.height()), radius,
                     look.blur, look.offsetX, look.offsetY, double(look.color.rgba()), double(look.knockout), dpr})
        key += QString::number(v, 'g', 12) + QLatin1Char(' ');
    Copies& cache = copies();
    {
        std::lock_guard guard(cache.lock);
        if (const QImage* kept = cache.images.object(key)) return {*kept, NinePatch::pieces(x, y)};
    }
    QImage copy = picture(cutLook, compact, pixels, dpr);
    {
        std::lock_guard guard(cache.lock);
        cache.images.insert(key, new QImage(copy), std::max<qsizetype>(1, copy.sizeInBytes() / 1024));
    }
    return {copy, NinePatch::pieces(x, y)};
}

}  // namespace Shadows

SoftShadow::SoftShadow(QQuickItem* parent) : NinePatchItem(parent) {}

NinePatch::Drawing SoftShadow::drawing(QSizeF size, double dpr) const {
    if (look_.color.alpha() == 0) return {};
    return Shadows::drawing(look_, size, dpr);
}
