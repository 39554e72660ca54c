import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// The search field of the browser: a capsule holding the glass, the text as typed and, while there
// is any text, the button that ends the search. Return searches the whole version (a blank field
// lists the folder again); typing alone starts nothing.
Item {
    id: root
    required property RestorePagePresenter page

    implicitWidth: 200
    implicitHeight: row.implicitHeight + 12

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.inset
        border.width: 1
        border.color: Theme.fieldBorder
    }
    FocusRing {
        anchors.fill: parent
        anchors.margins: -3
        radius: height / 2
        visible: input.activeFocus
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 9
        anchors.rightMargin: 9
        spacing: 6

        Symbol {
            name: "magnifyingglass"
            size: 11
            color: Theme.secondaryText
        }

        // The kit's field without its own surface: the pill around it is the surface.
        Field {
            id: input
            objectName: "searchField"
            Layout.fillWidth: true
            leftPadding: 0
            rightPadding: 0
            topPadding: 0
            bottomPadding: 0
            implicitWidth: 60
            background: null
            text: root.page.restore.searchText
            placeholderText: qsTr("Cerca per nome")
            font.pixelSize: Theme.calloutSize
            onTextEdited: root.page.restore.searchText = text
            onAccepted: root.page.submitSearch()
        }

        T.AbstractButton {
            id: clear
            readonly property string help: qsTr("Annulla la ricerca")
            objectName: "clearSearch"
            visible: root.page.clearShown
            implicitWidth: 14
            implicitHeight: 14
            padding: 0
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: help
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: root.page.clearSearch()

            contentItem: Item {
                Symbol {
                    anchors.centerIn: parent
                    name: "xmark.circle.fill"
                    size: 11
                    color: clear.hovered ? "white" : Theme.secondaryText
                }
            }
            background: FocusRing {
                radius: width / 2
                visible: clear.visualFocus
            }

            HelpTip {
                parent: clear
                shown: clear.hovered
                text: clear.help
            }
        }
    }
}
