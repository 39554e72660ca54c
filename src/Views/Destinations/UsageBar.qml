import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// How full a destination is: the meter of used over total and the sentence that says it.
ColumnLayout {
    id: root
    property real fraction: 0
    property string text

    spacing: 6
    Layout.fillWidth: true

    Meter {
        fraction: root.fraction
        Layout.fillWidth: true
        Accessible.name: root.text
    }
    Label {
        text: root.text
        color: Theme.secondaryText
        font.pixelSize: Theme.captionSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
