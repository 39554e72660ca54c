pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// How well the files are protected, in five checks: a header that counts what needs fixing, then one
// row per check; a row that needs fixing leads, when clicked, to where it is fixed.
Item {
    id: root
    required property AppModel app

    implicitWidth: column.implicitWidth + 20
    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: presenter.eyebrow

    ProtectionPresenter {
        id: presenter
        model: root.app
        now: Clock.now
    }

    Raised {
        anchors.fill: parent
        radius: 14
        lifted: false
    }

    ColumnLayout {
        id: column
        x: 10
        y: 16
        width: root.width - 20
        spacing: 12

        RowLayout {
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.fillWidth: true

            Eyebrow {
                text: presenter.eyebrow
            }
            Item {
                Layout.fillWidth: true
            }
            Rectangle {
                objectName: "protectionHeader"
                implicitWidth: header.implicitWidth + 18
                implicitHeight: header.implicitHeight + 8
                radius: height / 2
                color: Theme.withOpacity(presenter.headerColor, 0.14)
                Accessible.role: Accessible.StaticText
                Accessible.name: header.text

                Text {
                    id: header
                    anchors.centerIn: parent
                    text: presenter.headerText
                    textFormat: Text.PlainText
                    color: presenter.headerColor
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    Accessible.ignored: true
                }
            }
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true

            Repeater {
                model: presenter.checks
                delegate: ProtectionRow {
                    required property protectionCheck modelData
                    objectName: "check_" + modelData.id
                    ok: modelData.ok
                    title: modelData.title
                    detail: modelData.detail
                    actionable: modelData.actionable
                    Layout.fillWidth: true
                    onClicked: presenter.perform(modelData.id)
                }
            }
        }
    }
}
