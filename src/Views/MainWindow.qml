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
    minimumWidth: 980
    minimumHeight: 660
    color: Theme.ground
    onClosing: root.shell.mainWindowClosed()

    // The root view is loaded by name, so the window stands (on a plain page with the menu) in a
    // build that does not carry it.
    Loader {
        id: content
        objectName: "mainContent"
        anchors.fill: parent
        focus: true
        Component.onCompleted: setSource("RootView.qml", {app: root.app, shell: root.shell})
    }
    Item {
        objectName: "plainPage"
        anchors.fill: parent
        visible: content.status === Loader.Error

        Rectangle {
            anchors.fill: parent
            gradient: TwoStop {
                top: Theme.groundGradient.top
                bottom: Theme.groundGradient.bottom
            }
        }
        Row {
            x: 24
            y: 24
            spacing: 10

            BrandMark {
                width: 26
                height: 26
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Quillmar"
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            WindowMenuButton {
                objectName: "menuButton"
                anchors.verticalCenter: parent.verticalCenter
                shell: root.shell
            }
        }
    }

    UpdateAlert {
        shell: root.shell
    }

    // qmllint disable unqualified
    Instantiator {
        model: root.shell.menuItems
        delegate: Shortcut {
            required property var modelData
            sequence: modelData.shortcut
            enabled: modelData.shortcut !== ""
            context: Qt.ApplicationShortcut
            onActivated: root.shell.trigger(modelData.id)
        }
    }
    // qmllint enable unqualified
}
