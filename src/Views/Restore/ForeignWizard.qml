import QtQuick
import Quillmar

// The sheet that opens another machine's backup in three steps: where it lies, which key opens it,
// which machine's versions to browse. It is up while the model's `showingForeignWizard` is set and
// starts afresh each time: the sheet and its presenter, the typed key with them, are made when the
// member turns on and dropped when it turns off. The item itself takes no room.
Item {
    id: root
    required property AppModel app

    // Made from its file rather than from a component of this one: Qt 6.4's loader refuses a
    // component bound to the file that declares it.
    Loader {
        id: presentation
        active: root.app !== null && root.app.showingForeignWizard
        Component.onCompleted: setSource("ForeignWizardSheet.qml", {app: root.app})
    }
}
