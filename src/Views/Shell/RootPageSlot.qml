pragma ComponentBehavior: Bound
import QtQuick
import Quillmar
import Quillmar.Kit

// The main window holds its page in one of two of these, so the page going out can fade while the
// new one rises. A page is built from scratch each time it comes in and destroyed once it has gone.
Item {
    id: slot
    required property AppModel app
    // The section whose page the slot holds; "" while empty.
    property string section
    property string title
    readonly property Item page: loader.item as Item

    visible: false

    // The page that was here has been destroyed.
    signal gone()

    // `source`: the page's file, or "" to show the stand-in titled `title`.
    function show(section: string, source: string, title: string, animated: bool) {
        leaving.stop()
        slot.section = section
        slot.title = title
        // Built anew even when the slot held this very page a moment ago.
        unload()
        loader.active = true
        if (source !== "")
            loader.setSource(source, {app: slot.app})
        else
            showPending()
        slot.z = 2
        slot.visible = true
        if (animated) {
            entering.restart()
        } else {
            slot.y = 0
            slot.opacity = 1
        }
    }
    function leave() {
        entering.stop()
        slot.z = 1
        leaving.restart()
    }
    function unload() {
        loader.active = false
        loader.source = ""
        loader.sourceComponent = null
    }

    Loader {
        id: loader
        anchors.fill: parent
        // A page file that fails to load is reported by the loader; the stand-in shows instead.
        onStatusChanged: if (status === Loader.Error) slot.showPending()
        // The keyboard starts on the new page, not on the one fading out.
        onLoaded: KeyboardFocus.enterFirst(item)
    }
    // Until the section's page is built, its header alone stands in for it: the kit's page made
    // from its file, since Qt 6.4's loader refuses a component bound to this one.
    function showPending() {
        loader.setSource("qrc:/qt/qml/Quillmar/Kit/Page.qml", {objectName: "pendingPage", title: slot.title})
    }

    ParallelAnimation {
        id: entering
        NumberAnimation { target: slot; property: "y"; from: slot.height; to: 0; duration: 500; easing.type: Easing.OutCubic }
        NumberAnimation { target: slot; property: "opacity"; from: 0; to: 1; duration: 500; easing.type: Easing.OutCubic }
    }
    SequentialAnimation {
        id: leaving
        NumberAnimation { target: slot; property: "opacity"; to: 0; duration: 400; easing.type: Easing.OutCubic }
        ScriptAction { script: slot.emptied() }
    }
    function emptied() {
        slot.visible = false
        slot.section = ""
        unload()
        // What the page made is collected once its items have gone (RootPresenter.pageGone).
        slot.gone()
    }
}
