import QtQuick
import Quillmar.Kit
import QtQuick.Layouts

// A titled card: the eyebrow of `title` (none when empty) over the content column (items 14 apart,
// leading aligned), padded by 18 on the raised look. It takes the full width of a layout it is in.
Item {
    id: root
    property string title
    default property alias content: column.data

    implicitWidth: column.implicitWidth + 36
    implicitHeight: column.implicitHeight + 36
    Layout.fillWidth: true
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Raised {
        anchors.fill: parent
        radius: 14
    }
    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: root.width - 36
        spacing: 14

        Eyebrow {
            objectName: "panelEyebrow"
            text: root.title
            visible: root.title !== ""
        }
    }
}
