import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit
import QtQuick.Templates as T

// The licence texts of the tools Quillmar drives: a picker over the tools, and the chosen one's
// text, selectable, in a scrolling well.
Rectangle {
    id: root
    required property AppShell shell
    // The picker's choice: view state only.
    property var selected: shell.initialLicense

    implicitWidth: 620
    implicitHeight: 520
    gradient: TwoStop {
        top: Theme.groundGradient.top
        bottom: Theme.groundGradient.bottom
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        Segmented {
            objectName: "licensePicker"
            options: root.shell.licenseOptions
            selection: root.selected
            onEdited: value => root.selected = value
            Accessible.name: root.shell.licensesTitle
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                anchors.fill: parent
                radius: 11
                color: Theme.inset
            }
            Flickable {
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: ScrollBar {}

                // The text area sizes the scroller's content to the text and keeps selecting by
                // mouse apart from scrolling.
                T.TextArea.flickable: T.TextArea {
                    objectName: "licenseText"
                    text: root.shell.licenseText(root.selected)
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    padding: 14
                    color: "white"
                    selectionColor: Theme.selection
                    selectedTextColor: "white"
                    font.family: "monospace"
                    font.pixelSize: 11
                    Accessible.name: root.shell.licensesTitle
                }
            }
        }
    }
}
