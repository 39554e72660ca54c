/*
 * Wraps visible children into rows during the polish step. Property, child and width changes
 * merely schedule that step; it collects the implicit sizes, has KitRules::flowArrange compute the
 * points, and applies them by index, so the item and size lists must stay parallel.
 */
#include "Views/Kit/FlowLayout.h"

#include "Views/Kit/KitRules.h"

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(double value) {
    if (spacing_ == value) return;
    spacing_ = value;
    emit spacingChanged();
    polish();
}

void FlowLayout::watch(QQuickItem* child) {
    // Visibility matters here because hidden children are skipped and take no space.
    for (auto signal :
         {&QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged, &QQuickItem::visibleChanged})
        connect(child, signal, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is left out: it is a result of the wrapping and does not influence it.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

void FlowLayout::updatePolish() {
    std::vector<QQuickItem*> items;
    std::vector<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible()) continue;
        items.push_back(child);
        sizes.emplace_back(child->implicitWidth(), child->implicitHeight());
    }
    // A negative width means no limit. The implicit width comes from this run, so it does not
    // depend on the width the layout is given.
    const auto unbroken = KitRules::flowArrange(sizes, -1, spacing_);
    setImplicitWidth(unbroken.size.width());
    // Without a width of its own the layout is one unbroken row.
    const auto flow = widthValid() ? KitRules::flowArrange(sizes, width(), spacing_) : unbroken;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->setPosition(flow.points[i]);
        items[i]->setSize(sizes[i]);
    }
    setImplicitHeight(flow.size.height());
}
