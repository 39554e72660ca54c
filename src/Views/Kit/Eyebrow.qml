import QtQuick
import Quillmar.Kit

// A small upper-case section label in amber.
Item {
    id: root
    property string text

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    Accessible.role: Accessible.Heading
    Accessible.name: text

    Text {
        id: label
        // Unicode's default upper-casing, the same whatever the user's language.
        text: root.text.toUpperCase()
        textFormat: Text.PlainText
        color: Theme.amber
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1.3
    }
}
