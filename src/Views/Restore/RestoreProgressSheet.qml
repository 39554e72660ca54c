import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// The sheet of a restore: its title, the bar, the progress or the final line, "Interrompi" while it
// runs, then the way to the restored item and "Chiudi" (also Return). Only "Chiudi" closes it; its
// texts stay as they were while it goes.
Sheet {
    id: root
    required property RestorePagePresenter page

    objectName: "progressSheet"
    sheetWidth: 440
    visible: page.sheetShown
    closePolicy: T.Popup.NoAutoClose

    ColumnLayout {
        id: content
        width: parent.width
        spacing: 14
        focus: true
        Keys.onReturnPressed: root.page.closeSheet()
        Keys.onEnterPressed: root.page.closeSheet()

        Text {
            objectName: "sheetTitle"
            text: root.page.sheetTitle
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Meter {
            fraction: root.page.sheetPercent
            Layout.fillWidth: true
            Behavior on fraction {
                NumberAnimation {
                    duration: 300
                    easing.type: Easing.OutQuad
                }
            }
        }
        Text {
            objectName: "sheetMessage"
            text: root.page.sheetMessage
            textFormat: Text.PlainText
            color: root.page.sheetMessageIsError ? Theme.coral : Theme.messageText
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.topMargin: 4

            Item {
                Layout.fillWidth: true
            }
            PillButton {
                objectName: "interruptRestore"
                visible: root.page.sheetInterruptShown
                kind: PillKind.Outline
                text: qsTr("Interrompi")
                onClicked: root.page.interrupt()
            }
            PillButton {
                objectName: "revealRestored"
                visible: root.page.sheetRevealShown
                kind: PillKind.Quiet
                text: qsTr("Mostra nel Finder")
                onClicked: root.page.reveal()
            }
            PillButton {
                objectName: "closeSheet"
                visible: root.page.sheetCloseShown
                kind: PillKind.Primary
                text: qsTr("Chiudi")
                onClicked: root.page.closeSheet()
            }
        }
    }

    onOpened: content.forceActiveFocus()
}
