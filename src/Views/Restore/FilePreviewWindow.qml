import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// The application's own preview of an extracted file, over the page: a picture, the start of a
// text, or why the file is not shown (a program or a script is never handed to anything that could
// run it). Escape or the close button ends it.
Sheet {
    id: root
    required property RestorePagePresenter page

    objectName: "previewWindow"
    visible: page.previewShown
    sheetWidth: parent ? Math.min(760, parent.width - 80) : 760
    onClosed: page.closePreview()

    ColumnLayout {
        width: parent.width
        spacing: 14

        RowLayout {
            spacing: 12
            Layout.fillWidth: true

            Symbol {
                name: root.page.previewKind === RestorePagePresenter.PreviewKind.Image ? "photo" : "doc.text"
                size: 16
                color: Theme.amber
            }
            Text {
                objectName: "previewTitle"
                text: root.page.previewTitle
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideMiddle
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "closePreview"
                symbol: "xmark"
                help: qsTr("Chiudi")
                onClicked: root.page.closePreview()
            }
        }

        Item {
            visible: root.page.previewKind === RestorePagePresenter.PreviewKind.Image
            Layout.fillWidth: true
            Layout.preferredHeight: root.parent ? Math.min(480, root.parent.height - 200) : 480

            Image {
                objectName: "previewImage"
                // At most its own size: a small picture is not blown up.
                anchors.centerIn: parent
                width: Math.min(parent.width, implicitWidth)
                height: Math.min(parent.height, implicitHeight)
                source: root.page.previewKind === RestorePagePresenter.PreviewKind.Image ? root.page.previewSource : ""
                fillMode: Image.PreserveAspectFit
                autoTransform: true
                asynchronous: true
                smooth: true
            }
        }

        Item {
            visible: root.page.previewKind === RestorePagePresenter.PreviewKind.Text
            Layout.fillWidth: true
            Layout.preferredHeight: root.parent ? Math.min(440, root.parent.height - 220) : 440

            FieldSurface {
                anchors.fill: parent
            }
            Flickable {
                id: scroller
                anchors.fill: parent
                anchors.margins: 1
                contentWidth: width
                contentHeight: textView.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                T.ScrollBar.vertical: ScrollBar {}

                SelectableText {
                    id: textView
                    objectName: "previewText"
                    width: scroller.width
                    padding: 12
                    text: root.page.previewKind === RestorePagePresenter.PreviewKind.Text ? root.page.previewText : ""
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 12
                    Accessible.name: root.page.previewTitle
                }
            }
        }

        RowLayout {
            visible: root.page.previewKind === RestorePagePresenter.PreviewKind.Refused
            spacing: 12
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6

            GlyphWell {
                size: 38
                symbol: "exclamationmark.shield"
                glyphSize: 16
                color: Theme.coral
            }
            Text {
                text: root.page.previewKind === RestorePagePresenter.PreviewKind.Refused ? root.page.previewNote : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: Theme.bodySize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Text {
            objectName: "previewNote"
            visible: root.page.previewKind === RestorePagePresenter.PreviewKind.Text && text !== ""
            text: root.page.previewNote
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
