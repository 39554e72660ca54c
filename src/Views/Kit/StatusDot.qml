import QtQuick
import Quillmar.Kit

// A small dot in `color` followed by a short state text in the secondary style.
Row {
    id: root
    property string text
    property color color: Theme.mint

    spacing: 6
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
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        color: Theme.secondaryText
        font.pixelSize: 12
        maximumLineCount: 1
    }
}
