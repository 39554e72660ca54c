#pragma once
// The sidebar bound to the live model: one item per section and the status line at the bottom.
#include <QColor>
#include <QString>
#include <QVariantList>

#include "Views/ViewPresenter.h"

class SidebarPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    // In sidebar order: {section (raw value), title, symbol, selected}.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
    Q_PROPERTY(QColor footerColor READ footerColor NOTIFY changed)

  public:
    explicit SidebarPresenter(QObject* parent = nullptr);

    QVariantList items() const { return items_; }
    QString footerText() const { return footerText_; }
    QColor footerColor() const { return footerColor_; }

    // Shows the section with this raw value; anything else is ignored.
    Q_INVOKABLE void select(const QString& section);

  private:
    void recompute() override;

    QVariantList items_;
    QString footerText_;
    QColor footerColor_;
};
