pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The tray panel's content: the dial with what the last or current backup is doing, one row per
// destination, and the run / stop, open and quit buttons. Its window (MenuPanelWindow) takes its size.
Rectangle {
    id: root
    required property AppModel app
    required property AppShell shell

    implicitWidth: 330
    implicitHeight: column.implicitHeight + 24
    gradient: TwoStop {
        top: Theme.groundGradient.top
        bottom: Theme.groundGradient.bottom
    }

    MenuPanelPresenter {
        id: panel
        model: root.app
        now: Clock.now
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 10

        Item {
            objectName: "panelHeader"
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 28

            Raised {
                anchors.fill: parent
                radius: 14
            }
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 14
                spacing: 14

                LiveTimeDial {
                    app: root.app
                    size: 86
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4

                    Eyebrow {
                        objectName: "panelEyebrow"
                        text: panel.eyebrow
                    }
                    Label {
                        objectName: "panelHeadline"
                        Layout.fillWidth: true
                        text: panel.headline
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 12
                    }
                    Label {
                        objectName: "panelDetail"
                        Layout.fillWidth: true
                        text: panel.detail
                        color: Theme.secondaryText
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }
            }
        }

        Repeater {
            model: panel.rows
            delegate: Item {
                id: row
                required property menuPanelRow modelData
                required property int index

                objectName: "destinationRow" + index
                Layout.fillWidth: true
                implicitHeight: rowContent.implicitHeight + 18
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.title
                Accessible.description: modelData.stateText

                Raised {
                    anchors.fill: parent
                    radius: 14
                }
                RowLayout {
                    id: rowContent
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 9
                    anchors.bottomMargin: 9
                    spacing: 11

                    GlyphWell {
                        size: 30
                        symbol: row.modelData.symbol
                        glyphSize: 13
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2

                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.title
                            font.pixelSize: Theme.calloutSize
                            font.weight: Font.DemiBold
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                        StatusDot {
                            objectName: "destinationState" + row.index
                            Layout.fillWidth: true
                            text: row.modelData.stateText
                            color: row.modelData.stateColor
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 2
            spacing: 8

            PillButton {
                objectName: "runOrStopButton"
                kind: panel.actionKind
                text: panel.actionLabel
                enabled: panel.actionEnabled
                onClicked: panel.runOrStop()
            }
            PillButton {
                objectName: "openButton"
                kind: PillKind.Quiet
                text: panel.openLabel
                onClicked: root.shell.openMain()
            }
            Item {
                Layout.fillWidth: true
            }
            IconButton {
                objectName: "quitButton"
                symbol: "power"
                help: panel.quitHelp
                onClicked: root.shell.quit()
            }
        }
    }
}
