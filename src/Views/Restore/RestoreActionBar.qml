import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The bar along the bottom of the page: how many entries are ticked and from which version, and the
// two ways of bringing them back: to their own place (after a question) or into a chosen folder.
Item {
    id: root
    required property RestorePagePresenter page

    implicitHeight: row.implicitHeight + 28

    // Falls upwards onto the columns.
    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        radius: 0
        blur: 14
        offsetY: -6
        color: Theme.edgeShadow
    }
    Rectangle {
        anchors.fill: parent
        gradient: TwoStop {
            top: Theme.sidebarGradient.top
            bottom: Theme.sidebarGradient.bottom
        }
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.barLine
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 36
        anchors.rightMargin: 36
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        spacing: 16

        Text {
            objectName: "tickedCount"
            text: root.page.countText
            textFormat: Text.PlainText
            color: root.page.countHighlighted ? Theme.amber : Theme.quietText
            font.pixelSize: 34
            font.weight: Font.DemiBold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ColumnLayout {
            spacing: 1
            Text {
                text: root.page.countFirst
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.calloutSize
                font.weight: Font.Medium
            }
            Text {
                text: root.page.countSecond
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.calloutSize
                font.weight: Font.Medium
            }
        }
        Rectangle {
            visible: root.page.versionShown
            Layout.preferredWidth: 1
            Layout.preferredHeight: 34
            color: Theme.line
        }
        ColumnLayout {
            visible: root.page.versionShown
            spacing: 1
            Text {
                text: qsTr("Versione del")
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: 11
            }
            Text {
                objectName: "versionDate"
                text: root.page.versionDate
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.calloutSize
                font.weight: Font.Medium
            }
        }
        Item {
            Layout.fillWidth: true
        }
        PillButton {
            objectName: "restoreInPlace"
            kind: PillKind.Outline
            text: qsTr("Posizione originale")
            enabled: root.page.inPlaceEnabled
            onClicked: root.page.askRestoreInPlace()
        }
        PillButton {
            objectName: "restoreElsewhere"
            kind: PillKind.Primary
            text: qsTr("Ripristina in...")
            enabled: root.page.elsewhereEnabled
            onClicked: root.page.restoreElsewhere()
        }
    }
}
