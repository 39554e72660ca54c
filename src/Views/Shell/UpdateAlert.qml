import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The update check's answer over the main window, while the shell has one to show: its title and
// message, the action ("Scarica") when there is one, and the closing button. Escape dismisses it.
Sheet {
    id: root
    required property AppShell shell

    objectName: "updateAlert"
    sheetWidth: 420
    visible: shell.alertShown
    onClosed: {
        if (root.shell.alertShown)
            root.shell.answerAlert(false)
    }

    ColumnLayout {
        width: parent.width
        spacing: 10

        Label {
            objectName: "alertTitle"
            Layout.fillWidth: true
            text: root.shell.alertTitle
            font.pixelSize: 17
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "alertMessage"
            Layout.fillWidth: true
            text: root.shell.alertMessage
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            PillButton {
                objectName: "alertDismiss"
                kind: root.shell.alertAction === "" ? PillKind.Primary : PillKind.Quiet
                text: root.shell.alertDismiss
                focus: root.shell.alertAction === ""
                onClicked: root.shell.answerAlert(false)
            }
            PillButton {
                objectName: "alertAction"
                visible: root.shell.alertAction !== ""
                text: root.shell.alertAction
                focus: root.shell.alertAction !== ""
                onClicked: root.shell.answerAlert(true)
            }
        }
    }
}
