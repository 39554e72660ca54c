import QtQuick
import Quillmar.Kit
import QtQuick.Templates as T

// The tooltip of a control that has help text: under it, centred, after a short rest of the pointer.
// Give it the control as `parent` and bind `shown` to the control's hover.
T.ToolTip {
    id: tip
    property bool shown: false

    visible: shown && text !== ""
    delay: 600
    y: parent ? parent.height + 6 : 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 6
    leftPadding: 9
    rightPadding: 9
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: Theme.calloutSize
    }
    background: Rectangle {
        radius: 6
        color: Theme.tipGround
        border.color: Theme.tipBorder
    }
}
