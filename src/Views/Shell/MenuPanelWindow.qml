import QtQuick
import Quillmar
import Quillmar.Kit

// The tray panel's window: frameless, above the others, as tall as its content. The shell places
// it beside the tray icon, and hides it once it loses the focus.
Window {
    id: root
    required property AppModel app
    required property AppShell shell

    title: "Quillmar"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: panel.implicitWidth
    height: panel.implicitHeight
    color: Theme.ground

    MenuPanel {
        id: panel
        anchors.fill: parent
        app: root.app
        shell: root.shell
        focus: true
        Keys.onEscapePressed: root.hide()
    }
}
