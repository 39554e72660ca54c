pragma ComponentBehavior: Bound
import QtQuick
import QtQml.Models
import Quillmar
import Quillmar.Kit

// The main window: the root view over the one model, the update check's alert, and the menu's
// keyboard shortcuts, which work in every window of the application. Closing it only hides it; the
// shell decides whether the application goes on.
Window {
    id: root
    required property AppModel app
    required property AppShell shell

    title: "Quillmar"
    width: 1060
    height: 720
    minimumWidth: rootView.minimumWidth
    minimumHeight: rootView.minimumHeight
    color: Theme.ground
    onClosing: root.shell.mainWindowClosed()

    RootView {
        id: rootView
        anchors.fill: parent
        focus: true
        app: root.app
        shell: root.shell
    }

    UpdateAlert {
        shell: root.shell
    }

    Instantiator {
        model: root.shell.menuItems
        delegate: Shortcut {
            required property menuEntry modelData
            sequence: modelData.shortcut
            enabled: modelData.shortcut !== ""
            context: Qt.ApplicationShortcut
            onActivated: root.shell.trigger(modelData.id)
        }
    }
}
