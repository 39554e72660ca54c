import QtQuick
import Quillmar.Kit
import QtQuick.Templates as T

// A text field on the field surface. A `secret` one masks what is typed, asks input methods
// neither to show, predict nor keep it, and reads to assistive tools as a password field that
// gives none of its text (MaskedFieldAccessible).
T.TextField {
    id: root
    property bool secret: false
    // The hints of a field that is not secret.
    property int plainHints: Qt.ImhNone

    implicitWidth: Math.max(160, contentWidth + leftPadding + rightPadding)
    implicitHeight: contentHeight + topPadding + bottomPadding
    leftPadding: 11
    rightPadding: 11
    topPadding: 8
    bottomPadding: 8
    color: "white"
    placeholderTextColor: Theme.secondaryText
    selectionColor: Theme.selection
    selectedTextColor: "white"
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize
    verticalAlignment: TextInput.AlignVCenter
    echoMode: secret ? TextInput.Password : TextInput.Normal
    inputMethodHints: secret ? Qt.ImhSensitiveData | Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                             : plainHints
    Accessible.name: placeholderText

    background: FieldSurface {
        FocusRing {
            anchors.fill: parent
            anchors.margins: -3
            radius: 12
            visible: root.activeFocus
        }
    }

    Text {
        x: root.leftPadding
        y: root.topPadding
        width: root.width - root.leftPadding - root.rightPadding
        height: root.height - root.topPadding - root.bottomPadding
        text: root.placeholderText
        textFormat: Text.PlainText
        font: root.font
        color: root.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        visible: root.text === "" && root.preeditText === ""
    }
}
