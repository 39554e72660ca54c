import QtQuick
import Quillmar.Kit

// Text to read or copy exactly as it stands (a key, a file's contents): fixed-width, selectable by
// mouse, never editable. Give it `Accessible.name`.
TextEdit {
    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    color: "white"
    selectionColor: Theme.selection
    selectedTextColor: "white"
    font.family: "monospace"
    font.pixelSize: Theme.bodySize
    Accessible.role: Accessible.EditableText
    Accessible.readOnly: true
}
