import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The "Ripristina" page: the header with the destination picker (or the way back from another
// machine's backup), then either the page's state or the timeline and browser columns over the
// action bar; the sheets, the preview and the questions hang on the page. Its presenter owns the
// page's restore model, so every visit of the section starts afresh.
Item {
    id: root
    required property AppModel app

    objectName: "restoreView"

    RestorePagePresenter {
        id: page
        model: root.app
        now: Clock.now
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 36
            Layout.rightMargin: 36
            Layout.topMargin: 46
            Layout.bottomMargin: 12
            spacing: 12

            PageHeader {
                title: qsTr("Ripristina")
                subtitle: page.subtitle
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
            }
            PillButton {
                objectName: "backToThisMac"
                visible: page.foreignOpen
                kind: PillKind.Outline
                text: qsTr("Torna a questo Mac")
                Layout.alignment: Qt.AlignTop
                onClicked: page.closeForeign()
            }
            PillButton {
                objectName: "fromAnotherMac"
                visible: !page.foreignOpen
                kind: PillKind.Quiet
                text: qsTr("Da un altro Mac")
                Layout.alignment: Qt.AlignTop
                onClicked: page.openForeignWizard()
            }
            Segmented {
                objectName: "destinationPicker"
                visible: !page.foreignOpen
                options: page.destinations
                selection: page.destination
                Layout.alignment: Qt.AlignTop
                onEdited: value => page.destination = value
                Accessible.name: qsTr("Destinazione")
            }
            IconButton {
                objectName: "refreshVersions"
                visible: !page.foreignOpen
                symbol: "arrow.clockwise"
                help: qsTr("Aggiorna l'elenco delle versioni")
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                onClicked: page.refresh()
            }
        }

        EmptyState {
            objectName: "pageState"
            visible: !page.listing
            symbol: page.stateSymbol
            title: page.stateTitle
            text: page.stateText
            Layout.bottomMargin: 46
        }

        RowLayout {
            visible: page.listing
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 36
            Layout.rightMargin: 36
            Layout.bottomMargin: 16
            spacing: 14

            Item {
                Layout.preferredWidth: 200
                Layout.fillHeight: true

                Raised {
                    anchors.fill: parent
                    radius: 14
                }
                VersionTimeline {
                    anchors.fill: parent
                    page: page
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Raised {
                    anchors.fill: parent
                    radius: 14
                }
                RestoreBrowser {
                    id: browser
                    anchors.fill: parent
                    page: page
                }
            }
        }

        RestoreActionBar {
            visible: page.listing
            page: page
            Layout.fillWidth: true
        }
    }

    // The other machine's wizard: up while the model's `showingForeignWizard` is set.
    ForeignWizard {
        app: root.app
    }

    RestoreProgressSheet {
        page: page
    }

    // Its end gives the keyboard back to the row it came from.
    FilePreviewWindow {
        page: page
        onClosed: browser.focusRows()
    }

    QuestionSheet {
        objectName: "inPlaceQuestion"
        asked: page.confirmingInPlace
        title: qsTr("Ripristinare nella posizione originale?")
        message: qsTr("I file con lo stesso nome vengono sostituiti.")
        cancelText: qsTr("Annulla")
        confirmText: qsTr("Ripristina e sovrascrivi")
        onConfirmed: page.confirmRestoreInPlace()
        onCancelled: page.cancelRestoreInPlace()
    }

    QuestionSheet {
        objectName: "replaceQuestion"
        asked: page.replaceAsked
        title: page.replaceTitle
        message: page.replaceMessage
        cancelText: qsTr("Annulla")
        confirmText: qsTr("Ripristina e sovrascrivi")
        onConfirmed: page.confirmReplace()
        onCancelled: page.cancelReplace()
    }
}
