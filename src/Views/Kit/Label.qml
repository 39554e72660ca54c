import QtQuick
import Quillmar.Kit

// Text in the kit's default style: white, body size. Set `color: Theme.secondaryText` (or tertiary)
// for less emphasis and `font.pixelSize: Theme.calloutSize` / `Theme.captionSize` for the smaller styles.
// Always plain text: what it shows may come from a tool, a file or another machine, and markup in
// it must show as the characters it is made of, never format the text nor load what it names.
Text {
    textFormat: Text.PlainText
    color: "white"
    font.pixelSize: Theme.bodySize
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
