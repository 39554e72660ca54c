import QtQuick
import Quillmar.Kit

// The keyboard-focus outline drawn around a control; place it over the control with negative margins.
Rectangle {
    color: "transparent"
    border.color: Theme.amber
    border.width: 2
    opacity: 0.9
}
