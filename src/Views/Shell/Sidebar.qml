pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The main window's fixed left column: the brand, one item per section, and how the backups stand
// at the bottom. It reads the model and sets its section; it keeps nothing of its own.
Item {
    id: root
    required property AppModel app
    // The application's shell and the file of the button that opens its menu; the button shows only
    // with both.
    property AppShell shell: null
    property string menuButtonSource

    implicitWidth: 222
    implicitHeight: column.implicitHeight

    SidebarPresenter {
        id: presenter
        model: root.app
        now: Clock.now
    }

    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        radius: 0
        blur: 16
        offsetX: 6
        offsetY: 0
        color: Theme.edgeShadow
    }
    Rectangle {
        anchors.fill: parent
        gradient: TwoStop {
            top: Theme.sidebarGradient.top
            bottom: Theme.sidebarGradient.bottom
        }
    }
    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.sidebarEdge
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 18
        spacing: 6

        // The native title bar stands above the window's content here, so the brand keeps only the
        // part of its top space that was never under the title bar.
        RowLayout {
            Layout.topMargin: 30
            Layout.bottomMargin: 32
            Layout.leftMargin: 10
            Layout.fillWidth: true
            spacing: 7

            // The mark keeps a margin inside its item for its glow: 30 across shows a ring of about 24.
            BrandMark {
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                Accessible.ignored: true
            }
            Wordmark {
                objectName: "wordmark"
            }
            Item {
                Layout.fillWidth: true
            }
            // The application's menu opens from here. Its button is found by name in the module and
            // shows only where there is a shell to run the menu's commands.
            Loader {
                id: menuButton
                objectName: "menuButtonHost"
                active: root.shell !== null && root.menuButtonSource !== ""
                visible: active
                Component.onCompleted: if (active) setSource(root.menuButtonSource, {shell: root.shell})
            }
        }

        // Over the count, not the list: a new selection (or a new minute) must not make the items
        // anew and take the keyboard away from the one that has it.
        Repeater {
            model: presenter.items.length
            delegate: SidebarItem {
                required property int index
                readonly property sidebarEntry entry: presenter.items[index]
                objectName: "sidebarItem_" + entry.section
                text: entry.title
                symbol: entry.symbol
                selected: entry.selected
                Layout.fillWidth: true
                onClicked: presenter.select(entry.section)
            }
        }

        Item {
            Layout.fillHeight: true
        }

        StatusDot {
            objectName: "sidebarStatus"
            text: presenter.footerText
            color: presenter.footerColor
            Layout.leftMargin: 12
        }
    }
}
