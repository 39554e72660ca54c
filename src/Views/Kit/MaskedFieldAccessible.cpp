#include "Views/Kit/MaskedFieldAccessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

using MaskedFieldAccessibleDetail::EchoModeWatch;

bool isTextInput(const QObject* object) { return object->inherits("QQuickTextInput"); }

// TextInput.Normal is 0; Password, NoEcho and PasswordEchoOnEdit all keep what is typed off the
// screen.
bool masked(const QObject* input) { return input->property("echoMode").toInt() != 0; }

// The item's `Accessible` attached object, where QML sets its name and description; an item
// that has one is part of the accessible tree.
QObject* accessibleAttached(const QObject* item) {
    for (QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return child;
    return nullptr;
}

class MaskedField final : public QAccessibleObject {
  public:
    explicit MaskedField(QQuickItem* item) : QAccessibleObject(item) {}

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    QWindow* window() const override { return item()->window(); }

    // The nearest ancestor in the accessible tree, the window above the content item: where
    // Qt's own objects look, so that the parent lists this field among its children.
    QAccessibleInterface* parent() const override {
        QQuickWindow* window = item()->window();
        QQuickItem* content = window ? window->contentItem() : nullptr;
        for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem()) {
            if (up == content) return QAccessible::queryAccessibleInterface(window);
            if (accessibleAttached(up))
                if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(up)) return iface;
        }
        return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
    }
    // Its background and placeholder are drawing, not content.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::Role role() const override { return QAccessible::EditableText; }

    QAccessible::State state() const override {
        QAccessible::State state;
        const QQuickItem* input = item();
        const QQuickWindow* window = input->window();
        state.passwordEdit = true;
        state.focusable = true;
        state.focused = input->hasActiveFocus();
        state.readOnly = input->property("readOnly").toBool();
        state.editable = !state.readOnly;
        state.disabled = !input->isEnabled();
        state.invisible = !window || !window->isVisible() || !input->isVisible() || qFuzzyIsNull(input->opacity());
        return state;
    }

    // The name and description QML gave it, else its placeholder; never its text.
    QString text(QAccessible::Text kind) const override {
        const QObject* attached = accessibleAttached(object());
        switch (kind) {
            case QAccessible::Name: {
                const QString name = attached ? attached->property("name").toString() : QString();
                return name.isEmpty() ? object()->property("placeholderText").toString() : name;
            }
            case QAccessible::Description:
                return attached ? attached->property("description").toString() : QString();
            default:
                return {};
        }
    }
    // Assistive tools do not rename it, nor type into it behind the user's back.
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const QQuickItem* input = item();
        const QQuickWindow* window = input->window();
        if (!window || !input->isVisible()) return {};
        const QPointF topLeft = input->mapToScene(QPointF(0, 0));
        return {window->mapToGlobal(topLeft.toPoint()), QSize(int(input->width()), int(input->height()))};
    }
};

void watchEchoMode(QObject* input) {
    if (input->findChild<EchoModeWatch*>(QString(), Qt::FindDirectChildrenOnly)) return;
    const QMetaObject* meta = input->metaObject();
    const QMetaMethod notify = meta->property(meta->indexOfProperty("echoMode")).notifySignal();
    auto* watch = new EchoModeWatch(input);
    const QMetaObject* watchMeta = watch->metaObject();
    QObject::connect(input, notify, watch, watchMeta->method(watchMeta->indexOfSlot("echoModeChanged()")));
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (!object || !isTextInput(object)) return nullptr;
    // Watched whatever the mode: the first object may well be made before the field's bindings
    // have masked it.
    watchEchoMode(object);
    return masked(object) ? new MaskedField(static_cast<QQuickItem*>(object)) : nullptr;
}

}  // namespace

namespace MaskedFieldAccessibleDetail {

void EchoModeWatch::echoModeChanged() {
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(parent()))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace MaskedFieldAccessibleDetail

namespace MaskedFieldAccessible {

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace MaskedFieldAccessible
