import QtQuick
import QtQuick.Layouts
import Quillmar.Kit

// A question in the window before something that cannot be taken back: a warning mark, `title`
// and `message` (shown as written, never as markup), then `cancelText` and `confirmText`. It is up
// while `asked`; the cancel button (also Escape, and where the keyboard starts) answers
// `cancelled`, the other `confirmed`. Either answer is expected to clear `asked`.
Sheet {
    id: root
    property bool asked: false
    property string title
    property string message
    property string confirmText
    property string cancelText
    signal confirmed()
    signal cancelled()

    sheetWidth: 420

    onAskedChanged: asked ? open() : close()
    Component.onCompleted: if (asked) open()
    // Escape, or the window taking the sheet away, leaves things as they are.
    onClosed: if (asked) cancelled()
    onOpened: cancel.forceActiveFocus()

    ColumnLayout {
        width: parent.width
        spacing: 14

        RowLayout {
            spacing: 14
            Layout.fillWidth: true

            GlyphWell {
                size: 38
                symbol: "exclamationmark.triangle"
                glyphSize: 16
                color: Theme.amber
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop

                Label {
                    text: root.title
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                }
                Label {
                    text: root.message
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.topMargin: 6

            Item {
                Layout.fillWidth: true
            }
            PillButton {
                id: cancel
                objectName: root.objectName + "Cancel"
                kind: PillKind.Quiet
                text: root.cancelText
                onClicked: root.cancelled()
            }
            PillButton {
                objectName: root.objectName + "Confirm"
                kind: PillKind.Primary
                text: root.confirmText
                onClicked: root.confirmed()
            }
        }
    }
}
