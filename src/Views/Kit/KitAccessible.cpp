#include "Views/Kit/KitAccessible.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>

namespace KitAccessible {
namespace {

class ItemInterface : public QAccessibleQuickItem {
  public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    // Qt Quick 6.4 reads a control's role from its type alone, so a control that says what it is
    // (a row of segments, a list row, a separator in a menu) would read as a plain button or pane.
    QAccessible::Role role() const override {
        if (const auto* attached = QQuickAccessibleAttached::attachedProperties(item());
            attached && attached->role() != QAccessible::NoRole)
            return attached->role();
        return QAccessibleQuickItem::role();
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleQuickItem::state();
        // Disabled where the item or any item around it is.
        if (!item()->isEnabled()) state.disabled = true;
        const QAccessible::Role r = role();
        const bool tick = r == QAccessible::CheckBox || r == QAccessible::RadioButton;
        if (tick) state.checkable = true;
        // A checkable button ticks itself: its own state is the one to read. (A segment is checkable
        // too, but it reads as chosen or not, never as ticked.)
        if ((tick || r == QAccessible::Button) && item()->property("checkable").toBool()) {
            state.checkable = true;
            state.checked = item()->property("checked").toBool();
        }
        return state;
    }
};

// Asked, like every factory, with each class name of an object from the most derived up: Qt Quick
// answers at "QQuickItem", so answering there first puts this interface in its place for every item
// that presents itself. A masked field keeps the interface that was made for it.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className != QLatin1String("QQuickItem")) return nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || item->property("echoMode").toInt() != 0) return nullptr;
    auto* interface = new ItemInterface(item);
    if (!interface->isAccessible()) {
        delete interface;
        return nullptr;
    }
    return interface;
}

}  // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace KitAccessible
