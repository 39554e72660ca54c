import QtQuick
import Quillmar.Kit

// A top-to-bottom gradient of two colours, the only kind the palette uses.
Gradient {
    id: root
    property color top: "white"
    property color bottom: "white"
    GradientStop { position: 0; color: root.top }
    GradientStop { position: 1; color: root.bottom }
}
