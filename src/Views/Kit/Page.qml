import QtQuick
import Quillmar.Kit
import QtQuick.Layouts
import QtQuick.Templates as T

// The frame of a page: a vertical scroller holding the header and then the content in a column at
// most 860 wide (paddings included), centred in the space. Content items stack 16 apart, leading
// aligned; give an item `Layout.fillWidth: true` to take the column's width (a Panel does).
Item {
    id: root
    property string title
    property string subtitle
    default property alias content: column.data
    // The scroller, for pages that move it themselves.
    readonly property alias flickable: flick

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: stack.implicitHeight + 46 + 30
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        T.ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: stack
            x: KitRules.pageColumnX(root.width)
            y: 46
            width: KitRules.pageContentWidth(root.width)
            spacing: 16

            PageHeader {
                title: root.title
                subtitle: root.subtitle
                Layout.fillWidth: true
            }
            ColumnLayout {
                id: column
                spacing: 16
                Layout.fillWidth: true
            }
        }
    }
}
