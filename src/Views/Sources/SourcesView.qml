import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// The folders page: the folders to save with their measured sizes, adding, removing and measuring
// them; the exclusion chips with their field; and the cache-folder switch.
Page {
    id: root
    required property AppModel app
    // The fixed texts by name (a map, which the linter cannot see into).
    readonly property var texts: page.texts

    title: root.texts.title
    subtitle: root.texts.subtitle

    SourcesPresenter {
        id: page
        model: root.app
    }

    Panel {
        objectName: "foldersPanel"
        title: root.texts.foldersTitle

        ColumnLayout {
            spacing: 12
            visible: page.folders.length > 0
            Layout.fillWidth: true

            // qmllint disable unqualified
            // Qt 6.4's linter does not see `page` from inside a delegate; the engine does.
            Repeater {
                model: page.folders
                delegate: RowLayout {
                    id: folder
                    required property var modelData
                    required property int index

                    objectName: "folderRow" + index
                    spacing: 12
                    Layout.fillWidth: true

                    GlyphWell {
                        size: 38
                        symbol: folder.modelData.symbol
                        glyphSize: 15
                        color: Theme.amber
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true

                        Label {
                            text: folder.modelData.name
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "folderPath" + folder.index
                            text: folder.modelData.path
                            color: Theme.secondaryText
                            font.pixelSize: Theme.captionSize
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            Layout.fillWidth: true
                        }
                    }
                    Label {
                        objectName: "folderSize" + folder.index
                        visible: folder.modelData.sized
                        text: folder.modelData.size
                        font.weight: Font.DemiBold
                    }
                    IconButton {
                        objectName: "removeFolder" + folder.index
                        symbol: "xmark"
                        help: root.texts.remove
                        Accessible.description: folder.modelData.path
                        onClicked: page.removeFolder(folder.modelData.path)
                    }
                }
            }
            // qmllint enable unqualified
        }

        RowLayout {
            spacing: 8
            Layout.topMargin: 2
            Layout.fillWidth: true

            PillButton {
                objectName: "addFolderButton"
                text: root.texts.addFolder
                onClicked: page.addFolders()
            }
            PillButton {
                objectName: "measureButton"
                kind: PillKind.Quiet
                text: page.measureTitle
                enabled: page.measureEnabled
                onClicked: page.measure()
            }
            Label {
                objectName: "totalLine"
                visible: page.totalShown
                text: page.totalText
                color: Theme.secondaryText
                font.pixelSize: Theme.calloutSize
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    Panel {
        objectName: "excludesPanel"
        title: root.texts.excludesTitle

        Label {
            text: root.texts.excludesHint
            color: Theme.secondaryText
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        FlowLayout {
            id: chips
            objectName: "excludeChips"
            // An empty flow would still take a gap of the column.
            visible: page.excludes.length > 0
            spacing: 7
            Layout.fillWidth: true

            // qmllint disable unqualified
            // Qt 6.4's linter does not see `page` from inside a delegate; the engine does.
            Repeater {
                model: page.excludes
                delegate: ExclusionChip {
                    required property string modelData
                    pattern: modelData
                    removeLabel: root.texts.remove
                    maximumWidth: chips.width
                    onRemoveAsked: page.removeExclude(modelData)
                }
            }
            // qmllint enable unqualified
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Field {
                objectName: "excludeField"
                placeholderText: root.texts.excludePlaceholder
                text: page.newExclude
                onTextEdited: page.newExclude = text
                onAccepted: page.addExclude()
                Layout.fillWidth: true
            }
            PillButton {
                objectName: "addExcludeButton"
                kind: PillKind.Quiet
                text: root.texts.addExclude
                enabled: page.addExcludeEnabled
                onClicked: page.addExclude()
            }
            PillButton {
                objectName: "defaultExcludesButton"
                kind: PillKind.Quiet
                text: root.texts.defaults
                onClicked: page.restoreDefaultExcludes()
            }
        }
        Label {
            objectName: "excludeError"
            visible: page.excludeErrorShown
            text: page.excludeError
            textFormat: Text.PlainText
            color: Theme.coral
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Label {
                text: root.texts.caches
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Switch {
                objectName: "cachesSwitch"
                text: root.texts.caches
                isOn: page.excludeCaches
                onEdited: on => page.excludeCaches = on
            }
        }
    }
}
