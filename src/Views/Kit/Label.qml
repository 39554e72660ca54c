import QtQuick
import Quillmar.Kit

// Text in the kit's default style: white, body size. Set `color: Theme.secondaryText` (or tertiary)
// for less emphasis and `font.pixelSize: Theme.calloutSize` / `Theme.captionSize` for the smaller styles.
Text {
    color: "white"
    font.pixelSize: Theme.bodySize
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
