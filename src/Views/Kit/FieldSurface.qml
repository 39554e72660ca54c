import QtQuick
import Quillmar.Kit

// The recessed well behind a text field: black at low opacity, its edge darker at the top.
Item {
    property real radius: 9

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.22)
    }
    GradientStroke {
        anchors.fill: parent
        radius: parent.radius
        topColor: Qt.rgba(0, 0, 0, 0.25)
        bottomColor: Qt.rgba(1, 1, 1, 0.14)
    }
}
