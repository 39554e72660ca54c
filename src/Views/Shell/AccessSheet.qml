import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The Full Disk Access sheet's content, for the action that waits for the permission. The main
// window presents it on a sheet 500 wide; every way out clears the model's request, which ends it.
ColumnLayout {
    id: root
    required property AppModel app
    // "backup" or "measure".
    required property string action
    // The fixed texts by name.
    readonly property accessSheetLabels texts: sheet.texts

    spacing: 18

    AccessSheetPresenter {
        id: sheet
        model: root.app
        action: root.action
    }

    RowLayout {
        spacing: 14
        Layout.fillWidth: true

        GlyphWell {
            size: 50
            symbol: "lock.open"
            glyphSize: 20
            color: Theme.amber
        }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true

            Label {
                text: root.texts.title
                font.pixelSize: 19
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                text: root.texts.subtitle
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        IconButton {
            objectName: "accessClose"
            symbol: "xmark"
            help: root.texts.close
            onClicked: sheet.close()
        }
    }

    Label {
        text: root.texts.explanation
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    ColumnLayout {
        spacing: 10
        Layout.fillWidth: true

        Repeater {
            model: sheet.steps
            delegate: RowLayout {
                id: step
                required property accessStep modelData
                required property int index

                objectName: "accessStep" + index
                spacing: 12
                Layout.fillWidth: true

                Rectangle {
                    implicitWidth: 22
                    implicitHeight: 22
                    radius: 11
                    gradient: TwoStop {
                        top: Theme.amberGradient.top
                        bottom: Theme.amberGradient.bottom
                    }
                    Text {
                        anchors.centerIn: parent
                        text: step.modelData.badge
                        textFormat: Text.PlainText
                        color: Theme.ink
                        font.pixelSize: Theme.calloutSize
                        font.weight: Font.Bold
                    }
                }
                Label {
                    text: step.modelData.text
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true

        PillButton {
            objectName: "accessContinueWithout"
            kind: PillKind.Quiet
            text: root.texts.continueWithout
            onClicked: sheet.continueWithout()
        }
        Item {
            Layout.fillWidth: true
        }
        PillButton {
            objectName: "accessOpenSettings"
            text: root.texts.openSettings
            onClicked: sheet.openSettings()
        }
    }
}
