import QtQuick
import Quillmar.Kit
import QtQuick.Layouts

// A page's title, an amber accent bar and the subtitle in the secondary style.
ColumnLayout {
    id: root
    property string title
    property string subtitle

    spacing: 9

    Text {
        text: root.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
        font.weight: Font.Bold
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Rectangle {
        implicitWidth: 30
        implicitHeight: 3
        radius: 1.5
        gradient: TwoStop {
            top: Theme.amberGradient.top
            bottom: Theme.amberGradient.bottom
        }
    }
    Text {
        text: root.subtitle
        textFormat: Text.PlainText
        visible: text !== ""
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize
        Layout.fillWidth: true
        Layout.bottomMargin: 6
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
