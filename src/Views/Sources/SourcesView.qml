pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The folders page: the folders to save with their measured sizes, adding, removing and measuring
// them; the exclusion chips with their field; and the cache-folder switch.
Page {
    id: root
    required property AppModel app
    // The fixed texts by name.
    readonly property sourcesLabels texts: page.texts

    title: root.texts.title
    subtitle: root.texts.subtitle

    // One chip, never shown, that measures each pattern's chip for the lines.
    property ExclusionChip chipRuler: null
    Component.onCompleted: {
        root.chipRuler = rulerMaker.createObject(null)
        root.layOutChips()
    }
    Component.onDestruction: if (root.chipRuler) root.chipRuler.destroy()
    // What the chips were last laid out for: every change of the page comes through one signal.
    property var chipsFor: ({patterns: [], width: -1})
    // Out of any binding: measuring changes the ruler, which a binding would take for its input.
    function layOutChips() {
        const patterns = Array.from(page.excludes)
        const width = chipLines.width
        const before = root.chipsFor
        if (!root.chipRuler || (width === before.width && patterns.length === before.patterns.length
                                && patterns.every((p, i) => p === before.patterns[i])))
            return
        root.chipsFor = {patterns: patterns, width: width}
        const widths = patterns.map(pattern => root.chipRuler.widthOf(pattern))
        chipLines.model = page.chipLines(patterns, widths, width, 7)
    }

    SourcesPresenter {
        id: page
        model: root.app
        onChanged: root.layOutChips()
    }

    Panel {
        objectName: "foldersPanel"
        title: root.texts.foldersTitle

        // Only the rows in view are made: a page of hundreds of folders costs what one screenful does.
        PageList {
            id: folderList
            objectName: "folderList"
            accessibleName: root.texts.foldersTitle
            viewport: root.flickable
            model: page.folders
            spacing: 12
            keyboardRows: true
            visible: page.folders.length > 0
            Layout.fillWidth: true

            delegate: RowLayout {
                id: folder
                required property folderRow modelData
                required property int index

                objectName: "folderRow" + index
                spacing: 12
                width: ListView.view.width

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
                    Keys.onTabPressed: event => event.accepted = folderList.step(folder.index, true)
                    Keys.onBacktabPressed: event => event.accepted = folderList.step(folder.index, false)
                    onClicked: page.removeFolder(folder.modelData.path)
                }
            }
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

        // The chips go in lines as a flow at the panel's width would break them, and only the
        // lines in view are made.
        PageList {
            id: chipLines
            objectName: "excludeChips"
            accessibleName: root.texts.excludesTitle
            viewport: root.flickable
            onWidthChanged: root.layOutChips()
            spacing: 7
            keyboardRows: true
            // An empty list would still take a gap of the column.
            visible: page.excludes.length > 0
            Layout.fillWidth: true

            delegate: Row {
                id: chipLine
                required property chipLine modelData
                required property int index
                // A chip of no pattern, for a count that has gone ahead of the chips.
                property exclusionChip noChip

                width: ListView.view.width
                spacing: 7

                // By count, not by the chips themselves: a line reused for other patterns keeps its
                // chips when it holds as many, and only gives them their new patterns.
                Repeater {
                    model: chipLine.modelData.chips.length
                    delegate: ExclusionChip {
                        id: chip
                        // Its place in the line.
                        required property int modelData
                        // The pattern, its place in the list and its line (none while the line's
                        // count and its chips disagree on the way to new ones).
                        readonly property exclusionChip entry: chip.modelData < chipLine.modelData.chips.length
                                                               ? chipLine.modelData.chips[chip.modelData]
                                                               : chipLine.noChip
                        readonly property int line: entry.line

                        index: entry.place
                        pattern: entry.pattern
                        removeLabel: root.texts.remove
                        maximumWidth: chipLines.width
                        tabStep: forward => chipLines.step(chip.line, forward)
                        onRemoveAsked: page.removeExclude(chip.pattern)
                    }
                }
            }
        }
        Component {
            id: rulerMaker
            ExclusionChip {
                pattern: ""
                maximumWidth: chipLines.width
            }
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
