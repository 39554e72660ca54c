import QtQuick
import Quillmar.Kit
import QtQuick.Templates as T

// The on/off capsule. It shows `isOn` and asks for the opposite through `edited`; the owner writes
// its value, so the switch always shows what the model holds:
//     Switch { isOn: settings.autoBackup; onEdited: on => settings.autoBackup = on }
// Disabled it shows at 0.38 and ignores clicks. Space, Enter and Return flip it.
T.AbstractButton {
    id: root
    property bool isOn: false
    signal edited(bool isOn)

    // Eased like a soft spring: the knob travels and the amber fades in together.
    property real onAmount: isOn ? 1 : 0
    Behavior on onAmount { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }

    implicitWidth: 44
    implicitHeight: 25
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.38
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: isOn

    // Checkable for assistive tools, which then read it as a check box; the shown state stays the
    // owner's: a click's own toggle is put back at once.
    checkable: true
    checked: isOn
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => root.isOn)
        root.edited(wanted)
    }
    Keys.onReturnPressed: root.edited(!root.isOn)
    Keys.onEnterPressed: root.edited(!root.isOn)

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Theme.trough
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            opacity: root.onAmount
            gradient: TwoStop {
                top: Theme.amberGradient.top
                bottom: Theme.amberGradient.bottom
            }
        }
        GradientStroke {
            anchors.fill: parent
            radius: height / 2
            topColor: Theme.troughRim.top
            bottomColor: Theme.troughRim.bottom
        }
        FocusRing {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            visible: root.visualFocus
        }
    }
    contentItem: Item {
        Item {
            objectName: "switchKnob"
            x: 3 + root.onAmount * (root.width - root.height)
            y: 3
            width: root.height - 6
            height: root.height - 6

            SoftShadow {
                anchors.fill: parent
                anchors.margins: -extent
                radius: parent.width / 2
                blur: 2
                offsetY: 1
                color: Theme.knobShadow
                knockout: false
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                gradient: TwoStop {
                    top: Theme.knobGradient.top
                    bottom: Theme.knobGradient.bottom
                }
            }
        }
    }
}
