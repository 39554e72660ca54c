import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The first row of a destination panel: the destination's glyph, its title over the subtitle, and
// the switch that takes it in and out of the backups. The switch asks through `edited`; the panel's
// presenter writes the setting, and refuses while the destination is not set up.
RowLayout {
    id: root
    property string symbol
    property string title
    // Kept on one line, cut in the middle so both ends of a long path stay in sight.
    property string subtitle
    property bool isOn: false
    property bool canEnable: false
    // The switch's name, for tests and assistive tools.
    property string switchName
    signal edited(bool isOn)

    spacing: 14
    Layout.fillWidth: true

    GlyphWell {
        size: 50
        symbol: root.symbol
        glyphSize: 20
        color: Theme.amber
    }
    ColumnLayout {
        spacing: 3
        Layout.fillWidth: true

        Label {
            text: root.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
        }
        Label {
            objectName: root.switchName + "Subtitle"
            text: root.subtitle
            color: Theme.secondaryText
            font.pixelSize: Theme.calloutSize
            maximumLineCount: 1
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }
    }
    Switch {
        objectName: root.switchName
        text: root.title
        isOn: root.isOn
        enabled: root.canEnable
        onEdited: on => root.edited(on)
    }
}
