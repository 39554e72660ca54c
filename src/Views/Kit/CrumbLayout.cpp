/*
 * Places path parts on one row in a single deferred pass. Setters, child changes, implicit size
 * changes and resizes only ask for a polish, so several changes before the next frame cost one
 * layout. The pass measures the parts, publishes the implicit size, lets KitRules::crumbRow choose
 * the widths, then positions, sizes and shows or hides each part and the marker.
 */
#include "Views/Kit/CrumbLayout.h"

#include "Views/Kit/KitRules.h"

CrumbLayout::CrumbLayout(QQuickItem* parent) : QQuickItem(parent) {}

void CrumbLayout::setSpacing(double value) {
    if (spacing_ == value) return;
    spacing_ = value;
    emit spacingChanged();
    polish();
}

void CrumbLayout::setMarker(QQuickItem* item) {
    if (marker_ == item) return;
    if (marker_) disconnect(marker_, nullptr, this, nullptr);
    marker_ = item;
    if (marker_) watch(marker_);
    emit markerChanged();
    polish();
}

// A repeater that makes the parts sits among them, drawing nothing.
bool CrumbLayout::isPart(const QQuickItem* child) const {
    return child != marker_ && !child->inherits("QQuickRepeater");
}

// Visibility is not watched: updatePolish sets it itself and counts hidden parts too. The
// connections are unique because a marker that is also a child comes through here twice.
void CrumbLayout::watch(QQuickItem* child) {
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void CrumbLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // The marker stays watched after leaving the children, since setMarker owns its
        // connections and drops them when the marker is replaced.
        if (data.item != marker_) disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void CrumbLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height counts as well as width, because the items are centred vertically.
    if (newGeometry.size() != oldGeometry.size()) polish();
}

void CrumbLayout::updatePolish() {
    QList<QQuickItem*> parts = childItems();
    parts.removeIf([this](const QQuickItem* child) { return !isPart(child); });
    std::vector<double> natural, minimum;
    double unbroken = 0, tallest = 0;
    for (QQuickItem* part : parts) {
        natural.push_back(part->implicitWidth());
        const QVariant least = part->property("minimumWidth");
        // A part without a `minimumWidth` property never narrows; it can only leave the row.
        minimum.push_back(least.isValid() ? least.toDouble() : part->implicitWidth());
        unbroken += part->implicitWidth();
        tallest = std::max(tallest, part->implicitHeight());
    }
    if (!parts.isEmpty()) unbroken += spacing_ * double(parts.size() - 1);
    setImplicitWidth(unbroken);
    setImplicitHeight(tallest);

    const double markerWidth = marker_ ? marker_->implicitWidth() : 0;
    // With no width set from outside, the row gets exactly its unbroken width, so nothing narrows.
    const auto row = KitRules::crumbRow(natural, minimum, spacing_, widthValid() ? width() : unbroken, markerWidth);
    double x = 0;
    if (marker_) {
        marker_->setVisible(row.marker);
        if (row.marker) {
            marker_->setPosition({0, (height() - marker_->implicitHeight()) / 2});
            marker_->setSize({markerWidth, marker_->implicitHeight()});
            x = markerWidth + spacing_;
        }
    }
    int hidden = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QQuickItem* part = parts[i];
        const double width = row.widths[size_t(i)];
        part->setVisible(width > 0);
        if (width <= 0) {
            // Counts only the unbroken run of zero widths at the start: widths 0, 0, 40 give 2.
            if (hidden == i) ++hidden;
            continue;
        }
        part->setPosition({x, (height() - part->implicitHeight()) / 2});
        part->setSize({width, part->implicitHeight()});
        x += width + spacing_;
    }
    if (hidden_ != hidden) {
        hidden_ = hidden;
        emit hiddenChanged();
    }
}
