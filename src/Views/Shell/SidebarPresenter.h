#pragma once
// The sidebar bound to the live model: one item per section and the status line at the bottom.
#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Views/ViewPresenter.h"

// One section's item.
struct SidebarEntry {
    Q_GADGET
    QML_VALUE_TYPE(sidebarEntry)
    Q_PROPERTY(QString section MEMBER section CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
  public:
    QString section;  // the section's raw value, what `select` takes
    QString title, symbol;
    bool selected = false;
    bool operator==(const SidebarEntry&) const = default;
};

class SidebarPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    // In sidebar order.
    Q_PROPERTY(QList<SidebarEntry> items READ items NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
    Q_PROPERTY(QColor footerColor READ footerColor NOTIFY changed)

  public:
    explicit SidebarPresenter(QObject* parent = nullptr);

    QList<SidebarEntry> items() const { return items_; }
    QString footerText() const { return footerText_; }
    QColor footerColor() const { return footerColor_; }

    // Shows the section with this raw value; anything else is ignored.
    Q_INVOKABLE void select(const QString& section);

  private:
    void recompute() override;

    QList<SidebarEntry> items_;
    QString footerText_;
    QColor footerColor_;
};
