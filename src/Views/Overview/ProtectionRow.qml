import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// One protection check: a green tick or an amber mark, the title and its explanation. Only a row
// that needs fixing takes clicks, lights under the pointer and shows a chevron.
T.AbstractButton {
    id: root
    property bool ok: false
    property string title
    property string detail
    property bool actionable: false

    // 0 to 1, eased: the pointer over a row that can be clicked.
    property real hover: hovered && actionable ? 1 : 0
    Behavior on hover { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

    enabled: actionable
    hoverEnabled: true
    focusPolicy: actionable ? Qt.StrongFocus : Qt.NoFocus
    leftPadding: 8
    rightPadding: 8
    topPadding: 7
    bottomPadding: 7
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.role: actionable ? Accessible.Button : Accessible.StaticText
    Accessible.name: title
    Accessible.description: detail
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    contentItem: RowLayout {
        spacing: 11

        Symbol {
            name: root.ok ? "checkmark.circle.fill" : "exclamationmark.circle.fill"
            size: 15
            color: root.ok ? Theme.mint : Theme.amber
        }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true

            Text {
                text: root.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.bodySize
                font.weight: Font.Medium
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(Theme.bodySize * 0.85)
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            Text {
                text: root.detail
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: Theme.calloutSize
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(Theme.calloutSize * 0.8)
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.ignored: true
            }
        }
        Symbol {
            visible: root.actionable
            name: "chevron.right"
            size: 10
            color: root.hovered ? Theme.amber : Theme.chevron
            Layout.leftMargin: 4
        }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 9
            color: Theme.faded(Theme.protectionHoverWash, root.hover)
        }
        FocusRing {
            anchors.fill: parent
            anchors.margins: -2
            radius: 11
            visible: root.visualFocus
        }
    }
}
