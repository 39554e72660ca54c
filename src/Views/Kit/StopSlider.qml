pragma ComponentBehavior: Bound
import QtQuick
import Quillmar.Kit

// A slider that snaps to labelled stops over `options` (`choice`s, or [{value, label}]). The marked
// stop is the first option whose value equals `selection`, else the first stop (nothing is written
// for that).
// Dragging on the track, clicking a label or the arrow keys ask for a value through `edited`:
//     StopSlider { options: p.intervals; selection: p.interval; onEdited: v => p.interval = v }
Item {
    id: root
    property var options: []
    property var selection
    signal edited(var value)

    readonly property int count: options.length
    readonly property int index: KitRules.stopIndex(options, selection)
    // Knob, fill, dots and labels follow this eased copy of the index.
    property real shownIndex: index
    Behavior on shownIndex  {
        NumberAnimation {
            duration: 300
            easing.type: Easing.OutCubic
        }
    }

    activeFocusOnTab: true
    implicitWidth: 280
    implicitHeight: 24 + 9 + labels.implicitHeight
    Accessible.role: Accessible.Slider
    Accessible.name: count > 0 ? KitRules.label(options[index]) : ""

    // Writes option i when its value differs from the selection.
    function pickIfNew(i) {
        if (i < 0 || i >= count)
            return;
        const value = KitRules.value(options[i]);
        if (KitRules.selectedIndex(options, selection) !== i)
            edited(value);
    }
    Keys.onLeftPressed: pickIfNew(KitRules.stepIndex(index, -1, count))
    Keys.onRightPressed: pickIfNew(KitRules.stepIndex(index, 1, count))
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home)
            pickIfNew(0);
        else if (event.key === Qt.Key_End)
            pickIfNew(count - 1);
    }

    Item {
        id: track
        objectName: "stopTrack"
        width: root.width
        height: 24
        readonly property real slot: root.count > 0 ? width / root.count : 0
        readonly property real knobX: slot * (root.shownIndex + 0.5)

        Rectangle {
            y: 9
            width: parent.width
            height: 6
            radius: 3
            color: Theme.sliderRail
        }
        Rectangle {
            y: 9
            width: track.knobX
            height: 6
            radius: 3
            visible: root.count > 0
            gradient: TwoStop {
                top: Theme.amberGradient.top
                bottom: Theme.amberGradient.bottom
            }
        }
        Repeater {
            model: root.count
            delegate: Rectangle {
                required property int index
                x: track.slot * (index + 0.5) - 2
                y: 10
                width: 4
                height: 4
                radius: 2
                color: index <= root.shownIndex + 0.01 ? Theme.stopMarkPassed : Theme.stopMark
            }
        }
        Item {
            objectName: "stopKnob"
            visible: root.count > 0
            x: track.knobX - 11
            y: 1
            width: 22
            height: 22

            SoftShadow {
                anchors.fill: parent
                anchors.margins: -extent
                radius: 11
                blur: 4
                offsetY: 2
                color: Theme.thumbShadow
                knockout: false
            }
            Rectangle {
                anchors.fill: parent
                radius: 11
                border.color: Theme.amber
                border.width: 2
                gradient: TwoStop {
                    top: Theme.knobGradient.top
                    bottom: Theme.knobGradient.bottom
                }
            }
            FocusRing {
                anchors.fill: parent
                anchors.margins: -3
                radius: width / 2
                visible: root.activeFocus
            }
        }
        MouseArea {
            anchors.fill: parent
            // The drag starts at once: no distance to travel first.
            preventStealing: true
            enabled: root.count > 0
            onPressed: mouse => {
                root.forceActiveFocus(Qt.MouseFocusReason);
                root.pickIfNew(KitRules.stopAt(mouse.x, track.width, root.count));
            }
            onPositionChanged: mouse => root.pickIfNew(KitRules.stopAt(mouse.x, track.width, root.count))
        }
    }
    Row {
        id: labels
        y: 24 + 9
        width: root.width

        Repeater {
            model: root.options
            delegate: Item {
                id: cell
                required property var modelData
                required property int index
                readonly property bool current: index === root.index

                objectName: "stopLabel" + index
                width: root.count > 0 ? labels.width / root.count : 0
                implicitHeight: label.implicitHeight
                height: implicitHeight

                Text {
                    id: label
                    width: parent.width
                    text: KitRules.label(cell.modelData)
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 11
                    font.weight: cell.current ? Font.DemiBold : Font.Normal
                    color: cell.current ? Theme.amber : Theme.secondaryText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.edited(KitRules.value(cell.modelData))
                }
            }
        }
    }
}
