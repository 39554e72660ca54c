import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// The recovery kit: the repository key, shown as it is, with the ways to keep it outside this
// computer (save, print, copy), the line after a save, and the tick without which "Continua" stays
// off. The main window frames it as a sheet and makes it anew each time it opens, so the tick starts
// clear; closing it by any road clears the model's member and the line of a save.
ColumnLayout {
    id: root
    required property AppModel app
    // The sheet's state, for the screenshot tool.
    readonly property RecoveryKitPresenter presenter: kit

    objectName: "recoveryKit"
    spacing: 18

    RecoveryKitPresenter {
        id: kit
        model: root.app
        now: Clock.now
    }

    RowLayout {
        spacing: 14
        Layout.fillWidth: true

        GlyphWell {
            size: 50
            symbol: "key"
            glyphSize: 20
            color: Theme.amber
        }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true

            Label {
                text: kit.title
                font.pixelSize: 19
                font.weight: Font.Bold
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
            }
            Label {
                text: kit.subtitle
                color: Theme.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        IconButton {
            objectName: "kitClose"
            symbol: "xmark"
            help: kit.closeHelp
            onClicked: kit.close()
        }
    }

    Label {
        text: kit.explanation
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    // The key exactly as it is: selectable, wrapping anywhere since it has no spaces.
    Rectangle {
        objectName: "kitKeyBox"
        radius: 11
        color: Theme.insetDeep
        implicitHeight: key.implicitHeight + 24
        Layout.fillWidth: true

        SelectableText {
            id: key
            objectName: "kitKey"
            x: 14
            y: 12
            width: parent.width - 28
            text: kit.key
            wrapMode: TextEdit.WrapAnywhere
            Accessible.name: kit.title
        }
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true

        PillButton {
            objectName: "kitSave"
            kind: PillKind.Outline
            text: kit.saveTitle
            enabled: kit.actionsEnabled
            onClicked: kit.save()
        }
        PillButton {
            objectName: "kitPrint"
            kind: PillKind.Outline
            text: kit.printTitle
            enabled: kit.actionsEnabled
            onClicked: kit.printKit()
        }
        PillButton {
            objectName: "kitCopy"
            kind: PillKind.Quiet
            text: kit.copyTitle
            enabled: kit.actionsEnabled
            onClicked: kit.copy()
        }
        Item {
            Layout.fillWidth: true
        }
    }

    RowLayout {
        objectName: "kitNotice"
        visible: kit.noticeShown
        spacing: 10
        Layout.fillWidth: true

        Symbol {
            name: kit.noticeSymbol
            size: 13
            color: kit.noticeWarning ? Theme.amber : Theme.mint
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
        }
        Label {
            text: kit.noticeText
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
        }
    }

    // The whole row takes the click, the gap between box and text included.
    T.AbstractButton {
        id: confirmation
        objectName: "kitConfirmation"
        visible: kit.confirmationShown
        padding: 0
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        implicitWidth: confirmationRow.implicitWidth
        implicitHeight: confirmationRow.implicitHeight
        Layout.maximumWidth: root.width
        Accessible.name: kit.confirmationText
        // Checkable for assistive tools, which then read it as a check box; the tick stays the
        // presenter's: a click's own toggle is put back at once.
        checkable: true
        checked: kit.confirmed
        onToggled: {
            checked = Qt.binding(() => kit.confirmed)
            kit.toggleConfirmed()
        }
        Keys.onReturnPressed: kit.toggleConfirmed()
        Keys.onEnterPressed: kit.toggleConfirmed()

        RowLayout {
            id: confirmationRow
            width: confirmation.width
            spacing: 10

            CheckBox {
                isOn: kit.confirmed
                Accessible.ignored: true
            }
            Label {
                text: kit.confirmationText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.ignored: true
            }
        }
        FocusRing {
            anchors.fill: parent
            anchors.margins: -4
            radius: 7
            visible: confirmation.visualFocus
        }
    }

    RowLayout {
        Layout.fillWidth: true

        Item {
            Layout.fillWidth: true
        }
        PillButton {
            objectName: "kitProceed"
            text: kit.closingTitle
            enabled: kit.closingEnabled
            onClicked: kit.proceed()
        }
    }
}
