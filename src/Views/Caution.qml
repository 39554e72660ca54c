import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// An amber warning line of a panel; the text wraps as far as it needs, never cut.
RowLayout {
    id: root
    property string text

    spacing: 10
    Layout.fillWidth: true

    Symbol {
        name: "exclamationmark.triangle"
        size: 13
        color: Theme.amber
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 1
    }
    Label {
        text: root.text
        font.pixelSize: Theme.calloutSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
    }
}
