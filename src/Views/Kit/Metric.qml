import QtQuick
import Quillmar.Kit

// A figure over its caption.
Column {
    id: root
    property string label
    property string value

    spacing: 3
    Accessible.role: Accessible.StaticText
    Accessible.name: value + " " + label

    Text {
        text: root.value
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 15
        font.weight: Font.DemiBold
        maximumLineCount: 1
    }
    Text {
        text: root.label
        textFormat: Text.PlainText
        color: Theme.secondaryText
        font.pixelSize: 11
    }
}
