#include "Views/Kit/NinePatch.h"

#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>

namespace NinePatch {

Axis cut(int full, int start, int end) {
    full = std::max(full, 0);
    // Two middle pixels on each side of the cut: the stretched piece reads the two it spans and,
    // through the scene graph's filtering, a little of their neighbours.
    const int keepStart = std::max(start, 0) + 2, keepEnd = std::max(end, 0) + 2;
    const int removed = full - keepStart - keepEnd;
    if (removed < 1) return Axis{full, full, 0, 0};
    return Axis{full, keepStart, removed, keepEnd};
}

namespace {

struct Span {
    double sourceFrom, sourceTo, targetFrom, targetTo;
};

std::vector<Span> spans(const Axis& axis) {
    if (axis.removed == 0) return {{0, double(axis.full), 0, double(axis.full)}};
    // The last kept middle pixel `a` stays where it is and the first one after the cut lands on
    // the pixel `b` of the whole; between the two the copy's two texels are interpolated, their
    // centres on the centres of `a` and `b`.
    const double a = axis.keepStart - 1, b = axis.full - axis.keepEnd;
    const double s = b - a;
    return {{0, a, 0, a},
            {a + 0.5 - 0.5 / s, a + 1.5 + 0.5 / s, a, b + 1},
            {a + 2, double(axis.compact()), b + 1, double(axis.full)}};
}

}  // namespace

std::vector<Piece> pieces(const Axis& x, const Axis& y) {
    std::vector<Piece> out;
    for (const Span& row : spans(y)) {
        for (const Span& column : spans(x)) {
            if (row.targetTo <= row.targetFrom || column.targetTo <= column.targetFrom) continue;
            out.push_back({QRectF(QPointF(column.sourceFrom, row.sourceFrom), QPointF(column.sourceTo, row.sourceTo)),
                           QRectF(QPointF(column.targetFrom, row.targetFrom), QPointF(column.targetTo, row.targetTo))});
        }
    }
    return out;
}

namespace {

// Whether every pixel that `source` touches is wholly transparent.
bool transparent(const QImage& image, const QRectF& source) {
    const QRect area = source.toAlignedRect().adjusted(-1, -1, 1, 1) & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(line[x]) != 0) return false;
    }
    return true;
}

}  // namespace

Node::~Node() {
    // The pieces refer to the texture: they go first.
    while (QSGNode* child = firstChild()) {
        removeChildNode(child);
        delete child;
    }
}

void Node::update(QQuickWindow* window, const QImage& copy, const std::vector<Piece>& pieces, double dpr) {
    if (!window) return;
    // Nine pieces made with the node and kept: a piece added later to a node already drawn may be
    // placed without its item's transform by the software renderer.
    if (!firstChild()) {
        for (int i = 0; i < 9; ++i) {
            QSGImageNode* piece = window->createImageNode();
            piece->setOwnsTexture(false);
            piece->setFiltering(QSGTexture::Linear);
            appendChildNode(piece);
        }
    }
    if (!copy.isNull() && (!texture_ || imageKey_ != copy.cacheKey())) {
        std::unique_ptr<QSGTexture> texture(window->createTextureFromImage(copy));
        for (QSGNode* child = firstChild(); child; child = child->nextSibling())
            static_cast<QSGImageNode*>(child)->setTexture(texture.get());
        texture_ = std::move(texture);
        imageKey_ = copy.cacheKey();
    }
    const QImage image = copy.isNull() || copy.format() == QImage::Format_ARGB32_Premultiplied
                             ? copy
                             : copy.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    size_t next = 0;
    for (QSGNode* child = firstChild(); child; child = child->nextSibling()) {
        auto* node = static_cast<QSGImageNode*>(child);
        while (next < pieces.size() && transparent(image, pieces[next].source)) ++next;
        if (!texture_ || copy.isNull() || next >= pieces.size()) {
            node->setRect(QRectF());
            continue;
        }
        const Piece& piece = pieces[next++];
        node->setSourceRect(piece.source);
        node->setRect(QRectF(piece.target.topLeft() / dpr, piece.target.bottomRight() / dpr));
    }
}

}  // namespace NinePatch

NinePatchItem::NinePatchItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void NinePatchItem::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) update();
}

void NinePatchItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged) update();
}

QSGNode* NinePatchItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<NinePatch::Node*>(old);
    const QRectF bounds = boundingRect();
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const NinePatch::Drawing made = bounds.isEmpty() || !window() ? NinePatch::Drawing{} : drawing(bounds.size(), dpr);
    if (made.copy.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) node = new NinePatch::Node;
    node->update(window(), made.copy, made.pieces, dpr);
    return node;
}
