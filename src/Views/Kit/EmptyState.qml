import QtQuick
import Quillmar.Kit
import QtQuick.Layouts

// A centred placeholder: a large amber symbol, a title and a short text. It fills the space given.
Item {
    id: root
    property string symbol
    property string title
    property string text

    implicitWidth: column.implicitWidth + 72
    implicitHeight: column.implicitHeight + 72
    Layout.fillWidth: true
    Layout.fillHeight: true
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ". " + text

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(340, Math.max(0, root.width - 72))
        spacing: 10

        Symbol {
            name: root.symbol
            size: 40
            color: Theme.amber
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 2
        }
        Text {
            text: root.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            text: root.text
            textFormat: Text.PlainText
            visible: text !== ""
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.1
            Layout.fillWidth: true
        }
    }
}
