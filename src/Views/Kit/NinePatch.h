#pragma once
// A picture that changes only near its edges (a shadow, a rim), drawn at any size from a small
// copy: the rows and columns in between are alike (or, down the rows, change evenly), so the copy
// keeps the edges and two neighbouring middle rows and columns, and the scene graph stretches
// those over the rest. What a surface costs then depends on its corners and blur, not on its size.
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSGNode>
#include <QSGTexture>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace NinePatch {

// How one axis of a picture `full` device pixels long is cut: the first `keepStart` pixels and the
// last `keepEnd` are kept, the `removed` between them are left out. Pixels `keepStart - 1` and
// `keepStart` of the copy (the last kept before the cut and the first after it) must lie in the
// even middle; nothing is removed (`removed` 0) when the middle is too short to gain from it.
struct Axis {
    int full = 0;
    int keepStart = 0;
    int removed = 0;
    int keepEnd = 0;
    int compact() const { return full - removed; }
    bool operator==(const Axis&) const = default;
};
// `start` and `end`: how many pixels at each end differ from the middle.
Axis cut(int full, int start, int end);

// A part of the copy (`source`, in its pixels) and where it goes in the whole picture (`target`,
// in device pixels).
struct Piece {
    QRectF source;
    QRectF target;
    bool operator==(const Piece&) const = default;
};
// The copy's pieces in reading order: up to three along each axis, the middle one stretched so
// that the two kept middle pixels land on their places in the whole picture.
std::vector<Piece> pieces(const Axis& x, const Axis& y);

// A cut-down copy and where its pieces go in the whole picture.
struct Drawing {
    QImage copy;
    std::vector<Piece> pieces;
};

// The scene-graph nodes that draw `pieces` of `copy` (its device pixel ratio set), one texture
// for all of them; a piece of the copy that is wholly transparent is not drawn.
class Node : public QSGNode {
  public:
    Node() = default;
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Makes the texture again only when `copy` differs from the one it was made from.
    void update(QQuickWindow* window, const QImage& copy, const std::vector<Piece>& pieces, double dpr);

  private:
    std::unique_ptr<QSGTexture> texture_;
    qint64 imageKey_ = 0;
};

}  // namespace NinePatch

// An item drawn from the pieces of a copy, which a subclass makes for the item's size; it is drawn
// again when its size or its screen's pixel ratio changes, or when the subclass calls update().
class NinePatchItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS

  public:
    explicit NinePatchItem(QQuickItem* parent = nullptr);

  protected:
    // Nothing to draw: an empty copy.
    virtual NinePatch::Drawing drawing(QSizeF size, double dpr) const = 0;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
};
