pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// The versions of the page, newest day first: each day under its heading, each version by its time
// on a rail, the chosen one lit. A click (or Return and Space on the keyboard's row) chooses it.
Item {
    id: root
    required property RestorePagePresenter page

    ListView {
        id: list
        objectName: "timeline"
        anchors.fill: parent
        leftMargin: 8
        rightMargin: 8
        bottomMargin: 10
        clip: true
        // Thousands of versions scroll as a screenful: the rows are reused as the list moves.
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.page.timeline
        activeFocusOnTab: true
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Versioni")

        T.ScrollBar.vertical: ScrollBar {}

        Keys.onReturnPressed: root.page.chooseVersionAt(currentIndex)
        Keys.onEnterPressed: root.page.chooseVersionAt(currentIndex)
        Keys.onSpacePressed: root.page.chooseVersionAt(currentIndex)

        delegate: Column {
            id: entry
            required property int index
            required property string versionId
            required property string time
            required property string dayTitle
            required property bool firstOfDay
            required property bool selected

            width: ListView.view.width - 16

            Item {
                visible: entry.firstOfDay
                width: parent.width
                height: heading.implicitHeight + 20

                Eyebrow {
                    id: heading
                    x: 10
                    y: 14
                    text: entry.dayTitle
                }
            }

            T.AbstractButton {
                id: row
                objectName: "version" + entry.index
                width: parent.width
                height: 36
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                Accessible.role: Accessible.RadioButton
                Accessible.name: entry.time
                Accessible.description: entry.dayTitle
                Accessible.checkable: true
                Accessible.checked: entry.selected
                onClicked: root.page.chooseVersion(entry.versionId)

                background: Rectangle {
                    radius: 9
                    color: entry.selected ? Theme.chosenWash : row.hovered ? Theme.hoverWash : "transparent"

                    FocusRing {
                        anchors.fill: parent
                        radius: 9
                        visible: list.activeFocus && entry.ListView.isCurrentItem
                    }
                }

                // Plain children rather than a content item, which may not hold ids.
                Item {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10

                    Item {
                        id: rail
                        width: 12
                        height: row.height

                        Rectangle {
                            x: 5.5
                            width: 1
                            height: parent.height
                            color: Theme.railLine
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 10
                            height: 10
                            radius: 5
                            color: entry.selected ? Theme.amber : Theme.ground
                            border.width: 1.3
                            border.color: entry.selected ? Theme.amber : Theme.markRing
                        }
                    }
                    Text {
                        anchors.left: rail.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.time
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                        font.weight: entry.selected ? Font.DemiBold : Font.Normal
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
