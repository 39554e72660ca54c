import QtQuick
import Quillmar
import Quillmar.Kit

// About, in a small window of its own at the size of its content.
Window {
    id: root
    required property AppShell shell

    title: shell.aboutTitle
    width: about.implicitWidth
    height: about.implicitHeight
    minimumWidth: about.implicitWidth
    maximumWidth: about.implicitWidth
    minimumHeight: about.implicitHeight
    maximumHeight: about.implicitHeight
    color: Theme.ground

    AboutView {
        id: about
        anchors.fill: parent
        shell: root.shell
    }
}
