import QtQuick
import Quillmar
import Quillmar.Kit

// The product's name as one line: its first five letters white, the last three amber.
Row {
    id: root
    property real pixelSize: 17

    Accessible.role: Accessible.StaticText
    Accessible.name: first.text + last.text

    Text {
        id: first
        text: "Quill"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: root.pixelSize
        font.weight: Font.Bold
        Accessible.ignored: true
    }
    Text {
        id: last
        text: "mar"
        textFormat: Text.PlainText
        color: Theme.amber
        font.pixelSize: root.pixelSize
        font.weight: Font.Bold
        Accessible.ignored: true
    }
}
