import QtQuick
import Quillmar.Kit
import QtQuick.Templates as T

// A round 28-point button showing a symbol, with `help` as its tooltip and accessible name.
T.AbstractButton {
    id: root
    property string symbol
    property string help
    property color color: "white"

    // Held down it sinks: smaller, its face darker and its shadow gone.
    property real press: down ? 1 : 0
    Behavior on press { NumberAnimation { duration: 100; easing.type: Easing.OutQuad } }

    implicitWidth: 28
    implicitHeight: 28
    scale: 1 - 0.08 * press
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.description: help
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            name: root.symbol
            size: 12
            color: root.color
        }
    }
    background: Item {
        SoftShadow {
            anchors.fill: parent
            anchors.margins: -extent
            radius: parent.width / 2
            blur: 3
            offsetY: 2
            color: Theme.buttonShadow
            opacity: 1 - root.press
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            gradient: TwoStop {
                top: Theme.brightened(Theme.panelGradient.top, root.down ? -0.03 : root.hovered ? 0.08 : 0.02)
                bottom: Theme.brightened(Theme.panelGradient.bottom, root.down ? -0.03 : root.hovered ? 0.08 : 0.02)
            }
        }
        GradientStroke {
            anchors.fill: parent
            radius: width / 2
            topColor: Theme.rim.top
            bottomColor: Theme.rim.bottom
        }
        FocusRing {
            anchors.fill: parent
            anchors.margins: -3
            radius: width / 2
            visible: root.visualFocus
        }
    }

    HelpTip {
        parent: root
        shown: root.hovered
        text: root.help
    }
}
