import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The space forecast under a destination: a check in mint, or in coral a warning whose sentence is
// coral too. While there is nothing to say it takes no room at all.
Rectangle {
    id: root
    property bool shown: false
    property bool warning: false
    property string symbol
    property string text

    visible: shown
    radius: 11
    color: Theme.inset
    implicitHeight: row.implicitHeight + 20
    implicitWidth: row.implicitWidth + 28
    Layout.fillWidth: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    RowLayout {
        id: row
        x: 14
        y: 10
        width: root.width - 28
        spacing: 10

        Symbol {
            name: root.symbol
            size: 13
            color: root.warning ? Theme.coral : Theme.mint
        }
        Text {
            text: root.text
            textFormat: Text.PlainText
            color: root.warning ? Theme.coral : "white"
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
