import QtQuick
import Quillmar.Kit

// The 24-hour dial: 48 ticks, one per half hour from the top clockwise, lit for the recent backups
// (`litTicks`) or, while `running`, filling with `fraction`; a white dot at the present time of day
// (`nowFraction`); `value` and, above 150 wide, `caption` in the centre. It decides nothing: the
// application's LiveTimeDial feeds it from the model.
Item {
    id: root
    property real size: 236
    property bool running: false
    property real fraction: 0
    property var litTicks: []
    property string value
    property string caption
    property real nowFraction: 0

    // The fill sweeps to a new fraction instead of jumping.
    property real shownFraction: running ? fraction : 0
    Behavior on shownFraction { NumberAnimation { duration: 400; easing.type: Easing.OutQuad } }

    implicitWidth: size
    implicitHeight: size
    // Read as its centre: the time since the last backup, or the share of the running one.
    Accessible.role: running ? Accessible.ProgressBar : Accessible.StaticText
    Accessible.name: caption !== "" ? value + ", " + caption : value

    SoftShadow {
        anchors.fill: face
        anchors.margins: -extent
        radius: root.size / 2
        blur: 0.09 * root.size
        offsetY: 0.055 * root.size
        color: Theme.dialShadow
    }
    Rectangle {
        id: face
        width: root.size
        height: root.size
        radius: root.size / 2
        gradient: TwoStop {
            top: Theme.dialFaceGradient.top
            bottom: Theme.dialFaceGradient.bottom
        }
    }
    GradientStroke {
        anchors.fill: face
        radius: root.size / 2
        lineWidth: Math.max(1, 0.006 * root.size)
        topColor: Theme.rim.top
        bottomColor: Theme.rim.bottom
    }
    TickRing {
        objectName: "dialTicks"
        anchors.fill: face
        anchors.margins: 0.05 * root.size
        count: 48
        length: 0.17
        thickness: 0.028
        majorEvery: 12
        lit: root.litTicks
        fillFraction: root.running ? root.shownFraction : -1
    }
    Item {
        anchors.fill: face
        rotation: root.nowFraction * 360

        Item {
            objectName: "dialNowDot"
            width: 0.026 * root.size
            height: width
            x: (root.size - width) / 2
            y: 0.024 * root.size - height / 2

            SoftShadow {
                anchors.fill: parent
                anchors.margins: -extent
                radius: parent.width / 2
                blur: 3
                offsetY: 0
                color: Theme.dialGlow
                knockout: false
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "white"
            }
        }
    }
    Rectangle {
        id: disc
        anchors.fill: face
        anchors.margins: 0.17 * root.size
        radius: width / 2
        gradient: TwoStop {
            top: Theme.dialHubGradient.top
            bottom: Theme.dialHubGradient.bottom
        }
    }
    GradientStroke {
        anchors.fill: disc
        radius: width / 2
        lineWidth: Math.max(1, 0.008 * root.size)
        topColor: Theme.dialRim.top
        bottomColor: Theme.dialRim.bottom
    }
    Column {
        anchors.centerIn: face
        width: 0.54 * root.size
        spacing: 0.012 * root.size

        Text {
            objectName: "dialValue"
            width: parent.width
            text: root.value
            textFormat: Text.PlainText
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Math.round(0.165 * root.size)
            font.weight: Font.DemiBold
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.round(0.165 * root.size / 2)
        }
        Text {
            objectName: "dialCaption"
            width: parent.width
            visible: root.size > 150
            text: root.caption
            textFormat: Text.PlainText
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.calloutSize
            // The longest phase takes two lines in the disc; one line would cut it short.
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
