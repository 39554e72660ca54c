#pragma once
// Lines its visible children up in rows that wrap at its width, each child at its implicit size.
// Its implicit width is that of one unbroken row; its implicit height that of the rows at its width.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Between the items of a row and between rows.
    Q_PROPERTY(double spacing MEMBER spacing_ WRITE setSpacing NOTIFY spacingChanged)

  public:
    explicit FlowLayout(QQuickItem* parent = nullptr);
    void setSpacing(double value);

  signals:
    void spacingChanged();

  protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

  private:
    void watch(QQuickItem* child);
    double spacing_ = 8;
};
