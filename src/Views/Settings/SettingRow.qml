import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// One row of the settings panels: the title, with the subtitle under it when there is one, and the
// row's control (or controls, side by side) on the trailing side. The texts wrap when the control
// leaves them little room, so a narrow window never pushes the control out of the panel.
RowLayout {
    id: root
    property string title
    property string subtitle
    default property alias control: controls.data

    spacing: 8
    Layout.fillWidth: true

    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter

        Label {
            objectName: "settingTitle"
            text: root.title
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "settingSubtitle"
            text: root.subtitle
            visible: root.subtitle !== ""
            color: Theme.secondaryText
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    Row {
        id: controls
        spacing: 8
        Layout.alignment: Qt.AlignVCenter
    }
}
