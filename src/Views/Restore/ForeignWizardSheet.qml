pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit
import QtQuick.Templates as T

// The foreign wizard's sheet with its presenter, made afresh each time the wizard comes up
// (ForeignWizard): where the backup lies, which key opens it, which machine's versions to browse.
Sheet {
    id: sheet
    required property AppModel app
    objectName: "foreignWizard"
    sheetWidth: 540
    // Up as soon as it has a window to be up in.
    visible: true
    // Escape: the same as the close button.
    onClosed: wizard.close()

    ForeignWizardPresenter {
        id: wizard
        objectName: "foreignWizardPresenter"
        model: sheet.app
    }

    // Where the keyboard goes when a step comes up or a control makes way for another.
    readonly property int step: wizard.step
    readonly property bool useOwnKey: wizard.useOwnKey
    onOpened: kindSwitch.forceActiveFocus()
    onStepChanged: {
        if (step === 1)
            kindSwitch.forceActiveFocus()
        else if (step === 2 && !useOwnKey)
            keyField.forceActiveFocus()
        else if (step === 3 && hostRows.count > 0)
            hostRows.itemAtIndex(0).forceActiveFocus()
    }
    onUseOwnKeyChanged: useOwnKey ? otherKeyButton.forceActiveFocus() : keyField.forceActiveFocus()
    // What a row reads while the list has already lost it and the row is about to go (the rows
    // follow the count, not the list): empty, never undefined.
    property foreignFound noFound
    property foreignHost noHost

    ColumnLayout {
        objectName: "foreignWizardBody"
        width: parent.width
        spacing: 18
        // Return anywhere but on a button is the step's primary button, as in a dialog.
        Keys.onReturnPressed: wizard.next()
        Keys.onEnterPressed: wizard.next()

        // Header
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Label {
                    text: qsTr("Ripristina da un altro Mac")
                    font.pixelSize: 19
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "stepLine"
                    text: wizard.stepLine
                    color: Theme.secondaryText
                }
            }
            IconButton {
                objectName: "closeButton"
                symbol: "xmark"
                help: qsTr("Chiudi")
                Layout.alignment: Qt.AlignTop
                onClicked: wizard.close()
            }
        }

        // Step 1: where the backup lies.
        ColumnLayout {
            objectName: "locationStep"
            visible: wizard.step === 1
            Layout.fillWidth: true
            spacing: 14

            Label {
                text: qsTr("Dove si trova il backup?")
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
            Segmented {
                id: kindSwitch
                objectName: "kindSwitch"
                options: wizard.kinds
                selection: wizard.kind
                Accessible.name: qsTr("Dove si trova il backup?")
                onEdited: value => wizard.kind = value
            }
            RowLayout {
                visible: wizard.diskShown
                Layout.fillWidth: true
                spacing: 12
                PillButton {
                    objectName: "chooseFolderButton"
                    kind: PillKind.Outline
                    text: qsTr("Scegli la cartella")
                    onClicked: wizard.chooseFolder()
                }
                Label {
                    objectName: "localRepositoryText"
                    text: wizard.localRepositoryText
                    font.pixelSize: Theme.calloutSize
                    color: Theme.secondaryText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
            }
            ColumnLayout {
                visible: wizard.connectShown
                Layout.fillWidth: true
                spacing: 14
                Label {
                    objectName: "connectHint"
                    text: wizard.connectHint
                    font.pixelSize: Theme.calloutSize
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                PillButton {
                    objectName: "goToDestinationsButton"
                    kind: PillKind.Outline
                    text: qsTr("Vai a Destinazioni")
                    onClicked: wizard.goToDestinations()
                }
            }
            ColumnLayout {
                visible: wizard.remoteFolderShown
                Layout.fillWidth: true
                spacing: 14
                ChoiceList {
                    objectName: "foundList"
                    visible: count > 0
                    // Over the count, not the list: a new choice must not make the rows anew
                    // (and take the keyboard away from the row just picked).
                    model: wizard.found.length
                    delegate: ChoiceRow {
                        readonly property foreignFound entry: index < wizard.found.length ? wizard.found[index] : sheet.noFound
                        objectName: "foundRow" + index
                        text: entry.shown
                        selected: entry.selected
                        onClicked: wizard.selectFound(entry.name)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Label {
                        text: qsTr("Cartella")
                    }
                    Field {
                        objectName: "remotePathField"
                        placeholderText: qsTr("Quillmar/nome-del-mac")
                        text: wizard.remotePath
                        Accessible.name: qsTr("Cartella")
                        Accessible.description: placeholderText
                        Layout.fillWidth: true
                        onTextEdited: wizard.remotePath = text
                    }
                }
            }
        }

        // Step 2: the key that opens it.
        ColumnLayout {
            objectName: "keyStep"
            visible: wizard.step === 2
            Layout.fillWidth: true
            spacing: 14

            Label {
                text: qsTr("Inserisci la chiave di cifratura del vecchio Mac.")
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                text: qsTr("Si trova nelle Impostazioni di Quillmar su quel Mac. Qui viene usata solo per questo ripristino.")
                font.pixelSize: Theme.calloutSize
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                visible: wizard.useOwnKey
                Layout.fillWidth: true
                spacing: 10
                Symbol {
                    name: "key"
                    size: 15
                    color: Theme.amber
                }
                Label {
                    objectName: "ownKeyText"
                    text: qsTr("Verrà usata la chiave di questo Mac.")
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                PillButton {
                    id: otherKeyButton
                    objectName: "otherKeyButton"
                    kind: PillKind.Quiet
                    text: qsTr("Inserisci un'altra chiave")
                    onClicked: wizard.typeAnotherKey()
                }
            }
            // A secret: shown as dots, never copied out, and gone with the sheet.
            Field {
                id: keyField
                objectName: "keyField"
                visible: !wizard.useOwnKey
                placeholderText: qsTr("Chiave di cifratura")
                text: wizard.key
                secret: true
                font.family: "monospace"
                Layout.fillWidth: true
                onTextEdited: wizard.key = text
            }
            PillButton {
                objectName: "ownKeyButton"
                visible: !wizard.useOwnKey
                kind: PillKind.Quiet
                text: qsTr("Usa la chiave di questo Mac")
                onClicked: wizard.useThisMachinesKey()
            }
        }

        // Step 3: which machine.
        ColumnLayout {
            objectName: "hostStep"
            visible: wizard.step === 3
            Layout.fillWidth: true
            spacing: 14

            Label {
                objectName: "hostsHeading"
                text: wizard.hostsHeading
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            ChoiceList {
                id: hostRows
                objectName: "hostList"
                model: wizard.hosts.length
                delegate: ChoiceRow {
                    readonly property foreignHost entry: index < wizard.hosts.length ? wizard.hosts[index] : sheet.noHost
                    objectName: "hostRow" + index
                    text: entry.shown
                    detail: entry.detail
                    selected: entry.selected
                    onClicked: wizard.selectHost(entry.host)
                }
            }
        }

        Label {
            objectName: "errorLine"
            visible: wizard.error !== ""
            text: wizard.error
            font.pixelSize: Theme.calloutSize
            color: Theme.coral
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        // Footer
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PillButton {
                objectName: "backButton"
                visible: wizard.backShown
                kind: PillKind.Quiet
                text: qsTr("Indietro")
                onClicked: wizard.back()
            }
            Item {
                Layout.fillWidth: true
            }
            ProgressRing {
                objectName: "working"
                visible: wizard.working
                label: qsTr("Caricamento")
            }
            PillButton {
                objectName: "nextButton"
                text: wizard.nextTitle
                enabled: wizard.nextEnabled
                onClicked: wizard.next()
            }
        }
    }

    // A choice among several: a round mark, a title and an optional detail. Space picks it; Return
    // is left to the sheet, which takes it as the step's primary button. Which one is picked is the
    // presenter's: the row only asks, as a radio button to assistive tools.
    component ChoiceRow: T.RadioButton {
        id: row
        required property int index
        property string detail
        property bool selected: false

        width: ListView.view ? ListView.view.width - (ListView.view.interactive ? 14 : 0) : implicitWidth
        onActiveFocusChanged: if (activeFocus && ListView.view) ListView.view.positionViewAtIndex(index, ListView.Contain)

        checked: selected
        autoExclusive: false
        onClicked: checked = Qt.binding(() => row.selected)
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        leftPadding: 12
        rightPadding: 12
        topPadding: 9
        bottomPadding: 9
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        Accessible.name: text
        Accessible.description: detail

        contentItem: RowLayout {
            spacing: 12
            Rectangle {
                implicitWidth: 12
                implicitHeight: 12
                radius: 6
                color: row.selected ? Theme.amber : "transparent"
                border.width: 1.3
                border.color: row.selected ? Theme.amber : Theme.markRing
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Label {
                    text: row.text
                    font.weight: Font.Medium
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
                Label {
                    visible: row.detail !== ""
                    text: row.detail
                    font.pixelSize: Theme.captionSize
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
        background: Rectangle {
            radius: 9
            color: row.selected ? Theme.chosenWash : Theme.choiceWash
            FocusRing {
                anchors.fill: parent
                anchors.margins: -3
                radius: 12
                visible: row.visualFocus
            }
        }
    }

    // The rows of a choice; past a few of them the list scrolls, so the sheet keeps to the window.
    component ChoiceList: ListView {
        readonly property bool scrolls: contentHeight > 212
        implicitHeight: Math.min(contentHeight, 212)
        Layout.fillWidth: true
        spacing: 2
        clip: scrolls
        interactive: scrolls
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        T.ScrollBar.vertical: ScrollBar {}
    }
}
