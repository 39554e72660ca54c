pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The first section's page: the 24-hour dial with how things stand and the one action on the left;
// the protection checks and a tile per destination on the right. Short content sits in the middle of
// the window; a window lower than the content scrolls.
Item {
    id: root
    required property AppModel app

    OverviewPresenter {
        id: presenter
        model: root.app
        now: Clock.now
    }
    // A permission granted meanwhile shows as soon as the page is back on screen.
    Component.onCompleted: presenter.appeared()

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, row.implicitHeight + 60)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        RowLayout {
            id: row
            width: Math.min(900, flick.width - 72)
            x: Math.round((flick.width - width) / 2)
            y: Math.round(Math.max(30, (flick.height - implicitHeight) / 2))
            spacing: 36

            // A positioner rather than a layout: its wrapped lines take their height from the width
            // the row gives it.
            Column {
                id: hero
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 0

                LiveTimeDial {
                    objectName: "dial"
                    anchors.horizontalCenter: parent.horizontalCenter
                    app: root.app
                    size: 236
                }
                Text {
                    objectName: "overviewTitle"
                    width: hero.width
                    topPadding: 28
                    text: presenter.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 25
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Label {
                    objectName: "overviewDetail"
                    width: hero.width
                    topPadding: 7
                    text: presenter.detail
                    color: Theme.secondaryText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "currentFile"
                    width: hero.width
                    topPadding: 4
                    text: presenter.currentFile
                    color: Theme.tertiaryText
                    font.pixelSize: Theme.captionSize
                    horizontalAlignment: Text.AlignHCenter
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                }
                Item {
                    width: hero.width
                    height: action.height + 14

                    PillButton {
                        id: action
                        objectName: "actionButton"
                        y: 14
                        anchors.horizontalCenter: parent.horizontalCenter
                        large: true
                        text: presenter.actionLabel
                        kind: presenter.actionKind
                        enabled: presenter.actionEnabled
                        onClicked: presenter.act()
                    }
                }
                Item {
                    objectName: "keyNotice"
                    visible: presenter.notice !== ""
                    width: hero.width
                    height: notice.height + 12

                    Row {
                        id: notice
                        y: 12
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 6

                        Symbol {
                            y: 1
                            name: "exclamationmark.triangle"
                            size: Theme.calloutSize
                            color: Theme.coral
                        }
                        Label {
                            width: Math.min(implicitWidth, hero.width - Theme.calloutSize - 6)
                            text: presenter.notice
                            color: Theme.coral
                            font.pixelSize: Theme.calloutSize
                            wrapMode: Text.Wrap
                        }
                    }
                }
                // A restore cut short by the app's closing, until the user closes the line.
                Item {
                    objectName: "restoreNotice"
                    visible: presenter.restoreNotice !== ""
                    width: hero.width
                    height: restoreNotice.height + 12

                    Row {
                        id: restoreNotice
                        y: 12
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 6

                        Symbol {
                            y: 1
                            name: presenter.restoreNoticeSymbol
                            size: Theme.calloutSize
                            color: presenter.restoreNoticeWarning ? Theme.amber : Theme.mint
                        }
                        Label {
                            objectName: "restoreNoticeText"
                            width: Math.min(implicitWidth, hero.width - Theme.calloutSize - closeRestoreNotice.width - 18)
                            text: presenter.restoreNotice
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.calloutSize
                            wrapMode: Text.Wrap
                        }
                        IconButton {
                            id: closeRestoreNotice
                            objectName: "restoreNoticeClose"
                            y: -6
                            symbol: "xmark"
                            help: presenter.closeHelp
                            onClicked: presenter.dismissRestoreNotice()
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.preferredWidth: 384
                Layout.minimumWidth: 384
                Layout.maximumWidth: 384
                Layout.alignment: Qt.AlignVCenter
                spacing: 12

                ProtectionPanel {
                    objectName: "protectionPanel"
                    app: root.app
                    Layout.fillWidth: true
                }
                Eyebrow {
                    text: presenter.destinationsEyebrow
                    Layout.leftMargin: 6
                    Layout.topMargin: 8
                }
                Repeater {
                    model: presenter.tiles
                    delegate: DestinationTile {
                        required property overviewTile modelData
                        objectName: "tile_" + modelData.dest
                        tile: modelData
                        Layout.fillWidth: true
                        onClicked: presenter.showDestinations()
                    }
                }
            }
        }
    }
}
