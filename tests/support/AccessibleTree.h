#pragma once
// What an assistive tool finds in a window, checked as a screen reader's user needs it: every
// control that takes input has a name and reads as a control, says truly whether it is available
// and whether it is ticked, and every item has a role the desktop's accessibility bus knows. The
// walk goes through Qt's own accessible interfaces, as the bus does; whatever takes the keyboard
// must be found there too.
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace AccessibleTree {

// Roles that stand for a control a user operates; a name is read for each.
inline bool takesInput(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::Slider:
        case QAccessible::SpinBox:
        case QAccessible::Dial:
        case QAccessible::EditableText:
        case QAccessible::PageTab:
        case QAccessible::PageTabList:
        case QAccessible::List:
        case QAccessible::ListItem:
        case QAccessible::MenuItem:
        case QAccessible::Link:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
            return true;
        default:
            return false;
    }
}

// Roles the desktop's bus has no name for: a screen reader reads them as "unknown".
inline bool unknownOnTheBus(QAccessible::Role role) {
    switch (role) {
        case QAccessible::NoRole:
        case QAccessible::Grip:
        case QAccessible::Sound:
        case QAccessible::Cursor:
        case QAccessible::Caret:
        case QAccessible::Indicator:
        case QAccessible::Clock:
            return true;
        default:
            return role >= QAccessible::UserRole;
    }
}

// The ticked state a control really has, when it has one: a kit switch's `isOn`, a checkable
// button's `checked`, a row's `selected`.
inline std::optional<bool> realTick(const QObject& control) {
    if (const QVariant on = control.property("isOn"); on.isValid()) return on.toBool();
    if (control.property("checkable").toBool()) return control.property("checked").toBool();
    if (const QVariant selected = control.property("selected");
        selected.isValid() && selected.typeId() == QMetaType::Bool)
        return selected.toBool();
    return std::nullopt;
}

inline std::string describe(const QAccessibleInterface& a) {
    const QObject* object = a.object();
    std::string where = object ? object->metaObject()->className() : "?";
    if (object && !object->objectName().isEmpty()) where += " \"" + object->objectName().toStdString() + "\"";
    const QString name = a.text(QAccessible::Name);
    if (!name.isEmpty()) where += " '" + name.toStdString() + "'";
    return where;
}

inline void walk(QAccessibleInterface* a, std::vector<std::string>& faults, std::vector<const QObject*>& seen) {
    if (!a || !a->isValid()) return;
    const QAccessible::State state = a->state();
    if (state.invisible) return;
    seen.push_back(a->object());
    const QAccessible::Role role = a->role();
    auto* item = qobject_cast<QQuickItem*>(a->object());
    const std::string where = describe(*a);
    if (unknownOnTheBus(role)) faults.push_back(where + ": its role (" + std::to_string(role) + ") reads as unknown");
    const bool tabStop = item && item->activeFocusOnTab();
    if (tabStop && !takesInput(role))
        faults.push_back(where + ": takes the keyboard but reads as a role that takes no input (" +
                         std::to_string(role) + ")");
    if (takesInput(role) || tabStop) {
        if (a->text(QAccessible::Name).trimmed().isEmpty()) faults.push_back(where + ": no name");
        if (item && bool(state.disabled) == item->isEnabled())
            faults.push_back(where + (item->isEnabled() ? ": reads as unavailable but is enabled"
                                                        : ": reads as available but is disabled"));
        if (item && (role == QAccessible::CheckBox || role == QAccessible::RadioButton || state.checkable)) {
            if (!state.checkable) faults.push_back(where + ": a tick box that does not say it can be ticked");
            if (const auto tick = realTick(*item); tick && bool(state.checked) != *tick)
                faults.push_back(where +
                                 (*tick ? ": ticked but reads as not ticked" : ": not ticked but reads as ticked"));
        }
    }
    for (int i = 0; i < a->childCount(); ++i) walk(a->child(i), faults, seen);
}

// The items under `item` that the keyboard reaches (shown, in the Tab chain) and assistive
// tools cannot see.
inline void unseenTabStops(QQuickItem* item, const std::vector<const QObject*>& seen,
                           std::vector<std::string>& faults) {
    if (!item->isVisible() || qFuzzyIsNull(item->opacity())) return;
    if (item->activeFocusOnTab() && std::find(seen.begin(), seen.end(), item) == seen.end()) {
        std::string where = item->metaObject()->className();
        if (!item->objectName().isEmpty()) where += " \"" + item->objectName().toStdString() + "\"";
        faults.push_back(where + ": takes the keyboard but assistive tools cannot find it");
    }
    for (QQuickItem* child : item->childItems()) unseenTabStops(child, seen, faults);
}

// Every fault in what `window` shows, sheets over it included; none when all is well.
inline std::vector<std::string> faults(QQuickWindow& window) {
    std::vector<std::string> found;
    std::vector<const QObject*> seen;
    walk(QAccessible::queryAccessibleInterface(&window), found, seen);
    unseenTabStops(window.contentItem(), seen, found);
    return found;
}

}  // namespace AccessibleTree
