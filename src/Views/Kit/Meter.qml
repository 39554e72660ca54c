import QtQuick
import Quillmar.Kit

// A 6-high progress bar over the width given: `fraction` held to 0..1, the fill never narrower
// than 6, so an empty meter still shows an amber dot.
Item {
    id: root
    property real fraction: 0

    implicitWidth: 120
    implicitHeight: 6
    Accessible.role: Accessible.ProgressBar

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.trough
    }
    Rectangle {
        objectName: "meterFill"
        width: KitRules.meterWidth(root.fraction, root.width)
        height: parent.height
        radius: height / 2
        gradient: TwoStop {
            top: Theme.amberGradient.top
            bottom: Theme.amberGradient.bottom
        }
    }
}
