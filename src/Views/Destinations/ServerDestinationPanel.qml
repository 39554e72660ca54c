import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The private server. Until it is connected, a form for the four kinds of server that creates and
// tests the connection; then its space, versions, forecast and, for S3, the bucket's versioning,
// with the disconnection after a question. The folder row shows in both. The password or secret key
// is typed into a masked field and held by the presenter alone, which hands it to each connection
// attempt and forgets it once the server is connected.
Panel {
    id: root
    required property ServerDestinationPresenter presenter

    // A form field under its label; it asks for changes through `edited`, and Return in it presses
    // the form's main button.
    component LabeledField: ColumnLayout {
        id: labeled
        property string label
        property string text
        property string placeholderText
        property bool secret: false
        property string fieldName
        signal edited(string text)
        signal accepted()

        spacing: 5
        Layout.fillWidth: true
        // Side by side, two fields share the row evenly, whatever they hold.
        Layout.preferredWidth: 200

        Text {
            text: labeled.label
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font.pixelSize: Theme.calloutSize
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Field {
            objectName: labeled.fieldName
            text: labeled.text
            placeholderText: labeled.placeholderText
            secret: labeled.secret
            plainHints: Qt.ImhNoAutoUppercase
            Accessible.name: labeled.label
            onTextEdited: labeled.edited(text)
            onAccepted: labeled.accepted()
            Layout.fillWidth: true
        }
    }

    DestinationHeader {
        symbol: root.presenter.symbol
        title: root.presenter.title
        subtitle: root.presenter.subtitle
        isOn: root.presenter.destinationEnabled
        canEnable: root.presenter.canEnable
        switchName: "serverSwitch"
        onEdited: on => root.presenter.destinationEnabled = on
    }

    // Connected.
    UsageBar {
        objectName: "serverUsage"
        visible: root.presenter.connectedShown && root.presenter.usageShown
        fraction: root.presenter.usageFraction
        text: root.presenter.usageText
    }
    RowLayout {
        objectName: "serverConnectedRow"
        visible: root.presenter.connectedShown
        spacing: 26
        Layout.fillWidth: true

        PillButton {
            objectName: "serverDisconnect"
            kind: PillKind.Outline
            text: root.presenter.disconnectTitle
            onClicked: root.presenter.askDisconnect()
        }
        Metric {
            visible: root.presenter.metricsShown
            label: root.presenter.versionsLabel
            value: root.presenter.versionsText
        }
        Metric {
            visible: root.presenter.metricsShown
            label: root.presenter.sizeLabel
            value: root.presenter.sizeText
        }
        Item {
            Layout.fillWidth: true
        }
    }
    ForecastLine {
        objectName: "serverForecast"
        shown: root.presenter.forecastShown
        warning: root.presenter.forecastWarning
        symbol: root.presenter.forecastSymbol
        text: root.presenter.forecastText
    }
    RowLayout {
        objectName: "serverVersioning"
        visible: root.presenter.versioningShown
        spacing: 10
        Layout.fillWidth: true

        Symbol {
            name: root.presenter.versioningSymbol
            size: 14
            color: root.presenter.versioningActive ? Theme.mint : Theme.amber
            Layout.alignment: Qt.AlignTop
        }
        Label {
            text: root.presenter.versioningText
            font.pixelSize: Theme.calloutSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
        }
    }

    // The form.
    Segmented {
        objectName: "serverKinds"
        visible: !root.presenter.connectedShown
        options: root.presenter.kinds
        selection: root.presenter.kind
        onEdited: value => root.presenter.kind = value
        Accessible.name: root.presenter.title
    }
    ColumnLayout {
        visible: !root.presenter.connectedShown
        spacing: 10
        Layout.fillWidth: true

        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            LabeledField {
                fieldName: "serverHostField"
                label: root.presenter.addressLabel
                placeholderText: root.presenter.addressPlaceholder
                text: root.presenter.host
                onEdited: value => root.presenter.host = value
                onAccepted: connectButton.activate()
            }
            LabeledField {
                fieldName: "serverPortField"
                visible: root.presenter.portShown
                label: root.presenter.portLabel
                placeholderText: root.presenter.portPlaceholder
                text: root.presenter.port
                onEdited: value => root.presenter.port = value
                onAccepted: connectButton.activate()
                Layout.fillWidth: false
                Layout.preferredWidth: 90
            }
        }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true

            LabeledField {
                fieldName: "serverUserField"
                label: root.presenter.userLabel
                text: root.presenter.user
                onEdited: value => root.presenter.user = value
                onAccepted: connectButton.activate()
            }
            LabeledField {
                fieldName: "serverSecretField"
                secret: true
                label: root.presenter.secretLabel
                text: root.presenter.secret
                onEdited: value => root.presenter.secret = value
                onAccepted: connectButton.activate()
            }
        }
        LabeledField {
            fieldName: "serverKeyFileField"
            visible: root.presenter.keyFileShown
            label: root.presenter.keyFileLabel
            placeholderText: root.presenter.keyFilePlaceholder
            text: root.presenter.keyFile
            onEdited: value => root.presenter.keyFile = value
            onAccepted: connectButton.activate()
        }
    }
    Caution {
        objectName: "serverCaution"
        visible: !root.presenter.connectedShown && root.presenter.cautionShown
        text: root.presenter.cautionText
    }
    RowLayout {
        visible: !root.presenter.connectedShown
        spacing: 12

        PillButton {
            id: connectButton
            objectName: "serverConnect"
            text: root.presenter.connectTitle
            enabled: root.presenter.connectEnabled
            onClicked: root.presenter.connectServer()
        }
        ProgressRing {
            objectName: "serverProgress"
            visible: root.presenter.progressShown
            label: root.presenter.connectTitle
        }
    }

    Label {
        objectName: "serverError"
        visible: root.presenter.errorShown
        text: root.presenter.errorText
        color: Theme.coral
        font.pixelSize: Theme.calloutSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Divider {}
    RowLayout {
        spacing: 12
        Layout.fillWidth: true

        Label {
            text: root.presenter.pathLabel
        }
        Field {
            objectName: "serverPathField"
            text: root.presenter.path
            onTextEdited: root.presenter.path = text
            Accessible.name: root.presenter.pathLabel
            Layout.fillWidth: true
            Layout.maximumWidth: 320
        }
        Item {
            Layout.fillWidth: true
        }
    }

    QuestionSheet {
        objectName: "serverQuestion"
        asked: root.presenter.disconnectAsked
        title: root.presenter.dialogTitle
        message: root.presenter.dialogMessage
        confirmText: root.presenter.dialogConfirm
        cancelText: root.presenter.dialogCancel
        onConfirmed: root.presenter.confirmDisconnect()
        onCancelled: root.presenter.cancelDisconnect()
    }
}
