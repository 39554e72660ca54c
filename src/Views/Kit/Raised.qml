import QtQuick
import Quillmar.Kit

// The raised look: a panel-gradient fill with a soft drop shadow and a rim that fades out downwards.
// Fill a surface with it (`anchors.fill: parent`, or as a control's background) behind the content.
Item {
    id: root
    property real radius: 14
    property bool lifted: false
    // Eases a change of `lifted` (a hovered tile) instead of jumping.
    property real lift: lifted ? 1 : 0
    Behavior on lift { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        radius: root.radius
        blur: 12 + 6 * root.lift
        offsetY: 6 + 4 * root.lift
        color: Theme.panelShadow
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        gradient: TwoStop {
            top: Theme.brightened(Theme.panelGradient.top, 0.06 * root.lift)
            bottom: Theme.brightened(Theme.panelGradient.bottom, 0.06 * root.lift)
        }
    }
    GradientStroke {
        anchors.fill: parent
        radius: root.radius
        topColor: Theme.rim.top
        bottomColor: Theme.rim.bottom
    }
}
