import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// How much room the backups will need: the first backup (the measured folders) and, beside it, what
// the kept versions will take; and the button that measures the folders, or the ring while it runs.
Panel {
    id: root
    required property SpaceNeededPresenter presenter

    title: root.presenter.title

    // One figure: its label, the value large on one line (shrinking a little before it is cut)
    // and a note under it.
    component Figure: ColumnLayout {
        id: figure
        property string label
        property string value
        property string note
        property bool dimmed: false

        spacing: 4
        Layout.fillWidth: true
        Layout.maximumWidth: 300
        Layout.alignment: Qt.AlignTop

        Label {
            text: figure.label
            color: Theme.secondaryText
            font.pixelSize: Theme.calloutSize
            font.weight: Font.Medium
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Label {
            text: figure.value
            color: figure.dimmed ? Theme.dimmedText : "white"
            font.pixelSize: 26
            font.weight: Font.DemiBold
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 18
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Label {
            text: figure.note
            color: Theme.secondaryText
            font.pixelSize: Theme.captionSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    RowLayout {
        spacing: 28
        Layout.fillWidth: true

        Figure {
            objectName: "spaceFirst"
            label: root.presenter.firstLabel
            value: root.presenter.firstValue
            note: root.presenter.firstNote
            dimmed: root.presenter.firstDimmed
        }
        Rectangle {
            visible: root.presenter.versionsShown
            color: Theme.line
            implicitWidth: 1
            implicitHeight: 70
            Layout.alignment: Qt.AlignTop
        }
        Figure {
            objectName: "spaceVersions"
            visible: root.presenter.versionsShown
            label: root.presenter.versionsLabel
            value: root.presenter.versionsValue
            note: root.presenter.versionsNote
        }
        Item {
            Layout.fillWidth: true
        }
    }
    ProgressRing {
        objectName: "spaceProgress"
        visible: root.presenter.progressShown
        label: root.presenter.firstNote
    }
    PillButton {
        objectName: "spaceMeasure"
        visible: !root.presenter.progressShown
        text: root.presenter.measureTitle
        kind: root.presenter.measurePrimary ? PillKind.Primary : PillKind.Quiet
        onClicked: root.presenter.measure()
    }
}
