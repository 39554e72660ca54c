import QtQuick
import Quillmar
import Quillmar.Kit

// The main window's content: the sidebar and, beside it, the page of the model's section over the
// ground and that section's faint watermark; and the sheet the model asks for, one at a time.
//
// Pages and sheets are found by name in the module: a page or sheet whose view is not there yet shows
// a plain stand-in (the page's header; a close button), and the real one from the build that has it.
Item {
    id: root
    required property AppModel app
    // The application's shell, for the window menu; tests and screenshots go without one.
    property AppShell shell: null

    // The main window's smallest content size; below it the content keeps this size and is cut.
    readonly property int minimumWidth: 980
    readonly property int minimumHeight: 660
    // The page on screen (during a switch, the one coming in).
    readonly property Item page: current ? current.page : null
    property RootPageSlot current: null

    implicitWidth: 1060
    implicitHeight: 720

    RootPresenter {
        id: presenter
        model: root.app
        onChanged: root.showSection()
    }

    // A page changes only with the section; the one coming in rises from the bottom edge and fades
    // in while the one going out fades away, and is then destroyed with all its view state.
    function showSection() {
        if (current && current.section === presenter.section) return
        const incoming = current === slotA ? slotB : slotA
        const outgoing = current
        incoming.show(presenter.section, presenter.pageSource, presenter.pageTitle, outgoing !== null)
        if (outgoing) outgoing.leave()
        current = incoming
    }
    Component.onCompleted: showSection()

    Item {
        id: frame
        width: Math.max(root.width, root.minimumWidth)
        height: Math.max(root.height, root.minimumHeight)

        Sidebar {
            id: sidebar
            z: 2
            width: 222
            height: parent.height
            app: root.app
            shell: root.shell
            menuButtonSource: presenter.windowMenuButtonSource
        }

        Item {
            id: pageArea
            x: sidebar.width
            width: parent.width - x
            height: parent.height
            clip: true

            Rectangle {
                anchors.fill: parent
                gradient: TwoStop {
                    top: Theme.groundGradient.top
                    bottom: Theme.groundGradient.bottom
                }
            }

            // Aligned to the trailing edge and pushed past it and down, so the clipping cuts it.
            Symbol {
                id: watermark
                objectName: "watermark"
                name: presenter.watermarkSymbol
                size: 520
                color: "white"
                opacity: 0.035
                anchors.right: parent.right
                anchors.rightMargin: -210
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 60
            }

            RootPageSlot {
                id: slotA
                app: root.app
                width: pageArea.width
                height: pageArea.height
                onGone: presenter.pageGone()
            }
            RootPageSlot {
                id: slotB
                app: root.app
                width: pageArea.width
                height: pageArea.height
                onGone: presenter.pageGone()
            }
        }
    }

    // The sheets close through the model: the sheet's own buttons clear its member, and so do Escape
    // and the stand-in's close button through `dismiss`.
    RootSheetHost {
        id: recoveryKitSheet
        objectName: "recoveryKitSheet"
        sheetWidth: 520
        wanted: presenter.sheet === RootSheets.RecoveryKit
        source: presenter.recoveryKitSource
        onLoading: load({app: root.app})
        closeLabel: presenter.closeLabel
        onClosed: presenter.dismiss(RootSheets.RecoveryKit)
    }
    RootSheetHost {
        id: accessSheet
        objectName: "accessSheet"
        sheetWidth: 500
        wanted: presenter.sheet === RootSheets.Access
        source: presenter.accessSource
        onLoading: load({app: root.app, action: presenter.accessAction})
        closeLabel: presenter.closeLabel
        onClosed: presenter.dismiss(RootSheets.Access)
    }
}
