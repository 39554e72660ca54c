import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// One section in the sidebar: its symbol and title on a row as wide as the sidebar, all of it
// clickable. The selected one sits on a raised plate; another lights faintly under the pointer.
T.AbstractButton {
    id: root
    property string symbol
    property bool selected: false

    // 0 to 1, eased: the pointer over an item that is not the selected one.
    property real hover: hovered && !selected ? 1 : 0
    Behavior on hover { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 12
    rightPadding: 12
    topPadding: 11
    bottomPadding: 11
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    // Shown, not toggled: the model's section decides which item is the selected one.
    checked: selected
    Accessible.name: text
    Accessible.selected: selected
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    contentItem: RowLayout {
        spacing: 12

        Item {
            implicitWidth: 22
            implicitHeight: 18
            Symbol {
                anchors.centerIn: parent
                name: root.symbol
                size: 15
                color: root.selected ? Theme.amber : Theme.sidebarSymbol
            }
        }
        Text {
            text: root.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
            font.weight: root.selected ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.ignored: true
        }
    }

    background: Item {
        SoftShadow {
            anchors.fill: parent
            anchors.margins: -extent
            visible: root.selected
            radius: 10
            blur: 8
            offsetY: 4
            color: Theme.chosenShadow
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            visible: root.selected
            gradient: TwoStop {
                top: Theme.brightened(Theme.panelGradient.top, 0.03)
                bottom: Theme.brightened(Theme.panelGradient.bottom, 0.03)
            }
        }
        GradientStroke {
            anchors.fill: parent
            radius: 10
            visible: root.selected
            topColor: Theme.rim.top
            bottomColor: Theme.rim.bottom
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            visible: !root.selected
            color: Theme.faded(Theme.hoverWash, root.hover)
        }
        FocusRing {
            anchors.fill: parent
            anchors.margins: -3
            radius: 13
            visible: root.visualFocus
        }
    }
}
