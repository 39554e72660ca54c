import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The question before a restore replaces files: its title and message, "Annulla" (also Escape,
// and where the keyboard starts) and "Ripristina e sovrascrivi". Each answer goes to the owner at
// once, whose member then closes the sheet.
Sheet {
    id: root
    property string title
    property string message
    signal confirmed()
    signal cancelled()

    sheetWidth: 420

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

                Text {
                    text: root.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    text: root.message
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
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
                text: qsTr("Annulla")
                onClicked: root.cancelled()
            }
            PillButton {
                objectName: root.objectName + "Confirm"
                kind: "primary"
                text: qsTr("Ripristina e sovrascrivi")
                onClicked: root.confirmed()
            }
        }
    }

    onOpened: cancel.forceActiveFocus()
    // Escape.
    onClosed: cancelled()
}
