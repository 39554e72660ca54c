import QtQuick
import Quillmar.Kit

// The recessed well behind a text field: black at low opacity, its edge darker at the top.
Item {
    property real radius: 9

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: Theme.inset
    }
    GradientStroke {
        anchors.fill: parent
        radius: parent.radius
        topColor: Theme.fieldRim.top
        bottomColor: Theme.fieldRim.bottom
    }
}
