import QtQuick
import QtQuick.Templates as T
import Quillmar.Kit

// A long list inside a page: as tall as all its rows, but only the rows in the page's view (and a
// few on either side) exist, reused as the page scrolls, so a page of three hundred rows costs what
// one of fifteen does. Give it the page's `flickable` as `viewport` and a delegate whose root is
// the row, as wide as `ListView.view.width`. Rows may differ in height: until all have been seen,
// the list's height is an estimate that the page follows, and the rows on screen stay put.
//
// Keyboard, with `keyboardRows`: Tab and Shift+Tab go through the rows' controls in the list's
// order, the page scrolling to show each, and on to what comes after or before the list. Each
// control of a row passes the keys on (a control takes Tab itself, before its row could):
// `Keys.onTabPressed: event => event.accepted = list.step(row, true)`, Backtab with false.
Item {
    id: root
    required property Flickable viewport
    property alias model: list.model
    property alias delegate: list.delegate
    property alias spacing: list.spacing
    property bool keyboardRows: false
    // What the list is read as when Tab enters it ("Esclusioni"): the entry points hold the focus
    // for a moment on the way to a row, and an assistive tool is told what it moves into.
    property string accessibleName
    readonly property alias count: list.count
    // The list itself, for its rows (`itemAtIndex`).
    readonly property alias view: list

    implicitHeight: list.count > 0 ? list.contentHeight : 0

    // Where the list starts in the page's content. The walk reads the y of every item up to the
    // page, so that a move of any of them is followed.
    readonly property real topInPage: {
        let y = 0
        for (let item = root; item && item !== root.viewport.contentItem; item = item.parent)
            y += item.y
        return y
    }

    // The list view covers the part of the list that the page shows, its own content moved to
    // match. Set here rather than bound, since the view also moves its content itself: a row made
    // for the first time, above the ones shown, moves the view's origin by how much it differs
    // from the estimate, and the page then moves by as much, so that the rows shown do not.
    property bool following: false
    property real origin: 0
    property real shownFrom: 0
    function follow() {
        if (root.following)
            return
        root.following = true
        for (let pass = 0; pass < 8; ++pass) {
            const moved = list.originY - root.origin
            root.origin = list.originY
            if (moved !== 0 && root.shownFrom > 0) {
                // The page holds its scroll position within its own height: it takes the list's
                // new height first when the list grows, after the move when it shrinks.
                if (moved > 0)
                    root.viewport.contentY -= moved
                for (let item = root.parent; item && item !== root.viewport.contentItem; item = item.parent)
                    item.ensurePolished()
                if (moved < 0)
                    root.viewport.contentY -= moved
            }
            const whole = list.count > 0 ? list.contentHeight : 0
            const from = Math.max(0, Math.min(whole, root.viewport.contentY - root.topInPage))
            const to = Math.max(from, Math.min(whole, root.viewport.contentY + root.viewport.height - root.topInPage))
            root.shownFrom = from
            list.y = from
            list.height = to - from
            if (list.contentY !== list.originY + from)
                list.contentY = list.originY + from
            if (list.originY === root.origin)
                break
        }
        root.following = false
    }
    onTopInPageChanged: root.follow()
    Connections {
        target: root.viewport
        function onContentYChanged() { root.follow() }
        function onHeightChanged() { root.follow() }
    }

    function inside(item, ancestor) {
        for (let i = item; i; i = i.parent)
            if (i === ancestor)
                return true
        return false
    }
    // The first (forward) or last item of `item`'s tree that Tab can reach.
    function edgeFocusable(item, forward) {
        if (!item || !item.visible || !item.enabled)
            return null
        if (forward && item.activeFocusOnTab)
            return item
        const children = item.children
        for (let k = 0; k < children.length; ++k) {
            const found = root.edgeFocusable(children[forward ? k : children.length - 1 - k], forward)
            if (found)
                return found
        }
        return !forward && item.activeFocusOnTab ? item : null
    }
    // Scrolls the page so that row `index` shows whole; the row, once made.
    function reveal(index) {
        let row = list.itemAtIndex(index)
        if (!row) {
            // Not made yet: the page moves to its estimated place first.
            const estimate = list.count > 0 ? index * list.contentHeight / list.count : 0
            root.viewport.contentY = Math.max(0, root.topInPage + estimate - root.viewport.height / 3)
            list.forceLayout()
            row = list.itemAtIndex(index)
            if (!row)
                return null
        }
        const rowTop = root.topInPage + row.y - list.originY
        const rowBottom = rowTop + row.height
        const margin = 12
        if (rowTop < root.viewport.contentY + margin)
            root.viewport.contentY = Math.max(0, rowTop - margin)
        else if (rowBottom > root.viewport.contentY + root.viewport.height - margin)
            root.viewport.contentY = rowBottom - root.viewport.height + margin
        list.forceLayout()
        return list.itemAtIndex(index)
    }
    // Tab (forward) or Shift+Tab from a control of row `index`: true when the list moved the focus.
    function step(index, forward) {
        const row = list.itemAtIndex(index)
        const focused = root.Window.activeFocusItem
        const next = focused ? focused.nextItemInFocusChain(forward) : null
        if (row && next && next !== focused && root.inside(next, row))
            return false
        return root.focusFrom(index + (forward ? 1 : -1), forward)
    }
    // Focuses the first control of the rows from `index` on (or the last, backwards), else what
    // follows (precedes) the list. `byKeyboard` false: the focus came by other means (a page
    // giving its first control the keyboard after a click), and the control shows no ring.
    function focusFrom(index, forward, byKeyboard = true) {
        const reason = !byKeyboard ? Qt.OtherFocusReason : forward ? Qt.TabFocusReason : Qt.BacktabFocusReason
        for (let i = index; i >= 0 && i < list.count; i += forward ? 1 : -1) {
            const target = root.edgeFocusable(root.reveal(i), forward)
            if (target) {
                target.forceActiveFocus(reason)
                return true
            }
        }
        const beyond = (forward ? endMark : startMark).nextItemInFocusChain(forward)
        if (beyond && !root.inside(beyond, root))
            beyond.forceActiveFocus(reason)
        return true
    }

    // From an entry point that has just taken the focus, once that change is over: a change made
    // inside it would leave the page's focus scope remembering the entry point, to which the scope
    // would hand the focus back later, for a reason of its own.
    function enter(index, forward, reason) {
        const byKeyboard = reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason
                           || reason === Qt.ShortcutFocusReason
        Qt.callLater(() => {
            if (startMark.activeFocus || endMark.activeFocus)
                root.focusFrom(index, forward, byKeyboard)
        })
    }

    // Where Tab enters the list from before it, and Shift+Tab from after it: the rows that exist
    // are in the order they were made, not the list's.
    T.Control {
        id: startMark
        focusPolicy: root.keyboardRows && list.count > 0 ? Qt.TabFocus : Qt.NoFocus
        Accessible.role: Accessible.List
        Accessible.name: root.accessibleName
        Accessible.ignored: !activeFocusOnTab
        onActiveFocusChanged: if (activeFocus) root.enter(0, true, focusReason)
    }
    ListView {
        id: list
        width: root.width
        height: 0
        interactive: false
        reuseItems: true
        // Rows out of the page's view are not made ahead: a list below the fold costs nothing
        // when the page opens, and rows scrolled into view come from the reused ones.
        cacheBuffer: 0
        boundsBehavior: Flickable.StopAtBounds
        onOriginYChanged: root.follow()
        onContentHeightChanged: root.follow()
        onCountChanged: root.follow()
        onModelChanged: root.follow()
    }
    T.Control {
        id: endMark
        focusPolicy: root.keyboardRows && list.count > 0 ? Qt.TabFocus : Qt.NoFocus
        Accessible.role: Accessible.List
        Accessible.name: root.accessibleName
        Accessible.ignored: !activeFocusOnTab
        onActiveFocusChanged: if (activeFocus) root.enter(list.count - 1, false, focusReason)
    }
}
