import QtQuick
import QtQuick.Layouts
import Quillmar.Kit

// The hairline between the groups of a panel or page, across the whole width of its layout.
Rectangle {
    implicitHeight: 1
    color: Theme.line
    Layout.fillWidth: true
}
