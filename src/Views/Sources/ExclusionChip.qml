import QtQuick
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// One exclusion pattern in a capsule, with its remove button. The chip is never wider than
// `maximumWidth` (the room its row gives it): a longer pattern is cut in the middle, so its start,
// its end and the "×" stay in reach; assistive tools read the whole pattern.
Item {
    id: chip
    required property string pattern
    // The pattern's place in the list, for the names the tests and the focus find it by.
    property int index: -1
    // What the "×" is read as ("Rimuovi").
    property string removeLabel
    property real maximumWidth: Infinity
    // Tab (true) or Shift+Tab (false) from the "×": true when the row's list took the key; the
    // chips are made only in view, so the list rather than the focus chain knows what comes next.
    property var tabStep: null
    signal removeAsked()

    objectName: "excludeChip" + index
    implicitWidth: chip.widthAround(patternText.implicitWidth)
    implicitHeight: Math.max(patternText.implicitHeight, removeChip.implicitHeight) + 12

    function widthAround(textWidth: real): real {
        return Math.min(textWidth + 7 + removeChip.implicitWidth + 22, chip.maximumWidth)
    }
    // The width a chip of `text` takes, for a list that places its chips before making them: one
    // bare text measured again for each, rather than a whole chip laid out anew.
    function widthOf(text: string): real {
        if (!chip.measure)
            chip.measure = measureMaker.createObject(chip, {font: patternText.font})
        chip.measure.text = text
        return chip.widthAround(chip.measure.implicitWidth)
    }
    property Text measure: null
    Component {
        id: measureMaker
        Text {
            visible: false
            textFormat: Text.PlainText
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.inset
        border.color: Theme.chipBorder
        border.width: 1
    }
    Text {
        id: patternText
        objectName: "excludePattern" + chip.index
        x: 11
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, chip.width - 22 - 7 - removeChip.width)
        text: chip.pattern
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        maximumLineCount: 1
        color: "white"
        font.family: "monospace"
        font.pixelSize: Theme.calloutSize
        Accessible.role: Accessible.StaticText
        Accessible.name: chip.pattern
    }
    T.AbstractButton {
        id: removeChip
        objectName: "removeExclude" + chip.index
        anchors.right: parent.right
        anchors.rightMargin: 11
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 14
        implicitHeight: 14
        padding: 0
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: chip.removeLabel
        Accessible.description: chip.pattern
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Keys.onTabPressed: event => event.accepted = chip.tabStep ? chip.tabStep(true) : false
        Keys.onBacktabPressed: event => event.accepted = chip.tabStep ? chip.tabStep(false) : false
        onClicked: chip.removeAsked()

        contentItem: Item {
            Symbol {
                anchors.centerIn: parent
                name: "xmark"
                size: 8
                color: removeChip.hovered ? "white" : Theme.secondaryText
            }
        }
        FocusRing {
            anchors.fill: parent
            anchors.margins: -2
            radius: width / 2
            visible: removeChip.visualFocus
        }
    }
}
