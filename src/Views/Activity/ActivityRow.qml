import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// One run record of the history: the outcome's bar, the title with the outcome word, the detail
// line, and on the trailing side when it ran and for how long.
RowLayout {
    id: root
    required property historyRow record

    spacing: 12

    Rectangle {
        objectName: "outcomeBar"
        implicitWidth: 3
        implicitHeight: 34
        radius: 1.5
        color: root.record.color
    }
    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Label {
                objectName: "recordTitle"
                text: root.record.title
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                objectName: "recordOutcome"
                text: root.record.outcome
                color: root.record.color
                font.pixelSize: Theme.calloutSize
            }
            Item {
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "recordDetail"
            text: root.record.detail
            visible: text !== ""
            color: Theme.secondaryText
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
    ColumnLayout {
        spacing: 2
        Layout.alignment: Qt.AlignVCenter

        Label {
            objectName: "recordDate"
            text: root.record.date
            font.pixelSize: Theme.calloutSize
            Layout.alignment: Qt.AlignRight
        }
        Label {
            objectName: "recordDuration"
            text: root.record.duration
            color: Theme.secondaryText
            font.pixelSize: Theme.captionSize
            Layout.alignment: Qt.AlignRight
        }
    }
}
