import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The destinations page: the space estimate, then the local disk, Google Drive and the private
// server, always all three, and a closing note. Each time the page is made it asks for fresh quotas.
Page {
    id: root
    required property AppModel app

    objectName: "destinationsPage"
    title: page.title
    subtitle: page.subtitle

    DestinationsPresenter {
        id: page
        model: root.app
        now: Clock.now
    }

    SpaceNeededPanel {
        objectName: "spacePanel"
        presenter: page.space
    }
    LocalDestinationPanel {
        objectName: "localPanel"
        presenter: page.local
    }
    DriveDestinationPanel {
        objectName: "drivePanel"
        presenter: page.drive
    }
    ServerDestinationPanel {
        objectName: "serverPanel"
        presenter: page.server
    }
    Label {
        text: page.note
        color: Theme.secondaryText
        font.pixelSize: Theme.calloutSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
    }
}
