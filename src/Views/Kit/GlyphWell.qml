import QtQuick
import Quillmar.Kit

// A round well behind a glyph: `size` square (30, 36, 38 or 50 in use), the glyph centred on it.
// Give `symbol` (with `glyphSize` and `color`), or put any item inside.
Item {
    id: root
    property real size: 36
    property string symbol
    property real glyphSize: 15
    property color color: Theme.amber
    default property alias content: holder.data

    implicitWidth: size
    implicitHeight: size

    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        radius: root.size / 2
        blur: 5
        offsetY: 3
        color: Theme.wellShadow
    }
    Rectangle {
        anchors.fill: parent
        radius: root.size / 2
        gradient: TwoStop {
            top: Theme.brightened(Theme.panelGradient.top, 0.03)
            bottom: Theme.brightened(Theme.panelGradient.bottom, 0.03)
        }
    }
    GradientStroke {
        anchors.fill: parent
        radius: root.size / 2
        topColor: Theme.rim.top
        bottomColor: Theme.rim.bottom
    }
    Symbol {
        anchors.centerIn: parent
        visible: root.symbol !== ""
        name: root.symbol
        size: root.glyphSize
        color: root.color
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
