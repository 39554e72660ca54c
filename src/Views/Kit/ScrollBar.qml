import QtQuick
import Quillmar.Kit
import QtQuick.Templates as T

// A slim vertical scroll bar for the dark pages; shown while the content is taller than the view.
T.ScrollBar {
    id: root

    implicitWidth: 12
    implicitHeight: 12
    padding: 3
    minimumSize: 0.08
    visible: size < 1
    policy: T.ScrollBar.AlwaysOn

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: width / 2
        color: root.pressed ? Theme.scrollHandlePressed
               : root.hovered || root.active ? Theme.scrollHandleHovered : Theme.scrollHandle
        Behavior on color { ColorAnimation { duration: 150 } }
    }
}
