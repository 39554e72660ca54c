import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The question before a remote destination is disconnected. It is up while `asked`; "Annulla"
// (also Escape, and where the keyboard starts) answers `cancelled`, the other button `confirmed`.
// Either answer is expected to clear `asked`.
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
    // Escape, or the window taking the sheet away, leaves the remote as it is.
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
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                }
                Label {
                    text: root.message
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
                kind: "quiet"
                text: root.cancelText
                onClicked: root.cancelled()
            }
            PillButton {
                objectName: root.objectName + "Confirm"
                kind: "primary"
                text: root.confirmText
                onClicked: root.confirmed()
            }
        }
    }
}
