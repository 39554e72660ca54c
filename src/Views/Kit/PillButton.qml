import QtQuick
import Quillmar.Kit
import QtQuick.Templates as T

// A capsule button of a `kind`: PillKind.Primary (amber), PillKind.Outline or PillKind.Quiet; `large`
// for the main action of a view; `help`, when given, shows as its tooltip and is read as its
// description. Disabled it shows at 0.38 and takes no clicks. Space, Enter and Return press it.
T.AbstractButton {
    id: root
    property int kind: PillKind.Primary
    property bool large: false
    property string help

    readonly property bool primary: kind === PillKind.Primary
    readonly property bool outline: kind === PillKind.Outline
    readonly property real labelSize: large ? 16 : 13
    // 0 to 1, eased: the pointer over the button, the button held down.
    property real hover: hovered && enabled ? 1 : 0
    property real press: down ? 1 : 0
    Behavior on hover { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
    Behavior on press { NumberAnimation { duration: 100; easing.type: Easing.OutQuad } }

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: large ? 34 : 16
    rightPadding: large ? 34 : 16
    topPadding: large ? 15 : 8
    bottomPadding: large ? 15 : 8
    implicitWidth: Math.max(large ? 270 : 0, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.38
    // Held down it shrinks, even under the pointer; a large one grows a little under the pointer.
    scale: press * 0.97 + (1 - press) * (1 + (large ? 0.025 : 0) * hover)

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: help
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    // What a click does, when the button can take one: Return in a form's field presses the form's
    // main button this way.
    function activate() {
        if (enabled && visible)
            clicked()
    }

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        color: root.primary ? Theme.ink : "white"
        font.pixelSize: root.labelSize
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        elide: Text.ElideRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.round(root.labelSize * 0.8)
    }

    background: Item {
        SoftShadow {
            anchors.fill: parent
            anchors.margins: -extent
            visible: !root.outline
            radius: parent.height / 2
            blur: root.primary ? (root.large ? 14 : 6) : 4
            offsetY: root.primary ? (root.large ? 8 : 3) : 2
            color: root.primary ? Theme.primaryShadow : Theme.buttonShadow
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            gradient: TwoStop {
                top: root.primary ? Theme.brightened(Theme.amberGradient.top, 0.05 * root.hover)
                     : root.outline ? Theme.faded(Theme.outlineHoverWash, root.hover)
                     : Theme.brightened(Theme.panelGradient.top, 0.02 + 0.06 * root.hover)
                bottom: root.primary ? Theme.brightened(Theme.amberGradient.bottom, 0.05 * root.hover)
                        : root.outline ? Theme.faded(Theme.outlineHoverWash, root.hover)
                        : Theme.brightened(Theme.panelGradient.bottom, 0.02 + 0.06 * root.hover)
            }
        }
        GradientStroke {
            anchors.fill: parent
            radius: height / 2
            lineWidth: root.outline ? 1.2 : 1
            topColor: root.primary ? Theme.primaryRim.top
                 : root.outline ? Theme.mixed(Theme.outlineRim, Theme.outlineRimHovered, root.hover) : Theme.rim.top
            bottomColor: root.primary ? Theme.primaryRim.bottom
                    : root.outline ? Theme.mixed(Theme.outlineRim, Theme.outlineRimHovered, root.hover) : Theme.rim.bottom
        }
        // Amber on amber would not show: the primary button's ring is white.
        FocusRing {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            border.color: root.primary ? "white" : Theme.amber
            visible: root.visualFocus
        }
    }

    HelpTip {
        parent: root
        shown: root.hovered
        text: root.help
    }
}
