#include "Views/Kit/KeyboardFocus.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace KeyboardFocus {

QQuickItem* firstTabStop(QQuickItem* scope) {
    if (!scope || !scope->isVisible()) return nullptr;
    if (scope->activeFocusOnTab() && scope->isEnabled()) return scope;
    // The chain runs through the window in the items' order, so the first stop after the scope is
    // its own first one, if it has any.
    QQuickItem* next = scope->nextItemInFocusChain(true);
    return next && scope->isAncestorOf(next) ? next : nullptr;
}

bool shownOnKeyboard(const QQuickItem* focused) { return focused && focused->property("visualFocus").toBool(); }

}  // namespace KeyboardFocus

void KeyboardFocusObject::enterFirst(QQuickItem* scope) const {
    if (!scope) return;
    // Gone with the scope when it goes first.
    QTimer::singleShot(0, scope, [scope] {
        QQuickItem* first = KeyboardFocus::firstTabStop(scope);
        if (!first) return;
        const QQuickWindow* window = scope->window();
        first->forceActiveFocus(KeyboardFocus::shownOnKeyboard(window ? window->activeFocusItem() : nullptr)
                                    ? Qt::TabFocusReason
                                    : Qt::OtherFocusReason);
    });
}
