import QtQuick
import Quillmar.Kit

// The small turning ring that says work is under way, without saying how far it is; a ring of about
// 15 across (the item is 20, the rest is room for the lit ticks' glow) unless sized otherwise.
// `label` is what assistive tools read for it. It turns only while shown.
TickRing {
    id: root
    property string label

    implicitWidth: 20
    implicitHeight: 20
    count: 8
    length: 0.5
    thickness: 0.16
    lit: [0, 1, 2]
    Accessible.role: Accessible.Animation
    Accessible.name: label

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: root.visible
    }
}
