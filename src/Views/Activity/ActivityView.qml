import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The history page: every run record, newest first, and the log; before the first backup only a
// placeholder that says the list fills up then.
Page {
    id: root
    required property AppModel app
    // The fixed texts by name.
    readonly property activityLabels texts: history.texts

    title: root.texts.title
    subtitle: root.texts.subtitle

    ActivityPresenter {
        id: history
        model: root.app
    }

    EmptyState {
        objectName: "historyEmpty"
        visible: history.empty
        symbol: root.texts.emptySymbol
        title: root.texts.emptyTitle
        text: root.texts.emptyText
        Layout.minimumHeight: 320
    }

    Panel {
        objectName: "historyPanel"
        visible: !history.empty

        // Only the records in view are made: the whole history costs what one screenful does.
        PageList {
            objectName: "historyList"
            viewport: root.flickable
            model: history.rows
            Layout.fillWidth: true

            delegate: Item {
                id: entry
                required property historyRow modelData
                required property int index

                width: ListView.view.width
                implicitHeight: row.implicitHeight + 20 + (entry.modelData.last ? 0 : 1)
                height: implicitHeight
                // The row's layout settles before the list places the row, not a frame later.
                Component.onCompleted: entry.settle()
                ListView.onReused: entry.settle()
                function settle() {
                    row.ensurePolished()
                    row.ensurePolished()
                }

                ActivityRow {
                    id: row
                    objectName: "historyRow" + entry.index
                    record: entry.modelData
                    y: 10
                    width: entry.width
                }
                // Between two rows, none under the last.
                Rectangle {
                    id: line
                    objectName: "historyLine" + entry.index
                    visible: !entry.modelData.last
                    y: entry.height - 1
                    width: entry.width
                    height: 1
                    color: Theme.line
                }
            }
        }
    }

    PillButton {
        objectName: "openLogButton"
        visible: !history.empty
        kind: PillKind.Quiet
        text: root.texts.openLog
        onClicked: history.openLog()
    }
    Text {
        objectName: "logNotice"
        visible: text !== ""
        text: history.notice
        textFormat: Text.PlainText
        color: Theme.coral
        font.pixelSize: Theme.calloutSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
