#pragma once
// Lines its children up on one row as the parts of a path, the last being where the user stands:
// each at its implicit width while all fit; else the earlier ones narrow and then leave the row
// first, `marker` standing at its front for the ones left out (KitRules::crumbRow). A child may say
// how narrow it can go with a `minimumWidth` property. Every child counts, shown or not: the layout
// itself shows and hides them (a repeater among them, and the marker, are passed over).
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class CrumbLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double spacing MEMBER spacing_ WRITE setSpacing NOTIFY spacingChanged)
    // Shown first, at its implicit size, while parts are left out.
    Q_PROPERTY(QQuickItem* marker READ marker WRITE setMarker NOTIFY markerChanged)
    // How many parts at the start are left out.
    Q_PROPERTY(int hidden READ hidden NOTIFY hiddenChanged)

  public:
    explicit CrumbLayout(QQuickItem* parent = nullptr);
    void setSpacing(double value);
    QQuickItem* marker() const { return marker_; }
    void setMarker(QQuickItem* item);
    int hidden() const { return hidden_; }

  signals:
    void spacingChanged();
    void markerChanged();
    void hiddenChanged();

  protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

  private:
    bool isPart(const QQuickItem* child) const;
    void watch(QQuickItem* child);
    double spacing_ = 6;
    QPointer<QQuickItem> marker_;
    int hidden_ = 0;
};
