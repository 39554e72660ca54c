pragma ComponentBehavior: Bound
import QtQuick
import QtQml.Models
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit
import QtQuick.Templates as T

// The application's menu, as the shell lists it (AppShell.menuItems): About, the update check and
// the links, the settings, the licences and quit. Each item runs through `shell.trigger`. Open it
// under a button with `openBelow(button)`; WindowMenuButton does.
T.Menu {
    id: root
    required property AppShell shell

    function openBelow(item) {
        popup(item, 0, item.height + 4)
    }

    padding: 5
    implicitWidth: Math.max(implicitBackgroundWidth, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    margins: 8
    modal: false
    // A press on the button that opened the menu is that button's toggle, not a press outside.
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent

    contentItem: ListView {
        implicitWidth: 240
        implicitHeight: contentHeight
        model: root.contentModel
        interactive: false
        clip: true
        currentIndex: root.currentIndex
    }

    background: Item {
        implicitWidth: 250
        SoftShadow {
            anchors.fill: parent
            anchors.margins: -extent
            radius: 10
            blur: 16
            offsetY: 8
            color: Theme.menuShadow
            knockout: false
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            gradient: TwoStop {
                top: Theme.brightened(Theme.groundGradient.top, 0.04)
                bottom: Theme.brightened(Theme.groundGradient.bottom, 0.04)
            }
        }
        GradientStroke {
            anchors.fill: parent
            radius: 10
            topColor: Theme.menuRim.top
            bottomColor: Theme.menuRim.bottom
        }
    }

    Instantiator {
        model: root.shell.menuItems
        onObjectAdded: (index, object) => root.insertItem(index, object)
        onObjectRemoved: (index, object) => root.removeItem(object)

        delegate: T.MenuItem {
            id: item
            required property menuEntry modelData
            readonly property bool separator: modelData.separator

            objectName: separator ? "" : "menuItem_" + modelData.id
            text: modelData.text
            enabled: !separator && modelData.enabled
            focusPolicy: separator ? Qt.NoFocus : Qt.StrongFocus
            hoverEnabled: true
            leftPadding: 12
            rightPadding: 12
            topPadding: separator ? 4 : 6
            bottomPadding: separator ? 4 : 6
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            Accessible.role: separator ? Accessible.Separator : Accessible.MenuItem
            Accessible.name: text
            onTriggered: root.shell.trigger(modelData.id)

            contentItem: RowLayout {
                spacing: 24

                Rectangle {
                    visible: item.separator
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.menuSeparator
                }
                Text {
                    visible: !item.separator
                    Layout.fillWidth: true
                    text: item.text
                    textFormat: Text.PlainText
                    color: item.highlighted ? Theme.ink : "white"
                    font.pixelSize: Theme.bodySize
                }
                Text {
                    visible: !item.separator && text !== ""
                    text: item.modelData.shortcutText
                    textFormat: Text.PlainText
                    color: item.highlighted ? Theme.menuShortcutHighlighted : Theme.secondaryText
                    font.pixelSize: Theme.calloutSize
                }
            }
            background: Rectangle {
                visible: item.highlighted && !item.separator
                radius: 6
                color: Theme.amber
            }
        }
    }
}
