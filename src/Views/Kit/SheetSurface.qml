import QtQuick
import Quillmar.Kit

// The ground of a sheet: the page gradient on a rounded card with a deep shadow.
Item {
    property real radius: 12

    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        radius: parent.radius
        blur: 30
        offsetY: 12
        color: Theme.sheetShadow
        knockout: false
    }
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        gradient: TwoStop {
            top: Theme.groundGradient.top
            bottom: Theme.groundGradient.bottom
        }
    }
    GradientStroke {
        anchors.fill: parent
        radius: parent.radius
        topColor: Theme.sheetRim.top
        bottomColor: Theme.sheetRim.bottom
    }
}
