import QtQuick
import Quillmar
import Quillmar.Kit

// The frame of one of the main window's sheets. It opens while `wanted` and closes when that goes;
// its content, the sheet's own view from `source`, is made anew each time it opens and goes once it
// has closed. Until that view exists, a close button stands in for it.
Sheet {
    id: host
    property bool wanted: false
    // The sheet view's file, or "" for the stand-in.
    property string source
    // Asked as it opens: answer with `load` and the view's required properties as they stand then.
    signal loading()
    property string closeLabel
    readonly property Item content: contentLoader.item as Item

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onAboutToShow: {
        if (source !== "")
            loading()
        else
            showStandIn()
    }
    function load(properties: var) {
        contentLoader.setSource(source, properties)
    }
    onClosed: {
        contentLoader.source = ""
        contentLoader.sourceComponent = null
    }

    Loader {
        id: contentLoader
        objectName: host.objectName + "Content"
        width: parent.width
        onStatusChanged: if (status === Loader.Error) host.showStandIn()
    }
    // The stand-in comes from its own file: Qt 6.4's loader refuses a component bound to this one.
    function showStandIn() {
        contentLoader.setSource("SheetStandIn.qml", {closeLabel: host.closeLabel, sheet: host})
    }
}
