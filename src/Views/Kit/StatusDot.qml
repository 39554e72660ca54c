import QtQuick
import Quillmar.Kit

// A small dot in `color` followed by a short state text in the secondary style. Given less width
// than the text needs (by a layout), the text ends in an ellipsis.
Item {
    id: root
    property string text
    property color color: Theme.mint
    property real spacing: 6

    implicitWidth: label.x + label.implicitWidth
    implicitHeight: Math.max(7, label.implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 7
        height: 7
        radius: 3.5
        color: root.color
    }
    Text {
        id: label
        x: 7 + root.spacing
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, root.width - x))
        text: root.text
        textFormat: Text.PlainText
        color: Theme.secondaryText
        font.pixelSize: Theme.calloutSize
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
