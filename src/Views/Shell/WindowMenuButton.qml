import QtQuick
import Quillmar
import Quillmar.Kit

// The button that opens the application's menu below itself (the sidebar's header carries it).
IconButton {
    id: root
    required property AppShell shell
    readonly property alias menu: windowMenu

    symbol: "ellipsis.circle"
    help: shell.menuHelp
    // The tooltip would cover the open menu.
    hoverEnabled: !windowMenu.visible
    onClicked: windowMenu.visible ? windowMenu.close() : windowMenu.openBelow(root)

    WindowMenu {
        id: windowMenu
        shell: root.shell
    }
}
