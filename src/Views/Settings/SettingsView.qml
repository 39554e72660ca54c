import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// The settings page: the backup plan with the retention and what it keeps, the alerts, the
// encryption key (shown, copied, replaced or put back only after the owner check) with its import
// sheet, and the Full Disk Access row. Every control writes its setting at once.
Page {
    id: root
    required property AppModel app
    // The fixed texts by name.
    readonly property settingsLabels texts: settings.texts

    title: root.texts.title
    subtitle: root.texts.subtitle

    SettingsPresenter {
        id: settings
        objectName: "settingsPresenter"
        model: root.app
    }

    Panel {
        objectName: "planPanel"
        title: root.texts.planTitle

        SettingRow {
            title: root.texts.autoBackup
            subtitle: root.texts.autoBackupSubtitle
            Switch {
                objectName: "autoBackupSwitch"
                text: root.texts.autoBackup
                isOn: settings.autoBackup
                onEdited: on => settings.autoBackup = on
            }
        }
        Divider {}
        SettingRow {
            title: root.texts.interval
            Segmented {
                objectName: "intervalChoice"
                options: settings.intervalOptions
                selection: settings.intervalHours
                enabled: settings.intervalEnabled
                opacity: settings.intervalOpacity
                Accessible.name: root.texts.interval
                onEdited: value => settings.intervalHours = value
            }
        }
        Divider {}
        SettingRow {
            title: root.texts.battery
            subtitle: root.texts.batterySubtitle
            Switch {
                objectName: "batterySwitch"
                text: root.texts.battery
                isOn: settings.skipOnBattery
                enabled: settings.batteryEnabled
                onEdited: on => settings.skipOnBattery = on
            }
        }
        Divider {}
        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Label {
                text: root.texts.keepFor
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBaseline
            }
            Label {
                objectName: "retentionLabel"
                text: settings.retentionLabel
                color: Theme.amber
                font.pixelSize: 22
                font.weight: Font.DemiBold
                Layout.alignment: Qt.AlignBaseline
            }
        }
        StopSlider {
            objectName: "retentionSlider"
            options: settings.retentionStops
            selection: settings.keepDays
            Accessible.description: root.texts.keepFor
            onEdited: value => settings.keepDays = value
            Layout.fillWidth: true
        }

        // What the retention keeps.
        Rectangle {
            objectName: "retentionBox"
            radius: 11
            color: Theme.inset
            implicitHeight: box.implicitHeight + 28
            Layout.fillWidth: true

            ColumnLayout {
                id: box
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 10

                Eyebrow {
                    text: root.texts.retentionEyebrow
                }
                Caution {
                    objectName: "lastOnlyWarning"
                    visible: settings.retentionLastOnly
                    text: root.texts.lastOnlyWarning
                }
                ColumnLayout {
                    objectName: "retentionRules"
                    visible: !settings.retentionLastOnly
                    spacing: 10
                    Layout.fillWidth: true

                    Repeater {
                        model: settings.rules
                        delegate: RowLayout {
                            id: rule
                            required property retentionRule modelData
                            required property int index

                            objectName: "retentionRule" + index
                            spacing: 8
                            Layout.fillWidth: true

                            Label {
                                objectName: "rulePeriod"
                                text: rule.modelData.period
                                font.pixelSize: Theme.calloutSize
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "ruleKept"
                                text: rule.modelData.kept
                                color: Theme.secondaryText
                                font.pixelSize: Theme.calloutSize
                            }
                        }
                    }
                    Divider {}
                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true

                        Label {
                            text: root.texts.inTotal
                            font.pixelSize: Theme.calloutSize
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "retentionTotal"
                            text: settings.total
                            font.pixelSize: Theme.calloutSize
                            font.weight: Font.DemiBold
                        }
                    }
                }
                Label {
                    objectName: "manualNote"
                    visible: settings.manualNoteShown
                    text: settings.manualNote
                    color: Theme.secondaryText
                    font.pixelSize: Theme.calloutSize
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }

    Panel {
        objectName: "alertsPanel"
        title: root.texts.alertsTitle

        SettingRow {
            title: root.texts.alert
            subtitle: root.texts.alertSubtitle
            Segmented {
                objectName: "alertChoice"
                options: settings.alertOptions
                selection: settings.alertAfterHours
                Accessible.name: root.texts.alert
                onEdited: value => settings.alertAfterHours = value
            }
        }
        Label {
            objectName: "alertFootnote"
            text: settings.alertFootnote
            color: Theme.secondaryText
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    Panel {
        objectName: "keyPanel"
        title: root.texts.keyTitle

        Label {
            text: root.texts.keyHint
            color: Theme.secondaryText
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Item {
            objectName: "keyRow"
            implicitHeight: keyRow.implicitHeight + 20
            Layout.fillWidth: true

            Rectangle {
                anchors.fill: parent
                radius: 11
                color: Theme.insetDeep
            }
            GradientStroke {
                anchors.fill: parent
                radius: 11
                topColor: Theme.troughRim.top
                bottomColor: Theme.troughRim.bottom
            }
            RowLayout {
                id: keyRow
                x: 14
                y: 10
                width: parent.width - 28
                spacing: 8

                Symbol {
                    name: "key"
                    size: 14
                    color: Theme.amber
                }
                SelectableText {
                    objectName: "keyText"
                    text: settings.keyText
                    wrapMode: TextEdit.WrapAnywhere
                    Accessible.name: root.texts.keyTitle
                    Layout.fillWidth: true
                }
                PillButton {
                    objectName: "showKeyButton"
                    kind: PillKind.Quiet
                    text: settings.showLabel
                    onClicked: settings.toggleShowKey()
                }
                PillButton {
                    objectName: "copyKeyButton"
                    kind: PillKind.Quiet
                    text: settings.copyLabel
                    onClicked: settings.copyKey()
                }
            }
        }

        Flow {
            spacing: 8
            Layout.fillWidth: true

            PillButton {
                objectName: "recoveryKitButton"
                kind: PillKind.Outline
                text: root.texts.recoveryKit
                onClicked: settings.openRecoveryKit()
            }
            PillButton {
                objectName: "useExistingKeyButton"
                kind: PillKind.Quiet
                text: root.texts.useExistingKey
                onClicked: settings.useExistingKey()
            }
            PillButton {
                objectName: "restorePreviousButton"
                visible: settings.restorePreviousShown
                kind: PillKind.Quiet
                text: root.texts.restorePrevious
                help: root.texts.restorePreviousHelp
                onClicked: settings.restorePreviousKey()
            }
        }
        Label {
            objectName: "keyError"
            visible: settings.keyErrorShown
            text: settings.keyError
            color: Theme.coral
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    Panel {
        objectName: "permissionsPanel"
        title: root.texts.permissionsTitle

        SettingRow {
            title: root.texts.fullDiskAccess
            subtitle: settings.accessSubtitle
            PillButton {
                objectName: "openAccessSettingsButton"
                visible: settings.openAccessSettingsShown
                kind: PillKind.Quiet
                text: root.texts.openAccessSettings
                onClicked: settings.openAccessSettings()
            }
            PillButton {
                objectName: "verifyAccessButton"
                kind: PillKind.Quiet
                text: root.texts.verify
                onClicked: settings.verifyAccess()
            }
        }
        RowLayout {
            objectName: "relaunchRow"
            visible: settings.relaunchShown
            spacing: 10
            Layout.fillWidth: true

            Label {
                text: root.texts.notYetActive
                color: Theme.coral
                font.pixelSize: Theme.calloutSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            PillButton {
                objectName: "relaunchButton"
                kind: PillKind.Outline
                text: root.texts.relaunch
                onClicked: settings.relaunch()
            }
        }
    }

    // "Usa una chiave esistente": open while the presenter says so. While a key is tried neither
    // "Annulla" nor Escape ends it.
    Sheet {
        id: importSheet
        objectName: "importSheet"
        readonly property KeyImportPresenter keyImport: settings.keyImport
        readonly property bool wanted: keyImport.importing

        sheetWidth: 460
        closePolicy: keyImport.canCancel ? T.Popup.CloseOnEscape : T.Popup.NoAutoClose
        onWantedChanged: wanted ? open() : close()
        onOpened: importField.forceActiveFocus()
        // Escape closes the popup itself; the presenter then empties the field and the error line.
        onClosed: keyImport.cancel()

        ColumnLayout {
            objectName: "importSheetContent"
            width: parent.width
            spacing: 14

            Label {
                text: root.texts.importTitle
                font.pixelSize: 17
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                text: root.texts.importText
                color: Theme.secondaryText
                font.pixelSize: Theme.calloutSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                text: root.texts.importRestoreHint
                color: Theme.secondaryText
                font.pixelSize: Theme.calloutSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            // A secret: shown as dots, as the other machine's wizard shows its key.
            Field {
                id: importField
                objectName: "importField"
                placeholderText: root.texts.importPlaceholder
                text: importSheet.keyImport.importedKey
                secret: true
                font.family: "monospace"
                onTextEdited: importSheet.keyImport.importedKey = text
                Layout.fillWidth: true
            }
            Label {
                objectName: "importError"
                visible: importSheet.keyImport.errorShown
                text: importSheet.keyImport.importError
                color: Theme.coral
                font.pixelSize: Theme.calloutSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true

                Item {
                    Layout.fillWidth: true
                }
                ProgressRing {
                    objectName: "importProgress"
                    visible: importSheet.keyImport.checking
                    label: importSheet.keyImport.replaceLabel
                }
                PillButton {
                    objectName: "importCancel"
                    kind: PillKind.Quiet
                    text: root.texts.cancel
                    enabled: importSheet.keyImport.canCancel
                    onClicked: importSheet.keyImport.cancel()
                }
                PillButton {
                    objectName: "importReplace"
                    text: importSheet.keyImport.replaceLabel
                    enabled: importSheet.keyImport.canReplace
                    onClicked: importSheet.keyImport.submit()
                }
            }
        }
    }
}
