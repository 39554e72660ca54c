pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// The browser column: where the user stands (the breadcrumbs, or the heading of a search), the
// search field, and the rows of the folder or of the search, with what covers them while they load
// or when there are none. A folder of 100,000 entries scrolls as one of ten: the rows are made only
// for what shows, reused as the list moves, and every text of a row comes ready from the model.
//
// Keyboard, in the list: the arrows move the row, Return does what a click does (opens a folder,
// ticks a file), Ctrl+Space ticks or unticks any row, Space previews a file; Tab goes on to the
// row's tick box, where Space ticks it.
Item {
    id: root
    required property RestorePagePresenter page

    // Gives the list the keyboard, on its keyboard's row (the one a preview came from).
    function focusRows() {
        list.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.preferredHeight: 44
            spacing: 10

            // The path on one row: while it is too long the earlier folders narrow and then leave
            // the row, the earliest first, and the current folder gives way last.
            CrumbLayout {
                id: crumbs
                objectName: "crumbs"
                visible: !root.page.searching
                Layout.fillWidth: true
                Layout.fillHeight: true
                // The row ends inside the panel's rounded corner, where a folder cut short reads as
                // cut rather than as touching the edge.
                Layout.leftMargin: 16
                Layout.rightMargin: 6
                spacing: 6
                marker: hiddenFolders

                // Stands for the folders left out; it opens the nearest of them, whose name it
                // shows under the pointer and gives assistive tools.
                T.AbstractButton {
                    id: hiddenFolders
                    objectName: "crumbsMarker"
                    readonly property bool hasNearest: crumbs.hidden > 0 && crumbs.hidden <= root.page.crumbs.length
                    // The path always holds "Mac": the first folder stands in while none is hidden.
                    readonly property restoreCrumb nearest: root.page.crumbs[hasNearest ? crumbs.hidden - 1 : 0]
                    text: hasNearest ? nearest.name : ""
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    padding: 2
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: if (hasNearest) root.page.openCrumb(nearest.path)

                    contentItem: Text {
                        text: "\u2026"
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.calloutSize
                        color: hiddenFolders.hovered ? Theme.crumbTextHovered : Theme.crumbText
                    }
                    background: FocusRing {
                        radius: 4
                        visible: hiddenFolders.visualFocus
                    }
                    HelpTip {
                        parent: hiddenFolders
                        shown: hiddenFolders.hovered
                        text: hiddenFolders.text
                    }
                }

                Repeater {
                    model: root.page.crumbs
                    delegate: Item {
                        id: crumb
                        required property restoreCrumb modelData
                        required property int index
                        readonly property real lead: index > 0 ? chevron.width + 6 : 0
                        // A few letters of an earlier folder stay, enough to tell it.
                        readonly property real minimumWidth: lead + Math.min(crumbButton.implicitWidth, 40)

                        implicitWidth: lead + crumbButton.implicitWidth
                        implicitHeight: crumbButton.implicitHeight

                        Symbol {
                            id: chevron
                            visible: crumb.index > 0
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"
                            size: 8
                            color: Theme.tertiaryText
                        }
                        T.AbstractButton {
                            id: crumbButton
                            objectName: "crumb" + crumb.index
                            x: crumb.lead
                            anchors.verticalCenter: parent.verticalCenter
                            width: crumb.width - crumb.lead
                            text: crumb.modelData.name
                            hoverEnabled: true
                            focusPolicy: Qt.StrongFocus
                            padding: 2
                            implicitWidth: implicitContentWidth + leftPadding + rightPadding
                            implicitHeight: implicitContentHeight + topPadding + bottomPadding
                            Accessible.role: Accessible.Button
                            Accessible.name: text
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            onClicked: root.page.openCrumb(crumb.modelData.path)

                            contentItem: Text {
                                text: crumbButton.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: Theme.calloutSize
                                font.weight: crumb.modelData.last ? Font.DemiBold : Font.Normal
                                color: crumb.modelData.last ? Theme.amber
                                     : crumbButton.hovered ? Theme.crumbTextHovered : Theme.crumbText
                            }
                            background: FocusRing {
                                radius: 4
                                visible: crumbButton.visualFocus
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "searchHeading"
                visible: root.page.searching
                Layout.fillWidth: true
                Layout.leftMargin: 16
                text: root.page.searchHeading
                textFormat: Text.PlainText
                color: Theme.amber
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            RestoreSearchField {
                page: root.page
                Layout.rightMargin: 10
            }
        }

        Divider {}

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "nodeList"
                anchors.fill: parent
                topMargin: 8
                bottomMargin: 8
                leftMargin: 8
                rightMargin: 8
                spacing: 2
                clip: true
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.page.restore.nodes
                activeFocusOnTab: true
                keyNavigationEnabled: true
                highlightFollowsCurrentItem: false
                Accessible.role: Accessible.List
                Accessible.name: qsTr("File e cartelle")

                T.ScrollBar.vertical: ScrollBar {
                    objectName: "nodeScrollBar"
                }

                delegate: FileRow {
                    page: root.page
                    width: ListView.view.width - 16
                    current: list.activeFocus && ListView.isCurrentItem
                }
            }

            ProgressRing {
                objectName: "busy"
                visible: root.page.busy
                anchors.centerIn: parent
                width: 32
                height: 32
                label: qsTr("Caricamento")
            }

            // Over rows still shown (a preview that failed) it sits on a backing of its own, so
            // that it never reads as one more row.
            Rectangle {
                objectName: "overlay"
                visible: !root.page.busy && root.page.overlayText !== ""
                anchors.centerIn: parent
                width: overlayText.width + 28
                height: overlayText.implicitHeight + 20
                radius: 10
                color: list.count > 0 ? Theme.noteGround : "transparent"
                border.width: list.count > 0 ? 1 : 0
                border.color: Theme.line

                Text {
                    id: overlayText
                    objectName: "overlayText"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, list.width - 60)
                    text: root.page.overlayText
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
