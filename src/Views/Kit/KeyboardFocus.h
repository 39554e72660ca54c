#pragma once
// Where the keyboard goes when a view comes or goes: the first control of a page that has just come
// in, shown with its focus ring when the user was working by keyboard.
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace KeyboardFocus {
// The first item under `scope` that Tab reaches, or none when Tab reaches nothing there.
QQuickItem* firstTabStop(QQuickItem* scope);
// Whether the item that has the keyboard shows it (its focus came by Tab or a shortcut): the user
// is working by keyboard.
bool shownOnKeyboard(const QQuickItem* focused);
}  // namespace KeyboardFocus

// The rules above for QML.
class KeyboardFocusObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KeyboardFocus)
    QML_SINGLETON
  public:
    using QObject::QObject;
    // Gives the first control under `scope` the keyboard, with its focus ring when the keyboard's
    // item so far showed one, as soon as the event loop comes back: a view is made before its
    // window holds it.
    Q_INVOKABLE void enterFirst(QQuickItem* scope) const;
};
