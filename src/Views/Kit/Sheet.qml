import QtQuick
import Quillmar.Kit
import QtQuick.Templates as T

// A modal sheet over the window: exactly `sheetWidth` wide (its height follows the content), content
// padded by 26 on the ground gradient. Escape closes it; whoever opened it clears its model member
// in `onClosed`.
T.Popup {
    id: root
    property real sheetWidth: 500

    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: sheetWidth
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 26
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape

    background: SheetSurface {}

    // Dark enough that the page under the sheet reads as out of play, light enough to stay recognisable.
    T.Overlay.modal: Rectangle {
        color: Theme.modalVeil
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutQuad }
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 180; easing.type: Easing.OutQuad }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120; easing.type: Easing.OutQuad }
    }
}
