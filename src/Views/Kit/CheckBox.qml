import QtQuick
import Quillmar.Kit

// A tick box that shows `isOn`; it takes no input: the row or button around it changes the state,
// and tells assistive tools its name and whether it is ticked, so the box itself stays silent.
Rectangle {
    id: root
    property bool isOn: false

    implicitWidth: 17
    implicitHeight: 17
    radius: 5
    color: Theme.inset
    border.width: 1.3
    border.color: isOn ? Theme.amber : Theme.checkRing
    gradient: isOn ? fill : null
    Accessible.ignored: true

    TwoStop {
        id: fill
        top: Theme.amberGradient.top
        bottom: Theme.amberGradient.bottom
    }
    Symbol {
        anchors.centerIn: parent
        visible: root.isOn
        name: "checkmark"
        size: 11
        color: Theme.ink
    }
}
