import QtQuick
import Quillmar.Kit

// A system symbol by name ("checkmark", "server.rack") in one colour, `size` pixels square.
Image {
    id: root
    property string name
    property real size: Theme.bodySize
    property color color: "white"

    source: name === "" ? "" : Symbols.source(name, color)
    sourceSize.width: Math.ceil(size)
    sourceSize.height: Math.ceil(size)
    width: size
    height: size
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
