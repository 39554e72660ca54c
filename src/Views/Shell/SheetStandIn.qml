import QtQuick
import Quillmar.Kit

// What a main-window sheet shows until its own view exists: its close button alone.
Item {
    id: standIn
    required property string closeLabel
    required property Sheet sheet
    objectName: "pendingSheet"
    implicitHeight: close.implicitHeight

    PillButton {
        id: close
        objectName: "pendingSheetClose"
        anchors.right: parent.right
        kind: PillKind.Outline
        text: standIn.closeLabel
        onClicked: standIn.sheet.close()
    }
}
