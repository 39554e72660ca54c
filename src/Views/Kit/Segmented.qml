pragma ComponentBehavior: Bound
import QtQuick
import Quillmar.Kit
import QtQuick.Templates as T

// A row of segments over `options` (`choice`s, or [{value, label}]; labels shown as given); the
// segment whose value equals `selection` is lit (none when no value matches). A click on a segment,
// or the arrow keys, ask for a value through `edited`; the owner writes it:
//     Segmented { options: p.kinds; selection: p.kind; onEdited: v => p.kind = v }
T.Control {
    id: root
    property var options: []
    property var selection
    signal edited(var value)

    readonly property int selectedIndex: KitRules.selectedIndex(options, selection)

    padding: 3
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    implicitHeight: row.implicitHeight + topPadding + bottomPadding
    Accessible.role: Accessible.PageTabList

    function step(delta) {
        const i = KitRules.stepIndex(selectedIndex, delta, options.length)
        if (i >= 0 && i !== selectedIndex)
            edited(KitRules.value(options[i]))
    }
    Keys.onLeftPressed: step(-1)
    Keys.onRightPressed: step(1)

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Theme.insetDeep
        }
        GradientStroke {
            anchors.fill: parent
            radius: height / 2
            topColor: Theme.segmentedRim.top
            bottomColor: Theme.segmentedRim.bottom
        }
        FocusRing {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            visible: root.visualFocus
        }
    }

    Row {
        id: row
        x: root.leftPadding
        y: root.topPadding
        spacing: 2

        Repeater {
            model: root.options
            delegate: T.TabButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: index === root.selectedIndex
                property real lit: selected ? 1 : 0
                Behavior on lit { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                // Under the pointer a segment that is not lit gets a faint backing, far from the amber
                // of the chosen one.
                property real hover: hovered && !selected ? 1 : 0
                Behavior on hover { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

                objectName: "segment" + index
                text: KitRules.label(modelData)
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                Accessible.name: text
                Accessible.selected: selected

                // Assistive tools read the segments as tabs; which one is lit stays the owner's choice.
                checked: selected
                onClicked: {
                    checked = Qt.binding(() => segment.selected)
                    root.edited(KitRules.value(modelData))
                }

                contentItem: Text {
                    text: segment.text
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.calloutSize
                    font.weight: Font.DemiBold
                    color: Qt.tint(Theme.mixed(Theme.segmentText, "white", segment.hover),
                                   Theme.faded(Theme.ink, segment.lit))
                    horizontalAlignment: Text.AlignHCenter
                }
                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: Theme.faded(Theme.segmentHoverWash, segment.hover)
                    }
                    Item {
                        anchors.fill: parent
                        opacity: segment.lit

                        SoftShadow {
                            anchors.fill: parent
                            anchors.margins: -extent
                            radius: parent.height / 2
                            blur: 4
                            offsetY: 2
                            color: Theme.chosenShadow
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            gradient: TwoStop {
                                top: Theme.amberGradient.top
                                bottom: Theme.amberGradient.bottom
                            }
                        }
                    }
                }
            }
        }
    }
}
