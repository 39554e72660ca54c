import QtQuick
import Quillmar
import Quillmar.Kit

// The open-source licences in a window of a fixed size.
Window {
    id: root
    required property AppShell shell

    title: shell.licensesTitle
    width: 620
    height: 520
    minimumWidth: 620
    maximumWidth: 620
    minimumHeight: 520
    maximumHeight: 520
    color: Theme.ground

    LicensesView {
        anchors.fill: parent
        shell: root.shell
    }
}
