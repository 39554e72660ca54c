import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// One destination on the overview: its symbol, name and state, and its number of versions while it
// is on and its repository answered (a chevron otherwise). Pressing it leads to the destinations.
T.AbstractButton {
    id: root
    // One of OverviewPresenter.tiles.
    required property overviewTile tile

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 14
    rightPadding: 14
    topPadding: 11
    bottomPadding: 11
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.role: Accessible.Button
    Accessible.name: tile.title
    Accessible.description: tile.stateText
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    contentItem: RowLayout {
        spacing: 12

        GlyphWell {
            size: 36
            symbol: root.tile.symbol
            glyphSize: 15
            color: Theme.amber
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true

            Text {
                text: root.tile.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            StatusDot {
                text: root.tile.stateText
                color: root.tile.stateColor
                Layout.fillWidth: true
            }
        }
        ColumnLayout {
            visible: root.tile.showsVersions
            spacing: 3

            Text {
                text: root.tile.versionCount
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                Layout.alignment: Qt.AlignRight
                Accessible.ignored: true
            }
            Text {
                text: root.tile.versionLabel
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: 11
                Layout.alignment: Qt.AlignRight
                Accessible.ignored: true
            }
        }
        Symbol {
            visible: !root.tile.showsVersions
            name: "chevron.right"
            size: 11
            color: Theme.tertiaryText
        }
    }

    background: Item {
        Raised {
            anchors.fill: parent
            radius: 14
            lifted: root.hovered
        }
        FocusRing {
            anchors.fill: parent
            anchors.margins: -3
            radius: 17
            visible: root.visualFocus
        }
    }
}
