import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// What About shows: the application's icon, name and version, and the credits.
Rectangle {
    id: root
    required property AppShell shell

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 64
    gradient: TwoStop {
        top: Theme.groundGradient.top
        bottom: Theme.groundGradient.bottom
    }

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: root.width - 48
        spacing: 6

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 10
            source: "qrc:/quillmar/org.quillmar.Quillmar.svg"
            sourceSize.width: 96
            sourceSize.height: 96
            Accessible.ignored: true
        }
        Label {
            objectName: "aboutName"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.shell.aboutName
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            objectName: "aboutVersion"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.shell.aboutVersion
            color: Theme.secondaryText
            font.pixelSize: Theme.calloutSize
        }
        Label {
            objectName: "aboutCredits"
            Layout.fillWidth: true
            Layout.topMargin: 8
            horizontalAlignment: Text.AlignHCenter
            text: root.shell.aboutCredits
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
    }
}
