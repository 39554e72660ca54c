pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// One file or folder of the browser: the tick box, the type's icon, the name (and the holding
// folder of a search result), the preview button under the pointer, the size, the date and, for
// a folder, the chevron. A click on the row opens a folder and ticks or unticks a file; the tick
// box ticks either, by click or, once Tab has reached it, by Space. Everything shown comes ready
// from the list's roles, so a reused row only takes new values.
T.AbstractButton {
    id: row
    required property RestorePagePresenter page
    required property int index
    required property string name
    required property bool isDir
    required property bool selected
    required property string iconKey
    required property string sizeText
    required property string dateText
    required property string detail
    required property bool previewable
    // The keyboard's row of the list that has the focus.
    property bool current: false
    readonly property bool eyeShown: hovered && previewable

    objectName: "row" + index
    implicitHeight: detail !== "" ? 46 : 38
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.description: detail
    Accessible.checkable: true
    Accessible.checked: selected
    onClicked: page.activateRow(index)

    // The row asking for a preview becomes the keyboard's row of the list, which gets the keyboard
    // back once the preview ends.
    function preview() {
        if (ListView.view)
            ListView.view.currentIndex = index
        page.previewRow(index)
    }
    // The list gives its keyboard's row the focus, so the row answers the keys the list offers:
    // Return as a click, Ctrl+Space ticks, Space previews.
    Keys.onReturnPressed: page.activateRow(index)
    Keys.onEnterPressed: page.activateRow(index)
    Keys.onSpacePressed: event => {
        if (event.modifiers & Qt.ControlModifier)
            page.toggleRow(index)
        else
            row.preview()
    }

    background: Rectangle {
        radius: 9
        color: row.selected ? Theme.fileChosenWash : row.hovered ? Theme.hoverWash : "transparent"

        // While the box has the keyboard, its own ring shows instead.
        FocusRing {
            anchors.fill: parent
            radius: 9
            visible: row.current && !tick.activeFocus
        }
    }

    // Plain children rather than a content item, which may not hold ids.
    RowLayout {
        id: columns
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 12

        // The keyboard's row offers its box to Tab, where Space ticks it like any check box; the
        // other rows' boxes stay out of the way, so one Tab leaves the list.
        T.AbstractButton {
            id: tick
            objectName: "tick" + row.index
            implicitWidth: 17
            implicitHeight: 17
            focusPolicy: row.current ? Qt.TabFocus : Qt.NoFocus
            Accessible.role: Accessible.CheckBox
            Accessible.name: row.name
            // Checkable for assistive tools; the tick stays the page's: a click's own toggle is put
            // back at once.
            checkable: true
            checked: row.selected
            onToggled: {
                checked = Qt.binding(() => row.selected)
                row.page.toggleRow(row.index)
            }
            Keys.onReturnPressed: row.page.toggleRow(row.index)
            Keys.onEnterPressed: row.page.toggleRow(row.index)
            // Back to its row, which the list's own Tab chain would pass by.
            Keys.onBacktabPressed: row.forceActiveFocus(Qt.BacktabFocusReason)
            // Left for another control, the row stays what the list gives the keyboard next time.
            onActiveFocusChanged: if (!activeFocus && row.ListView.view && !row.ListView.view.activeFocus) row.focus = true

            CheckBox {
                anchors.fill: parent
                isOn: row.selected
            }
            // Amber on a ticked amber box would not show: then the ring is white.
            FocusRing {
                anchors.fill: parent
                anchors.margins: -3
                radius: 7
                border.color: row.selected ? "white" : Theme.amber
                visible: tick.activeFocus
            }
        }

        Image {
            source: "image://fileicon/" + row.iconKey
            sourceSize.width: 22
            sourceSize.height: 22
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            fillMode: Image.PreserveAspectFit
            smooth: true
            Accessible.ignored: true
        }

        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            // Room for the preview button while it shows.
            Layout.rightMargin: row.eyeShown ? 40 : 0

            Text {
                objectName: "name" + row.index
                text: row.name
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.bodySize
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Text {
                visible: row.detail !== ""
                text: row.detail
                textFormat: Text.PlainText
                color: Theme.tertiaryText
                font.pixelSize: Theme.captionSize
                elide: Text.ElideLeft
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }

        Text {
            id: sizeColumn
            text: row.sizeText
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font.pixelSize: Theme.calloutSize
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            Layout.preferredWidth: 76
        }
        Text {
            // In a narrow window the names need the room more than the dates.
            visible: row.width >= 480
            text: row.dateText
            textFormat: Text.PlainText
            color: Theme.tertiaryText
            font.pixelSize: Theme.calloutSize
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            Layout.preferredWidth: 128
        }
        Symbol {
            name: "chevron.right"
            size: 10
            color: Theme.tertiaryText
            opacity: row.isDir ? 1 : 0
        }
    }

    // Made only under the pointer (most rows never need one), beside the size column, which
    // never moves: outside the row's layout, it appears where it belongs in the very moment the
    // pointer arrives, never over the tick box. A repeater of one rather than a loader: Qt 6.4's
    // loader refuses a component bound to its file.
    Repeater {
        model: row.eyeShown ? 1 : 0
        IconButton {
            objectName: "preview" + row.index
            x: columns.x + sizeColumn.x - 40
            anchors.verticalCenter: row.verticalCenter
            width: 28
            height: 28
            symbol: "eye"
            help: qsTr("Anteprima")
            onClicked: row.preview()
        }
    }
}
